#pragma once
// The controller driver: every motion controller the program drives is
// reached through this one interface. theMachineState owns the single driver
// object and makes every call into it while holding its lock, so a driver
// needs no lock of its own for its state.
//
// Operations that answer bool report failure as false. "id" is the command
// id the controller reports back while it executes the command (the ring slot
// of the motion command), from which the executing program line is found.
// The base defaults answer false for every command a driver does not support.
#include <cstdint>

// The open transport record of a board (request and reply buffers, counters);
// defined by the transport layer.
class ControllerDevice;

// When a driver's status poll is due. Time is a monotonic millisecond count;
// the clock can be replaced so that tests step it by hand.
class PollTimer {
public:
    using ClockFn = int64_t (*)();

    // Milliseconds of a monotonic clock.
    static int64_t SteadyMilliseconds();

    explicit PollTimer(ClockFn clock = &SteadyMilliseconds) : clock(clock) {}

    // True, and the poll time taken as now, when the last poll is older than
    // maxAgeMs; false while maxAgeMs is at least the age. The first call after
    // construction or Forget is always due. A maximum age of 0 polls whenever
    // the clock advanced by at least one millisecond.
    bool StartPollIfDue(int maxAgeMs);
    // The next StartPollIfDue is due whatever its age.
    void Forget() { polledOnce = false; }

private:
    ClockFn clock;
    int64_t lastPoll = 0;
    bool polledOnce = false;
};

class ControllerBase {
public:
    static constexpr int kAxisCount = 9;
    static constexpr int kFrameSize = 512; // request and reply frames of Transfer

    // Driver type codes.
    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypeSimulator = 1;
    static constexpr int32_t kTypeBoard = 258;
    // Firmware version both drivers require.
    static constexpr int32_t kVersionRequired = 20180612;

    ControllerBase() = default;
    virtual ~ControllerBase() = default;

    ControllerBase(const ControllerBase&) = delete;
    ControllerBase& operator=(const ControllerBase&) = delete;

    // The open transport record, or null; used by the firmware update, the
    // bootloader commands, the network parameters and the diagnostic report.
    virtual ControllerDevice* GetDevice() { return nullptr; }
    // Opens and identifies the controller, uploads the settings, fills type,
    // serial and the versions, and polls the status once.
    virtual bool Connect() = 0;
    // Closes the connection and resets the machine status; safe to call when
    // not connected.
    virtual void Disconnect() = 0;
    // Polls and decodes the controller status when the last poll is older
    // than maxAgeMs (see PollTimer); true when it polled, a failing poll
    // included (the driver then disconnects itself).
    virtual bool Update(int maxAgeMs) = 0;
    // Milliseconds until Update(maxAgeMs) polls again: how long a caller
    // with nothing else to do may sleep. A driver whose Update only reads
    // what it has at hand answers maxAgeMs.
    virtual int MsUntilUpdateDue(int maxAgeMs) { return maxAgeMs; }
    // True while a connection is open.
    virtual bool IsConnected() = 0;

    // Sends the machine configuration from theSettings.
    virtual bool UploadSettings() { return false; }
    // Sends a caller-built request frame of kFrameSize bytes and copies the
    // reply frame into reply (which may be null).
    virtual bool Transfer(const void* request, void* reply) { return false; }
    // A synchronisation point that carries only the id (pause, synchronize,
    // comment commands).
    virtual bool CmdSync(int id) { return false; }
    // Software emergency stop on or off.
    virtual bool SetEStop(bool on) { return false; }
    // Sets the controller's motor positions of the axes in axisMask (bit i axis i).
    virtual bool CmdSetPosition(int id, int axisMask, const int32_t steps[kAxisCount]) { return false; }
    // Start of a run, with the motor positions the run starts from.
    virtual bool CmdBegin(int id, const int32_t steps[kAxisCount], int value) { return false; }
    // End of a run.
    virtual bool CmdEnd() { return false; }
    // Sends the motion segments collected in the driver's batch.
    virtual bool FlushMoves(int id) { return false; }
    // Discards the batch without sending it.
    virtual bool ClearMoves() { return false; }
    // One motion segment to absolute motor steps; backlash may be null.
    virtual bool CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount],
                         float velocity, float acceleration, uint8_t kind)
    {
        return false;
    }
    // A segment that only takes up backlash.
    virtual bool CmdBacklash(int id, const int16_t backlash[kAxisCount]) { return false; }
    // Starts a probing move.
    virtual bool CmdProbe(int id, int probeKind) { return false; }
    // A dwell.
    virtual bool CmdDelay(int id, double seconds) { return false; }
    // Spindle state (1 forward, -1 reverse, 0 off) and speed. immediate: the
    // user interface asked for it outside the program; the controller's
    // immediate form of the command is used.
    virtual bool CmdSpindle(int id, int state, float rpm, bool immediate) { return false; }
    // A spindle code (1 stop, 2 reverse).
    virtual bool CmdSpindleCmd(int id, int code, bool immediate) { return false; }
    // Switches a digital output (also mist and flood); pin 0 sets all eight
    // from the bits of value.
    virtual bool CmdOutput(int id, int pin, int value, bool immediate) { return false; }
    // A PWM output.
    virtual bool CmdOutputPWM(int id, int pin, double frequency, double duty, bool immediate) { return false; }
    // Extended outputs.
    virtual bool CmdExtOut(int id, int channel, int address, const uint8_t* data, unsigned length)
    {
        return false;
    }
    // Bytes for the serial transmit output.
    virtual bool CmdTXOut(int id, const uint8_t* data, unsigned length) { return false; }
    // An I2C transfer whose reply goes to the parameters from param on.
    virtual bool CmdI2C(int id, int address, const uint8_t* data, unsigned length, int param, unsigned reply)
    {
        return false;
    }
    // Reads inputs into parameters.
    virtual bool CmdInput(int id, int address, int param, unsigned reply) { return false; }
    // Reads extended inputs into parameters.
    virtual bool CmdExtIn(int id, int channel, int address, int param, unsigned reply) { return false; }
    // Reads auxiliary inputs into parameters.
    virtual bool CmdAux(int id, int address, int param, unsigned reply) { return false; }
    // Torch height control on (1) or off (0).
    virtual bool CmdTHC(int id, uint8_t on) { return false; }

    // Identity of the driver and its controller; written by the driver,
    // read under the owner's lock.
    int32_t type = kTypeNone;        // driver type code
    int32_t version = 0;             // firmware version the controller reported; 0 until connected
    int32_t versionExpected = -1;    // firmware version the driver requires
    int32_t serial = 0;              // controller serial number
};
