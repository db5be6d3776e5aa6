#pragma once
// The motion command record: one unit of work on its way from the G-code
// interpreter through the command ring and the interpolator to the controller.
//
// Outside code receives pointers to ring records and hands records to the
// interpolator classes, so the size, field order, widths and offsets of
// MotionCmd::Data are fixed (checked by static_asserts below). Every byte
// that no field covers is zero: records are created zero-filled.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace MotionCmd {

// Kind of a record. A plain enum with a fixed width, so that values outside
// the named range (read from outside code) pass through unchanged.
enum Type : int32_t {
    Marker = 0, // carries only a program line; a synchronisation mark for the controller
    Begin = 1,
    End = 2,
    MoveTraverse = 3,
    MoveLine = 4,
    MoveArc = 5,
    Jog = 6,
    Probe = 7,
    Delay = 8,
    SetPosition = 9,
    Pause = 10,
    Spindle = 11,
    SpindleCmd = 12,
    CoolantMist = 13,
    CoolantFlood = 14,
    Output = 15,
    OutputPWM = 16,
    ExtOut = 17,
    TXOut = 18,
    I2C = 19,
    Input = 20,
    ExtIn = 21,
    Aux = 22,
    THC = 23,
    WaitInput = 24,
    MotionMode = 25,
    Synchronize = 26,
    Comment = 27,
};

// The engine's control word, read by the interpolator every cycle. Scoped,
// because its names overlap those of Type (Pause).
enum class Ctrl : int32_t {
    NoRequest = 0,
    PauseBegin = 1,
    Pause = 2,
    PauseEnd = 3,
    // 4 and 5 are not used.
    StopSoftBegin = 6,
    StopSoft = 7,
    StopHardBegin = 8,
    StopHard = 9,
};

// Name of a type as tools print it ("Begin", "MoveTraverse", "I2C" ...);
// "Unknown" for every value outside 1..27, 0 included.
juce::String Typ2Str(Type type);

// True for the named kinds, Marker to Comment.
constexpr bool IsKnownType(int32_t type) { return type >= Marker && type <= Comment; }

// True for MoveTraverse, MoveLine and MoveArc.
constexpr bool IsMoveType(Type type) { return type >= MoveTraverse && type <= MoveArc; }

// The axes of an arc's plane: first and second in-plane axis, then the arc's
// axis (X Y Z for plane 0, Y Z X for -1, Z X Y for -2; any value maps to one).
struct PlaneAxes {
    int first;
    int second;
    int normal;
};
inline PlaneAxes AxesOfPlane(int32_t plane)
{
    const int base = static_cast<int>(((-static_cast<int64_t>(plane)) % 3 + 3) % 3);
    return { base, (base + 1) % 3, (base + 2) % 3 };
}

constexpr int kRecordSize = 1952;
constexpr int kRegionCount = 7;       // planning regions of a move
constexpr int kMaxDataBytes = 480;    // data bytes of the data I/O commands
constexpr int kCommentTextSize = 1024; // comment text including its terminating zero

// Curved or straight piece that blending or backlash places at the start or
// the end of a move. Per-group fields hold XYZ, ABC, UVW; nine-value fields
// hold three components per group.
struct TransitionBlock {
    double point[9];      // where the transition ends
    double length[3];     // 0: the group has no transition
    double radius[3];     // 0 or below 1e-11: straight
    double center[9];
    double axis[9];       // unit vector orienting the arc in space
    double angle[3];      // signed swept angle
    double angleStart[3];
    double angleEnd[3];
    union {
        double dir[9];         // in transitionStart: unit direction of a straight transition
        double backlashDir[9]; // in transitionEnd: backlash value in force per axis
    };
};

