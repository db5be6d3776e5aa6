#pragma once
// The driver of the maker's boards (the four USB models and the network
// boards): connection and configuration upload, motion segments, spindle and
// I/O commands, and the decode of the status every reply carries.
//
// Every operation runs with the machine-state lock held by its caller. A
// transport error anywhere disconnects the driver (IsConnected then answers
// false); it stays the current driver until the next connect or disconnect.
#include "interpreter/machine/ControllerBase.h"
#include "controllers/transport/ControllerDevice.h"

#include <cstdint>
#include <memory>

class BoardEStopAhead;

struct SettingsData;

// The spindle speed as the board's speed output carries it: the speed, the
// fraction of the configured range (with the override), and the frequency
// and duty of the PWM, RC-servo or frequency signal.
struct SpindleSignal {
    float speed = 0.0f;
    float fraction = 0.0f;
    double frequency = 0.0;
    double duty = 0.0;
};
SpindleSignal SpindleSignalFor(int state, float rpm, const SettingsData& settings);

class ControllerKorvander : public ControllerBase {
public:
    // Controller kinds this driver reports.
    static constexpr int kKindUsb = 1;
    static constexpr int kKindNetwork = 4097;
    // Step rates (information block offset 0) the motion commands accept.
    static constexpr int32_t kMinStepRate = 1;
    static constexpr int32_t kMaxStepRate = 102000000;
    // Bytes of the segment batch (request bytes 8..511 of command 0x20).
    static constexpr int kBatchSize = 504;
    // Longest the driver waits for a free buffer slot while its caller holds
    // the machine-state lock. The engine waits for room itself (releasing the
    // lock between polls) before it sends, so this wait only runs out when a
    // board stops freeing its buffer; then the command is refused rather than
    // the lock held until e-stop or the user interface give up.
    static constexpr int kBufferWaitLimitMs = 50;

    using Clock = int64_t (*)();

    // clock: the monotonic milliseconds the status poll is timed by.
    explicit ControllerKorvander(Clock clock = &PollTimer::SteadyMilliseconds);
    ~ControllerKorvander() override;

    // Where Connect finds the board: a network board when ip and port are
    // both non-zero, else a USB board by serial (-1: the first one).
    void SetTarget(int serialNumber, int ipAddress, int portNumber);

    ControllerDevice* GetDevice() override { return device.get(); }
    bool Connect() override;
    // What Connect does once the board is open and identified: model, the
    // information request, the upload, the identity and a first poll. Null
    // (the open failed) disconnects and answers false.
    bool ConnectWith(ControllerDevicePtr opened);
    void Disconnect() override;
    bool Update(int maxAgeMs) override;
    int MsUntilUpdateDue(int maxAgeMs) override;
    bool IsConnected() override { return device != nullptr; }
    bool UploadSettings() override;
    bool Transfer(const void* request, void* reply) override;

    bool CmdSync(int id) override;
    bool SetEStop(bool on) override;
    bool CmdSetPosition(int id, int axisMask, const int32_t steps[kAxisCount]) override;
    bool CmdBegin(int id, const int32_t steps[kAxisCount], int value) override;
    bool CmdEnd() override;
    bool FlushMoves(int id) override;
    bool ClearMoves() override;
    bool CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount], float velocity,
                 float acceleration, uint8_t kind) override;
    bool CmdProbe(int id, int probeKind) override;
    bool CmdDelay(int id, double seconds) override;

    bool CmdSpindle(int id, int state, float rpm, bool immediate) override;
    bool CmdSpindleCmd(int id, int code, bool immediate) override;
    bool CmdOutput(int id, int pin, int value, bool immediate) override;
    bool CmdOutputPWM(int id, int pin, double frequency, double duty, bool immediate) override;
    bool CmdExtOut(int id, int channel, int address, const uint8_t* data, unsigned length) override;
    bool CmdTXOut(int id, const uint8_t* data, unsigned length) override;
    bool CmdI2C(int id, int address, const uint8_t* data, unsigned length, int param, unsigned reply) override;
    bool CmdInput(int id, int address, int param, unsigned reply) override;
    bool CmdExtIn(int id, int channel, int address, int param, unsigned reply) override;
    bool CmdAux(int id, int address, int param, unsigned reply) override;
    bool CmdTHC(int id, uint8_t on) override;

    // The status poll: a failed exchange disconnects, anything else decodes.
    void PollStatus();
    // Polls until the board reports a free slot; false when the connection
    // failed or no slot came free within kBufferWaitLimitMs.
    bool WaitBufferFree();
    // The motor configuration (sent again before every run) and the nine
    // input/output configuration sub-commands of the upload.
    bool SendMotorConfig();
    bool SendIoConfig();
    // Decodes the last status block (and a new extended block) into
    // theMachineState and signals e-stop and events to the engine.
    void DecodeStatus();

    // The board's step rate from the information block.
    int32_t StepRate() const;
    int Kind() const { return kind; }
    int Model() const { return model; }
    uint8_t BatchCount() const { return batchCount; }

    // The timing value of a segment whose largest absolute step delta is M,
    // at step rate R (1..kMaxStepRate), computed without overflow.
    static int32_t TimingValue(int32_t stepRate, int64_t largestDelta);

    // A batch entry as it goes into the request: 44 bytes with backlash, 24 without.
    struct Entry {
        uint8_t bytes[44];
    };

private:
    // The shared end of every command: exchange the prepared request, take
    // its status; any transport error disconnects (false).
    bool Exchange();
    // Exchange and, on success, decode the status and stamp the poll time.
    bool ExchangeAndDecode();
    // Prepares a request after waiting for buffer space.
    bool PrepareAfterWait(int command, int p1, int p2);
    bool Prepare(int command, int p1, int p2);
    // One configuration sub-command (request 0x02) built by fill.
    template <typename Fill>
    bool SendConfig(int subCommand, Fill&& fill);
    bool StepRateValid();
    // Adds a segment to the batch, flushing first when it does not fit or
    // differs in id, kind or format; false when that flush failed.
    bool AddToBatch(int id, float velocity, float acceleration, uint8_t segmentKind, const Entry& entry,
                    bool withBacklash);
    void ClearBatch();
    void StampPoll();
    // Leaves the machine state the way ahead for the emergency stop over the
    // connection's link, and takes it back.
    void OpenEStopAhead();
    void CloseEStopAhead();

    ControllerDevicePtr device;
    std::shared_ptr<BoardEStopAhead> eStopAhead; // while connected and configured
    int32_t ip = 0;
    int32_t port = 0;
    int32_t kind = 0;
    int32_t model = 0;
    int64_t lastPoll = 0;
    int32_t lastSteps[kAxisCount] = {};
    int32_t lastBacklash[kAxisCount] = {};
    uint8_t batch[kBatchSize] = {};
    uint8_t batchCount = 0;
    // Id, kind and format of the last segment added to the batch.
    int32_t lastBatchId = 0;
    uint8_t lastBatchKind = 0;
    uint8_t lastBatchFormat = 0;
    Clock clock;
};
