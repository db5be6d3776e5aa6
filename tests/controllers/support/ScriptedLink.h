#pragma once
// A FrameTransport for tests that gives a script of receive outcomes, for
// the exchange over USB (or the network) without hardware. Sends are
// recorded; with a BoardModel attached, each send is answered by the board
// and a Deliver step hands that answer over.
#include "controllers/support/BoardModel.h"
#include "controllers/transport/FrameTransport.h"

#include <deque>
#include <vector>

namespace fakeboard {

enum class Receive {
    Deliver,       // the board's answer to the last send (a time-out when there is none)
    TimeOut,
    Fail,          // a receive error other than a time-out
    Done,          // a hand-made 0xAA reply to the last send
    Duplicate,     // 0xCE
    Repeat,        // 0xCC
    RepeatToo,     // 0xCD
    UnknownStatus, // 0x55
    WrongSequence, // 0xAA with the sequence number after the request's
    BadChecksum,   // 0xAA with a wrong checksum
    Short,         // the first 100 bytes of a 0xAA reply
    Long,          // a 0xAA reply followed by more bytes
    Foreign,       // a datagram from someone else (dropped by the link, then a time-out)
};

class ScriptedLink : public FrameTransport {
public:
    // board may be null: receives then follow the script only, and an empty
    // script times out.
    explicit ScriptedLink(BoardModel* board = nullptr) : board(board) {}

    int Send(const uint8_t* frame, int length, int timeoutMs) override;
    // The same as Send (the scripted exchange runs on one thread).
    int SendBeside(const uint8_t* frame, int length, int timeoutMs) override;
    int Receive(uint8_t* reply, int capacity, int timeoutMs) override;
    int TakeDroppedForeign() override;

    // Receive outcomes, one per receive; once they are used up every receive
    // is Deliver.
    std::deque<fakeboard::Receive> script;
    // A host too busy to run the exchange's thread: each send returns this
    // much later, and each receive that times out comes back this much later
    // than it was asked to wait.
    int sendLateMs = 0;
    int timeOutLateMs = 0;
    int failSends = 0;          // the next sends that fail
    int shortSends = 0;         // the next sends that go out short
    std::vector<Bytes> sent;    // every frame sent, in order
    int receives = 0;           // receive calls

private:
    Bytes HandMade(uint8_t status) const;
    int TimedOut(int timeoutMs) const;

    BoardModel* board;
    Bytes answer;               // the board's answer to the last send
    int foreign = 0;
};

} // namespace fakeboard
