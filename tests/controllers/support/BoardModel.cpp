/*
 * Turns a request frame into a reply frame while updating an in-memory board. Handle drops
 * malformed frames, answers repeats and a full buffer without running anything, and then either
 * queues the command or executes it at once. Queued commands leave the queue through Run or
 * Advance, which both pass them to Execute and append them to executed. Replies are built from the
 * current fields, so state must change before the status block is filled, and the checksum goes in
 * last.
 */
#include "controllers/support/BoardModel.h"

#include "controllers/transport/Frame.h"

#include <algorithm>

namespace fakeboard {

namespace {

bool IsRequest(const uint8_t* frame, size_t length)
{
    // The length test comes first so that a short frame is never indexed.
    return length == static_cast<size_t>(Frame::kSize) && frame[0] == Frame::kRequestMark
        && frame[Frame::kChecksum] == Frame::Checksum(frame);
}

void Seal(Bytes& reply)
{
    reply[Frame::kChecksum] = Frame::Checksum(reply.data());
}

} // namespace

BoardModel::BoardModel(Identity id) : identity(id) {}

int BoardModel::FreeSlots() const
{
    return identity.bufferSize - 1 - static_cast<int>(queue.size());
}

bool BoardModel::Queues(const uint8_t* frame) const
{
    // Codes not listed here take no slot and go to ExecuteImmediate, even when the buffer is full.
    switch (frame[Frame::kCommand]) {
    case 0x10: case 0x1A: case 0x1F: case 0x20: case 0x30:
    case 0x40: case 0x42: case 0x44:
    case 0x48: case 0x49: case 0x4A: case 0x4B: case 0x4C: case 0x4D:
    case 0x50: case 0xF0:
        return true;
    default:
        return false;
    }
}

Bytes BoardModel::MakeReply(const uint8_t* request, uint8_t status) const
{
    Bytes reply(Frame::kSize, 0);
    reply[0] = status;
    reply[Frame::kCommand] = request[Frame::kCommand];
    reply[Frame::kSequence] = request[Frame::kSequence];
    FillStatus(reply);
    reply[Frame::kExtendedWaiting] = extendedBlock.empty() ? 0 : 1;
    Seal(reply);
    return reply;
}

void BoardModel::FillStatus(Bytes& reply) const
{
    uint8_t* r = reply.data();
    // The clamp matters because a negative count cast to 16 bits would read as a huge one: -1
    // would become 65535.
    Frame::PutU16(r, 8, static_cast<uint16_t>(std::max(0, FreeSlots())));
    Frame::PutI32(r, 12, executingId);
    r[16] = static_cast<uint8_t>(((estop || estopInput) ? 1 : 0) | (eventPending ? 2 : 0));
    for (int axis = 0; axis < kAxes; ++axis) {
        // Nine 32-bit positions fill bytes 20 to 55, and nine 16-bit backlash values follow at 56
        // to 73.
        Frame::PutI32(r, 20 + 4 * axis, Position(axis));
        Frame::PutI16(r, 56 + 2 * axis, backlash[axis]);
    }
    Frame::PutF32(r, 88, spindle);
    Frame::PutU32(r, 92, outputs);
    if (patchStatus)
        patchStatus(r);
}

Bytes BoardModel::Handle(const uint8_t* frame, size_t length)
{
    if (!IsRequest(frame, length))
        return {};
    // A resent request is answered but not run twice. The initial -1 matches no byte value, so the
    // first request always passes.
    if (frame[Frame::kSequence] == lastSequence)
        return MakeReply(frame, Frame::kDuplicate);
    // This returns before lastSequence is updated, so the same frame can be sent again once a slot
    // is free and is not taken for a duplicate.
    if (Queues(frame) && FreeSlots() <= 0)
        return MakeReply(frame, Frame::kRepeat);
    lastSequence = frame[Frame::kSequence];
    Bytes reply;
    if (Queues(frame)) {
        queue.emplace_back(frame, frame + length);
        Run(runPerRequest);
        // Built after Run, so the free slots and positions include what this request just did.
        reply = MakeReply(frame, Frame::kDone);
    } else {
        reply = MakeReply(frame, Frame::kDone);
        ExecuteImmediate(frame, reply);
    }
    // ExecuteImmediate and the status refill change bytes after MakeReply has sealed the frame, so
    // the checksum is set again.
    Seal(reply);
    return reply;
}

void BoardModel::Run(int count)
{
    if (freeze)
        return;
    // A negative count is never decremented, so -1 drains the queue.
    while (!queue.empty() && count != 0) {
        Bytes next = std::move(queue.front());
        queue.pop_front();
        Execute(next);
        executed.push_back(std::move(next));
        if (count > 0)
            --count;
    }
}

int64_t BoardModel::CyclesOf(const Bytes& frame) const
{
    const uint8_t* f = frame.data();
    switch (f[Frame::kCommand]) {
    case 0x20: {
        const int format = f[13];
        return format == 0 ? 1 : std::max<int>(1, f[14]);
    }
    case 0x30:
        // Whole cycles only: a dwell of 10 with cycleMs 4 takes 2 cycles. A cycleMs of 0 counts as
        // 1.
        return std::max<int64_t>(0, Frame::GetI32(f, 12) / std::max(1, cycleMs));
    default:
        return 0;
    }
}

void BoardModel::Advance(int64_t cycles)
{
    if (freeze)
        return;
    while (!queue.empty()) {
        // With 5 cycles, a batch of 3 that has 1 done needs 2 and runs; a following batch of 4
        // then keeps 3 in headCyclesDone. Commands that take no time run even when no cycles are
        // left.
        const int64_t left = CyclesOf(queue.front()) - headCyclesDone;
        if (left > cycles) {
            headCyclesDone += cycles;
            return;
        }
        cycles -= std::max<int64_t>(left, 0);
        headCyclesDone = 0;
        Bytes next = std::move(queue.front());
        queue.pop_front();
        Execute(next);
        executed.push_back(std::move(next));
    }
}

void BoardModel::Execute(const Bytes& frame)
{
    const uint8_t* f = frame.data();
    // Set before the hook, so runCommand already sees the id of the command it is given.
    executingId = Frame::GetI32(f, 8);
    if (runCommand && runCommand(*this, frame))
        return;
    switch (f[Frame::kCommand]) {
    case 0x20:
        ExecuteMove(frame);
        break;
    case 0x10: {
        const uint32_t mask = Frame::GetU32(f, 12);
        // Subtracting the backlash makes Position return the requested value: 1000 with backlash
        // 20 stores 980. Axes outside the mask keep their position.
        for (int axis = 0; axis < kAxes; ++axis)
            if (mask & (1u << axis))
                raw[axis] = Frame::GetI32(f, 16 + 4 * axis) - backlash[axis];
        break;
    }
    case 0x40:
        if (f[Frame::kParam2] == 0) {
            const int pin = Frame::GetI32(f, 12);
            // Pins count from 1, so pin 32 is bit 31; other numbers would shift out of range and
            // are ignored.
            if (pin >= 1 && pin <= 32) {
                const uint32_t bit = 1u << (pin - 1);
                outputs = Frame::GetI32(f, 16) != 0 ? (outputs | bit) : (outputs & ~bit);
            }
        }
        break;
    case 0x42:
        spindle = Frame::GetU8(f, 16) != 0 ? Frame::GetF32(f, 20) : 0.0f;
        break;
    default:
        break;
    }
}

void BoardModel::ExecuteMove(const Bytes& frame)
{
    const uint8_t* f = frame.data();
    const int format = f[13];
    if (format == 0) { // one segment with 32-bit deltas
        for (int axis = 0; axis < kAxes; ++axis) {
            // Deltas add up, while the backlash is an absolute value that replaces the previous
            // one.
            raw[axis] += Frame::GetI32(f, 28 + 4 * axis);
            backlash[axis] = Frame::GetI16(f, 64 + 2 * axis);
        }
        return;
    }
    const int entrySize = format == 1 ? 44 : 24;
    const int count = f[14];
    for (int k = 0; k < count; ++k) {
        const int entry = 24 + entrySize * k;
        // The count byte can claim more than a frame holds. In 512 bytes, 11 entries of 44 or 20
        // of 24 fit; the rest are ignored.
        if (entry + entrySize > Frame::kSize)
            break;
        for (int axis = 0; axis < kAxes; ++axis) {
            raw[axis] += Frame::GetI16(f, entry + 4 + 2 * axis);
            if (format == 1)
                backlash[axis] = Frame::GetI16(f, entry + 24 + 2 * axis);
        }
    }
}

void BoardModel::ExecuteImmediate(const uint8_t* frame, Bytes& reply)
{
    uint8_t* r = reply.data();
    const int sub = frame[Frame::kParam2];
    switch (frame[Frame::kCommand]) {
    case 0x01:
        if (sub == 0 || sub == 0xFF) {
            std::fill(reply.begin() + Frame::kPayload, reply.end(), 0);
            Frame::PutI32(r, 8, identity.subType);
            Frame::PutI32(r, 12, identity.serial);
            Frame::PutI32(r, 16, identity.version);
            Frame::PutU32(r, 28, 0x0100007F);
            Frame::PutU32(r, 32, 0x00FFFFFF);
            Frame::PutI32(r, 36, 4357);
            Frame::PutI32(r, 40, identity.bufferSize);
            if (sub == 0xFF) {
                Frame::PutI32(r, 72, identity.version);
                Frame::PutI32(r, 76, identity.versionBoot);
            }
        } else if (sub == 2) {
            std::fill(reply.begin() + Frame::kPayload, reply.end(), 0);
            Frame::PutI32(r, 8, identity.stepRate);
        } else if (sub == 3) {
            std::fill(reply.begin() + Frame::kPayload, reply.end(), 0);
            // A block longer than the payload is cut, and the clear below discards the remainder.
            std::copy_n(extendedBlock.begin(), std::min<size_t>(extendedBlock.size(), Frame::kSize - 8),
                        reply.begin() + Frame::kPayload);
            extendedBlock.clear();
            // MakeReply set this flag while the block was still waiting.
            r[Frame::kExtendedWaiting] = 0;
        }
        break;
    case 0x02:
        configs.emplace_back(frame, frame + Frame::kSize);
        std::fill(reply.begin() + Frame::kPayload, reply.end(), 0);
        Frame::PutI32(r, 8, identity.stepRate);
        break;
    case 0x03:
        estop = sub == 1;
        // A frozen board keeps its queue through an e-stop. Otherwise the progress of the dropped
        // head is reset too, so the next command starts from zero.
        if (estop && !freeze) {
            queue.clear();
            headCyclesDone = 0;
        }
        FillStatus(reply);
        break;
    case 0x41: case 0x43: case 0x45: {
        Bytes now(frame, frame + Frame::kSize);
        // These codes are the immediate forms of the queued command one below: 0x41 runs as 0x40.
        // They bypass the queue and freeze, and executed records the lowered code.
        now[Frame::kCommand] = static_cast<uint8_t>(now[Frame::kCommand] - 1);
        Execute(now);
        executed.push_back(std::move(now));
        FillStatus(reply);
        break;
    }
    default:
        break;
    }
}

} // namespace fakeboard
