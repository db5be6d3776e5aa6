// How fast the stops reach a busy board: a long move runs through the engine
// to the fake board on 127.0.0.1, which executes its queue in real time and
// answers each request after a millisecond (as a board over USB does), so
// that the engine keeps the board's buffer full and spends most of its time
// inside the machine-state lock. Each trial stops the run at a different
// moment of the stream:
// - the emergency stop (MachineState::SetEStop): from the request to the
//   arrival of the e-stop frame at the board's socket (the system's stamp of
//   the datagram, which a board of its own would see at once, however long
//   the loaded host then keeps the fake board's thread from reading it); the
//   goal is 50 ms in every trial. Beside it, when the board's thread took
//   the frame;
// - a hard stop and a soft stop (the engine's stop requests): from the
//   request to the last command the board's queue ran before it came to a
//   stand; beside it, how much motion the board's buffer held at the
//   request and how many commands reached it after.
// Each run reports the slowest trial, the 99th percentile and the median in
// milliseconds, and the number of trials.
#include "motion/engine/FakeBoardMachine.h"

#include "controllers/transport/Frame.h"
#include "platform/Realtime.h"

#include <juce_events/juce_events.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using MotionCmd::Ctrl;
constexpr int Word(Ctrl c) { return static_cast<int>(c); }

// 400 mm at 100 mm/s, relative: four seconds from wherever the last trial
// stopped, far longer than any stop takes.
constexpr const char* kLongMove = "G91 G1 X400 F6000\nG90\n";
constexpr uint8_t kEStopCommand = 0x03;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The machine of the engine's stop tests: default settings with a quick
// machine and no limits, the identity kinematics, the fake board running in
// real time as the configured controller, and the engine with the built-in
// interpolator; all undone in reverse order.
class BusyBoardMachine {
public:
    BusyBoardMachine()
    {
        LoadSettings();
        enginetest::QuickMachine(theSettings);
        enginetest::LimitsOff(theSettings);
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        machine = std::make_unique<MachineState>();
        theMachineState = machine.get();
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        enginetest::Shown::Get().Install();
        fake = enginetest::ConnectFakeBoard(*machine, enginetest::FakeBoardOptions{true, 1});
        if (fake == nullptr)
            return;
        fake->With([this](fakeboard::BoardModel& m) {
            m.runCommand = [this](fakeboard::BoardModel&, const fakeboard::Bytes&) {
                lastRun.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
                return false;
            };
        });
        // Frames that reach the board while an urgent caller waits for the lock.
        urgentMark.emplace(*fake, [this] { return machine->lock.UrgentPending(); });
        engine = std::make_unique<MotionEngine>(nullptr);
        ready = korvtest::WaitFor([&] { return engine->GetPassCount() >= 2; });
    }
    ~BusyBoardMachine()
    {
        engine.reset();
        urgentMark.reset();
        if (fake != nullptr)
            fake->With([](fakeboard::BoardModel& m) { m.runCommand = nullptr; });
        machine->Disconnect();
        SetControllerCreator(DriverChoice::Board, nullptr);
        fake.reset();
        theMachineState = nullptr;
        machine.reset();
        enginetest::Shown::Uninstall();
        SetControllerCreator(DriverChoice::Simulator, nullptr);
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
        theProgram.Clear();
    }
    BusyBoardMachine(const BusyBoardMachine&) = delete;
    BusyBoardMachine& operator=(const BusyBoardMachine&) = delete;

    bool Ready() const { return ready; }

    double MachineX()
    {
        return fake->With([](fakeboard::BoardModel& m) { return m.Position(0); }) / theSettings.motorStepsPerUnit[0];
    }
    size_t Queued()
    {
        return fake->With([](fakeboard::BoardModel& m) { return m.queue.size(); });
    }

