#pragma once
// The simulated controller: takes the same driver calls as a board and plays
// them back on its own thread "Sim" at the interpolation rate, so that the
// whole machine side runs without hardware. With nothing to play (no
// record, no dwell, the spindle at its speed) the thread sleeps until a new
// record or a spindle change wakes it.
//
// It models a command buffer of 10 slots (at most 9 records wait) with the
// board's buffer accounting, one record executed per interpolation cycle,
// motor positions that follow the commanded steps, a mechanical backlash
// (slack between motor and axis), dwells, the spindle with its pins, ramp and
// measured speed, the digital outputs, three PWM outputs and two extended
// output words. Probing, torch height, inputs, limits, jog inputs, handwheel
// and encoder are not modelled: their calls answer false, their status is 0.
//
// Threads. The engine thread (and the message thread for direct commands)
// call the driver under the machine-state lock; the thread "Sim" executes the
// records. The ring has one producer side (writeLock) and one consumer
// (execLock); every field both sides or the status reader touch is atomic.
// The simulated position and backlash persist in the settings (simPosition,
// simBacklash); the settings record belongs to the message thread, so the
// simulation thread never writes it: it posts the write-back there, and
// Disconnect writes it when called on that thread (or where no message
// loop exists at all, as in tools and tests).
#include "interpreter/machine/ControllerBase.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>

// One queued record of the simulator's buffer.
struct SimCommand {
    enum Kind : int32_t {
        Sync = 1,
        Move = 2,
        Backlash = 3,
        SetPosition = 4,
        Delay = 5,
        Spindle = 6,
        SpindleCode = 7,
        Output = 8,
        OutputPWM = 9,
        ExtOut = 10,
    };

    int32_t kind = 0;
    int32_t id = -1;
    int32_t steps[ControllerBase::kAxisCount] = {}; // Move: absolute target; SetPosition: positions
    int16_t backlash[ControllerBase::kAxisCount] = {};
    float velocity = 0.0f;
    float acceleration = 0.0f;
    int32_t axisMask = 0;    // SetPosition: bit i sets axis i
    double seconds = 0.0;    // Delay
    double rpm = 0.0;        // Spindle (after the override scaling)
    int32_t direction = 0;   // Spindle: 1, -1 or 0
    double frequency = 0.0;  // Spindle, OutputPWM
    double duty = 0.0;       // Spindle, OutputPWM
    int32_t code = 0;        // SpindleCode: 1 stop, 2 reverse
    int32_t pin = 0;         // Output, OutputPWM, ExtOut
    int32_t value = 0;       // Output, ExtOut
    int32_t word = 0;        // ExtOut: 1 or 2
};

// The speed output of a spindle command from the spindle settings: the
// fraction of the speed range (scaled by the spindle override, at most 1),
// the rpm scaled alike, and the PWM frequency and duty of the speed pin.
struct SpindleOutput {
    float rpm = 0.0f;
    float fraction = 0.0f;
    float frequency = 0.0f;
    float duty = 0.0f;
};
SpindleOutput ComputeSpindleOutput(int direction, float rpm);

// One millisecond of the simulated spindle: its measured speed moves 10 rpm
// towards the commanded one, never past it.
double SimSpindleRamp(double actual, double target);

// The 10-slot buffer's view as the engine sees it.
struct SimBufferState {
    int free;        // (r - w + 9) mod 10: 0..9
    int32_t avail;   // 0 when free < 3, else free - 2
    bool empty;      // free == 9
    double util;     // (9 - free) / 7
};
SimBufferState SimBufferStateOf(int writeIndex, int readIndex);

class ControllerSim : public ControllerBase, private juce::Thread {
public:
    static constexpr int kRingSize = 10;
    // The thread's level on JUCE's 0..10 scale, real-time where permitted.
    static constexpr int kThreadLevel = 6;
    static constexpr int32_t kSerial = 65535;
    static constexpr int kPwmOutputs = 3; // on output pins 1, 2 and 6

    using ClockFn = int64_t (*)();
    // Told of every cycle the loop steps: the time on the cycle clock the
    // cycle was due, and whether it played a record (false: nothing was
    // queued, the machine stood for that cycle). Called on the thread that
    // pumps; it must not block.
    using StepObserver = void (*)(int64_t dueMs, bool played);

    struct Options {
        // Millisecond clock the cycles are counted on; monotonic by default.
        ClockFn clock = nullptr;
        // False: Connect starts no thread; the caller drives the simulation
        // with Pump (tests step it cycle by cycle with a clock of their own).
        bool runThread = true;
        // The longest the thread sleeps with nothing to play; a new record
        // or a spindle change wakes it at once, and nothing else changes
        // while it sleeps (the status is read from the caller's thread).
        int idleSleepMs = 1000;
        // Benchmarks measure the cycle's pace through it; none by default.
        StepObserver onStep = nullptr;
    };

    ControllerSim();
    explicit ControllerSim(const Options& options);
    ~ControllerSim() override;

