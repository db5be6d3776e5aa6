#pragma once
// A board on the network for tests: a thread that answers request frames on
// 127.0.0.1 over UDP and TCP with a BoardModel, records every frame it
// receives, and can be told to misbehave (drop, delay, corrupt, repeat,
// answer out of sequence or from another port, go silent).
#include "controllers/support/BoardModel.h"
#include "platform/Realtime.h"
#include "platform/Socket.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace fakeboard {

struct Received {
    Bytes frame;
    // When the frame reached the board's socket (the system's stamp of a
    // datagram: the moment its sender sent it, however late the host lets
    // the board's thread read it), and when the board's thread took it.
    std::chrono::steady_clock::time_point at;
    std::chrono::steady_clock::time_point taken;
    bool marked = false; // the mark of MarkArrivals held as the board's thread took it
};

// How many frames, from index `from` on, arrived marked before the first
// frame of `command` (all of them when there is none).
size_t MarkedBefore(const std::vector<Received>& frames, size_t from, uint8_t command);

// Misbehaviour, each count used up one valid request at a time.
struct Faults {
    int dropRequests = 0;   // ignored: not run, no reply
    int dropReplies = 0;    // run, but the reply is lost
    int corruptReplies = 0; // reply with a wrong checksum
    int repeatReplies = 0;  // reply sent twice
    int staleReplies = 0;   // a reply with another sequence number first, then the right one
    int shortReplies = 0;   // only the first 64 bytes of the reply
    int foreignReplies = 0; // reply from another port only
    int delayMs = 0;        // every reply waits this long
    bool silent = false;    // nothing is answered at all
    int unansweredCommand = -1; // requests with this command byte are run, their replies lost
};

class FakeBoard {
public:
    explicit FakeBoard(Identity identity = {});
    ~FakeBoard();
    FakeBoard(const FakeBoard&) = delete;
    FakeBoard& operator=(const FakeBoard&) = delete;

    int UdpPort() const { return udpPort; }
    int TcpPort() const { return tcpPort; }
    // 127.0.0.1 as the settings hold an address.
    static int Address();

    // Runs f on the board model under the board's lock.
    template <typename F>
    auto With(F&& f)
    {
        const std::lock_guard<Platform::InheritingMutex> held(mutex);
        return f(model);
    }
    void SetFaults(const Faults& faults);
    // From now on the board executes its queue in real time, one
    // interpolation cycle of cycleMs after the other (BoardModel::Advance),
    // as a board does while it moves: the buffer fills and frees as the
    // engine streams to it.
    void RunInRealTime(int cycleMs = 1);

    // Every frame received so far (valid or not), in order of arrival.
    std::vector<Received> Frames() const;
    // The received frames with this command byte.
    std::vector<Received> FramesOf(uint8_t command) const;
    // The same, each request once: the sends that repeat a request (the
    // exchange's retries, with the same sequence number) are left out.
    std::vector<Received> RequestsOf(uint8_t command) const;
    void ClearFrames();
    // Asks `mark` (on the board's thread) as each frame arrives and keeps
    // its answer with the frame: what held at the board at that moment,
    // whatever the threads' timing. Null stops it.
    void MarkArrivals(std::function<bool()> mark);

private:
    void Loop();
    void AdvanceClock();
    using SendFn = std::function<void(const Bytes&)>;
    void Serve(const uint8_t* frame, size_t length, std::chrono::steady_clock::time_point arrived,
               const SendFn& send, const SendFn& sendForeign);

    // The board's thread runs in real time: a test thread that holds this
    // when the host's load takes the processor from it is lent the board's
    // priority, so that the board's answers do not wait for it.
    mutable Platform::InheritingMutex mutex;
    BoardModel model;
    Faults faults;
    std::vector<Received> frames;
    std::function<bool()> arrivalMark; // guarded by mutex
    bool realTime = false;                            // guarded by mutex
    std::chrono::steady_clock::time_point clockStart; // of the cycles counted
    int64_t cyclesCounted = 0;

    std::unique_ptr<Platform::Socket> udp;
    std::unique_ptr<Platform::Socket> foreignUdp;
    std::unique_ptr<Platform::Socket> listener;
    std::unique_ptr<Platform::Socket> client;
    uint8_t streamBuffer[2 * 512] = {}; // bytes of the TCP stream not yet served
    size_t streamLength = 0;
    int udpPort = 0;
    int tcpPort = 0;
    std::atomic<bool> stop{false};
    std::promise<void> serving; // the board's thread runs (in real time where permitted)
    std::thread thread;
};

// Marks the board's arrivals for its lifetime (so that the mark never
// outlives what it reads).
class ScopedArrivalMark {
public:
    ScopedArrivalMark(FakeBoard& board, std::function<bool()> mark) : fake(board) { fake.MarkArrivals(std::move(mark)); }
    ~ScopedArrivalMark() { fake.MarkArrivals(nullptr); }
    ScopedArrivalMark(const ScopedArrivalMark&) = delete;
    ScopedArrivalMark& operator=(const ScopedArrivalMark&) = delete;

private:
    FakeBoard& fake;
};

} // namespace fakeboard
