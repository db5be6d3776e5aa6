/*
 * Takes motion frames from the fake board and applies them to the model's motor counts itself, so
 * that a homing or probing segment can end part way. Attach installs two callbacks: Run handles
 * command frames and PatchStatus edits replies. Move splits a frame into segments for Step, which
 * asks FirstTouch for a contact and hands it to Stop. Stop leaves two pieces of state behind: a
 * flag that makes Move drop frames until a run-begin command, and an event that PatchStatus
 * reports.
 */
#include "SensorBoard.h"

#include "controllers/transport/Frame.h"

#include <cmath>

namespace sensortest {

namespace {

constexpr uint8_t kCmdSetPosition = 0x10;
constexpr uint8_t kCmdRun = 0x1A;
constexpr uint8_t kRunBegin = 0x80;
constexpr uint8_t kCmdMove = 0x20;
constexpr int kHomingKind = 1;
constexpr int kLastProbingKind = 5;
constexpr int kProbingKindFlag = 0x40; // the segment kind of a probing move: 0x40 | the probe kind
constexpr int kProbeIndex = 100001;
constexpr const char* kAxisLetters = "XYZABCUVW";

// The probe kind of a move's segment kind byte: 1 homing (G38.1), 2 .. 5
// probing; 0 for any other move.
int ProbeKindOf(int segmentKind)
{
    // 0x43 gives kind 3. 0x40 alone gives 0 and 0x46 gives 6, both out of range, so they count as
    // plain moves, as does 0x03 without the flag.
    const int kind = segmentKind & ~kProbingKindFlag;
    return (segmentKind & kProbingKindFlag) != 0 && kind >= kHomingKind && kind <= kLastProbingKind ? kind : 0;
}

} // namespace

bool Corner::Inside(double px, double py) const
{
    const double a = angle * M_PI / 180.0;
    // The offset from the corner is turned into the block's own axes, so both tests compare with
    // zero; at angle 0 they reduce to dy >= 0 and dx >= 0. Points on an edge count as inside.
    const double dx = px - x, dy = py - y;
    // Above the lower edge and right of the left edge.
    return -std::sin(a) * dx + std::cos(a) * dy >= 0 && std::cos(a) * dx + std::sin(a) * dy >= 0;
}

void SensorWorld::Attach(fakeboard::FakeBoard& board, const double (&stepsPerUnit)[9], const Point& start)
{
    for (int axis = 0; axis < 9; ++axis)
        steps[axis] = stepsPerUnit[axis];
    offset = Point{};
    board.With([this, &start](fakeboard::BoardModel& model) {
        for (int axis = 0; axis < 9; ++axis)
            model.raw[axis] = static_cast<int32_t>(std::llround(start[static_cast<size_t>(axis)] * steps[axis]));
        // Both callbacks capture this, so the world must outlive their use by the board.
        model.runCommand = [this](fakeboard::BoardModel& m, const fakeboard::Bytes& frame) { return Run(m, frame); };
        model.patchStatus = [this](uint8_t* reply) { PatchStatus(reply); };
        return 0;
    });
}

Point SensorWorld::Physical(const fakeboard::BoardModel& model) const
{
    Point p{};
    for (int axis = 0; axis < 9; ++axis)
        p[static_cast<size_t>(axis)] = model.Position(axis) / steps[axis] + offset[static_cast<size_t>(axis)];
    return p;
}

bool SensorWorld::Run(fakeboard::BoardModel& model, const fakeboard::Bytes& frame)
{
    const uint8_t* f = frame.data();
    switch (f[Frame::kCommand]) {
    case kCmdRun:
        if (f[Frame::kParam2] == kRunBegin)
            stopped = false; // the engine starts again from where the board stands
        return false;
    case kCmdSetPosition: SetPosition(model, f); return true;
    case kCmdMove: return Move(model, f);
    default: return false;
    }
}

// The move's entries one after another, as the board model runs them.
bool SensorWorld::Move(fakeboard::BoardModel& model, const uint8_t* f)
{
    // Counted per frame, so a dropped frame with several entries adds one.
    if (stopped) {
        ++droppedMoves;
        return true;
    }
    const int kind = ProbeKindOf(f[12]);
    const int format = f[13];
    int64_t deltas[9];
    if (format == 0) {
        int16_t backlash[9];
        for (int axis = 0; axis < 9; ++axis) {
            deltas[axis] = Frame::GetI32(f, 28 + 4 * axis);
            backlash[axis] = Frame::GetI16(f, 64 + 2 * axis);
        }
        Step(model, kind, deltas, backlash);
        return true;
    }
    // Format 1 entries carry their own backlash values; the shorter ones do not, so the model's
    // current values are passed and Step leaves them unchanged.
    const int entrySize = format == 1 ? 44 : 24;
    const int count = f[14];
    for (int k = 0; k < count; ++k) {
        const int entry = 24 + entrySize * k;
        // The count comes from the frame, so an entry that would reach past the frame's end is not
        // read.
        if (entry + entrySize > Frame::kSize)
            break;
        int16_t backlash[9];
        for (int axis = 0; axis < 9; ++axis) {
            deltas[axis] = Frame::GetI16(f, entry + 4 + 2 * axis);
            backlash[axis] = format == 1 ? Frame::GetI16(f, entry + 24 + 2 * axis) : model.backlash[axis];
        }
        if (!Step(model, kind, deltas, backlash))
            break;
    }
    return true;
}

// One segment; false when it ended at a contact.
bool SensorWorld::Step(fakeboard::BoardModel& model, int kind, const int64_t (&deltas)[9], const int16_t* backlash)
{
    // Taken before the counts change. The whole segment is then applied, and Stop overwrites the
    // counts if a contact lies on the way.
    const Point from = Physical(model);
    for (int axis = 0; axis < 9; ++axis) {
        model.raw[axis] += static_cast<int32_t>(deltas[axis]);
        model.backlash[axis] = backlash[axis];
    }
    if (kind == 0)
        return true;
    const Point to = Physical(model);
    const auto touch = FirstTouch(kind, from, to);
    if (!touch)
        return true;
    Point contact{};
    for (size_t axis = 0; axis < 9; ++axis)
        contact[axis] = from[axis] + touch->first * (to[axis] - from[axis]);
    Stop(model, contact, touch->second);
    return false;
}

void SensorWorld::SetPosition(fakeboard::BoardModel& model, const uint8_t* f)
{
    const uint32_t mask = Frame::GetU32(f, 12);
    // Renaming must not move the tool, so the offset absorbs the change. With 100 steps per mm, no
    // backlash and the tool at 5 mm, setting the count to 0 makes the offset 5, and Physical still
    // gives 5.
    const Point before = Physical(model);
    for (int axis = 0; axis < 9; ++axis) {
        if ((mask & (1u << axis)) == 0)
            continue;
        model.raw[axis] = Frame::GetI32(f, 16 + 4 * axis) - model.backlash[axis];
        offset[static_cast<size_t>(axis)] = before[static_cast<size_t>(axis)] - model.Position(axis) / steps[axis];
    }
}

bool SensorWorld::Touching(int kind, const Point& p, std::string* what) const
{
    if (kind != kHomingKind) {
        bool touched = plane && p[2] <= plane->At(p[0], p[1]);
        // The position is the ball's centre: a 20 mm bore and a 4 mm ball touch 8 mm from the
        // axis.
        if (bore)
            touched = touched || std::hypot(p[0] - bore->x, p[1] - bore->y) >= (bore->diameter - bore->ball) / 2;
        touched = touched || (corner && corner->Inside(p[0], p[1]));
        if (touched && what != nullptr)
            *what = "probe";
        return touched;
    }
    for (const LimitSwitch& s : switches) {
        const double at = p[static_cast<size_t>(s.axis)];
        if (s.direction > 0 ? at >= s.position : at <= s.position) {
            if (what != nullptr)
                *what = std::string(1, kAxisLetters[s.axis]) + (s.direction > 0 ? "+" : "-");
            return true;
        }
    }
    return false;
}

std::optional<std::pair<double, std::string>> SensorWorld::FirstTouch(int kind, const Point& a, const Point& b) const
{
    // A homing move watches only the switches it moves towards.
    SensorWorld watched;
    // Touching reads the members, so a copy with fewer switches narrows the test. Without this, a
    // homing move away from a pressed switch would stop at once.
    watched.plane = plane;
    watched.bore = bore;
    watched.corner = corner;
    for (const LimitSwitch& s : switches) {
        const double d = b[static_cast<size_t>(s.axis)] - a[static_cast<size_t>(s.axis)];
        if ((s.direction > 0 && d > 0) || (s.direction < 0 && d < 0))
            watched.switches.push_back(s);
    }
    std::string what;
    if (watched.Touching(kind, a, &what))
        return std::make_pair(0.0, what);
    if (!watched.Touching(kind, b, &what))
        return std::nullopt;
    // The start is free and the end touches, and each halving keeps lo free and hi touching.
    // Returning hi gives a point that touches.
    double lo = 0.0, hi = 1.0;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        Point p{};
        for (size_t axis = 0; axis < 9; ++axis)
            p[axis] = a[axis] + mid * (b[axis] - a[axis]);
        if (watched.Touching(kind, p, nullptr))
            hi = mid;
        else
            lo = mid;
    }
    return std::make_pair(hi, what);
}

