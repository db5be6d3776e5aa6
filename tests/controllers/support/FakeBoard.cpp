/*
 * Puts a board model behind loopback sockets, served by one thread that starts in the constructor
 * and is joined in the destructor. In each pass that thread advances the model's clock, takes at
 * most one datagram, then accepts or reads the TCP client. Serve records the frame, lets the
 * faults decide about it and runs the model under the mutex, then sends once the lock is released.
 * Tests reach the model, the faults, the arrival mark and the recorded frames under that same
 * mutex. The TCP client and the stream buffer belong to the board's thread alone and need no lock.
 */
#include "controllers/support/FakeBoard.h"

#include "controllers/transport/Frame.h"
#include "platform/Realtime.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fakeboard {

namespace {

// Bounds the wait for a datagram in a pass of Loop. TCP and the stop flag are looked at between
// these waits, so a longer one would hold up both.
constexpr int kPollMs = 1;

// What Serve decided under the lock, kept so that the sleep and the sends can happen after it is
// released.
struct Outgoing {
    std::vector<Bytes> replies; // sent in order
    bool foreign = false;       // from the second port
    int delayMs = 0;
};

} // namespace

int FakeBoard::Address()
{
    return static_cast<int>(Platform::LoopbackEndpoint(0).address);
}

FakeBoard::FakeBoard(Identity identity) : model(identity)
{
    // Port 0 lets the system pick a free port, so boards can run side by side; the numbers are
    // read back below.
    udp = Platform::Socket::BindUdp(Platform::LoopbackEndpoint(0));
    foreignUdp = Platform::Socket::BindUdp(Platform::LoopbackEndpoint(0));
    listener = Platform::Socket::ListenTcp(Platform::LoopbackEndpoint(0));
    // Thrown before the thread starts: a constructor that throws runs no destructor, and a thread
    // left unjoined would end the process.
    if (udp == nullptr || foreignUdp == nullptr || listener == nullptr)
        throw std::runtime_error("fake board: no loopback sockets");
    udp->StampArrivals();
    udpPort = udp->LocalEndpoint().port;
    tcpPort = listener->LocalEndpoint().port;
    thread = std::thread([this] { Loop(); });
    // A new thread starts at normal priority: on a loaded host it could wait
    // longer than an exchange listens before it first runs and raises itself.
    // The board is there once its thread serves (the bound is a safety net).
    serving.get_future().wait_for(std::chrono::seconds(60));
}

// Waits for the running pass to end, a delayed reply's sleep included. The sockets and the model
// are destroyed after the join, when nothing uses them.
FakeBoard::~FakeBoard()
{
    stop = true;
    thread.join();
}

// Replaces the whole set, so counts left over from before are gone. A request that Serve has
// already decided on keeps its old outcome.
void FakeBoard::SetFaults(const Faults& f)
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    faults = f;
}

void FakeBoard::RunInRealTime(int cycleMs)
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    model.runPerRequest = 0;
    // AdvanceClock divides by this, so zero must not get in.
    model.cycleMs = std::max(1, cycleMs);
    realTime = true;
    clockStart = std::chrono::steady_clock::now();
    // Reset together with clockStart: an old count of 500 would hold the queue still until 500 new
    // cycles had passed.
    cyclesCounted = 0;
}

// The cycles that passed since the last look run on the board's queue.
void FakeBoard::AdvanceClock()
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    if (!realTime)
        return;
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - clockStart);
    // Counted from the start, not from the last look, so that fractions of a cycle are not lost.
    // With cycleMs 4, looks at 6 and 12 ms give 1 and 3, three cycles run in all; measured from
    // look to look it would be 1 and 1.
    const int64_t cycles = elapsed.count() / model.cycleMs;
    if (cycles > cyclesCounted) {
        model.Advance(cycles - cyclesCounted);
        cyclesCounted = cycles;
    }
}

std::vector<Received> FakeBoard::Frames() const
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    // A copy, since the board's thread may append as soon as the lock is released.
    return frames;
}

std::vector<Received> FakeBoard::FramesOf(uint8_t command) const
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    std::vector<Received> matching;
    // Frames too short to hold a command byte are recorded too, hence the size check before the
    // byte is read.
    for (const Received& received : frames)
        if (received.frame.size() > static_cast<size_t>(Frame::kCommand) && received.frame[Frame::kCommand] == command)
            matching.push_back(received);
    return matching;
}

std::vector<Received> FakeBoard::RequestsOf(uint8_t command) const
{
    std::vector<Received> requests;
    // Compares with the last request kept of this command: sequence numbers 5, 5, 6, 5 give 5, 6,
    // 5. Frames of other commands in between do not matter, as FramesOf has filtered them out.
    for (Received& received : FramesOf(command)) {
        const bool repeat = !requests.empty() && received.frame.size() == requests.back().frame.size() &&
                            received.frame[Frame::kSequence] == requests.back().frame[Frame::kSequence];
        if (!repeat)
            requests.push_back(std::move(received));
    }
    return requests;
}

void FakeBoard::ClearFrames()
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    frames.clear();
}

// Serve calls the mark with this mutex held, so once this returns the old mark is not running and
// what it reads may go away.
void FakeBoard::MarkArrivals(std::function<bool()> mark)
{
    const std::lock_guard<Platform::InheritingMutex> held(mutex);
    arrivalMark = std::move(mark);
}