    // Starts the long move and waits until the machine moves with its
    // buffer filled: the board is busy.
    bool StartLongMoveAndWaitBusy()
    {
        const double start = MachineX();
        enginetest::Shown::Get().Clear(); // what a failed trial shows is its own
        theProgram.Clear();
        theProgram.SetText(kLongMove, std::char_traits<char>::length(kLongMove));
        theProgram.BuildLineIndex();
        if (!engine->StartProgram(&enginetest::CountCompletion, 0, 0, 1, ""))
            return false;
        return korvtest::WaitFor([&] { return MachineX() > start + 5.0 && Queued() >= 3; }) &&
               engine->GetState() == MotionEngine::Running;
    }

    // The run has ended (idle, and a later pass counted) and the board's
    // queue is empty.
    bool WaitRunEnded()
    {
        if (!korvtest::WaitFor([&] { return engine->GetState() == MotionEngine::Idle; }, 20000))
            return false;
        const uint32_t passes = engine->GetPassCount();
        return korvtest::WaitFor([&] { return engine->GetPassCount() > passes; }) &&
               korvtest::WaitFor([&] { return Queued() == 0; });
    }

    // Notes why a trial failed, with what the machine showed then; answers -1.
    double Fail(const char* step)
    {
        std::string alerts;
        for (const enginetest::Alert& alert : enginetest::Shown::Get().Alerts())
            alerts += " \"" + alert.text.toStdString() + "\"";
        failure = std::string(step) + ": engine state " + std::to_string(engine->GetState()) + ", outcome " +
                  std::to_string(engine->GetEndOutcome()) + ", interpolator " + std::to_string(engine->GetInterpState()) +
                  ", word " + std::to_string(engine->GetCtrl()) + ", connected " +
                  std::to_string(machine->IsConnected() ? 1 : 0) + ", board queue " + std::to_string(Queued()) +
                  ", alerts" + (alerts.empty() ? std::string(" none") : alerts);
        return -1;
    }
    std::string failure;

    // When the board's queue last ran a command.
    Clock::time_point LastRun() const
    {
        return Clock::time_point(Clock::duration(lastRun.load(std::memory_order_relaxed)));
    }

    std::unique_ptr<MachineState> machine;
    std::unique_ptr<fakeboard::FakeBoard> fake;
    std::unique_ptr<MotionEngine> engine;

private:
    std::optional<fakeboard::ScopedArrivalMark> urgentMark;
    std::atomic<Clock::rep> lastRun{0};
    bool ready = false;
};

// Slowest, 99th percentile and median of the trials, in milliseconds.
void ReportTrials(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const size_t n = ms.size();
    state.counters["trials"] = static_cast<double>(n);
    if (n == 0)
        return;
    const size_t p99 = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1;
    state.counters["max_ms"] = ms.back();
    state.counters["p99_ms"] = ms[p99];
    state.counters["median_ms"] = n % 2 == 1 ? ms[n / 2] : (ms[n / 2 - 1] + ms[n / 2]) / 2.0;
}

// Runs state.range(0) trials on one busy machine, each trial(machine,
// index) answering its time in milliseconds (negative when it failed), and
// reports them; false when a trial failed.
template <typename Trial>
bool RunTrials(benchmark::State& state, std::vector<double>& ms, Trial&& trial)
{
    static juce::ScopedJuceInitialiser_GUI juceRunning;
    const int trials = static_cast<int>(state.range(0));
    for (auto _ : state) {
        BusyBoardMachine m;
        if (!m.Ready()) {
            state.SkipWithError("the fake board or the engine did not start");
            return false;
        }
        for (int i = 0; i < trials; ++i) {
            const double t = trial(m, i);
            if (t < 0) {
                state.SkipWithError(("trial " + std::to_string(i) + " did not stop the run (" + m.failure + ")").c_str());
                return false;
            }
            ms.push_back(t);
        }
    }
    ReportTrials(state, ms);
    return true;
}

// Stops at different moments of the stream to the board.
void WaitIntoTheStream(int trial)
{
    std::this_thread::sleep_for(std::chrono::microseconds(1500 * (trial % 7)));
}

