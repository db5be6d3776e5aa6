/*
 * Implements the fixed-layout command record: compile-time offset checks, byte-wise construction
 * and copying, an owned list of sub-records, type-dependent getters and the geometry of moves. The
 * payloads share one union, so a getter looks at the type before it reads move fields and
 * otherwise returns zero or points at a spare block. Copies take the whole record as raw bytes and
 * then repair the list pointer and count, because each record frees its own list. For geometry,
 * CalcLength derives travel, lengths and directions from start and end, then branches to a line or
 * arc step that sets the axis ratios; an arc's plane, centre, angle, radius and arcLength must be
 * filled in beforehand.
 */
#include "interpreter/record/MotionCmd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

namespace MotionCmd {

// ---------------------------------------------------------------------------
// Layout: outside code relies on these offsets.

static_assert(std::is_standard_layout_v<Data>);

// The checks use offsetof, which is only dependable on standard-layout types; that is why the
// trait is asserted first.
#define KORV_AT(field, offset) static_assert(offsetof(Data, field) == (offset), #field)
// Adds the payload's offset in the record to the field's offset in the payload's own type, so the
// tables below list offsets from the start of the record.
#define KORV_PAYLOAD_AT(payload, field, offset)                                                    \
    static_assert(offsetof(Data, payload) + offsetof(decltype(Data::payload), field) == (offset),   \
                  #payload "." #field)
// Offsets here count from the start of a transition block, so one table serves both blocks of a
// move. A block is 51 doubles, 0x198 bytes, which takes transitionStart at 0x3F0 to transitionEnd
// at 0x588.
#define KORV_TRANSITION_AT(field, offset)                                                           \
    static_assert(offsetof(TransitionBlock, field) == (offset), "transition " #field)

KORV_AT(type, 0x000);
KORV_AT(line, 0x004);
KORV_AT(ringIndex, 0x008);
KORV_AT(signalExpected, 0x00C);
KORV_AT(move, 0x010);
KORV_AT(dataEx, 0x790);
KORV_AT(dataExCount, 0x798);

KORV_PAYLOAD_AT(move, speed, 0x010);
KORV_PAYLOAD_AT(move, speedMode, 0x018);
KORV_PAYLOAD_AT(move, speedValue, 0x020);
KORV_PAYLOAD_AT(move, stopAtEnd, 0x028);
KORV_PAYLOAD_AT(move, segmentKind, 0x02C);
KORV_PAYLOAD_AT(move, limitMode, 0x030);
KORV_PAYLOAD_AT(move, velocityEnd, 0x038);
KORV_PAYLOAD_AT(move, velocityMax, 0x070);
KORV_PAYLOAD_AT(move, accelerationMax, 0x0A8);
KORV_PAYLOAD_AT(move, decelerationMax, 0x0E0);
KORV_PAYLOAD_AT(move, regionEnd, 0x118);
KORV_PAYLOAD_AT(move, start, 0x150);
KORV_PAYLOAD_AT(move, end, 0x198);
KORV_PAYLOAD_AT(move, delta, 0x1E0);
KORV_PAYLOAD_AT(move, length, 0x228);
KORV_PAYLOAD_AT(move, angleToNext, 0x240);
KORV_PAYLOAD_AT(move, dirStart, 0x258);
KORV_PAYLOAD_AT(move, dirEnd, 0x2A0);
KORV_PAYLOAD_AT(move, ratio, 0x2E8);
KORV_PAYLOAD_AT(move, curveSpeed, 0x330);
KORV_PAYLOAD_AT(move, holdStart, 0x368);
KORV_PAYLOAD_AT(move, holdEnd, 0x370);
KORV_PAYLOAD_AT(move, plane, 0x378);
KORV_PAYLOAD_AT(move, radius, 0x380);
KORV_PAYLOAD_AT(move, arcLength, 0x388);
KORV_PAYLOAD_AT(move, helix, 0x390);
KORV_PAYLOAD_AT(move, center, 0x3A8);
KORV_PAYLOAD_AT(move, normal, 0x3C0);
KORV_PAYLOAD_AT(move, angle, 0x3D8);
KORV_PAYLOAD_AT(move, angleStart, 0x3E0);
KORV_PAYLOAD_AT(move, angleEnd, 0x3E8);
KORV_PAYLOAD_AT(move, transitionStart, 0x3F0);
KORV_PAYLOAD_AT(move, transitionEnd, 0x588);
KORV_PAYLOAD_AT(move, otherBlock, 0x720);
// The 40 reserved bytes run from 0x768 to 0x790, exactly where the list pointer starts. A field
// added to the move payload has to take its room from reserved bytes, or dataEx shifts.
KORV_PAYLOAD_AT(move, reserved5, 0x768);

KORV_TRANSITION_AT(point, 0x000);
KORV_TRANSITION_AT(length, 0x048);
KORV_TRANSITION_AT(radius, 0x060);
KORV_TRANSITION_AT(center, 0x078);
KORV_TRANSITION_AT(axis, 0x0C0);
KORV_TRANSITION_AT(angle, 0x108);
KORV_TRANSITION_AT(angleStart, 0x120);
KORV_TRANSITION_AT(angleEnd, 0x138);
KORV_TRANSITION_AT(dir, 0x150);
// Same offset as dir: the two share a union, so writing one overwrites the other.
KORV_TRANSITION_AT(backlashDir, 0x150);

KORV_PAYLOAD_AT(begin, position, 0x010);
KORV_PAYLOAD_AT(begin, backlashState, 0x058);
KORV_PAYLOAD_AT(begin, beginValue, 0x0A0);
KORV_PAYLOAD_AT(probe, probeKind, 0x010);
KORV_PAYLOAD_AT(probe, probeInput, 0x014);
KORV_PAYLOAD_AT(delay, seconds, 0x010);
KORV_PAYLOAD_AT(delay, wait, 0x018);
KORV_PAYLOAD_AT(setPosition, axisMask, 0x010);
KORV_PAYLOAD_AT(setPosition, position, 0x018);
KORV_PAYLOAD_AT(pause, optional, 0x010);
KORV_PAYLOAD_AT(spindle, state, 0x010);
KORV_PAYLOAD_AT(spindle, rpm, 0x018);
KORV_PAYLOAD_AT(spindle, immediate, 0x020);
KORV_PAYLOAD_AT(spindleCmd, code, 0x010);
KORV_PAYLOAD_AT(spindleCmd, immediate, 0x014);
KORV_PAYLOAD_AT(coolant, on, 0x010);
KORV_PAYLOAD_AT(coolant, immediate, 0x011);
KORV_PAYLOAD_AT(output, pin, 0x010);
KORV_PAYLOAD_AT(output, value, 0x014);
KORV_PAYLOAD_AT(output, immediate, 0x018);
KORV_PAYLOAD_AT(outputPWM, pin, 0x010);
KORV_PAYLOAD_AT(outputPWM, value, 0x018);
KORV_PAYLOAD_AT(outputPWM, value2, 0x020);
KORV_PAYLOAD_AT(outputPWM, immediate, 0x028);
KORV_PAYLOAD_AT(io, channel, 0x010);
KORV_PAYLOAD_AT(io, address, 0x014);
KORV_PAYLOAD_AT(io, count, 0x018);
KORV_PAYLOAD_AT(io, bytes, 0x01C);
KORV_PAYLOAD_AT(io, param, 0x1FC);
KORV_PAYLOAD_AT(io, reply, 0x200);
KORV_PAYLOAD_AT(thc, on, 0x010);
KORV_PAYLOAD_AT(motionMode, blend, 0x010);
KORV_PAYLOAD_AT(motionMode, tolerance, 0x018);
KORV_PAYLOAD_AT(comment, commentKind, 0x010);
KORV_PAYLOAD_AT(comment, text, 0x014);

#undef KORV_AT
#undef KORV_PAYLOAD_AT
#undef KORV_TRANSITION_AT

// ---------------------------------------------------------------------------
// Type names

juce::String Typ2Str(Type type)
{
    // Indexed by the numeric type, so the order must follow the enum. Slot 0 is a filler that
    // keeps Begin at index 1.
    static const char* const names[] = {
        "Unknown",    "Begin",       "End",          "MoveTraverse", "MoveLine", "MoveArc",
        "Jog",        "Probe",       "Delay",        "SetPosition",  "Pause",    "Spindle",
        "SpindleCmd", "CoolantMist", "CoolantFlood", "Output",       "OutputPWM", "ExtOut",
        "TXOut",      "I2C",         "Input",        "ExtIn",        "Aux",      "THC",
        "WaitInput",  "MotionMode",  "Synchronize",  "Comment",
    };
    // Breaks the build when a type is added at the end without a name; it cannot detect two names
    // that were swapped.
    static_assert(std::size(names) == Comment + 1);
    const auto value = static_cast<int32_t>(type);
    // The enum can carry any 32-bit value, so the range is checked before indexing. Marker (0)
    // also ends here and prints as "Unknown".
    if (value < Begin || value > Comment)
        return "Unknown";
    return names[value];
}

// ---------------------------------------------------------------------------
// Payload helpers

void DataIOPayload::SetBytes(const void* data, size_t size)
{
    // Longer input is cut: 600 bytes are stored as 480, and count then says 480.
    const size_t stored = std::min(size, static_cast<size_t>(kMaxDataBytes));
    // Clearing the whole field first keeps the tail of an earlier, longer message out of the
    // record. The source must therefore not lie inside this field.
    std::memset(bytes, 0, sizeof bytes);
    // With nothing to store, data may be null, and memcpy must not be given a null pointer even
    // for zero bytes.
    if (stored > 0)
        std::memcpy(bytes, data, stored);
    count = static_cast<int32_t>(stored);
}

// The record can be filled in from outside, so count is not taken at face value: -5 gives 0 and
// 1000 gives 480.
int DataIOPayload::ByteCount() const
{
    return std::clamp(count, 0, kMaxDataBytes);
}

void CommentPayload::SetText(const std::string& value)
{
    // One byte is held back for the terminator, so at most 1023 of the 1024 bytes carry text. The
    // clearing below supplies that terminating zero.
    const size_t stored = std::min(value.size(), sizeof text - 1);
    std::memset(text, 0, sizeof text);
    std::memcpy(text, value.data(), stored);
}

// Looks for the terminator within the field only. If all 1024 bytes are nonzero, the whole field
// is returned instead of reading on into the bytes behind it.
std::string CommentPayload::Text() const
{
    const void* terminator = std::memchr(text, 0, sizeof text);
    const size_t size = terminator ? static_cast<size_t>(static_cast<const char*>(terminator) - text)
                                   : sizeof text;
    return std::string(text, size);
}

// ---------------------------------------------------------------------------
// Construction, copies and the sub-record list

Data::Data()
{
    ResetBytes(); // the list fields hold nothing yet, so nothing to free
}

// Deleting a sub-record runs this destructor again for that record, so nested lists are freed to
// any depth.
Data::~Data()
{
    DataExClear();
}

// Copies all bytes, ringIndex and line included, then replaces the list by a deep copy.
Data::Data(const Data& other)
{
    std::memcpy(static_cast<void*>(this), &other, sizeof(Data));
    // The copied pointer still refers to the other record's nodes. It has to be dropped before
    // anything can throw, or the cleanup below would free a list this record does not own.
    dataEx = nullptr;
    dataExCount = 0;
    try {
        CopyListFrom(other);
    } catch (...) {
        DataExClear(); // the destructor does not run for a half-built record
        throw;
    }
}

// Allocates nothing: the nodes stay where they are and change owner. Emptying the source's list is
// what prevents both destructors from freeing the same nodes.
Data::Data(Data&& other) noexcept
{
    std::memcpy(static_cast<void*>(this), &other, sizeof(Data));
    other.dataEx = nullptr;
    other.dataExCount = 0;
}

// Both assignments build the new contents in a temporary first, so assigning
// a record's own sub-record to it never reads freed memory. Between records
// without sub-records (nearly all of them) the copy is the bytes alone, with
// the same result: no list, count 0.
Data& Data::operator=(const Data& other)
{
    if (this == &other)
        return *this;
    if (dataEx == nullptr && other.dataEx == nullptr) {
        std::memcpy(static_cast<void*>(this), &other, sizeof(Data));
        dataExCount = 0;
        return *this;
    }
    // If an allocation fails here the exception leaves this record untouched, since its old list
    // is only freed in TakeOver.
    Data copy(other);
    TakeOver(copy);
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    if (this != &other) {
        // The source may sit in this record's own list and be deleted by TakeOver; by then its
        // contents have already moved to the local.
        Data taken(std::move(other));
        TakeOver(taken);
    }
    return *this;
}

// Frees the current list before reading the source, so the source must not be one of this record's
// own sub-records. Both callers pass a local temporary, which is left with an empty list and frees
// nothing when it goes out of scope.
void Data::TakeOver(Data& source) noexcept
{
    DataExClear();
    std::memcpy(static_cast<void*>(this), &source, sizeof(Data));
    source.dataEx = nullptr;
    source.dataExCount = 0;
}

void Data::Initialize()
{
    // Must come before the reset, which zeroes the list pointer and would leak the nodes.
    DataExClear();
    ResetBytes();
}

// Overwrites the list pointer without freeing anything, so the caller must make sure that no list
// is held. Zeroing the entire object also clears the padding and the unused part of the union.
void Data::ResetBytes()
{
    std::memset(static_cast<void*>(this), 0, sizeof(Data));
    type = Marker;
    line = -1;
    ringIndex = -1;
}

// Appends to the list already present, so the pointer must be null and the count 0 beforehand for
// an exact copy. Order is preserved, and the copy constructor called for each element copies
// nested lists in turn.
void Data::CopyListFrom(const Data& other)
{
    for (const data_node_struct* node = other.dataEx; node != nullptr; node = node->right)
        DataExAdd(&dataEx, new Data(*node->first));
}

// Walks n links from the head. With two sub-records, n = 1 gives the second and n = 2 runs off the
// end and gives null.
Data* Data::DataEx(int n)
{
    if (n < 0)
        return nullptr;
    data_node_struct* node = dataEx;
    for (; node != nullptr && n > 0; --n)
        node = node->right;
    return node ? node->first : nullptr;
}

const Data* Data::DataEx(int n) const
{
    return const_cast<Data*>(this)->DataEx(n);
}

Data* Data::DataExAdd()
{
    auto* sub = new Data();
    DataExAdd(&dataEx, sub);
    return sub;
}

// Takes ownership of sub at once and appends it at the tail, walking the whole list. The count is
// raised here, so callers must not adjust it themselves.
void Data::DataExAdd(data_node_struct** head, Data* sub)
{
    std::unique_ptr<Data> owned(sub);
    // Until the node exists, the unique_ptr holds the record, so a failed node allocation does not
    // leak it.
    auto* node = new data_node_struct{ owned.get(), nullptr };
    owned.release();
    // Follows the address of the link, not the node. An empty list then needs no special case: the
    // first link is the head pointer itself.
    data_node_struct** link = head;
    while (*link != nullptr)
        link = &(*link)->right;
    *link = node;
    ++dataExCount;
}

void Data::DataExRemoveFirst()
{
    data_node_struct* node = dataEx;
    if (node == nullptr)
        return;
    // The node is unlinked and the count lowered before anything is deleted, so the list is
    // consistent while the sub-record's destructor runs.
    dataEx = node->right;
    --dataExCount;
    delete node->first;
    delete node;
}

void Data::DataExRemoveLast()
{
    if (dataEx == nullptr)
        return;
    // Stops at the link that refers to the last node, so clearing it shortens the list, even when
    // that link is the head. The loop reads through the first node, which is why an empty list
    // returned above.
    data_node_struct** link = &dataEx;
    while ((*link)->right != nullptr)
        link = &(*link)->right;
    data_node_struct* node = *link;
    *link = nullptr;
    --dataExCount;
    delete node->first;
    delete node;
}

void Data::DataExClear()
{
    data_node_struct* node = dataEx;
    // Detaches the list before freeing it, which leaves the record valid and makes a second call
    // harmless.
    dataEx = nullptr;
    dataExCount = 0;
    while (node != nullptr) {
        // The successor must be read before the node is deleted.
        data_node_struct* next = node->right;
        delete node->first; // frees that record's own sub-records first
        delete node;
        node = next;
    }
}

// ---------------------------------------------------------------------------
// Planner queries

bool Data::IsSpeedZero(bool pauseOptionalEnabled) const
{
    // Types not listed, such as Spindle, Output, TXOut and Marker, do not require a stop, and
    // neither does an unknown value.
    switch (type) {
    case Begin:
    case End:
    case Jog:
    case Probe:
    case Delay:
    case SetPosition:
    case Input:
    case ExtIn:
    case Aux:
    case THC:
    case WaitInput:
    case MotionMode:
    case Synchronize:
        return true;
    case MoveTraverse:
    case MoveLine:
    case MoveArc:
        return move.stopAtEnd != 0;
    case Pause:
        // Only the value 1 marks an optional pause; with any other value the pause stops
        // regardless of the switch.
        return pause.optional == 1 ? pauseOptionalEnabled : true;
    case ExtOut:
    case I2C:
        // These stop only when a reply was requested; otherwise the path can run on across them.
        return io.reply != 0;
    case Comment:
        return comment.commentKind == 2; // msgdlg waits for the user
    default:
        return false;
    }
}

// The type test matters because of the union: in another record the same bytes hold part of a
// different payload.
double Data::GetSpeed() const { return IsMove() ? move.speed : 0.0; }

// The array getters never return null, so callers can index without a test. For other types they
// all share the same nine doubles, so a value written through one shows up in the others. That
// block starts at 0x720, beyond the longest other payload (the comment text ends at 0x414), so
// writing to it does not damage their data.
double* Data::GetVelocityEnd() { return IsMove() ? move.velocityEnd : move.otherBlock; }
double* Data::GetVelocityMax() { return IsMove() ? move.velocityMax : move.otherBlock; }
double* Data::GetAccelerationMax() { return IsMove() ? move.accelerationMax : move.otherBlock; }
double* Data::GetAngleToNext() { return IsMove() ? move.angleToNext : move.otherBlock; }
double* Data::GetDirStart() { return IsMove() ? move.dirStart : move.otherBlock; }
double* Data::GetDirEnd() { return IsMove() ? move.dirEnd : move.otherBlock; }
double* Data::GetRatio() { return IsMove() ? move.ratio : move.otherBlock; }
double* Data::GetCenter() { return IsMove() ? move.center : move.otherBlock; }

// The const versions reuse the mutable ones; the cast is sound because those only select an
// address and modify nothing.
const double* Data::GetVelocityEnd() const { return const_cast<Data*>(this)->GetVelocityEnd(); }
const double* Data::GetVelocityMax() const { return const_cast<Data*>(this)->GetVelocityMax(); }
const double* Data::GetAccelerationMax() const { return const_cast<Data*>(this)->GetAccelerationMax(); }
const double* Data::GetAngleToNext() const { return const_cast<Data*>(this)->GetAngleToNext(); }
const double* Data::GetDirStart() const { return const_cast<Data*>(this)->GetDirStart(); }
const double* Data::GetDirEnd() const { return const_cast<Data*>(this)->GetDirEnd(); }
const double* Data::GetRatio() const { return const_cast<Data*>(this)->GetRatio(); }
const double* Data::GetCenter() const { return const_cast<Data*>(this)->GetCenter(); }

// Begin needs its own branch because its position lies at the start of the payload, where a move
// keeps its speed fields.
double* Data::GetPosition()
{
    if (type == Begin)
        return begin.position;
    return IsMove() ? move.end : move.otherBlock;
}

const double* Data::GetPosition() const { return const_cast<Data*>(this)->GetPosition(); }

namespace {

// For example, a group with transitions of 1 and 2 around a remaining length of 7 counts as 10.
double GroupTotalLength(const MovePayload& m, int group)
{
    return m.transitionStart.length[group] + m.length[group] + m.transitionEnd.length[group];
}

} // namespace

double Data::GetLengthMax() const
{
    if (!IsMove())
        return 0.0;
    return std::max({ GroupTotalLength(move, 0), GroupTotalLength(move, 1), GroupTotalLength(move, 2) });
}

// A group that stands still counts with its length of 0, so a plain XYZ move gives 0 here.
double Data::GetLengthMin() const
{
    if (!IsMove())
        return 0.0;
    return std::min({ GroupTotalLength(move, 0), GroupTotalLength(move, 1), GroupTotalLength(move, 2) });
}

int Data::GetPlane() const { return IsMove() ? move.plane : 0; }
double Data::GetRadius() const { return IsMove() ? move.radius : 0.0; }
double Data::GetAngle() const { return IsMove() ? move.angle : 0.0; }
double Data::GetAngleStart() const { return IsMove() ? move.angleStart : 0.0; }
double Data::GetAngleEnd() const { return IsMove() ? move.angleEnd : 0.0; }

// ---------------------------------------------------------------------------
// Move geometry

namespace {

constexpr double kPi = 3.14159265358979323846;

double Norm3(const double* v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

// The length of one group's travel. Most moves leave two of the three
// groups where they are: their length is 0.0 without a square root.
double GroupLength(const double* delta)
{
    if (delta[0] == 0.0 && delta[1] == 0.0 && delta[2] == 0.0)
        return 0.0;
    return Norm3(delta);
}

// Direction of one group's travel: the delta divided by its length, zero
// when the group does not move (without the divisions).
void GroupDirection(const double* delta, double length, double* dir)
{
    // Written as a negated comparison so that a NaN length also yields a zero direction.
    if (!(length > 0.0)) {
        std::fill(dir, dir + 3, 0.0);
        return;
    }
    for (int i = 0; i < 3; ++i)
        dir[i] = delta[i] / length;
}

void Normalise3(double* v)
{
    // The length is taken before the loop, which overwrites the components it depends on. A zero
    // vector stays zero.
    const double norm = Norm3(v);
    for (int i = 0; i < 3; ++i)
        v[i] = norm > 0.0 ? v[i] / norm : 0.0;
}

// Ratios of a straight group: group length times direction over the longest group.
void GroupRatio(const MovePayload& m, int group, double longest, double* ratio)
{
    // The index covers the group's three axes in the nine-value arrays. Example: XYZ travel (3, 4,
    // 0) has length 5 and direction (0.6, 0.8, 0); if ABC travels 10, the ratios are 0.3, 0.4 and
    // 0. The caller must ensure that longest is above zero.
    for (int i = 3 * group; i < 3 * group + 3; ++i)
        ratio[i] = m.length[group] * m.dirStart[i] / longest;
}

// Unit tangent of an arc at a point: the radius vector turned by 90 degrees
// in the turning sense of the sweep, with the axial travel per radian.
void ArcTangent(const MovePayload& m, const double* point, PlaneAxes axes, double* tangent)
{
    // In plane 0 with the centre at the origin, the point (1, 0) gives r1 = 1 and r2 = 0: a
    // positive angle leads to the tangent (0, 1), a negative one to (0, -1).
    const double r1 = point[axes.first] - m.center[axes.first];
    const double r2 = point[axes.second] - m.center[axes.second];
    const double sweep = std::fabs(m.angle);
    if (m.angle >= 0.0) {
        tangent[axes.first] = -r2;
        tangent[axes.second] = r1;
    } else {
        tangent[axes.first] = r2;
        tangent[axes.second] = -r1;
    }
    // Before normalising, the in-plane part is as long as the radius, which is the travel per
    // radian, so the axial part must be per radian too. With radius 1, a full turn and an axial
    // travel of 2 pi, both parts are 1 and the tangent climbs at 45 degrees.
    tangent[axes.normal] = sweep > 0.0 ? m.delta[axes.normal] / sweep : 0.0;
    Normalise3(tangent);
}

} // namespace

// The common part treats every move as straight. For an arc the XYZ length at this stage is only
// the chord, 0 for a full circle, and CalcArcLength must replace it and the XYZ directions; ABC
// and UVW keep theirs.
void Data::CalcLength()
{
    if (!IsMove())
        return;
    for (int i = 0; i < 9; ++i)
        move.delta[i] = move.end[i] - move.start[i];
    for (int g = 0; g < 3; ++g) {
        move.length[g] = GroupLength(move.delta + 3 * g);
        GroupDirection(move.delta + 3 * g, move.length[g], move.dirStart + 3 * g);
    }
    // A straight move leaves in the direction it starts in.
    std::copy(std::begin(move.dirStart), std::end(move.dirStart), move.dirEnd);
    if (type == MoveArc)
        CalcArcLength();
    else
        CalcLineLength();
}

void Data::CalcLineLength()
{
    // Writes every arc field, so nothing remains of an arc the record may have held before.
    move.plane = 0;
    move.radius = 0.0;
    move.arcLength = 0.0;
    for (int i = 0; i < 3; ++i) {
        move.helix[i] = i == 2 ? 1.0 : 0.0;
        move.normal[i] = i == 2 ? 1.0 : 0.0;
        move.center[i] = move.delta[i] / 2.0; // half the travel, not the midpoint
    }
    move.angle = kPi;
    move.angleStart = 0.0;
    move.angleEnd = 0.0;

    const double longest = std::max({ move.length[0], move.length[1], move.length[2] });
    for (int g = 0; g < 3; ++g) {
        // A group that does not move has the ratios 0 * 0 / longest, which
        // are 0.0: written without the divisions (most moves leave two
        // groups where they are).
        if (longest > 0.0 && move.length[g] != 0.0)
            GroupRatio(move, g, longest, move.ratio);
        else
            std::fill(move.ratio + 3 * g, move.ratio + 3 * g + 3, 0.0);
    }
}

// Works on the results of the common part in CalcLength and on the arc fields, which it does not
// compute itself.
void Data::CalcArcLength()
{
    const PlaneAxes axes = AxesOfPlane(move.plane);
    // Replaces the chord, and has to happen before the longest group is picked.
    move.length[0] = move.arcLength;
    ArcTangent(move, move.start, axes, move.dirStart);
    ArcTangent(move, move.end, axes, move.dirEnd);

    const double longest = std::max({ move.length[0], move.length[1], move.length[2] });
    // Without travel in any group there is nothing to divide by, so all nine ratios become zero.
    if (!(longest > 0.0)) {
        std::fill(std::begin(move.ratio), std::end(move.ratio), 0.0);
        return;
    }
    // Both in-plane axes get the full in-plane share, since the direction turns along the arc. A
    // quarter circle of radius 10 is 15.708 long and gives 1.0 to each; if ABC travels 31.416
    // meanwhile, each gets 0.5.
    const double inPlane = std::fabs(move.angle) * move.radius / longest;
    move.ratio[axes.first] = inPlane;
    move.ratio[axes.second] = inPlane;
    // The unit tangent's axial part times the arc length gives back the signed axial travel, so
    // this ratio can be negative, unlike the in-plane ones.
    move.ratio[axes.normal] = move.dirStart[axes.normal] * move.arcLength / longest;
    GroupRatio(move, 1, longest, move.ratio);
    GroupRatio(move, 2, longest, move.ratio);
}

} // namespace MotionCmd
