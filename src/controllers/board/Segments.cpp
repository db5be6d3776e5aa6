// Board driver: runs, motion segments singly and in batches, sync, e-stop,
// set position, probe and dwell.
#include "controllers/board/BoardEStopAhead.h"
#include "controllers/board/BoardMath.h"
#include "controllers/board/BoardState.h"
#include "controllers/board/ControllerKorvander.h"
#include "controllers/board/StatusBlock.h"

#include "interpreter/machine/ControllerSignals.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

constexpr int kCmdEStop = 0x03;
constexpr int kEStopOn = 1;
constexpr int kEStopOff = 2;
constexpr int kCmdSetPosition = 0x10;
constexpr int kCmdRun = 0x1A;
constexpr int kRunBegin = 0x80;
constexpr int kRunEnd = 0x81;
constexpr int kCmdProbe = 0x1F;
constexpr int kCmdMove = 0x20;
constexpr int kCmdDelay = 0x30;
constexpr int kCmdSync = 0xF0;

constexpr uint8_t kFirstUnbatchedKind = 0x20;  // jog, segment kinds and spindle-tied moves go alone
constexpr int64_t kLargestBatchedDelta = 32000; // batch entries carry 16-bit deltas
constexpr int kEntryWithBacklash = 44;
constexpr int kEntryPlain = 24;
// The 504-byte batch has a 16-byte header: 11 entries of 44 bytes end at 500, and 20 of 24 bytes
// end at 496. One more of either kind would run past the array.
constexpr int kMostEntriesWithBacklash = 11;
constexpr int kMostEntriesPlain = 20;
constexpr uint8_t kFormatWithBacklash = 1;
constexpr uint8_t kFormatPlain = 2;
constexpr double kLongestDelay = 2000000.0; // seconds

// Batch offsets (the batch is request bytes 8..511).
constexpr int kBatchId = 0;
constexpr int kBatchKind = 4;
constexpr int kBatchFormat = 5;
constexpr int kBatchCount = 6;
constexpr int kBatchCountAgain = 7;
constexpr int kBatchVelocity = 8;
constexpr int kBatchAcceleration = 12;
constexpr int kBatchEntries = 16;

void PutSteps(uint8_t* frame, int offset, const int32_t steps[ControllerBase::kAxisCount])
{
    for (int axis = 0; axis < ControllerBase::kAxisCount; ++axis)
        Frame::PutI32(frame, offset + 4 * axis, steps[axis]);
}

} // namespace

// The result shrinks in steps as the largest delta grows, with integer division throughout. At
// step rate 1000000, t is 204: delta 0 gives 4901 * 204 = 999804, delta 100 gives 49 * 204 = 9996,
// delta 5000 gives 9 * 20 = 180, and above 10000 it is 20. The products need 64 bits: step rate 1
// with delta 10000 makes t * largestDelta 2040000000000.
int32_t ControllerKorvander::TimingValue(int32_t stepRate, int64_t largestDelta)
{
    const int64_t ticks = 204000000 / std::max<int64_t>(stepRate, 1);
    const int64_t t = std::max<int64_t>(ticks, 1);
    int64_t value;
    if (largestDelta <= 0)
        value = (1000000 / t) * 204;
    else if (largestDelta <= 1000)
        value = (1000000 / (t * largestDelta)) * 204;
    else if (largestDelta <= 10000)
        value = (10000000 / (t * largestDelta)) * 20;
    else
        value = 20;
    return static_cast<int32_t>(value);
}

// Starts a run from a known reference: drops batched segments and takes the motor positions and
// backlash from the last status, so that the first CmdMove measures its deltas from there.
bool ControllerKorvander::CmdBegin(int id, const int32_t steps[kAxisCount], int value)
{
    if (device == nullptr)
        return false;
    ClearMoves();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        lastSteps[axis] = Frame::GetI32(device->status, StatusBlock::kMotor + 4 * axis);
        lastBacklash[axis] = Frame::GetI16(device->status, StatusBlock::kBacklash + 2 * axis);
    }
    // The order matters: the wait and the step-rate check can disconnect and leave device null,
    // and the chain then stops before the request is touched. Prepare comes last because the
    // fields below go into the request it sets up.
    if (!WaitBufferFree() || !SendMotorConfig() || !StepRateValid() || !Prepare(kCmdRun, 0, kRunBegin))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, StepRate());
    PutSteps(device->request, 16, steps);
    Frame::PutI32(device->request, 52, value);
    return ExchangeAndDecode();
}

// Does not send the batch: a caller that wants the last segments run calls FlushMoves first.
bool ControllerKorvander::CmdEnd()
{
    if (!PrepareAfterWait(kCmdRun, 0, kRunEnd))
        return false;
    Frame::PutI32(device->request, 8, -1);
    return ExchangeAndDecode();
}