// Payload of MoveTraverse, MoveLine and MoveArc. A line keeps its arc fields
// too (plane 0, helix and normal (0, 0, 1), angle pi, centre half the XYZ travel).
struct MovePayload {
    double speed;          // programmed path speed, units per second
    int32_t speedMode;     // 0 per minute, 1 inverse time, 2 per revolution, 3/4 spindle-synchronised
    int32_t reserved0;
    double speedValue;     // the programmed number behind the mode
    uint8_t stopAtEnd;     // 1: path speed 0 at the end of this move
    uint8_t reserved1[3];
    int32_t segmentKind;   // > 0: controller segment kind (ORed with 0x40); 0: by type
    int32_t limitMode;     // 0 none, 1 skip motor limits, 2 skip motion limits, 3 both
    int32_t reserved2;
    double velocityEnd[kRegionCount];
    double velocityMax[kRegionCount];
    double accelerationMax[kRegionCount];
    double decelerationMax[kRegionCount];
    double regionEnd[kRegionCount]; // fraction 0..1 of the move
    double start[9];
    double end[9];
    double delta[9];       // end - start
    double length[3];      // per group XYZ, ABC, UVW
    double angleToNext[3]; // corner angle to the next move per group
    double dirStart[9];
    double dirEnd[9];
    double ratio[9];       // share of each axis in the travel
    // Per region, the planner's own: the path speed at which an arc leaves
    // no tangential acceleration beside the centripetal one (0 on straight
    // regions; negative where the allowance falls as on a whole circle).
    double curveSpeed[kRegionCount];
    // The planner's own: where the move hands over at a speed that leaves
    // its axes no room for ramps beside the velocity jump, the first (or
    // last) cycle of the move runs at constant speed; the value is that
    // hand-over's speed limit (0: no hold).
    double holdStart;
    double holdEnd;
    int32_t plane;         // 0 XY, -1 YZ, -2 ZX
    int32_t reserved4;
    double radius;
    double arcLength;      // including the travel along the arc's axis
    double helix[3];
    double center[3];
    double normal[3];
    double angle;          // signed swept angle, full turns included
    double angleStart;
    double angleEnd;
    TransitionBlock transitionStart;
    TransitionBlock transitionEnd;
    double otherBlock[9];  // what the move getters of a non-move record point at
    uint8_t reserved5[40];
};

struct BeginPayload {
    double position[9];      // initial machine position
    double backlashState[9]; // backlash offset per motor the controller holds at start
    int32_t beginValue;      // handed to the controller's program-begin operation
};

struct ProbePayload {
    int32_t probeKind;  // 1..5 for G38.1..G38.5, 2 for G31
    int32_t probeInput; // P word of a G31 line
};

struct DelayPayload {
    double seconds;
    uint8_t wait; // 1: also wait for the controller after the dwell
};

struct SetPositionPayload {
    int32_t axisMask; // bit i: axis i (0 X ... 8 W) is given
    int32_t reserved0;
    double position[9];
};

struct PausePayload {
    uint8_t optional; // 1: optional stop
};

struct SpindlePayload {
    int32_t state; // 1 forward, -1 reverse, 0 off
    int32_t reserved0;
    double rpm;
    uint8_t immediate;
};

struct SpindleCmdPayload {
    int32_t code; // 1 stop, 2 reverse
    uint8_t immediate;
};

struct CoolantPayload { // CoolantMist and CoolantFlood
    uint8_t on;
    uint8_t immediate;
};

struct OutputPayload {
    int32_t pin;   // 1..8; 0 sets all eight from the bits of value
    int32_t value;
    uint8_t immediate;
};

struct OutputPWMPayload {
    int32_t pin;
    int32_t reserved0;
    double value;  // frequency
    double value2; // duty
    uint8_t immediate;
};

// ExtOut, TXOut, I2C, Input, ExtIn, Aux and WaitInput.
struct DataIOPayload {
    int32_t channel;
    int32_t address;
    int32_t count; // data bytes in bytes; only ByteCount() is safe to index with
    uint8_t bytes[kMaxDataBytes];
    int32_t param; // first parameter that receives the reply
    int32_t reply; // reply requested; 0 none

    // Stores at most kMaxDataBytes bytes and sets count to what was stored.
    void SetBytes(const void* data, size_t size);
    // count limited to 0..kMaxDataBytes, whatever the record holds.
    int ByteCount() const;
};

struct THCPayload {
    uint8_t on;
};

struct MotionModePayload {
    uint8_t blend; // 1 blended corners, 0 exact stop
    uint8_t reserved0[7];
    double tolerance;
};

struct CommentPayload {
    int32_t commentKind; // 1 msg ... 11 execwait
    char text[kCommentTextSize];

    // Stores text cut to kCommentTextSize - 1 bytes, zero-terminated, rest zero.
    void SetText(const std::string& value);
    // The text up to its terminator, never beyond the field.
    std::string Text() const;
};

