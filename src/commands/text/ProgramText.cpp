/*
 * Connects the text protocol to the running program. Status queries read the shared globals on the
 * calling thread, while parameter reads and window descriptions are done on the message thread
 * with the caller waiting for a limited time. Actions, and parameter writes from other threads,
 * are posted without waiting; for an emergency stop the machine is stopped first and the action
 * posted after. A refused parameter write therefore shows up in the log and not in a reply.
 */
#include "commands/text/ProgramText.h"

#include "hooks/MainFormHooks.h"
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "commands/text/TextActions.h"
#include "commands/text/TextParams.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/MotionEngine.h"
#include "settings/SettingsData.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

namespace {

constexpr int kWaitSliceMs = 100;

// The machine runs, or the engine thread uses theInterp.
bool MachineBusy()
{
    // With a command object its own machine port is asked, and a null port leaves only
    // IsMachineRunning to decide. Without one, the global machine functions give the same two
    // answers.
    if (const Command* command = theCommand.load()) {
        MachinePort* machine = command->GetPorts().machine;
        return command->IsMachineRunning() || (machine != nullptr && !machine->IsEngineIdle());
    }
    return IsMachineRunning() || !TheMachineSide().IsEngineIdle();
}

WindowDescriber windowDescriber;
// Guards windowDescriber and stays locked while the describer runs, so SetWindowDescriber returns
// only when no call is in progress. A describer must not call SetWindowDescriber itself, as the
// mutex is not recursive.
std::mutex describerLock;

// Shared by the waiting thread and the posted work. The value stays empty until the work has run,
// and also when the work itself returned nothing.
template <typename T>
struct Pending {
    juce::WaitableEvent done;
    std::optional<T> value;
};

// work's result, done on the message thread: at once there, else posted and
// waited for in slices of 100 ms for at most waitMs, given up when the
// calling thread is asked to exit. work returns T or std::optional<T>.
template <typename T, typename Work>
std::optional<T> OnMessageThread(Work work, int waitMs)
{
    // The message thread must not wait here: the posted work could not run until the wait had
    // timed out.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return std::optional<T>(work());
    // Shared ownership, because the caller may give up before the message runs. The lambda's copy
    // then keeps the event and the value alive, and a late result is dropped with it. For the same
    // reason work has to hold its data by value.
    auto pending = std::make_shared<Pending<T>>();
    const bool posted = juce::MessageManager::callAsync([pending, work] {
        // Stored before the signal, so that a woken waiter finds the value complete.
        pending->value = std::optional<T>(work());
        pending->done.signal();
    });
    if (!posted)
        return std::nullopt;
    // Whole slices are counted: 2000 ms gives 20 waits, 250 ms gives 3 and so up to 300 ms. A
    // waitMs of 0 or less gives up at once, though the posted work still runs.
    for (int waited = 0; waited < waitMs; waited += kWaitSliceMs) {
        if (pending->done.wait(kWaitSliceMs))
            return pending->value;
        if (juce::Thread::currentThreadShouldExit())
            break;
    }
    return std::nullopt;
}

} // namespace

ControlStatusSample ProgramStatusSource::Sample()
{
    ControlStatusSample s;
    const MachineState* machine = theMachineState.load();
    // Without a machine state the axes read NaN, which keeps "no position" apart from a real 0.
    // The other machine fields then keep the values the sample was created with.
    for (int axis = 0; axis < kAxisCount; ++axis)
        s.machine[axis] = machine != nullptr ? static_cast<double>(machine->machine[axis])
                                             : std::numeric_limits<double>::quiet_NaN();
    if (machine != nullptr) {
        s.speed = machine->speed;
        s.accel = machine->accel;
        s.spindleAsSet = machine->spindle;
        s.spindleIndexRpm = machine->spindleidx_rpm;
        s.spindleEncoderRpm = machine->spindle_rpm;
        s.spindleEncoderDirection = machine->spindle_dir;
        s.input = machine->input;
        s.jog = machine->jog;
        s.limit = machine->limit;
        s.jogPot = machine->jogpot;
        s.aux[0] = machine->aux1;
        s.aux[1] = machine->aux2;
        s.aux[2] = machine->aux3;
        s.aux[3] = machine->aux4;
        s.output = machine->output;
        s.bufferFree = machine->bufferavail;
        s.bufferUtilisation = machine->bufferutil;
    }
    if (const MotionEngine* engine = theMotionEngine.load())
        s.ctrl = engine->GetCtrl();
    s.units = theSettings.units;
    s.spindleDisplay = theSettings.displaySpindleRPM;
    return s;
}