// Turns an absolute target into deltas from the previous segment, then either adds them to the
// batch or sends them as a request of their own. The reference in lastSteps and lastBacklash moves
// on only after success, so a refused segment leaves it unchanged.
bool ControllerKorvander::CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlash[kAxisCount],
                                  float velocity, float acceleration, uint8_t segmentKind)
{
    if (device == nullptr)
        return false;
    // The timing value divides by the step rate: a board reporting none (or
    // one out of range) cannot run segments.
    if (!StepRateValid())
        return false;
    int64_t deltas[kAxisCount];
    int64_t largest = 0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // Widened before subtracting, so a wrapped target shows up as a huge delta instead of
        // overflowing. With last step 1000 and backlash 10, a target of 1500 with backlash 4 gives
        // 500 + 6 = 506.
        int64_t delta = int64_t{steps[axis]} - lastSteps[axis];
        if (backlash != nullptr)
            delta += int64_t{lastBacklash[axis]} - backlash[axis];
        deltas[axis] = delta;
        largest = std::max<int64_t>(largest, delta < 0 ? -delta : delta);
    }
    // A target that wrapped around the 32-bit step range would send the
    // motors the long way round: refuse it and let the engine stop the run.
    if (largest > std::numeric_limits<int32_t>::max()) {
        ControllerSignals::EngineLimitReached();
        return false;
    }
    const int32_t timing = TimingValue(StepRate(), largest);
    // A deviceMaxPacket below 2 turns batching off, and every segment then goes alone.
    const bool batchable = theSettings.deviceMaxPacket >= 2 && segmentKind < kFirstUnbatchedKind
        && largest <= kLargestBatchedDelta;
    if (batchable) {
        Entry entry{};
        Frame::PutI32(entry.bytes, 0, timing);
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // The cast loses nothing, as batchable limits every delta to 32000 either way.
            Frame::PutI16(entry.bytes, 4 + 2 * axis, static_cast<int16_t>(deltas[axis]));
            if (backlash != nullptr)
                Frame::PutI16(entry.bytes, 24 + 2 * axis, backlash[axis]);
        }
        Frame::PutI16(entry.bytes, 22, static_cast<int16_t>(largest));
        if (!AddToBatch(id, velocity, acceleration, segmentKind, entry, backlash != nullptr))
            return false;
    } else {
        FlushMoves(id);
        if (!WaitBufferFree() || !StepRateValid() || !Prepare(kCmdMove, 0, 0))
            return false;
        uint8_t* r = device->request;
        Frame::PutI32(r, 8, id);
        r[12] = segmentKind;
        Frame::PutF32(r, 16, velocity);
        Frame::PutF32(r, 20, acceleration);
        Frame::PutI32(r, 24, timing);
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // These deltas fit 32 bits because larger ones were refused above.
            Frame::PutI32(r, 28 + 4 * axis, static_cast<int32_t>(deltas[axis]));
            Frame::PutI16(r, 64 + 2 * axis, backlash != nullptr ? backlash[axis] : 0);
        }
        Frame::PutI32(r, 84, static_cast<int32_t>(largest));
        if (!Exchange())
            return false;
    }
    for (int axis = 0; axis < kAxisCount; ++axis) {
        lastSteps[axis] = steps[axis];
        lastBacklash[axis] = backlash != nullptr ? backlash[axis] : 0;
    }
    DecodeStatus();
    StampPoll();
    return true;
}

// One header serves the whole batch, so a segment with another id, kind or format cannot join it
// and forces a flush. If that flush fails, the new segment is not added.
bool ControllerKorvander::AddToBatch(int id, float velocity, float acceleration, uint8_t segmentKind,
                                     const Entry& entry, bool withBacklash)
{
    const uint8_t format = withBacklash ? kFormatWithBacklash : kFormatPlain;
    // The setting can lower the limit but not raise it: 8 allows 8 plain entries, 30 still only
    // 20.
    const int most = std::min<int>(theSettings.deviceMaxPacket,
                                   withBacklash ? kMostEntriesWithBacklash : kMostEntriesPlain);
    const bool differs = id != lastBatchId || segmentKind != lastBatchKind || format != lastBatchFormat;
    if ((differs || batchCount >= most) && !FlushMoves(id))
        return false;
    // The first entry sets the velocity and acceleration for the whole batch.
    if (batchCount == 0) {
        Frame::PutI32(batch, kBatchId, id);
        batch[kBatchKind] = segmentKind;
        batch[kBatchFormat] = format;
        Frame::PutF32(batch, kBatchVelocity, velocity);
        Frame::PutF32(batch, kBatchAcceleration, acceleration);
    }
    const int size = withBacklash ? kEntryWithBacklash : kEntryPlain;
    batch[kBatchCount] = static_cast<uint8_t>(batchCount + 1);
    batch[kBatchCountAgain] = static_cast<uint8_t>(batchCount + 1);
    // With two plain entries present, the third goes to 16 + 24 * 2 = 64. Only the first 24 bytes
    // of a plain entry are copied.
    std::memcpy(batch + kBatchEntries + size * batchCount, entry.bytes, static_cast<size_t>(size));
    ++batchCount;
    lastBatchId = id;
    lastBatchKind = segmentKind;
    lastBatchFormat = format;
    return true;
}

