#pragma once
// The line executor: runs the parsed line's codes as command records and
// delivers the resulting motion records to the interpreter's owner. Feed line
// moves wait in a pending chain, oldest to newest, where nearly collinear
// runs are merged into one line.
#include "core/AxisVector.h"
#include "motion/record/MotionCmd.h"

namespace Interpreter {

class InterpCls;

// One pending line move: an owned copy of the record and its two links.
struct PendingMove {
    MotionCmd::Data move;
    PendingMove* newer = nullptr;
    PendingMove* older = nullptr;
};

class LineExecCls {
public:
    // No pending chain; chainStart all unset.
    explicit LineExecCls(InterpCls* interpreter);
    // Frees the pending chain.
    ~LineExecCls();
    LineExecCls(const LineExecCls&) = delete;
    LineExecCls& operator=(const LineExecCls&) = delete;

    // Frees the pending chain without output; chainStart all unset.
    void ClearPending();

    InterpCls* interp;
    PendingMove* pendingNewest; // null when the chain is empty
    PendingMove* pendingOldest; // null when the chain is empty
    AxisVector chainStart;      // start of the oldest pending move; unset without a chain
};

} // namespace Interpreter
