#include "motion/engine/run/MachineRun.h"

#include "hooks/MainFormHooks.h"
#include "motion/lifecycle/Lifecycle.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "motion/engine/MotionEngine.h"
#include "motion/interp/run/MotionRun.h"
#include "motion/kin/MotionInterpKin.h"
#include "platform/Realtime.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace MachineRun {

using MotionRun::Number;
using MotionRun::Numbers;
using MotionRun::Quoted;

namespace {

constexpr int kDrainWaitMs = 2000;
constexpr int kFinishedState = 9;

// What the engine reported during the run; filled on its thread and the
// message thread.
struct Reports {
    std::mutex lock;
    juce::StringArray alerts;
    std::atomic<int> completions{0};

    static Reports& Get()
    {
        static Reports reports;
        return reports;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> held(lock);
        alerts.clear();
        completions = 0;
    }
    juce::StringArray Alerts()
    {
        const std::lock_guard<std::mutex> held(lock);
        return alerts;
    }
};

void OnAlert(int, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn)
{
    Reports& reports = Reports::Get();
    const std::lock_guard<std::mutex> held(reports.lock);
    reports.alerts.add(title.isNotEmpty() ? title + ": " + text : text);
}

void OnCompleted() { ++Reports::Get().completions; }

// Lets the message loop run (the simulator posts its write-back there) or
// sleeps where this is not the message thread.
void Pause1ms()
{
    juce::MessageManager* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager != nullptr && manager->isThisTheMessageThread())
        manager->runDispatchLoopUntil(1);
    else
        juce::Thread::sleep(1);
}

// The machine side for one run, created and deleted in the main window's order.
class Machine {
public:
    Machine() { created = AppLifecycle::CreateSingletons(); }
    ~Machine()
    {
        if (created)
            AppLifecycle::DeleteSingletons();
        MainFormHooks::SetShowAlert(nullptr);
        theProgram.Clear();
    }
    bool created = false;
};

// Where the simulator stands, as the machine status reports it.
bool ReadPosition(double (&position)[9])
{
    const MachineState* machine = theMachineState;
    if (machine == nullptr || !machine->isvalid)
        return false;
    for (int i = 0; i < 9; ++i)
        position[i] = machine->machine[i];
    return true;
}

constexpr int kSamplingLevel = 4; // real-time level of the sampling thread, below the simulator's

constexpr int kAbortSignalProbe = 201; // the abort word of a touch with its probe result

// The simulator has no probe input: a probing move touches as soon as the
// interpolator works on it (or at its end when it has no length), set on the
// engine thread inside the step, so the touch never depends on when another
// thread looks. The engine then stops the move and the program goes on from
// where the machine stands, as the computed-time run does.
template <class Interpolator>
class TouchingProbe : public Interpolator {
public:
    explicit TouchingProbe(MotionEngine& owner) : engine(owner) {}

    int SwitchState() override
    {
        const int state = Interpolator::SwitchState();
        if (engine.GetWaits().probeKind <= 0) {
            touched = false; // no probe command out
            return state;
        }
        const MotionCmd::Data* cmd = this->interpolator.interpCmd;
        const bool onProbingMove =
            state == StateInterpolate && cmd != nullptr && cmd->IsMove() && cmd->signalExpected != 0;
        if (!touched && (onProbingMove || state == StateSignalExpected)) {
            touched = true;
            ++touches;
            engine.SetCtrlAbort(kAbortSignalProbe);
        }
        return state;
    }

    std::atomic<int> touches{0};

private:
    MotionEngine& engine;
    bool touched = false;
};

// What the run does at the engine's program stops and input waits, from the
// thread that watches the run, as an operator at once: Start pressed again
// at a stop. The simulated machine has no inputs; an input wait is met as
// an operator meets it, by pausing (which ends the wait) and resuming, and
// the program goes on from where the machine stands. With keepStops either
// ends the run (a soft stop) with its reason.
class Operator {
public:
    Operator(MotionEngine& runEngine, bool keep) : engine(runEngine), keepStops(keep) {}

