#include "motion/interp/run/MotionRun.h"

#include "interpreter/Interp.h"
#include "interpreter/run/HeadlessRun.h"
#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "controllers/sim/ControllerSim.h"
#include "motion/interp/MotionInterp.h"
#include "motion/kin/MotionInterpKin.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace MotionRun {

namespace {

// Steps in a row that emit nothing before the run counts as stalled: far
// more than the look-ahead needs to read and analyse a full window.
constexpr int64_t kStepsWithoutProgress = 4000000;

// The kinematic interpolator of a run on this thread, kept for its next
// run. Its motor queue is tens of megabytes: made afresh for every run, the
// system would map, zero and unmap it each time, which costs short runs
// (tests and benches make thousands) far more than the motion. A kept one
// is first set to the state of a new one, so a run never sees another's.
std::unique_ptr<MotionInterpKin>& KeptKinematic()
{
    thread_local std::unique_ptr<MotionInterpKin> kept;
    return kept;
}

std::unique_ptr<MotionInterpKin> TakeKinematic()
{
    std::unique_ptr<MotionInterpKin> taken = std::move(KeptKinematic());
    if (taken == nullptr)
        return std::make_unique<MotionInterpKin>();
    thread_local const std::unique_ptr<const MotionInterpKin> fresh = std::make_unique<const MotionInterpKin>();
    *taken = *fresh;
    return taken;
}

// The interpreter of a run, made in storage this thread keeps from one run
// to the next (it is about a quarter of a megabyte: made in fresh memory for
// every run, a sanitizer's allocator maps, faults in and unmaps it each
// time, which short runs feel more than the interpreting). Each run still
// gets a newly constructed interpreter, destroyed when the run ends; a run
// begun while another holds the storage gets memory of its own.
class RunInterpreter {
public:
    RunInterpreter()
    {
        Storage& kept = KeptStorage();
        if (kept.inUse) {
            own = std::make_unique<Interpreter::InterpCls>();
            interp = own.get();
            return;
        }
        if (kept.bytes == nullptr)
            kept.bytes = std::make_unique<Bytes>();
        interp = new (kept.bytes->raw) Interpreter::InterpCls();
        kept.inUse = true;
    }
    ~RunInterpreter()
    {
        if (own != nullptr)
            return;
        interp->~InterpCls();
        KeptStorage().inUse = false;
    }
    RunInterpreter(const RunInterpreter&) = delete;
    RunInterpreter& operator=(const RunInterpreter&) = delete;

    Interpreter::InterpCls& operator*() const { return *interp; }
    Interpreter::InterpCls* operator->() const { return interp; }

private:
    struct alignas(Interpreter::InterpCls) Bytes {
        unsigned char raw[sizeof(Interpreter::InterpCls)];
    };
    struct Storage {
        std::unique_ptr<Bytes> bytes;
        bool inUse = false;
    };
    static Storage& KeptStorage()
    {
        thread_local Storage storage;
        return storage;
    }

    Interpreter::InterpCls* interp = nullptr;
    std::unique_ptr<Interpreter::InterpCls> own;
};

bool IsFinal(int state)
{
    return state != StateWaitBegin && state != StateAnalyze && state != StateInterpolate;
}

// The engine side of a run: the spindle is the simulated controller's,
// commanded by the program's spindle records as they go out and by the
// interpolator's stops and reversals, and turned by the simulator's own
// ramp in computed time, one cycle with every record that goes out.
class SpindleEngine : public LocalInterpEngine {
public:
    using LocalInterpEngine::LocalInterpEngine;

    // What the status reports as the spindle's speed, read as the engine
    // reads it: the commanded speed, or the measured one.
    double GetSpindleRPM() override
    {
        switch (theSettings.displaySpindleRPM) {
        case 1: return std::fabs(actual);
        case 2: return actual;
        default: return direction * rpm;
        }
    }
    bool SpindleStop() override
    {
        direction = 0;
        return true;
    }
    bool SpindleReverse() override
    {
        direction = -direction;
        return true;
    }

