/*
 * Plays the transport under an exchange without a socket or a thread. Send records the frame and,
 * unless told to fail, lets the attached model answer at once; Receive takes the next step of the
 * script and hands over that answer, a reply made from the last frame sent, or an error. Because
 * of this, a step that makes a reply should follow the send it answers.
 */
#include "controllers/support/ScriptedLink.h"

#include "controllers/transport/Frame.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace fakeboard {

int ScriptedLink::Send(const uint8_t* frame, int length, int /*timeoutMs*/)
{
    sent.emplace_back(frame, frame + length);
    if (sendLateMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(sendLateMs));
    // Failed and short sends are recorded above but do not reach the board, and an earlier answer
    // stays in place.
    if (failSends > 0) {
        --failSends;
        return kFailed;
    }
    if (shortSends > 0) {
        --shortSends;
        return length / 2;
    }
    if (board != nullptr)
        answer = board->Handle(frame, static_cast<size_t>(length));
    return length;
}

int ScriptedLink::SendBeside(const uint8_t* frame, int length, int timeoutMs)
{
    return Send(frame, length, timeoutMs);
}

Bytes ScriptedLink::HandMade(uint8_t status) const
{
    Bytes reply(Frame::kSize, 0);
    reply[0] = status;
    if (!sent.empty()) {
        reply[Frame::kCommand] = sent.back()[Frame::kCommand];
        reply[Frame::kSequence] = sent.back()[Frame::kSequence];
    }
    Frame::PutU16(reply.data(), 8, 127); // free slots of an empty buffer
    reply[Frame::kChecksum] = Frame::Checksum(reply.data());
    return reply;
}

// Without timeOutLateMs it returns at once, so tests do not sit through time-outs. With 30 and a
// timeout of 10 it sleeps 40 ms.
int ScriptedLink::TimedOut(int timeoutMs) const
{
    if (timeOutLateMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs + timeOutLateMs));
    return kTimedOut;
}

int ScriptedLink::Receive(uint8_t* reply, int capacity, int timeoutMs)
{
    ++receives;
    fakeboard::Receive step = fakeboard::Receive::Deliver;
    if (!script.empty()) {
        step = script.front();
        script.pop_front();
    }
    Bytes frame;
    switch (step) {
    case fakeboard::Receive::Deliver:
        if (answer.empty())
            return TimedOut(timeoutMs);
        // Leaves answer empty, so a second Deliver without a new send times out.
        frame.swap(answer);
        break;
    case fakeboard::Receive::TimeOut:
        return TimedOut(timeoutMs);
    case fakeboard::Receive::Fail:
        return kFailed;
    case fakeboard::Receive::Foreign:
        ++foreign;
        return kTimedOut;
    case fakeboard::Receive::Done:
        frame = HandMade(Frame::kDone);
        break;
    case fakeboard::Receive::Duplicate:
        frame = HandMade(Frame::kDuplicate);
        break;
    case fakeboard::Receive::Repeat:
        frame = HandMade(Frame::kRepeat);
        break;
    case fakeboard::Receive::RepeatToo:
        frame = HandMade(Frame::kRepeatToo);
        break;
    case fakeboard::Receive::UnknownStatus:
        frame = HandMade(0x55);
        break;
    case fakeboard::Receive::WrongSequence:
        frame = HandMade(Frame::kDone);
        ++frame[Frame::kSequence];
        // Made right again, so that the sequence number is the one thing wrong.
        frame[Frame::kChecksum] = Frame::Checksum(frame.data());
        break;
    case fakeboard::Receive::BadChecksum:
        frame = HandMade(Frame::kDone);
        ++frame[Frame::kChecksum];
        break;
    case fakeboard::Receive::Short:
        frame = HandMade(Frame::kDone);
        frame.resize(100);
        break;
    case fakeboard::Receive::Long:
        frame = HandMade(Frame::kDone);
        frame.resize(Frame::kSize + 16, 0);
        break;
    }
    // Copies no more than fits but returns the full length, which is how the caller learns of a
    // Long reply.
    std::memcpy(reply, frame.data(), std::min<size_t>(frame.size(), static_cast<size_t>(capacity)));
    return static_cast<int>(frame.size());
}

int ScriptedLink::TakeDroppedForeign()
{
    const int count = foreign;
    foreign = 0;
    return count;
}

} // namespace fakeboard