    void Look(Result& result)
    {
        if (held)
            return;
        if (engine.IsPausedAtStop()) {
            if (keepStops)
                Hold(result, "The run holds at a program stop (M0 or M1).");
            else if (engine.SetCtrlPauseEnd())
                ++result.stops;
        }
        if (pausedAtInput) {
            // Resumed once the pause has ended the wait and the motion stands.
            if (engine.GetInterpState() == MotionEngine::InterpPaused && engine.SetCtrlPauseEnd())
                pausedAtInput = false;
            return;
        }
        if (const int input = engine.GetWaits().input) {
            if (keepStops) {
                ++result.inputWaits;
                Hold(result, "The run holds waiting for input " + juce::String(input) +
                                 ": the simulated machine has no inputs.");
            } else if (engine.SetCtrlPauseBegin()) {
                ++result.inputWaits;
                pausedAtInput = true;
            }
        }
    }

private:
    void Hold(Result& result, const juce::String& why)
    {
        held = true;
        result.errorText = why;
        engine.SetCtrlStopSoftBegin();
    }

    MotionEngine& engine;
    const bool keepStops;
    bool held = false;
    bool pausedAtInput = false;
};

} // namespace

bool Result::Failed() const { return !loaded || state != kFinishedState || !alerts.isEmpty() || timedOut; }

std::string Result::SummaryJson() const
{
    std::string text = "{\"summary\": {\"machine\": true, \"time\": " + Number(time) + ", \"end\": " + Numbers(end) +
                       ", \"state\": " + std::to_string(state) + ", \"stateName\": \"" + MotionRun::StateName(state) +
                       "\", \"completions\": " + std::to_string(completions) + ", \"stops\": " + std::to_string(stops) +
                       ", \"probes\": " + std::to_string(probes) + ", \"inputWaits\": " + std::to_string(inputWaits);
    if (timedOut)
        text += ", \"timedOut\": true";
    if (errorText.isNotEmpty())
        text += ", \"error\": " + Quoted(errorText);
    return text + "}}";
}

std::string SampleJson(const Sample& sample)
{
    return "{\"time\": " + Number(sample.time) + ", \"line\": " + std::to_string(MotionRun::ShownLine(sample.line)) +
           ", \"pos\": " + Numbers(sample.position) + "}";
}