// The batch is emptied only after the exchange succeeds, so a refused buffer wait keeps its
// segments for the next flush. An empty batch sends nothing and counts as success.
bool ControllerKorvander::FlushMoves(int /*id*/)
{
    if (batchCount == 0) {
        ClearBatch();
        return true;
    }
    if (!WaitBufferFree() || !StepRateValid() || !Prepare(kCmdMove, 0, 0))
        return false;
    // The whole array is copied; ClearBatch zeroed it, so unused entries go out as zeros.
    std::memcpy(device->request + Frame::kPayload, batch, sizeof batch);
    if (!Exchange())
        return false;
    ClearBatch();
    return true;
}

bool ControllerKorvander::ClearMoves()
{
    ClearBatch();
    return true;
}

// The last id, kind and format stay as they were: on an empty batch a mismatch only leads to a
// flush that sends nothing.
void ControllerKorvander::ClearBatch()
{
    std::memset(batch, 0, sizeof batch);
    batchCount = 0;
}

bool ControllerKorvander::CmdSync(int id)
{
    if (!PrepareAfterWait(kCmdSync, 0, 0))
        return false;
    Frame::PutI32(device->request, 8, id);
    return ExchangeAndDecode();
}

// Unlike the motion commands it does not wait for buffer space, so a full buffer cannot hold up
// the stop.
bool ControllerKorvander::SetEStop(bool on)
{
    if (!Prepare(kCmdEStop, 0, on ? kEStopOn : kEStopOff))
        return false;
    // The request that went ahead and this one are the same request: the
    // board runs it once and answers the repeat as a duplicate.
    const int ahead = on && eStopAhead != nullptr ? eStopAhead->TakeSentSequence() : -1;
    if (ahead >= 0)
        DevRepeatAhead(device.get(), static_cast<uint8_t>(ahead));
    if (!ExchangeAndDecode())
        return false;
    // The operator's release also releases a hard stop the engine was asked
    // for; the board's own stop ends when its status no longer shows it.
    if (!on)
        ControllerSignals::EngineEStopReleased();
    return true;
}

// Needs a machine state and an open link; without them eStopAhead stays null and SetEStop sends
// its request the ordinary way.
void ControllerKorvander::OpenEStopAhead()
{
    MachineState* state = BoardState::Get();
    if (state == nullptr || device == nullptr || device->connection == nullptr)
        return;
    uint8_t request[Frame::kSize];
    DevBuildRequest(request, kCmdEStop, 0, kEStopOn);
    eStopAhead = std::make_shared<BoardEStopAhead>(device->connection, request);
    state->SetEStopAhead(eStopAhead);
}

// Withdraws the object from the machine state before dropping the driver's own reference. Repeated
// calls do nothing, which lets Connect, Disconnect and the destructor all start with it.
void ControllerKorvander::CloseEStopAhead()
{
    if (eStopAhead == nullptr)
        return;
    if (MachineState* state = BoardState::Get())
        state->ClearEStopAhead(*eStopAhead);
    eStopAhead.reset();
}

// Leaves lastSteps alone; the next CmdBegin reads the positions from the status.
bool ControllerKorvander::CmdSetPosition(int id, int axisMask, const int32_t steps[kAxisCount])
{
    if (!PrepareAfterWait(kCmdSetPosition, 0, 0))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, axisMask);
    PutSteps(device->request, 16, steps);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdProbe(int id, int probeKind)
{
    if (!PrepareAfterWait(kCmdProbe, 0, 0))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, probeKind);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdDelay(int id, double seconds)
{
    if (!WaitBufferFree())
        return false;
    // Written as a negation so that NaN is caught along with zero and negative times: no dwell is
    // sent and the call succeeds.
    if (!(seconds > 0)) {
        DecodeStatus();
        StampPoll();
        return true;
    }
    if (!Prepare(kCmdDelay, 0, 0))
        return false;
    Frame::PutI32(device->request, 8, id);
    // Sent in milliseconds: 1.5 seconds becomes 1500. The cap gives at most 2000000000, which
    // still fits 32 bits.
    Frame::PutI32(device->request, 12, BoardMath::RoundHalfAway32(std::min(seconds, kLongestDelay) * 1000.0));
    return ExchangeAndDecode();
}
