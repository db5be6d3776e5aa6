// Access to the system named parameters by id. The table of ids and their
// sources is filled in with the registration of the system names; until then
// no id has a source: reads give 0 and writes are refused.
#include "interpreter/Utils.h"

#include "interpreter/Interp.h"

namespace Interpreter {

double UtilsCls::GetLookupParam(int32_t systemId)
{
    (void)systemId;
    return 0.0;
}

int UtilsCls::SetLookupParam(int32_t systemId, double value)
{
    (void)systemId;
    (void)value;
    return -1;
}

} // namespace Interpreter