    // A record the controller is given.
    void Execute(const MotionCmd::Data& record)
    {
        if (record.type == MotionCmd::Spindle) {
            direction = record.spindle.state;
            rpm = ComputeSpindleOutput(direction, static_cast<float>(record.spindle.rpm)).rpm;
        } else if (record.type == MotionCmd::SpindleCmd) {
            if (record.spindleCmd.code == 1)
                SpindleStop();
            else if (record.spindleCmd.code == 2)
                SpindleReverse();
        }
        // The simulator plays one record per cycle and ramps its spindle
        // every millisecond.
        const int milliseconds = std::max(1, static_cast<int>(theSettings.cycleTime * 1000.0));
        for (int i = 0; i < milliseconds; ++i)
            actual = SimSpindleRamp(actual, direction * std::fabs(rpm));
    }

private:
    int direction = 0;
    double rpm = 0.0;
    double actual = 0.0; // the measured speed, signed by the direction
};

// One run: the ring, the engine side, the interpolator and the measurements.
class Runner {
public:
    Runner(const Options& runOptions, const PointSink& pointSink, int ringSize)
        : options(runOptions), sink(pointSink), ring(ringSize), engine(&ring, &Runner::Collect)
    {
        if (options.interpolator == Interpolator::Kinematic) {
            kinematic = TakeKinematic();
            kinematic->interpolator.SetEngine(&engine);
            kinematic->interpolator.SetKinematics(ProfileKinematics());
            interp = kinematic.get();
        } else {
            builtin.interpolator.SetEngine(&engine);
        }
        result.cycleTime = theSettings.cycleTime;
        Current() = this;
        ring.SetRoomWait(&Runner::RoomWait, this);
    }
    ~Runner()
    {
        ring.SetRoomWait(nullptr, nullptr);
        Current() = nullptr;
        if (kinematic != nullptr)
            KeptKinematic() = std::move(kinematic);
    }

    MotionEngineBuffer& Ring() { return ring; }

    // One interpolator step; false once the run cannot go on.
    bool Step()
    {
        if (options.beforeStep)
            options.beforeStep(result.cycles, interp->GetState(), engine);
        const int64_t emittedBefore = emitted;
        const int state = interp->SwitchState();
        idleSteps = emitted != emittedBefore ? 0 : idleSteps + 1;
        if (idleSteps > kStepsWithoutProgress && (state == StateAnalyze || state == StateInterpolate)) {
            result.stalled = true;
            return false;
        }
        if (result.cycles >= options.maxCycles) {
            result.cycleLimit = true;
            return false;
        }
        if (heldText.isNotEmpty())
            return false;
        if (state == StateStopped)
            return PassStop();
        // A pause waits for the control word, which only a caller that sets
        // it can give.
        if (state == StatePaused)
            return static_cast<bool>(options.beforeStep);
        return !IsFinal(state);
    }

    void RunToTheEnd()
    {
        while (Step()) {
        }
    }

    // The interpreter's records reach the ring here.
    static bool WriteRecord(void* user, const MotionCmd::Data* record)
    {
        auto* self = static_cast<Runner*>(user);
        if (record != nullptr && record->IsMove() && record->signalExpected != 0 && !self->options.keepStops) {
            // Nothing probes here: the probe touches where its move starts.
            ++self->result.probes;
            return true;
        }
        return InterpreterOutputCB(&self->ring, record);
    }

    Result Finish()
    {
        result.state = interp->GetState();
        if (options.keepStops && result.state == StateSignalExpected)
            heldText = "The run holds at a probing move: nothing touches the probe here.";
        if (heldText.isNotEmpty() && result.errorText.isEmpty())
            result.errorText = heldText;
        result.time = static_cast<double>(result.cycles) * result.cycleTime;
        // The kinematic interpolator ends where its last point was sent: the
        // motor position the controller was given.
        const double* end = kinematic != nullptr ? lastSent : builtin.interpolator.position;
        std::copy(end, end + 9, result.end);
        return result;
    }

    Result result;

private:
    static Runner*& Current()
    {
        static thread_local Runner* current = nullptr;
        return current;
    }

    // The kind the profile's settings name (the identity when none matches),
    // with its stored parameters.
    static KinematicsRef ProfileKinematics()
    {
        RegisterKinematicsTrivial();
        const KinematicsItem* item = KinematicsItem::FindById(theSettings.motionKinematics);
        if (item == nullptr)
            item = KinematicsItem::FindById(Kinematics_Trivial::kId);
        KinematicsRef kinematics(item != nullptr ? item->Create() : std::make_unique<Kinematics_Trivial>());
        if (item != nullptr)
            kinematics->SetParameters(item->GetParamValues());
        return kinematics;
    }

    static bool Collect(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly)
    {
        Runner* self = Current();
        if (self == nullptr)
            return false;
        self->OnPoint(ringIndex, cmd, position, backlashOnly);
        return true;
    }

    // While the ring is full the interpreter waits here: the interpolator
    // runs on and the controller's side frees what it passed.
    static bool RoomWait(void* user)
    {
        auto* self = static_cast<Runner*>(user);
        for (int i = 0; i < 1000; ++i) {
            if (!self->Step())
                return false;
            if (self->ring.HasRoomFor(1))
                return true;
        }
        return true;
    }