// A thread that sleeps a millisecond at a time and keeps the longest it
// overslept since the last Reset: how long the loaded machine keeps a ready
// thread from running, beside what the e-stop took. In real time (where the
// process may) it shows how long the host kept even a real-time thread from
// running: the e-stop's own threads wait that long too, whatever the program
// does.
class StallWatch {
public:
    explicit StallWatch(bool inRealTime = false) : realtime(inRealTime), thread([this] { Watch(); }) {}
    ~StallWatch()
    {
        stop = true;
        thread.join();
    }
    StallWatch(const StallWatch&) = delete;
    StallWatch& operator=(const StallWatch&) = delete;

    void Reset() { longestUs = 0; }
    double LongestMs() const { return static_cast<double>(longestUs.load()) / 1000.0; }

private:
    void Watch()
    {
        std::optional<Platform::ScopedRealtime> raised;
        if (realtime)
            raised.emplace(10);
        constexpr auto kNap = std::chrono::milliseconds(1);
        while (!stop) {
            const auto before = Clock::now();
            std::this_thread::sleep_for(kNap);
            const int64_t over =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - before - kNap).count();
            int64_t seen = longestUs.load();
            while (over > seen && !longestUs.compare_exchange_weak(seen, over)) {
            }
        }
    }

    const bool realtime;
    std::atomic<bool> stop{false};
    std::atomic<int64_t> longestUs{0};
    std::thread thread;
};

enum class Stop { Hard, Soft };

// What the board held when a stop was requested, and what it was sent
// after: the part of a stop's time the board's own buffer accounts for.
struct BoardAtRequest {
    double queuedMs = 0;       // motion waiting in the board's buffer
    size_t queuedAfter = 0;    // commands that reached the buffer after the request
};

struct BoardCount {
    double queuedMs;
    size_t queued;
    size_t executed;
};

BoardCount CountBoard(BusyBoardMachine& m)
{
    return m.fake->With([](fakeboard::BoardModel& b) {
        int64_t cycles = -b.headCyclesDone;
        for (const fakeboard::Bytes& frame : b.queue)
            cycles += b.CyclesOf(frame);
        return BoardCount{static_cast<double>(std::max<int64_t>(cycles, 0) * b.cycleMs), b.queue.size(),
                          b.executed.size()};
    });
}

// One stop trial: the time from the request to the board's queue running
// its last command; negative when the trial failed.
double StopTrial(BusyBoardMachine& m, Stop stop, int trial, BoardAtRequest& board)
{
    if (!m.StartLongMoveAndWaitBusy())
        return m.Fail("the long move did not get busy");
    WaitIntoTheStream(trial);
    const BoardCount before = CountBoard(m);
    const auto requested = Clock::now();
    const bool accepted = stop == Stop::Hard ? m.engine->SetCtrlStopHardBegin() : m.engine->SetCtrlStopSoftBegin();
    if (!accepted)
        return m.Fail("the stop was refused");
    if (!m.WaitRunEnded())
        return m.Fail("the run did not end");
    const double ms = Milliseconds(m.LastRun() - requested);
    const BoardCount after = CountBoard(m);
    board.queuedMs = before.queuedMs;
    board.queuedAfter = after.executed + after.queued - before.executed - before.queued;
    if (stop == Stop::Hard && !m.engine->SetCtrlStopHardNone())
        return m.Fail("the release was refused");
    if (!korvtest::WaitFor([&] { return m.engine->GetCtrl() == 0; }))
        return m.Fail("the word did not return to 0");
    return std::max(ms, 0.0);
}

