/*
 * Turns the calls a controller receives into a list of plain records that a test can inspect, and
 * lets the test decide what the controller reports back. Command methods append a DriverCall to
 * one list in call order, and TakeCalls hands that list over and starts a new one. In the other
 * direction the test sets atomic fields, which Update copies into the shared machine state. The
 * command methods take no lock themselves, so their callers must already hold the machine-state
 * lock. ConnectRecordingDriver registers the creator, connects, and returns the driver through a
 * static pointer.
 */
#pragma once
// A controller driver that records every call it gets, with a buffer that is
// always free (or as full as a test sets it), and that can be unplugged.
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/machine/MachineState.h"

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace enginetest {

// One record shape serves all operations: op tells how to read kind and value, and fields an
// operation does not use keep their defaults. An Output call, for example, has the pin in kind and
// the level in value.
struct DriverCall {
    std::string op;
    int id = 0;
    int32_t steps[9] = {};
    int16_t backlash[9] = {};
    // Tells a call that carried nine zero backlash values from one that carried none.
    bool withBacklash = false;
    float velocity = 0.0f;
    float acceleration = 0.0f;
    int kind = 0;    // segment kind, probe kind, spindle code or state, pin
    double value = 0.0;
    int mask = 0;
};

class RecordingDriver : public ControllerBase {
public:
    // The driver constructed last, or null once that one is destroyed. It does not own the object.
    static inline RecordingDriver* current = nullptr;

    RecordingDriver()
    {
        type = kTypeSimulator;
        version = kVersionRequired;
        versionExpected = kVersionRequired;
        current = this;
    }
    ~RecordingDriver() override
    {
        // A replacement may be constructed before the old driver is destroyed; without this check
        // the old destructor would clear the pointer to the new one.
        if (current == this)
            current = nullptr;
    }

    static std::unique_ptr<ControllerBase> Create(const ControllerTarget&)
    {
        return std::make_unique<RecordingDriver>();
    }
    static void Register() { SetControllerCreator(DriverChoice::Simulator, &Create); }

    bool Connect() override
    {
        if (MachineState* s = theMachineState) {
            // These three are published only here, so a change to versionOk shows at the next
            // Connect.
            s->type = type;
            s->version = version;
            s->versionOk = versionOk.load();
        }
        // Fills in the buffer and input state before Connect returns; it also counts as one poll.
        Update(0);
        return true;
    }
    void Disconnect() override { connected = false; }
    // Succeeds even while connected is false; the unplugged state shows only through IsConnected.
    bool Update(int) override
    {
        if (MachineState* s = theMachineState) {
            s->bufferavail = avail.load();
            s->bufferempty = empty.load();
            s->isvalid = true;
            s->input = input.load();
            s->sourceidx = -1;
            for (int i = 0; i < 9; ++i) {
                // The reported position stays at zero, whatever moves have been recorded.
                s->motor[i] = 0.0;
                s->machine[i] = 0.0;
            }
        }
        ++polls;
        return true;
    }
    bool IsConnected() override { return connected.load(); }
    int MsUntilUpdateDue(int maxAgeMs) override
    {
        const int due = untilUpdateDueMs.load();
        // Zero counts as a set value: with 0 an update is due at once, with -1 and a maximum age
        // of 50 the answer is 50.
        return due >= 0 ? due : maxAgeMs;
    }

    bool CmdSync(int id) override { return Record("Sync", id); }
    bool SetEStop(bool on) override
    {
        DriverCall c;
        c.op = "EStop";
        c.kind = on ? 1 : 0;
        // Recorded before the refusal is decided, so a refused request appears in the list too.
        calls.push_back(c);
        if (refuseEStop.load())
            return false; // not confirmed, as a lost reply leaves it
        // A release that went through also releases the engine's hard stop,
        // as the board's does.
        if (!on)
            ControllerSignals::EngineEStopReleased();
        return true;
    }
    bool CmdSetPosition(int id, int axisMask, const int32_t steps[9]) override
    {
        DriverCall c = Make("SetPosition", id);
        std::copy(steps, steps + 9, c.steps);
        c.mask = axisMask;
        calls.push_back(c);
        return true;
    }
    bool CmdBegin(int id, const int32_t steps[9], int value) override
    {
        // TakeCalls does not clear this list, so it keeps growing over the whole life of the
        // driver.
        begins.push_back(std::chrono::steady_clock::now()); // on the engine's thread
        DriverCall c = Make("Begin", id);
        std::copy(steps, steps + 9, c.steps);
        c.value = value;
        calls.push_back(c);
        return true;
    }
    bool CmdEnd() override { return Record("End", -1); }
    bool FlushMoves(int id) override { return Record("Flush", id); }
    bool ClearMoves() override { return Record("ClearMoves", -1); }
    bool CmdMove(int id, const int32_t steps[9], const int16_t backlash[9], float velocity, float acceleration,
                 uint8_t kind) override
    {
        DriverCall c = Make("Move", id);
        std::copy(steps, steps + 9, c.steps);
        // Null is accepted here and leaves withBacklash false, whereas CmdBacklash needs a real
        // array.
        if (backlash != nullptr) {
            std::copy(backlash, backlash + 9, c.backlash);
            c.withBacklash = true;
        }
        c.velocity = velocity;
        c.acceleration = acceleration;
        c.kind = kind;
        calls.push_back(c);
        return true;
    }
    bool CmdBacklash(int id, const int16_t backlash[9]) override
    {
        DriverCall c = Make("Backlash", id);
        std::copy(backlash, backlash + 9, c.backlash);
        c.withBacklash = true;
        calls.push_back(c);
        return true;
    }
    bool CmdProbe(int id, int probeKind) override
    {
        DriverCall c = Make("Probe", id);
        c.kind = probeKind;
        calls.push_back(c);
        return true;
    }
    bool CmdDelay(int id, double seconds) override
    {
        DriverCall c = Make("Delay", id);
        c.value = seconds;
        calls.push_back(c);
        return true;
    }
    bool CmdSpindle(int id, int state, float rpm, bool) override
    {
        DriverCall c = Make("Spindle", id);
        c.kind = state;
        c.value = rpm;
        calls.push_back(c);
        return true;
    }
    bool CmdSpindleCmd(int id, int code, bool) override
    {
        DriverCall c = Make("SpindleCmd", id);
        c.kind = code;
        calls.push_back(c);
        return true;
    }
    bool CmdOutput(int id, int pin, int value, bool) override
    {
        DriverCall c = Make("Output", id);
        c.kind = pin;
        c.value = value;
        calls.push_back(c);
        return true;
    }
    bool CmdOutputPWM(int id, int pin, double frequency, double, bool) override
    {
        DriverCall c = Make("PWM", id);
        c.kind = pin;
        // Only the frequency is kept; the unnamed arguments are dropped and cannot be checked from
        // the record.
        c.value = frequency;
        calls.push_back(c);
        return true;
    }
    bool CmdTHC(int id, uint8_t on) override
    {
        DriverCall c = Make("THC", id);
        c.kind = on;
        calls.push_back(c);
        return true;
    }

    // Read and cleared under the machine-state lock.
    std::vector<DriverCall> TakeCalls()
    {
        const MachineLock::ScopedLock held(theMachineState.load()->lock);
        std::vector<DriverCall> taken;
        // The swap empties the member, so each call returns only what was recorded since the
        // previous one.
        taken.swap(calls);
        return taken;
    }

    std::atomic<bool> connected{true};
    std::atomic<bool> refuseEStop{false};
    std::atomic<int> untilUpdateDueMs{-1}; // -1: the keep-alive's own age
    // When each Begin came, as the engine's thread made it; under the
    // machine-state lock.
    std::vector<std::chrono::steady_clock::time_point> begins;
    std::atomic<bool> versionOk{true};
    std::atomic<int> avail{7};
    std::atomic<bool> empty{true};
    std::atomic<uint16_t> input{0};
    std::atomic<int> polls{0};

private:
    static DriverCall Make(const char* op, int id)
    {
        DriverCall c;
        c.op = op;
        c.id = id;
        return c;
    }
    // For operations with nothing to keep beyond name and id; those without an id pass -1.
    bool Record(const char* op, int id)
    {
        calls.push_back(Make(op, id));
        return true;
    }

    std::vector<DriverCall> calls; // guarded by the machine-state lock
};

// Makes the recording driver the one the configured controller gets, and
// connects it.
inline RecordingDriver* ConnectRecordingDriver(MachineState& machine)
{
    RecordingDriver::Register();
    machine.ConnectConfigured();
    // A failed expectation does not end the function, so the caller still gets the pointer, which
    // is null if no driver was created.
    EXPECT_TRUE(machine.isinit);
    return RecordingDriver::current;
}

} // namespace enginetest