class Data {
public:
    // Node of the sub-record list; each node and its record are separate heap objects.
    struct data_node_struct {
        Data* first;
        data_node_struct* right;
    };

    // Zero-filled, type 0, line -1, ringIndex -1, empty list.
    Data();
    ~Data();

    // Copies every byte of the record and gives the copy its own copies of
    // the sub-records, so that the copy and the source each free only what
    // they own.
    Data(const Data& other);
    Data& operator=(const Data& other);
    // Takes over the source's sub-records; the source keeps its bytes and an empty list.
    Data(Data&& other) noexcept;
    Data& operator=(Data&& other) noexcept;

    // Frees the sub-records, then the state of a new record.
    void Initialize();

    // Sub-record n (0 the first), null when n is negative or the list is shorter.
    Data* DataEx(int n);
    const Data* DataEx(int n) const;
    int DataExCount() const { return dataExCount; }
    // Appends a new record (as constructed) and returns it; the list owns it.
    Data* DataExAdd();
    void DataExRemoveFirst();
    void DataExRemoveLast();
    void DataExClear();

    bool IsMove() const { return IsMoveType(type); }
    // Whether the path speed must be zero at this command. An optional Pause
    // stops only while the optional stop is enabled.
    bool IsSpeedZero(bool pauseOptionalEnabled) const;

    // Move getters: the field for moves; for other types a zero value, or a
    // pointer to otherBlock for the array getters.
    double GetSpeed() const;
    double* GetVelocityEnd();
    double* GetVelocityMax();
    double* GetAccelerationMax();
    double* GetAngleToNext();
    double* GetDirStart();
    double* GetDirEnd();
    double* GetRatio();
    double* GetCenter();
    const double* GetVelocityEnd() const;
    const double* GetVelocityMax() const;
    const double* GetAccelerationMax() const;
    const double* GetAngleToNext() const;
    const double* GetDirStart() const;
    const double* GetDirEnd() const;
    const double* GetRatio() const;
    const double* GetCenter() const;
    // Begin: its initial position; moves: end; other types: otherBlock.
    double* GetPosition();
    const double* GetPosition() const;
    // Largest and smallest group path length including both transitions.
    double GetLengthMax() const;
    double GetLengthMin() const;
    int GetPlane() const;
    double GetRadius() const;
    double GetAngle() const;
    double GetAngleStart() const;
    double GetAngleEnd() const;

    // Fills delta, length, dirStart, dirEnd and ratio of a move from start and
    // end (and, for an arc, from its plane, centre, angle, radius and
    // arcLength); a line also gets its arc fields. Nothing for other types.
    void CalcLength();

    // Common header.
    Type type;
    int32_t line;           // program line, -1 when none
    int32_t ringIndex;      // ring slot, -1 until the ring commits the record
    uint8_t signalExpected; // 1 on the move of a probing command
    uint8_t reserved0[3];

    // Payload by type.
    union {
        MovePayload move;
        BeginPayload begin;
        ProbePayload probe;
        DelayPayload delay;
        SetPositionPayload setPosition;
        PausePayload pause;
        SpindlePayload spindle;
        SpindleCmdPayload spindleCmd;
        CoolantPayload coolant;
        OutputPayload output;
        OutputPWMPayload outputPWM;
        DataIOPayload io;
        THCPayload thc;
        MotionModePayload motionMode;
        CommentPayload comment;
    };

    // Sub-record list; change it only through the DataEx members.
    data_node_struct* dataEx;
    int32_t dataExCount;
    int32_t reserved1;

private:
    void DataExAdd(data_node_struct** head, Data* sub);
    void CopyListFrom(const Data& other);
    void TakeOver(Data& source) noexcept;
    void ResetBytes();
    void CalcLineLength();
    void CalcArcLength();
};

// The record layout is an exported interface.
static_assert(sizeof(void*) == 8, "the record holds a 64-bit list pointer");
static_assert(sizeof(Type) == 4 && sizeof(Ctrl) == 4);
static_assert(sizeof(TransitionBlock) == 51 * sizeof(double));
static_assert(sizeof(MovePayload) == 0x790 - 0x010);
static_assert(sizeof(Data) == kRecordSize);
static_assert(alignof(Data) == 8);
static_assert(sizeof(Data::data_node_struct) == 16);

} // namespace MotionCmd