void SensorWorld::Stop(fakeboard::BoardModel& model, const Point& contact, const std::string& what)
{
    // Inverts Physical: contact 2.5 mm, offset 5 and 100 steps per mm give -250, and a backlash of
    // 3 leaves raw at -253.
    for (int axis = 0; axis < 9; ++axis)
        model.raw[axis] = static_cast<int32_t>(std::llround((contact[static_cast<size_t>(axis)] - offset[static_cast<size_t>(axis)])
                                                            * steps[axis])) - model.backlash[axis];
    model.queue.clear();
    stopped = true;
    eventPending = true;
    eventSequence = -1;
    // The probe position in motor steps, offered as the extended status.
    fakeboard::Bytes block(Frame::kSize - 8, 0);
    Frame::PutI32(block.data(), 4, kProbeIndex);
    Frame::PutU16(block.data(), 8, 9 * 4);
    Frame::PutU16(block.data(), 10, 4);
    // Reads the position after the counts were set back, so the block holds the contact and not
    // the segment's end.
    for (int axis = 0; axis < 9; ++axis)
        Frame::PutI32(block.data(), 12 + 4 * axis, model.Position(axis));
    model.extendedBlock = block;
    trips.push_back(what);
    // Recorded from the rounded counts, so it can differ from the computed contact by up to half a
    // step.
    contacts.push_back(Physical(model));
}

// The event is reported in the reply to the request that made the contact
// (and in repeats of that reply), once.
void SensorWorld::PatchStatus(uint8_t* reply)
{
    if (!eventPending)
        return;
    // The first reply after a stop fixes the sequence. With replies 7, 7, 8, both sevens carry the
    // bit and 8 ends the event. A byte is never negative, so -1 can mean not yet fixed.
    const int sequence = reply[Frame::kSequence];
    if (eventSequence < 0)
        eventSequence = sequence;
    if (sequence == eventSequence)
        reply[16] |= 2;
    else
        eventPending = false;
}

} // namespace sensortest
