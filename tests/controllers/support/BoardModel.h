#pragma once
// The board's side of the frame protocol, for tests: answers request frames
// the way one of the maker's boards does and keeps a model of its command
// buffer, motor positions, outputs, e-stop and extended status.
//
// Requests that occupy a buffer slot (moves, dwells, outputs, sync, ...) are
// queued and run in order; by default everything queued runs right after the
// request that queued it, so the buffer is empty again in the reply. Tests of
// the buffer accounting hold commands back with runPerRequest or freeze; a
// board that executes in real time runs nothing per request and is advanced
// by the clock instead (Advance).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace fakeboard {

using Bytes = std::vector<uint8_t>;

struct Identity {
    int32_t subType = 6;
    int32_t serial = 123;
    int32_t version = 20180612;
    int32_t versionBoot = 20170101;
    int32_t bufferSize = 128;
    int32_t stepRate = 100000; // information block offset 0
};

class BoardModel {
public:
    static constexpr int kAxes = 9;

    explicit BoardModel(Identity identity = {});

    // The reply to one received frame; empty when the board ignores it (not a
    // whole 512-byte request with the mark and a correct checksum).
    Bytes Handle(const uint8_t* frame, size_t length);

    // Runs up to count queued commands (all with -1); nothing while frozen.
    void Run(int count);
    // Lets cycles interpolation cycles of the board pass: a segment takes
    // one cycle (a batch one per entry), a dwell its milliseconds in cycles
    // of cycleMs, every other command none. A command runs when its time is
    // over; nothing while frozen.
    void Advance(int64_t cycles);
    // Cycles the command at the head of the queue takes.
    int64_t CyclesOf(const Bytes& frame) const;

    // Free slots as the status block reports them: bufferSize - 1 when empty.
    int FreeSlots() const;
    // Motor position in steps (the accumulated deltas plus the applied backlash).
    int32_t Position(int axis) const { return raw[axis] + backlash[axis]; }

    // Builds a reply frame with the given status for the request, the status
    // block filled in and the checksum set.
    Bytes MakeReply(const uint8_t* request, uint8_t status) const;

    Identity identity;
    int32_t raw[kAxes] = {};       // accumulated step deltas per motor
    int16_t backlash[kAxes] = {};  // backlash applied per motor
    uint32_t outputs = 0;
    bool estop = false;            // software emergency stop (command 0x03)
    bool estopInput = false;       // the e-stop input is active
    bool eventPending = false;     // flags bit 1
    bool freeze = false;           // queued commands never run (the buffer never frees)
    int runPerRequest = -1;        // queued commands run after each request; -1 all
    int cycleMs = 1;               // length of an interpolation cycle (Advance)
    int64_t headCyclesDone = 0;    // cycles the head of the queue has run already
    int32_t executingId = -1;      // id of the command run last
    float spindle = 0;
    std::deque<Bytes> queue;       // commands waiting in the buffer
    std::vector<Bytes> executed;   // commands that ran, in order
    std::vector<Bytes> configs;    // configuration frames (command 0x02)
    Bytes extendedBlock;           // offered (reply byte 5) until fetched; bytes 8.. of that reply
    int lastSequence = -1;         // sequence number of the last request run
    // Called on every status block the board sends (reply frame, after the
    // model's own fields), for fields the model does not keep.
    std::function<void(uint8_t* reply)> patchStatus;
    // Called with each queued command before the model runs it; true when
    // the hook has carried it out itself (the model then does nothing more
    // with it). A world around the board (switches, a probe) uses it to stop
    // motion where something is touched.
    std::function<bool(BoardModel& model, const Bytes& frame)> runCommand;

private:
    bool Queues(const uint8_t* frame) const;
    void Execute(const Bytes& frame);
    void ExecuteMove(const Bytes& frame);
    void ExecuteImmediate(const uint8_t* frame, Bytes& reply);
    void FillStatus(Bytes& reply) const;
};

} // namespace fakeboard