Result RunFile(const juce::File& program, const Options& options, const SampleSink& sink, const ProgressFn& progress)
{
    Result result;
    Interpreter::SettingsRestorer restorer;
    result.errorText = Interpreter::LoadRunSettings(options.profileFolder);
    if (result.errorText.isNotEmpty())
        return result;
    if (options.adjustSettings)
        options.adjustSettings(theSettings);
    // The simulated controller, standing at zero.
    theSettings.connectionPrimaryDevice = 0;
    for (int i = 0; i < 9; ++i) {
        theSettings.simPosition[i] = 0.0;
        theSettings.simBacklash[i] = 0.0;
    }

    Reports::Get().Clear();
    Machine machine;
    // Taken out of the engine again before the machine side goes (the engine
    // never deletes an interpolator from outside).
    struct Installed {
        MotionEngine* engine = nullptr;
        std::unique_ptr<MotionInterp> interp;
        std::atomic<int>* touches = nullptr;
        ~Installed()
        {
            if (engine != nullptr)
                engine->RegisterInterpolator(nullptr, false);
        }
    } installed;
    if (!machine.created) {
        result.errorText = "The machine side exists already.";
        return result;
    }
    result.errorText = Interpreter::LoadProgramText(program, theProgram);
    if (result.errorText.isEmpty())
        result.errorText = Interpreter::PrepareInterpreter(theInterp, options.profileFolder);
    if (result.errorText.isNotEmpty())
        return result;
    MainFormHooks::SetShowAlert(&OnAlert);
    AppLifecycle::ConnectConfiguredController();
    MotionEngine* engine = theMotionEngine;
    MachineState* state = theMachineState;
    if (engine == nullptr || state == nullptr || !state->isinit) {
        result.errorText = "The simulated controller did not connect.";
        return result;
    }
    if (!options.keepStops) {
        // The interpolator the run asks for, with the probe that touches.
        if (options.kinematicInterpolator) {
            auto interp = std::make_unique<TouchingProbe<MotionInterpKin>>(*engine);
            installed.touches = &interp->touches;
            installed.interp = std::move(interp);
        } else {
            auto interp = std::make_unique<TouchingProbe<MotionInterpTrivial>>(*engine);
            installed.touches = &interp->touches;
            installed.interp = std::move(interp);
        }
    } else if (options.kinematicInterpolator) {
        installed.interp = std::make_unique<MotionInterpKin>();
    }
    if (installed.interp != nullptr) {
        engine->RegisterInterpolator(installed.interp.get(), true);
        installed.engine = engine;
    }
    // The engine thread adopts the connection before the run is armed.
    const uint32_t passes = engine->GetPassCount();
    while (engine->GetPassCount() < passes + 2)
        Pause1ms();

    const int64_t start = Platform::MonotonicMilliseconds();
    if (!engine->StartProgram(&OnCompleted, 0, 0, 1, "")) {
        result.errorText = "The run could not be prepared.";
        return result;
    }
    result.loaded = true;
    const int lines = std::max(1, theProgram.GetLineCount());
    Sample last;
    bool reported = false;
    int furthestLine = -1;
    bool stopAsked = false;
    Operator watcher(*engine, options.keepStops);
    // The positions are sampled in real time where the process may (below
    // the engine's and the simulator's threads): on a busy host a normal
    // thread's look every millisecond can miss whole moves.
    const Platform::ScopedRealtime sampling(kSamplingLevel);
    while (engine->GetState() != MotionEngine::Idle || Reports::Get().completions.load() == 0) {
        Pause1ms();
        watcher.Look(result);
        const int64_t elapsed = Platform::MonotonicMilliseconds() - start;
        if (options.timeoutMs > 0 && elapsed > options.timeoutMs && !stopAsked) {
            engine->SetCtrlStopSoftBegin();
            result.timedOut = stopAsked = true;
        }
        Sample sample;
        sample.time = static_cast<double>(elapsed) / 1000.0;
        sample.line = engine->GetRing().GetLineAtIndex(state->sourceidx);
        if (!ReadPosition(sample.position))
            continue;
        sample.speed = state->speed;
        sample.spindle = state->spindle;
        const bool moved = !reported || !std::equal(std::begin(sample.position), std::end(sample.position),
                                                    std::begin(last.position));
        if (moved && sink)
            sink(sample);
        if (sample.line > furthestLine) {
            furthestLine = sample.line;
            if (progress)
                progress(furthestLine, std::min(1.0, static_cast<double>(furthestLine + 1) / lines));
        }
        last = sample;
        reported = true;
    }
    // The controller finishes what it has.
    const int64_t drainStart = Platform::MonotonicMilliseconds();
    while (!state->bufferempty && Platform::MonotonicMilliseconds() - drainStart < kDrainWaitMs)
        Pause1ms();
    result.time = static_cast<double>(Platform::MonotonicMilliseconds() - start) / 1000.0;
    ReadPosition(result.end);
    result.state = engine->GetEndOutcome();
    result.alerts = Reports::Get().Alerts();
    result.completions = Reports::Get().completions.load();
    if (installed.touches != nullptr)
        result.probes = installed.touches->load();
    if (result.errorText.isEmpty() && !result.alerts.isEmpty())
        result.errorText = result.alerts[0];
    if (progress && !result.Failed())
        progress(lines - 1, 1.0);
    return result;
}

} // namespace MachineRun
