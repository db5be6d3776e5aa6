/*
 * Holds the one shared Parts object, built at the first call of Get.
 */
#include "app/windows/ShellParts.h"

namespace ShellParts {

Parts& Get()
{
    static Parts parts;
    return parts;
}

} // namespace ShellParts