    // The controller's side: what lies two slots and more behind the command
    // now output is done with.
    void FreePassed(int ringIndex)
    {
        if (ringIndex < 0 || ringIndex >= ring.GetSize())
            return;
        ring.lastSentIdx.store(ringIndex);
        ring.FreeExecuted(ringIndex);
    }

    // Stopped at a program stop (M0, M1): resumed, as if Start were pressed
    // at once, unless the run is to hold there.
    bool PassStop()
    {
        if (options.keepStops) {
            heldText = "The run holds at a program stop (M0 or M1).";
            return false;
        }
        ++result.stops;
        engine.SetCtrl(MotionCmd::Ctrl::PauseEnd);
        return true;
    }

    // The engine would hold the run here until the input is on.
    void OnInputWait(const MotionCmd::Data& cmd)
    {
        ++result.inputWaits;
        if (options.keepStops)
            heldText = "The run holds waiting for input " + juce::String(cmd.io.address) + ".";
    }

    void OnPoint(int ringIndex, MotionCmd::Data* cmd, const double* position, bool backlashOnly)
    {
        ++emitted;
        FreePassed(ringIndex);
        if (backlashOnly || cmd == nullptr)
            return;
        engine.Execute(*cmd);
        if (cmd->type == MotionCmd::WaitInput)
            OnInputWait(*cmd);
        std::copy(position, position + 9, lastSent);
        if (cmd->type == MotionCmd::Begin) {
            // Where the motion starts, at standstill.
            std::copy(position, position + 9, last);
            std::fill(std::begin(lastSpeed), std::end(lastSpeed), 0.0);
            return;
        }
        if (!cmd->IsMove())
            return;
        bool moved = false;
        for (int i = 0; i < 9 && !moved; ++i)
            moved = position[i] != last[i];
        if (!moved)
            return; // the same point again (the last point of a move before End)
        ++result.cycles;
        const double dt = result.cycleTime;
        for (int i = 0; i < 9; ++i) {
            const double v = (position[i] - last[i]) / dt;
            result.maxSpeed[i] = std::max(result.maxSpeed[i], std::fabs(v));
            result.maxAcceleration[i] = std::max(result.maxAcceleration[i], std::fabs(v - lastSpeed[i]) / dt);
            lastSpeed[i] = v;
            last[i] = position[i];
        }
        if (sink) {
            Point point;
            point.cycle = result.cycles;
            point.time = static_cast<double>(result.cycles) * dt;
            point.ringIndex = ringIndex;
            point.line = cmd->line;
            point.speed = cmd->move.speed;
            point.traverse = cmd->type == MotionCmd::MoveTraverse;
            std::copy(position, position + 9, point.position);
            sink(point);
        }
    }

private:
    const Options& options;
    const PointSink& sink;
    MotionEngineBuffer ring;
    SpindleEngine engine;
    MotionInterpTrivial builtin;
    std::unique_ptr<MotionInterpKin> kinematic;
    MotionInterp* interp = &builtin;
    int64_t emitted = 0;
    int64_t idleSteps = 0;
    // Why the run holds where a machine would (keepStops); empty while it goes on.
    juce::String heldText;
    double last[9] = {};
    double lastSpeed[9] = {};
    double lastSent[9] = {};
};

Result Run(Interpreter::LineListCls& text, const Options& options, const PointSink& sink)
{
    const RunInterpreter interp;
    const juce::String problem = Interpreter::PrepareHeadlessInterp(*interp, &text, options.profileFolder, 0);
    if (problem.isNotEmpty()) {
        Result failed;
        failed.interpreterResult = 1;
        failed.errorText = problem;
        return failed;
    }
    auto runner = std::make_unique<Runner>(options, sink, theSettings.motionEngineBuffer);
    interp->motionUser = runner.get();
    interp->motionCallback = &Runner::WriteRecord;

    const int interpreted = interp->RunToEnd();
    runner->result.loaded = true;
    runner->result.interpreterResult = interpreted;
    if (interpreted > 0) {
        // When the interpolator ended the run while the interpreter still
        // wrote, the interpreter failed only because the ring was not read
        // any more: the interpolator's state tells why.
        Result result = runner->Finish();
        if (result.errorText.isEmpty() &&
            (!IsFinal(result.state) || result.state == StatePaused || result.state == StateStopped))
            result.errorText = Interpreter::RunErrorText(*interp);
        return result;
    }
    runner->RunToTheEnd();
    Result result = runner->Finish();
    if (result.stalled)
        result.errorText = "The interpolator stopped making progress.";
    else if (result.cycleLimit)
        result.errorText = "The run was stopped after the largest number of cycles.";
    return result;
}

// The profile's settings, then the caller's changes; the reason when the
// profile's settings cannot be read.
juce::String PrepareSettings(const Options& options)
{
    const juce::String problem = Interpreter::LoadRunSettings(options.profileFolder);
    if (options.adjustSettings)
        options.adjustSettings(theSettings);
    // The run is timed as on the machine: an arc the interpreter splits into
    // chords is split by the machine's curve tolerance. An interpreter that
    // takes no positions from a machine splits by the display resolution,
    // which is the preview's; the run has no preview, and the settings are
    // put back afterwards.
    theSettings.displayResolution = theSettings.curveTolerance;
    return problem;
}

// The settings and the program text prepared, then the run; the settings
// are put back afterwards.
Result RunLoaded(const Options& options, const PointSink& sink,
                 const std::function<juce::String(Interpreter::LineListCls&)>& load)
{
    const Interpreter::SettingsRestorer restorer;
    Result failed;
    failed.interpreterResult = 1;
    failed.errorText = PrepareSettings(options);
    if (failed.errorText.isNotEmpty())
        return failed;
    auto text = std::make_unique<Interpreter::LineListCls>();
    failed.errorText = load(*text);
    if (failed.errorText.isNotEmpty())
        return failed;
    return Run(*text, options, sink);
}

} // namespace