AxisVector ProgramStatusSource::ToWork(const AxisVector& machine)
{
    // Starts as a copy of the machine position, which ToWork then receives as its output argument.
    AxisVector work = machine;
    theInterp.utils.ToWork(machine, work, true);
    return work;
}

int ProgramStatusSource::ProgramLineCount() { return theProgram.GetLineCount(); }

int ProgramStatusSource::CurrentProgramLine()
{
    MotionEngine* engine = theMotionEngine.load();
    const MachineState* machine = theMachineState.load();
    // Both are needed: the machine state supplies the source index, and the engine's ring turns it
    // into a program line. -1 means there is no line to give.
    if (engine == nullptr || machine == nullptr)
        return -1;
    return engine->GetRing().GetLineAtIndex(machine->sourceidx);
}

bool ProgramTextEnvironment::IsCommandEnabled(int id)
{
    const Command* command = theCommand.load();
    const CommandEntry* entry = command != nullptr ? command->GetEntry(id) : nullptr;
    // An id without an entry counts as disabled, and so does every id while there is no command
    // object.
    return entry != nullptr && entry->enabled;
}

namespace {

// The machine's emergency stop, engaged on the thread that read the line.
// The posted action then does the window's part (the preview's abort, the
// refresh), but the message thread may be busy for seconds (a big file
// opening) and the machine must not wait for it.
void EngageMachineEStopNow()
{
    MachineState* machine = theMachineState.load();
    if (machine != nullptr && machine->IsConnected())
        machine->SetEStop(true);
}

} // namespace

void ProgramTextEnvironment::PostAction(const TextAction& action)
{
    // Has to come before the post, which only queues the action for later.
    if (action.keyword == TextKeyword::EStop)
        EngageMachineEStopNow();
    PostTextAction(action);
}

std::optional<double> ProgramTextEnvironment::ReadParameter(const ParamArgument& argument)
{
    // The argument is captured by value, since the caller's reference may be gone by the time the
    // work runs after a timeout.
    return OnMessageThread<double>([argument] { return PerformParameterRead(argument); }, readWait);
}

std::optional<juce::String> ProgramTextEnvironment::DescribeWindows(const juce::String& filter)
{
    return OnMessageThread<juce::String>(
        [filter]() -> std::optional<juce::String> {
            const std::lock_guard<std::mutex> held(describerLock);
            // The caller gets the same empty result as after a timeout and cannot tell the two
            // apart.
            if (!windowDescriber)
                return std::nullopt;
            return windowDescriber(filter);
        },
        readWait);
}

void SetWindowDescriber(WindowDescriber describer)
{
    const std::lock_guard<std::mutex> held(describerLock);
    windowDescriber = std::move(describer);
}

void ProgramTextEnvironment::WriteParameter(const ParamArgument& argument)
{
    // A write from another thread is queued like a read, so a read sent after it from the same
    // thread sees the new value.
    if (juce::MessageManager::existsAndIsCurrentThread())
        PerformParameterWrite(argument);
    else
        juce::MessageManager::callAsync([argument] { PerformParameterWrite(argument); });
}

void ProgramTextEnvironment::PrintToStdout(const juce::String& text) { PrintTextToStdout(text); }

double PerformParameterRead(const ParamArgument& argument) { return ReadControlParameter(theInterp, argument); }

void PerformParameterWrite(const ParamArgument& argument)
{
    // The busy state is taken here, just before the write, and not when the line was read, because
    // the machine may have started in between.
    const ParamWriteResult result = WriteControlParameter(theInterp, argument, MachineBusy());
    if (result.outcome == ParamWriteResult::Outcome::Refused)
        MainFormHooks::PostLog(result.reason);
}

void PrintTextToStdout(const juce::String& text)
{
    static std::mutex lock;
    // Held over both the write and the flush, so one text is out completely before the next
    // begins.
    const std::lock_guard<std::mutex> held(lock);
    const std::string bytes = text.toStdString();
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fflush(stdout);
}

juce::String ProcessControlText(const juce::String& text, bool replyToPipe)
{
    // Created at the first call and shared by all callers. Its members, the wait time of 2000 ms
    // and a status source without data, do not change afterwards.
    static ProgramTextEnvironment environment;
    const juce::String reply = ProcessText(text, environment);
    return replyToPipe ? reply : juce::String();
}
