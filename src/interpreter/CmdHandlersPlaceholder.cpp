// Stand-ins for the command handlers, so that the dispatcher links and runs
// before the real handlers exist. Each one does nothing and succeeds. The
// file goes away when the handlers are written.
#include "interpreter/LineExec.h"

namespace Interpreter {

// The parameters here and below stay unnamed because no body reads them. Each signature must still
// match its declaration in LineExecCls exactly, or the definition does not compile.
int LineExecCls::Cmd_Dummy(int) { return 0; }
int LineExecCls::Cmd_Program_Begin() { return 0; }
int LineExecCls::Cmd_Program_End(int) { return 0; }
int LineExecCls::Cmd_StopAndSync(int) { return 0; }
int LineExecCls::Cmd_Pause(int, uint8_t) { return 0; }
int LineExecCls::Cmd_Dwell(int, double, uint8_t) { return 0; }
// The 0 returned here is also the code with which ProcessLine goes on to the next line. The canned
// cycles in CycleExec.cpp differ: they log an error and return its code.
int LineExecCls::Cmd_FeedSpeed(double) { return 0; }
int LineExecCls::Cmd_SpindleMode(int, double) { return 0; }
int LineExecCls::Cmd_SpindleSpeed(int, double) { return 0; }
int LineExecCls::Cmd_Spindle(int, int) { return 0; }
// Leaves theRememberedStates as it is, so a mist command changes no remembered state here.
int LineExecCls::Cmd_Mist(int, int) { return 0; }
int LineExecCls::Cmd_Flood(int, int) { return 0; }
int LineExecCls::Cmd_ToolCurrent(int, int) { return 0; }
int LineExecCls::Cmd_Output(int, int, int) { return 0; }
int LineExecCls::Cmd_OutputPWM(int, int, double, double) { return 0; }
int LineExecCls::Cmd_OutputSPI(int, int, int, int) { return 0; }
int LineExecCls::Cmd_OutputSPIparam(int, int, int, int, int) { return 0; }
int LineExecCls::Cmd_Input(int, int, int) { return 0; }
int LineExecCls::Cmd_CoordinateSystem(int, int) { return 0; }
int LineExecCls::Cmd_WorkOffset(int, const AxisVector&, uint8_t, uint8_t) { return 0; }
int LineExecCls::Cmd_AxisOffset(int, const AxisVector&) { return 0; }
int LineExecCls::Cmd_AxisScale(int, const Vec3&, const Vec3&) { return 0; }
int LineExecCls::Cmd_AxisRotation(int, const Vec3&, double) { return 0; }
int LineExecCls::Cmd_CutterCompensation(int, double) { return 0; }
int LineExecCls::Cmd_BlendMode(int, int, double, double) { return 0; }
int LineExecCls::Cmd_Set_MachinePosition(int, const AxisVector&) { return 0; }
int LineExecCls::Cmd_Set_CoordinateSystem(int, int, const AxisVector&, double) { return 0; }
// Neither setup.toolTable nor toolTableChanged is touched, so this call gives the program end no
// new table entry to save.
int LineExecCls::Cmd_Set_ToolTable(int, int, const AxisVector&, double, double, double) { return 0; }

// Sends nothing to the motion or segment callbacks and leaves the run-time positions alone: after
// a move from X0 to X10 the state still holds X0.
int LineExecCls::Cmd_MoveRapid(int, int, const AxisVector&, double, double, uint8_t) { return 0; }
int LineExecCls::Cmd_MoveLine(int, int, const AxisVector&, double, double, uint8_t, double, double) { return 0; }
int LineExecCls::Cmd_MoveArc(int, int, uint8_t, const AxisVector&, double, double, const Vec3&, double, int, uint8_t,
                             double)
{
    return 0;
}
int LineExecCls::Cmd_MoveCircle(int, uint8_t, double, double, double, double, uint8_t, uint8_t) { return 0; }
int LineExecCls::Cmd_MoveSynch(int, int, const AxisVector&, double, uint8_t, uint8_t) { return 0; }
// Returns at once without waiting for a contact or storing a probed position.
int LineExecCls::Cmd_MoveProbe(int, int, const AxisVector&, int, int, uint8_t, double) { return 0; }
int LineExecCls::Cmd_Home_GoTo(int, int, const AxisVector&, uint8_t) { return 0; }
int LineExecCls::Cmd_Home_Set(int, const AxisVector&) { return 0; }

} // namespace Interpreter