size_t MarkedBefore(const std::vector<Received>& frames, size_t from, uint8_t command)
{
    size_t marked = 0;
    for (size_t i = from; i < frames.size(); ++i) {
        const Bytes& frame = frames[i].frame;
        if (frame.size() > static_cast<size_t>(Frame::kCommand) && frame[Frame::kCommand] == command)
            break;
        marked += frames[i].marked ? 1 : 0;
    }
    return marked;
}

void FakeBoard::Loop()
{
    // A board is a machine of its own: the host's load does not hold up its
    // answers. Where the process may, its thread runs in real time.
    const Platform::ScopedRealtime ownMachine(9);
    serving.set_value();
    // Larger than a frame, so that an overlong datagram shows a length that fails Serve's check
    // instead of passing for a whole frame.
    uint8_t buffer[2048];
    while (!stop) {
        AdvanceClock();
        if (udp->WaitReadable(kPollMs) == Platform::WaitResult::Ready) {
            Platform::Endpoint sender;
            std::chrono::steady_clock::time_point arrived;
            const long length = udp->ReceiveFromStamped(buffer, sizeof buffer, &sender, arrived);
            if (length >= 0) {
                Serve(buffer, static_cast<size_t>(std::min<long>(length, sizeof buffer)), arrived,
                      [&](const Bytes& reply) { udp->SendTo(reply.data(), reply.size(), sender); },
                      [&](const Bytes& reply) { foreignUdp->SendTo(reply.data(), reply.size(), sender); });
            }
        }
        // One client at a time: another is not accepted until this one has closed.
        if (client == nullptr) {
            client = listener->Accept(0);
            continue;
        }
        if (client->WaitReadable(0) != Platform::WaitResult::Ready)
            continue;
        // Less than one frame is left from the pass before, so there is room to read. A size of
        // zero could bring back 0, which is taken for a close below.
        const long length = client->Receive(streamBuffer + streamLength, sizeof streamBuffer - streamLength);
        if (length == 0) {
            client.reset();
            // Half a frame from the old client would shift the frames of the next one.
            streamLength = 0;
            continue;
        }
        if (length < 0)
            continue;
        streamLength += static_cast<size_t>(length);
        // A stream keeps no frame boundaries. With 512-byte frames, reads of 300 and 700 bytes
        // serve nothing at first, then one frame, and keep 488 bytes.
        while (streamLength >= static_cast<size_t>(Frame::kSize)) {
            Serve(streamBuffer, Frame::kSize, std::chrono::steady_clock::now(),
                  [&](const Bytes& reply) { client->Send(reply.data(), reply.size()); }, nullptr);
            streamLength -= Frame::kSize;
            std::memmove(streamBuffer, streamBuffer + Frame::kSize, streamLength);
        }
    }
}

// Silence and dropped requests return before the model runs, so its state stays as it was. The
// reply faults come after it, so a retry meets a board that has already run the request.
void FakeBoard::Serve(const uint8_t* frame, size_t length, std::chrono::steady_clock::time_point arrived,
                      const SendFn& send, const SendFn& sendForeign)
{
    Outgoing out;
    // Takes the mutex itself, so it comes before the lock below; the reply then tells of the queue
    // as it is now.
    AdvanceClock();
    {
        const std::lock_guard<Platform::InheritingMutex> held(mutex);
        frames.push_back(Received{Bytes(frame, frame + length), arrived, std::chrono::steady_clock::now(),
                                  arrivalMark ? arrivalMark() : false});
        if (faults.silent)
            return;
        // The length is tested first, which keeps a short frame from being read past its end.
        const bool valid = length == static_cast<size_t>(Frame::kSize) && frame[0] == Frame::kRequestMark
            && frame[Frame::kChecksum] == Frame::Checksum(frame);
        if (valid && faults.dropRequests > 0) {
            --faults.dropRequests;
            return;
        }
        Bytes reply = model.Handle(frame, length);
        if (reply.empty())
            return;
        if (valid && frame[Frame::kCommand] == faults.unansweredCommand)
            return;
        if (faults.dropReplies > 0) {
            --faults.dropReplies;
            return;
        }
        out.delayMs = faults.delayMs;
        if (faults.corruptReplies > 0) {
            --faults.corruptReplies;
            ++reply[Frame::kChecksum];
        }
        if (faults.shortReplies > 0) {
            --faults.shortReplies;
            reply.resize(64);
        }
        if (faults.staleReplies > 0) {
            --faults.staleReplies;
            Bytes stale = reply;
            // One sequence number back, with the checksum made right again, so that the number
            // alone gives the reply away.
            --stale[Frame::kSequence];
            stale[Frame::kChecksum] = Frame::Checksum(stale.data());
            out.replies.push_back(stale);
        }
        out.replies.push_back(reply);
        // Adds to a stale reply rather than replacing it: with both faults set, the stale one goes
        // out first, then the right one twice.
        if (faults.repeatReplies > 0) {
            --faults.repeatReplies;
            out.replies.push_back(reply);
        }
        if (faults.foreignReplies > 0) {
            --faults.foreignReplies;
            out.foreign = true;
        }
    }
    // Slept once, ahead of the replies and without the lock, so tests can still look at the board.
    // The thread serves nothing else meanwhile.
    if (out.delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(out.delayMs));
    // A stream has no other port to answer from: a foreign reply is lost there.
    for (const Bytes& reply : out.replies) {
        if (!out.foreign)
            send(reply);
        else if (sendForeign)
            sendForeign(reply);
    }
}

} // namespace fakeboard