    // ControllerBase
    ControllerDevice* GetDevice() override { return nullptr; }
    bool Connect() override;
    void Disconnect() override;
    bool Update(int maxAgeMs) override;
    bool IsConnected() override;
    bool UploadSettings() override { return false; }
    bool Transfer(const void*, void*) override { return false; }
    bool CmdSync(int id) override;
    bool SetEStop(bool on) override;
    bool CmdSetPosition(int id, int axisMask, const int32_t steps[kAxisCount]) override;
    bool CmdBegin(int id, const int32_t steps[kAxisCount], int value) override { return true; }
    bool CmdEnd() override;
    bool FlushMoves(int id) override { return false; }
    bool ClearMoves() override { return false; }
    bool CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount], float velocity,
                 float acceleration, uint8_t kind) override;
    bool CmdBacklash(int id, const int16_t backlash[kAxisCount]) override;
    bool CmdProbe(int id, int probeKind) override { return false; }
    bool CmdDelay(int id, double seconds) override;
    bool CmdSpindle(int id, int state, float rpm, bool immediate) override;
    bool CmdSpindleCmd(int id, int code, bool immediate) override;
    bool CmdOutput(int id, int pin, int value, bool immediate) override;
    bool CmdOutputPWM(int id, int pin, double frequency, double duty, bool immediate) override;
    bool CmdExtOut(int id, int channel, int address, const uint8_t* data, unsigned length) override;

    // One pass of the simulation loop without its 1 ms sleep: the spindle
    // ramp, then as many cycles as whole cycles have passed on the clock.
    void Pump();

    // What the simulation holds, for the tests and tools.
    int PendingCount() const;
    double AxisSteps(int axis) const { return positions->axisPos[axis].load(); }
    double SlackSteps(int axis) const { return positions->slack[axis].load(); }
    double DriveSteps(int axis) const { return drivePos[axis].load(); }
    double SpindleActual() const { return spindleActual.load(); }
    int32_t LastId() const { return lastId.load(); }
    bool EStopActive() const { return estop.load(); }
    bool Dwelling() const;

    // The simulated position and backlash, shared with the write-back that
    // is posted to the message thread (and may outlive the driver).
    struct Positions {
        std::atomic<double> axisPos[kAxisCount];
        std::atomic<double> slack[kAxisCount];
        std::atomic<bool> writePosted{false};
        std::atomic<bool> retired{false};
    };

private:
    // The settings the simulation uses, taken at Connect (applying new
    // settings reconnects the controller).
    struct Config {
        bool backlashEnabled = false;
        int backlashType = 0;
        int cycleMs = 1;
        int thcAxis = -1;
        int spindlePin = 0;
        int spindleDirPin = 0;
        int spindleSpeedPin = 0;
        int mistPin = 0;
        int floodPin = 0;
    };

    void run() override;
    bool HasWork() const;
    void StopThread(int timeoutMs);

    // A new record of kind and id, filled by fill, into the buffer.
    template <typename Fill>
    bool Queue(int32_t kind, int id, Fill&& fill);
    bool Enqueue(std::unique_ptr<SimCommand> command);
    void ClearRing();
    void PublishBuffer();
    // One cycle; false when it found nothing to play (or the emergency stop on).
    bool Step(int64_t stepTime);
    void Execute(const SimCommand& command);
    void ExecuteMove(const SimCommand& command);
    void ExecuteBacklash(const SimCommand& command);
    void ExecuteSetPosition(const SimCommand& command);
    void ApplySpindle(int direction, double rpm, double frequency, double duty);
    void ApplySpindleCode(int code);
    void ApplyOutput(int pin, int value);
    void ApplyPwm(int pin, double frequency, double duty);
    void ApplyExtOut(int word, int pin, int value);
    void SetPwmOfPin(int pin, int32_t frequency, int32_t duty);
    void SetOutputBit(int pin, bool on);
    void HardStopOutputs();
    void PostWriteBack();
    void WriteBackNow();

    int64_t Now() const;

    ClockFn clock;
    bool runThread;
    int idleSleepMs;
    StepObserver onStep;
    std::atomic<bool> connected{false};
    std::atomic<bool> estop{false};
    std::atomic<int32_t> lastId{-1};
    std::shared_ptr<Positions> positions;
    std::atomic<int32_t> thcOffset{0};
    std::atomic<double> moveVelocity{0.0};
    std::atomic<double> moveAcceleration{0.0};
    std::atomic<int32_t> spindleDir{0};
    std::atomic<double> spindleRpm{0.0};
    std::atomic<double> spindleActual{0.0};
    std::atomic<uint32_t> outputs{0};
    std::atomic<int32_t> pwmFreq[kPwmOutputs];
    std::atomic<int32_t> pwmDuty[kPwmOutputs];
    std::atomic<uint32_t> extOut[2];
    juce::CriticalSection writeLock;
    juce::CriticalSection execLock;
    std::atomic<SimCommand*> ring[kRingSize];
    std::atomic<int32_t> writeIndex{0};
    std::atomic<int32_t> readIndex{0};
    double stepsPerUnit[kAxisCount] = {};
    double backlashSteps[kAxisCount] = {};
    std::atomic<double> drivePos[kAxisCount];
    Config config;

    // The cycle clock of the loop (simulation thread, or the Pump caller).
    int cycleBaseMs = 0;       // cycle length the base was taken with; 0 before the first pass
    int64_t baseMs = 0;
    int64_t accountedMs = 0;
    // A dwell in progress: its record stays in the ring until holdUntil.
    // Changed under execLock; holding is also read without it.
    std::atomic<bool> holding{false};
    int64_t holdUntil = 0;

    // Jitter of the measured spindle speed; used under the machine-state lock.
    std::minstd_rand jitter;
};

// Registers the simulator as the driver factory's simulator creator; the
// program's start-up calls it once.
void RegisterSimulatorDriver();
