// Run markers: the begin and end of a run, markers, synchronisation points,
// pauses and the dwell.
#include "interpreter/machine/MachineState.h"
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kBeginName = "Interpreter::LineExecCls::Cmd_Program_Begin";
constexpr const char* kEndName = "Interpreter::LineExecCls::Cmd_Program_End";

// The backlash the controller holds per axis, when the positions come from
// a machine whose status is valid; zeros otherwise.
void CopyBacklash(const InterpSetup& setup, double (&backlash)[kAxisCount])
{
    const MachineState* const state = theMachineState;
    const bool fromMachine = setup.machinePositions != 0 && state != nullptr && state->isvalid;
    for (int i = 0; i < kAxisCount; ++i)
        backlash[i] = fromMachine ? state->backlash[i] : 0.0;
}

} // namespace

int LineExecCls::Cmd_Program_Begin()
{
    RuntimeState& runtime = interp->runtime;
    runtime.motionCount = 0;
    runtime.cycle.Reset();
    runtime.outputOn = true;
    runtime.startModalState = runtime.modal;

    bool changed = false;
    int result = interp->UpdateStatePositions(changed);
    if (result != 0)
        return PassError(*interp, result, kBeginName);

    MotionCmd::Data record = NewRecord(MotionCmd::Begin, runtime.GetProgramLine());
    CopyAxes(record.begin.position, runtime.machinePosition);
    CopyBacklash(interp->setup, record.begin.backlashState);
    record.begin.beginValue = 0;
    result = MotionCmd_Process(record);
    return PassError(*interp, result, kBeginName);
}

int LineExecCls::Cmd_Program_End(int end)
{
    RuntimeState& runtime = interp->runtime;
    InterpSetup& setup = interp->setup;
    MotionCmd::Data record = NewRecord(MotionCmd::End, runtime.GetProgramLine());

    if (end == -1) {
        const int result = MotionCmd_Process(record);
        if (result != 0)
            return PassError(*interp, result, kEndName);
        // Save failures are not reported: the run itself ended normally.
        if (setup.coordinateSystemsChanged != 0) {
            if (setup.saveOnEnd != 0)
                setup.coordinateSystems.Save();
            setup.coordinateSystemsChanged = 0;
        }
        if (setup.toolTableChanged != 0) {
            if (setup.saveOnEnd != 0)
                setup.toolTable.Save();
            setup.toolTableChanged = 0;
        }
        if (setup.saveOnEnd != 0)
            interp->SaveParameters();
        return 0;
    }
    if (end == 0)
        return interp->error.LogError(1, kEndName, true, "Unexpected");
    if (end == 1 || end == 2) {
        // The run stopped. After an error the moves waiting in the chain were
        // valid and come before the failing line: they go out. After a
        // refused record the owner wants nothing more, and they are dropped.
        // The End record still tells the owner that the run is over. These
        // outputs must not replace the error that ended the run.
        const int32_t errorCode = interp->parsedLine.errorCode;
        if (end == 1)
            MotionCmd_FlushPending(false);
        ClearPending();
        if (runtime.outputOn)
            MotionCmd_Output(record);
        interp->parsedLine.errorCode = errorCode;
    }
    return 0;
}

int LineExecCls::Cmd_Dummy(int line)
{
    MotionCmd::Data record = NewRecord(MotionCmd::Marker, line);
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Dummy");
}

int LineExecCls::Cmd_StopAndSync(int line)
{
    // Every offset, coordinate-system, scaling or rotation change ends here:
    // the work position is taken again from the machine position, so that
    // the next incremental word or arc starts where the tool really is.
    RuntimeState& runtime = interp->runtime;
    int result = interp->utils.ToWork(runtime.machinePosition, runtime.workPosition, true);
    if (result == 0) {
        MotionCmd::Data record = NewRecord(MotionCmd::Synchronize, line);
        result = MotionCmd_Process(record);
    }
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_StopAndSync");
}

int LineExecCls::Cmd_Pause(int line, uint8_t optional)
{
    MotionCmd::Data record = NewRecord(MotionCmd::Pause, line);
    record.pause.optional = optional != 0 ? 1 : 0;
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Pause");
}

int LineExecCls::Cmd_Dwell(int line, double seconds, uint8_t flag)
{
    if (!(seconds >= 0.0))
        return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_Dwell", true, kNegativeDwellMessage);
    MotionCmd::Data record = NewRecord(MotionCmd::Delay, line);
    record.delay.seconds = seconds;
    record.delay.wait = flag;
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Dwell");
}

} // namespace Interpreter