void BM_StopBusyBoard(benchmark::State& state, Stop stop)
{
    std::vector<double> ms;
    double mostQueuedMs = 0;
    size_t mostQueuedAfter = 0;
    double mostBeyondQueued = 0;
    const bool done = RunTrials(state, ms, [&](BusyBoardMachine& m, int trial) {
        BoardAtRequest board;
        const double t = StopTrial(m, stop, trial, board);
        mostQueuedMs = std::max(mostQueuedMs, board.queuedMs);
        mostQueuedAfter = std::max(mostQueuedAfter, board.queuedAfter);
        mostBeyondQueued = std::max(mostBeyondQueued, t - board.queuedMs);
        return t;
    });
    if (!done)
        return;
    state.counters["max_queued_at_request_ms"] = mostQueuedMs;
    state.counters["max_commands_queued_after_request"] = static_cast<double>(mostQueuedAfter);
    // The longest a stop took beyond the motion the board already held.
    state.counters["max_beyond_queued_ms"] = mostBeyondQueued;
}

void BM_HardStopBusyBoard(benchmark::State& state) { BM_StopBusyBoard(state, Stop::Hard); }
void BM_SoftStopBusyBoard(benchmark::State& state) { BM_StopBusyBoard(state, Stop::Soft); }

// Where an e-stop's time went: from the request to the arrival of the last
// of the engine's frames that got ahead of it (the exchange under way), and
// from there (or from the request, when none did) to the e-stop frame.
struct EStopSplit {
    size_t ahead = 0;
    double exchangeMs = 0;
    double afterMs = 0;
};

EStopSplit SplitAt(const std::vector<fakeboard::Received>& frames, size_t from, Clock::time_point pressed)
{
    EStopSplit split;
    Clock::time_point last = pressed;
    for (size_t i = from; i < frames.size(); ++i) {
        const fakeboard::Bytes& frame = frames[i].frame;
        if (frame.size() > static_cast<size_t>(Frame::kCommand) && frame[Frame::kCommand] == kEStopCommand) {
            split.afterMs = Milliseconds(frames[i].at - last);
            break;
        }
        if (frames[i].marked) {
            ++split.ahead;
            last = std::max(last, frames[i].at);
            split.exchangeMs = Milliseconds(last - pressed);
        }
    }
    return split;
}

// The stall watches of normal priority and in real time.
struct Stalls {
    StallWatch normal;
    StallWatch realtime{true};
    void Reset()
    {
        normal.Reset();
        realtime.Reset();
    }
};
struct StallMs {
    double normal = 0;
    double realtime = 0;
};

// What the board saw of an e-stop request besides its arrival.
struct EStopSeen {
    double takenMs = 0;       // until the board's thread took its first frame
    bool oneFrameOnly = false; // it was not sent ahead (nor repeated)
};

// One emergency-stop trial: the time from the request to the e-stop
// frame's arrival at the board, and how many of the engine's frames reached
// the board after the request and before it; negative when the trial failed.
// A repeated send of the e-stop request (the one sent ahead and its repeat
// under the lock, or the exchange's retry after a quiet wait) is the same
// request: its first frame's arrival counts. seen: the time up to the
// board's thread taking that frame, and whether it came in one frame only.
double EStopTrial(BusyBoardMachine& m, int trial, EStopSplit& split, Stalls& stalls, StallMs& stallMs,
                  EStopSeen& seen)
{
    if (!m.StartLongMoveAndWaitBusy())
        return m.Fail("the long move did not get busy");
    WaitIntoTheStream(trial);
    const size_t framesBefore = m.fake->Frames().size();
    const size_t estopsBefore = m.fake->RequestsOf(kEStopCommand).size();
    const size_t estopFramesBefore = m.fake->FramesOf(kEStopCommand).size();
    stalls.Reset();
    const auto pressed = Clock::now();
    if (!m.machine->SetEStop(true))
        return m.Fail("the e-stop was not confirmed");
    stallMs.normal = stalls.normal.LongestMs();
    stallMs.realtime = stalls.realtime.LongestMs();
    const std::vector<fakeboard::Received> estops = m.fake->RequestsOf(kEStopCommand);
    if (estops.size() != estopsBefore + 1)
        return m.Fail(("not one e-stop request but " + std::to_string(estops.size() - estopsBefore)).c_str());
    const double ms = Milliseconds(estops.back().at - pressed);
    seen.takenMs = Milliseconds(estops.back().taken - pressed);
    split = SplitAt(m.fake->Frames(), framesBefore, pressed);
    if (!m.WaitRunEnded())
        return m.Fail("the run did not end");
    // Counted once the run has ended: the repeat under the lock may be
    // answered by the reply to the request ahead before the board's thread
    // takes it.
    seen.oneFrameOnly = m.fake->FramesOf(kEStopCommand).size() == estopFramesBefore + 1;
    if (!m.machine->SetEStop(false))
        return m.Fail("the release was not confirmed");
    if (!korvtest::WaitFor([&] { return m.engine->GetCtrl() == 0; }))
        return m.Fail("the word did not return to 0");
    m.fake->ClearFrames(); // the record stays small over many trials
    // The arrival comes from the system's wall-clock stamp: a frame sent at
    // once may show microseconds before the request.
    return std::max(ms, 0.0);
}

