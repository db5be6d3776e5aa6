#include "platform/Memory.h"

#include <malloc.h>

namespace Platform {

void ReturnFreedMemory()
{
    malloc_trim(0);
}

} // namespace Platform