std::string Number(double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", value);
    std::string text = buffer;
    if (text == "-0.000000")
        text = "0.000000";
    return text;
}

std::string Numbers(const double* values)
{
    std::string text = "[";
    for (int i = 0; i < 9; ++i) {
        if (i > 0)
            text += ", ";
        text += Number(values[i]);
    }
    return text + "]";
}

std::string Quoted(const juce::String& text)
{
    std::string out = "\"";
    for (const char c : text.toStdString()) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out + "\"";
}

bool Result::Failed() const { return !loaded || interpreterResult > 0 || state != StateFinished; }

std::string Result::SummaryJson() const
{
    std::string text = "{\"summary\": {\"cycles\": " + std::to_string(cycles) + ", \"time\": " + Number(time) +
                       ", \"maxSpeed\": " + Numbers(maxSpeed) + ", \"maxAcceleration\": " +
                       Numbers(maxAcceleration) + ", \"end\": " + Numbers(end) + ", \"state\": " +
                       std::to_string(state) + ", \"stateName\": \"" + StateName(state) + "\", \"stops\": " +
                       std::to_string(stops) + ", \"probes\": " + std::to_string(probes) +
                       ", \"inputWaits\": " + std::to_string(inputWaits);
    if (errorText.isNotEmpty())
        text += ", \"error\": " + Quoted(errorText);
    return text + "}}";
}

std::string PointJson(const Point& point)
{
    return "{\"cycle\": " + std::to_string(point.cycle) + ", \"time\": " + Number(point.time) +
           ", \"ring\": " + std::to_string(point.ringIndex) + ", \"line\": " + std::to_string(ShownLine(point.line)) +
           ", \"pos\": " + Numbers(point.position) + "}";
}

int ShownLine(int line) { return line >= 0 ? line + 1 : 0; }

const char* StateName(int state)
{
    switch (state) {
    case StateWaitBegin: return "waiting";
    case StateAnalyze: return "analysing";
    case StateInterpolate: return "interpolating";
    case StateSignal: return "signal";
    case StateSignalExpected: return "signal expected";
    case StateStopped: return "stopped";
    case StatePaused: return "paused";
    case StateStopSoft: return "soft stop";
    case StateStopHard: return "hard stop";
    case StateFinished: return "finished";
    case StateZeroSpeed: return "zero speed";
    case StateLimit: return "limit";
    case StateSyncFailed: return "synchronisation failed";
    case StateOutputFailed: return "output failed";
    case StateNoBegin: return "no begin";
    case StateProbeFailed: return "probe failed";
    default: return "unknown";
    }
}

Result RunFile(const juce::File& program, const Options& options, const PointSink& sink)
{
    return RunLoaded(options, sink, [&program](Interpreter::LineListCls& text) {
        return Interpreter::LoadProgramText(program, text);
    });
}

Result RunText(const juce::String& program, const Options& options, const PointSink& sink)
{
    return RunLoaded(options, sink, [&program](Interpreter::LineListCls& text) {
        juce::StringArray lines;
        lines.addLines(program);
        for (const juce::String& line : lines)
            text.AddString(line);
        text.BuildLineIndex();
        return juce::String();
    });
}

} // namespace MotionRun