void BM_EStopBusyBoard(benchmark::State& state)
{
    std::vector<double> ms;
    size_t mostAhead = 0;
    int slowWithStall = 0;
    int slowWithRealtimeStall = 0;
    StallMs longestStall;
    double longestExchange = 0;
    double longestAfter = 0;
    double longestTaken = 0;
    int takenOver50 = 0;
    int oneFrameOnly = 0;
    Stalls stalls;
    const bool done = RunTrials(state, ms, [&](BusyBoardMachine& m, int trial) {
        EStopSplit split;
        StallMs stallMs;
        EStopSeen seen;
        const double t = EStopTrial(m, trial, split, stalls, stallMs, seen);
        longestTaken = std::max(longestTaken, seen.takenMs);
        takenOver50 += seen.takenMs > 50.0 ? 1 : 0;
        oneFrameOnly += seen.oneFrameOnly ? 1 : 0;
        mostAhead = std::max(mostAhead, split.ahead);
        longestExchange = std::max(longestExchange, split.exchangeMs);
        longestAfter = std::max(longestAfter, split.afterMs);
        longestStall.normal = std::max(longestStall.normal, stallMs.normal);
        longestStall.realtime = std::max(longestStall.realtime, stallMs.realtime);
        if (t > 50.0 && stallMs.normal > 20.0)
            ++slowWithStall;
        if (t > 50.0 && stallMs.realtime > 20.0)
            ++slowWithRealtimeStall;
        return t;
    });
    if (!done)
        return;
    state.counters["over_50ms"] = static_cast<double>(std::count_if(ms.begin(), ms.end(), [](double t) { return t > 50.0; }));
    // Trials over 50 ms during which a sleeping thread, too, was kept from
    // running for over 20 ms (a thread of normal priority, and one in real
    // time); and the longest such hold-offs while a request was under way.
    state.counters["over_50ms_machine_stalled"] = slowWithStall;
    state.counters["over_50ms_realtime_stalled"] = slowWithRealtimeStall;
    state.counters["longest_stall_ms"] = longestStall.normal;
    state.counters["longest_realtime_stall_ms"] = longestStall.realtime;
    state.counters["max_exchange_ahead_ms"] = longestExchange;
    state.counters["max_after_exchange_ms"] = longestAfter;
    state.counters["most_frames_ahead"] = static_cast<double>(mostAhead);
    // When the fake board's thread took the e-stop frame: the frame's
    // arrival plus how long the host kept that thread from reading it.
    state.counters["max_taken_ms"] = longestTaken;
    state.counters["taken_over_50ms"] = takenOver50;
    // E-stop requests that reached the board in one frame: not sent ahead of
    // the exchange under the lock.
    state.counters["estops_not_sent_ahead"] = oneFrameOnly;
}

} // namespace

BENCHMARK(BM_EStopBusyBoard)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HardStopBusyBoard)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SoftStopBusyBoard)->Arg(200)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
