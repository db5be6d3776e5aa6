/*
 * Manages the lifetime of the pending move chain, whose nodes are deleted oldest to newest.
 */
#include "interpreter/LineExec.h"

namespace Interpreter {

LineExecCls::LineExecCls(InterpCls* interpreter)
    : interp(interpreter), pendingNewest(nullptr), pendingOldest(nullptr)
{
    chainStart.SetUnset();
}

LineExecCls::~LineExecCls()
{
    ClearPending();
}

void LineExecCls::ClearPending()
{
    PendingMove* node = pendingOldest;
    while (node != nullptr) {
        PendingMove* const newer = node->newer;
        delete node;
        node = newer;
    }
    // Nulling both ends lets a later call, such as the destructor's, find nothing to delete twice.
    pendingNewest = nullptr;
    pendingOldest = nullptr;
    chainStart.SetUnset();
}

} // namespace Interpreter
