// Access to the system named parameters by id: reads of the interpreter's
// positions, modes, offsets and counters, of the machine status, the preview,
// the program listing, the loaded program and the settings; writes that issue
// the interpreter command of a mode, store an offset or clamp a setting.
//
// Every value is stored and read in millimetres and degrees; readers and
// writers in a program's units convert by the unit class (SystemParams.h).
#include "interpreter/exec/Utils.h"

#include "interpreter/machine/HidInputSlots.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/exec/CmdData.h"
#include "interpreter/Interp.h"
#include "interpreter/params/StateProviders.h"
#include "interpreter/params/SystemParams.h"
#include "settings/SettingsData.h"
#include "settings/SettingsKeys.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace Interpreter {

namespace {

constexpr const char* kSetLookupName = "Interpreter::UtilsCls::SetLookupParam";
// Offset components up to this size count as zero when a flag reports whether an offset is active.
constexpr double kZeroTolerance = 1e-11;
constexpr double kPresent = 1e-13;   // "on" from this magnitude; NaN counts as on
constexpr double kMmPerInch = 25.4;
// The controller type whose serial number id 177 reports; for other types the id reads as 0.
constexpr int32_t kOwnControllerType = 258;

double Flag(bool condition)
{
    return condition ? 1.0 : 0.0;
}

// Written as a negated "less than" because comparisons with NaN are false: 1, -0.5 and NaN are on,
// 0 and 1e-14 are off.
bool IsOn(double value)
{
    return !(std::fabs(value) < kPresent);
}

// An unset (NaN) component does not count as beyond zero, since its comparison is false.
bool AnyBeyondZero(const AxisVector& v)
{
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (std::fabs(v.GetAxis(axis)) > kZeroTolerance)
            return true;
    }
    return false;
}

// Halves away from zero; a value that is no int32 becomes INT32_MIN, which no
// handler accepts.
int32_t RoundToInt(double value)
{
    // 2.5 becomes 3 and -2.5 becomes -3; 3e9 and NaN both end as INT32_MIN.
    const double rounded = std::round(value);
    // The range is tested before the cast, because casting a double outside the range of int32 is
    // undefined. The negated form also catches NaN.
    if (!(rounded >= std::numeric_limits<int32_t>::min() && rounded <= std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(rounded);
}

// Codes such as 90.1 have no exact binary form, so they are compared with a small tolerance.
bool Near(double value, double code)
{
    return std::fabs(value - code) < kPresent;
}

// ---------------------------------------------------------------------------
// Settings behind the ids 351 to 548

struct SettingRun {
    // Elements take consecutive ids from here: {530, "probeSensorPos", 3} covers 530 to 532 with
    // the keys probeSensorPos0 to probeSensorPos2.
    int32_t firstId;
    const char* key;   // the key, or the stem of an array's keys
    int count;         // 0 a single key, else elements 0 .. count - 1
};

// The runs cover 351 to 548 without gap or overlap and must follow the ids in BuildTable. An id
// left out would keep a null entry, read as 0 and refuse writes.
constexpr SettingRun kSettingRuns[] = {
    {351, "motorOutputOrder", 9},       {360, "motorStepsPerUnit", 9},
    {369, "motorMaxSpeed", 9},          {378, "motorMaxAcceleration", 9},
    {387, "motorMaxDeceleration", 9},   {396, "motorLimitNeg", 9},
    {405, "motorLimitPos", 9},          {414, "motorLimitNegAct", 9},
    {423, "motorLimitPosAct", 9},       {432, "motionMaxSpeed", 0},
    {433, "motionMaxAcceleration", 0},  {434, "motionMaxDeceleration", 0},
    {435, "motionLimitNeg", 9},         {444, "motionLimitPos", 9},
    {453, "motionLimitNegAct", 9},      {462, "motionLimitPosAct", 9},
    {471, "homeOrder", 9},              {480, "homeDir", 9},
    {489, "homePos", 9},                {498, "homeSwitchHysteresis", 0},
    {499, "refLimitNegPin", 9},         {508, "refLimitPosPin", 9},
    {517, "refSensorPin", 2},           {519, "jogSpeed", 0},
    {520, "jogStep", 0},                {521, "speedTraverse", 0},
    {522, "speedTraverseABC", 0},       {523, "speedFeed", 0},
    {524, "speedHome", 0},              {525, "speedProbe", 0},
    {526, "speedSpindle", 0},           {527, "speedFeedOverride", 0},
    {528, "speedTraverseOverride", 0},  {529, "speedSpindleOverride", 0},
    {530, "probeSensorPos", 3},         {533, "probeSensorSizeZ", 0},
    {534, "probeSensorSizeXY", 0},      {535, "probeSensorDistZ", 0},
    {536, "probeSensorDistXY", 0},      {537, "ioOutputSpindlePin", 0},
    {538, "ioOutputSpindleDirPin", 0},  {539, "ioOutputSpindleSpeedPin", 0},
    {540, "ioOutputSpindleSpeedMin", 0}, {541, "ioOutputSpindleSpeedMax", 0},
    {542, "ioOutputSpindleUsePWM", 0},  {543, "ioOutputSpindleUsePWMFreq", 0},
    {544, "ioOutputSpindleUseRC", 0},   {545, "ioOutputSpindleTimeStart", 0},
    {546, "ioOutputSpindleTimeStop", 0}, {547, "ioOutputMistPin", 0},
    {548, "ioOutputFloodPin", 0},
};

constexpr int32_t kFirstSettingId = 351;
// Sets the size of the look-up table and also the bound up to which GetLookupParam sends an id to
// ReadSetting, so a new setting id past it needs both to move together.
constexpr int32_t kLastSettingId = 548;
constexpr int32_t kHomeSwitchHysteresisId = 498;

using SettingTable = std::array<const SettingEntry*, kLastSettingId - kFirstSettingId + 1>;

// Resolves the keys to settings entries once, on first use; after that a read by id is a plain
// array access. The pointers are kept for the rest of the run, so the entries they point to must
// stay in place.
const SettingTable& SettingsById()
{
    static const SettingTable table = [] {
        SettingTable byId{};
        for (const SettingRun& run : kSettingRuns) {
            if (run.count == 0) {
                byId[run.firstId - kFirstSettingId] = FindSettingEntry(run.key);
                continue;
            }
            for (int i = 0; i < run.count; ++i)
                byId[run.firstId + i - kFirstSettingId] = FindSettingEntry(juce::String(run.key) + juce::String(i));
        }
        return byId;
    }();
    return table;
}

// Null for an id outside the settings range and for an id whose key was not resolved; both callers
// test for it.
const SettingEntry* SettingOfId(int32_t id)
{
    if (id < kFirstSettingId || id > kLastSettingId)
        return nullptr;
    return SettingsById()[static_cast<std::size_t>(id - kFirstSettingId)];
}

// A Real setting is stored as a double, and fields of the other types are accessed as int32_t. The
// type in the key's row therefore has to match the field, or the casts below would read or write
// the wrong bytes.
bool IsRealSetting(const SettingEntry& entry)
{
    return entry.row->type == SettingType::Real;
}

double ReadSetting(int32_t id)
{
    const SettingEntry* entry = SettingOfId(id);
    if (entry == nullptr)
        return 0.0;
    const void* field = entry->Field(theSettings);
    return IsRealSetting(*entry) ? *static_cast<const double*>(field)
                                 : static_cast<double>(*static_cast<const int32_t*>(field));
}

// Programs may write the motor output order, the switch hysteresis, the limit switch pins, and the
// jog, speed and override values. The other settings, such as steps per unit or soft limits, can
// be read only: SetLookupParam answers -1 for them.
bool IsWritableSetting(int32_t id)
{
    return (id >= 351 && id <= 359) || id == kHomeSwitchHysteresisId || (id >= 499 && id <= 516) ||
           (id >= 519 && id <= 529);
}

// Limits the value to the key's range (a value that is not a finite number
// takes the minimum), rounds integer settings and the switch hysteresis, and
// stores it. Only the machine's interpreter changes the settings: a preview,
// an export or a syntax check runs a program for show, and the program's
// writes must not reach the machine's configuration.
int WriteSetting(const InterpCls& interp, int32_t id, double value)
{
    const SettingEntry* entry = SettingOfId(id);
    // Without a range there is nothing to limit the value by, so the id counts as read-only.
    if (entry == nullptr || !entry->row->hasRange)
        return -1;
    // Reported as success, so that a program run for show continues just as it would on the
    // machine.
    if (&interp != &theInterp)
        return 0;
    const SettingKey& row = *entry->row;
    double limited = value;
    // The finite test comes first, so positive infinity also ends at the minimum and not at the
    // maximum.
    if (!std::isfinite(limited) || limited < row.minValue)
        limited = row.minValue;
    else if (limited > row.maxValue)
        limited = row.maxValue;
    void* field = entry->Field(theSettings);
    if (!IsRealSetting(*entry)) {
        *static_cast<int32_t*>(field) = static_cast<int32_t>(std::round(limited));
        return 0;
    }
    *static_cast<double*>(field) = id == kHomeSwitchHysteresisId ? std::round(limited) : limited;
    return 0;
}

// ---------------------------------------------------------------------------
// Reads by group

double ReadPosition(const InterpCls& interp, int32_t id)
{
    // Five groups share this function: 1 to 9 work position, 10 to 18 synchronised position, 19
    // the probe flag, 20 to 28 the probe point in work coordinates, 29 to 37 the same point as the
    // machine state holds it.
    if (id <= 9)
        return interp.runtime.workPosition.GetAxis(id - 1);
    if (id <= 18)
        return interp.runtime.syncPosition.GetAxis(id - 10);
    // The global pointer is read once, so that the null test and the reads below use the same
    // object.
    const MachineState* const state = theMachineState;
    if (state == nullptr)
        return 0.0;
    if (id == 19)
        return Flag(state->probeValid);
    if (id >= 29)
        return state->probe[id - 29];
    // The whole nine-axis point is converted even though one component is returned, because ToWork
    // takes a complete position. Id 22 then gives component 2, the Z of the probe point.
    AxisVector machine;
    for (int axis = 0; axis < kAxisCount; ++axis)
        *machine.AxisPtr(axis) = state->probe[axis];
    AxisVector work;
    interp.utils.ToWork(machine, work, false);
    return work.GetAxis(id - 20);
}

// Turns the modal fields into the G and M numbers that a program would write, the reverse of
// ModeCommandValue: units 1 reads as 20, and writing 20 sets units 1 again. A change to a number
// or a field value has to be made in both places.
double ReadMode(const ModalState& m, int32_t id)
{
    switch (id) {
    case 38: return m.units == 1 ? 20.0 : 21.0;
    // The plane values do not follow the order of the codes: 1 is G19 and 2 is G18.
    case 39: return m.plane == 0 ? 17.0 : m.plane == 1 ? 19.0 : m.plane == 2 ? 18.0 : 0.0;
    case 40: return m.distanceMode != 0 ? 91.0 : 90.0;
    case 41: return m.arcDistanceMode != 0 ? 91.1 : 90.1;
    case 42: return m.rotaryDistanceMode != 0 ? 91.2 : 90.2;
    case 43: return m.polarMode != 0 ? 16.0 : 15.0;
    case 44: return m.cycleReturnMode != 0 ? 98.0 : 99.0;
    case 45: return m.feedMode == 0 ? 94.0 : m.feedMode == 2 ? 95.0 : 93.0;
    // Follows the feed mode: the per-minute feed under 94, the per-revolution feed under 95, and 0
    // under 93. Ids 47 and 48 give the two stored feeds in any mode.
    case 46: return m.feedMode == 0 ? m.feedPerMinute : m.feedMode == 2 ? m.feedPerRevolution : 0.0;
    case 47: return m.feedPerMinute;
    case 48: return m.feedPerRevolution;
    case 49: return m.spindleMode != 0 ? 96.0 : 97.0;
    // Follows the spindle mode: surface speed under 96, spindle speed under 97. Ids 51 and 52 give
    // each value whatever the mode is.
    case 50: return m.spindleMode != 0 ? m.surfaceSpeed : m.spindleSpeed;
    case 51: return m.spindleSpeed;
    case 52: return m.surfaceSpeed;
    case 53: return m.selectedTool;
    case 54: return m.currentTool;
    case 55: return m.spindle == 1 ? 3.0 : m.spindle == 2 ? 4.0 : 5.0;
    case 56: return Flag(m.spindle != 0);
    case 57: return Flag(m.spindle == 1);
    case 58: return Flag(m.spindle == 2);
    case 59: return Flag(m.mist == 1);
    case 60: return Flag(m.flood == 1);
    case 61: return static_cast<double>(m.outputs);
    default: return 0.0;
    }
}

// Groups of nine axes are tested first and use the distance from their first id, so 85 is
// component 2 of the work offsets, its Z. The switch then handles the single ids that lie between
// the groups.
double ReadOffset(const InterpCls& interp, int32_t id)
{
    const ModalState& m = interp.runtime.modal;
    const Matrix4& forward = interp.transformation.matrix;
    if (id >= 63 && id <= 71)
        return m.coordinateSystemOffsets.GetAxis(id - 63);
    if (id >= 83 && id <= 91)
        return m.workOffsets.GetAxis(id - 83);
    if (id >= 93 && id <= 101)
        return m.toolOffsets.GetAxis(id - 93);
    if (id >= 103 && id <= 111)
        return m.currentToolOffsets.GetAxis(id - 103);
    if (id >= 113 && id <= 121)
        return m.selectedToolOffsets.GetAxis(id - 113);
    if (id >= 124 && id <= 132)
        return m.axisOffsets.GetAxis(id - 124);
    if (id >= 150 && id <= 158)
        return m.home1.GetAxis(id - 150);
    if (id >= 159 && id <= 167)
        return m.home2.GetAxis(id - 159);
    switch (id) {
    case 62: return m.coordinateSystem;
    case 72: return m.coordinateSystemRotation;
    case 73: return m.transformationEnabled;
    case 74: return forward[0];
    // Ids 74 to 79 expose the matrix elements 0, 1, 3 and 4, 5, 7; elements 2 and 6 have no id.
    case 75: return forward[1];
    case 76: return forward[3];
    case 77: return forward[4];
    case 78: return forward[5];
    case 79: return forward[7];
    case 80: return m.warpEnabled;
    case 81: return m.customScriptsEnabled;
    // Derived from the components on each read and not stored, so the flag follows every change of
    // the offsets. Ids 92 and 123 do the same.
    case 82: return Flag(AnyBeyondZero(m.workOffsets));
    case 92: return Flag(AnyBeyondZero(m.toolOffsets));
    case 102: return m.currentToolDiameter;
    case 112: return m.selectedToolDiameter;
    case 122: return m.latheDiameterMode != 0 ? 7.0 : 8.0;
    case 123: return Flag(AnyBeyondZero(m.axisOffsets));
    // Unset factors count as one for this flag, while ids 134 to 136 return them as stored, NaN
    // included.
    case 133: return Flag(!m.scaleFactors.UnsetToOne().IsOne());
    case 134: return m.scaleFactors.x;
    case 135: return m.scaleFactors.y;
    case 136: return m.scaleFactors.z;
    case 137: return m.scaleCentre.x;
    case 138: return m.scaleCentre.y;
    case 139: return m.scaleCentre.z;
    case 140: return Flag(std::fabs(m.rotationAngle) >= kPresent);
    case 141: return m.rotationAngle;
    case 142: return m.rotationCentre.x;
    case 143: return m.rotationCentre.y;
    case 144: return m.rotationCentre.z;
    case 145: return m.cutterCompensation == 0 ? 40.0 : m.cutterCompensation == 1 ? 41.0 : 42.0;
    case 146: return m.cutterCompensationDiameter;
    case 147: return m.pathMode != 0 ? 61.0 : 64.0;
    case 148: return m.blendTolerance;
    case 149: return m.mergeTolerance;
    default: return 0.0;
    }
}

// Both ids compute the whole point from the two configured camera offsets at the current machine Z
// and return one coordinate of it. Without a machine state Z counts as 0.
double ReadCameraOffset(int32_t id)
{
    const MachineState* const state = theMachineState;
    const double z = state != nullptr ? state->machine[2] : 0.0;
    const double* p1 = theSettings.cameraOffset1;
    const double* p2 = theSettings.cameraOffset2;
    const Vec3 point = Vec3::PointAtZ({p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}, z);
    return id == 172 ? point.x : point.y;
}

double ReadInterpreterState(const InterpCls& interp, int32_t id)
{
    switch (id) {
    // The mode is stored as ten times the reported number, which keeps codes with a decimal as
    // integers: 382 reads as 38.2.
    case 168: return interp.runtime.modal.motionMode / 10.0;
    case 169: return interp.runtime.top;
    // Ids 170 and 171 cannot both be 1: the first needs motionCallback to be null, the second
    // needs it to be set and the output to be on.
    case 170: return Flag(interp.segmentCallback != nullptr && interp.motionCallback == nullptr);
    case 171: return Flag(interp.motionCallback != nullptr && interp.runtime.outputOn);
    case 172:
    case 173: return ReadCameraOffset(id);
    case 174: return interp.runtime.numbered[0];
    default: return 0.0;
    }
}

// The caller has checked the state for null. Fields are returned as the state holds them, without
// conversion, and flags become 0 or 1.
double ReadStatus(const MachineState& s, int32_t id)
{
    if (id >= 179 && id <= 187)
        return s.motor[id - 179];
    if (id >= 188 && id <= 196)
        return s.machine[id - 188];
    switch (id) {
    case 175: return Flag(s.isinit);
    case 176: return Flag(s.isvalid);
    case 177: return s.type == kOwnControllerType ? s.serial : 0.0;
    case 178: return s.version;
    case 197: return s.speed;
    case 198: return s.accel;
    case 199: return s.spindle;
    case 200: return s.bufferavail;
    case 201: return Flag(s.bufferempty);
    case 202: return s.bufferutil;
    case 203: return s.sourceidx;
    case 209: return s.output;
    case 210: return s.output_freq1;
    case 211: return s.output_duty1;
    case 212: return s.output_freq2;
    case 213: return s.output_duty2;
    case 214: return s.output_freq3;
    case 215: return s.output_duty3;
    case 216: return s.extin1;
    case 217: return s.extin2;
    case 218: return s.extout1;
    case 219: return s.extout2;
    case 220: return s.input;
    case 221: return s.limit;
    case 222: return s.jog;
    case 223: return s.jogpot;
    case 224: return s.ctrl;
    case 225: return s.aux1;
    case 226: return s.aux2;
    case 227: return s.aux3;
    case 228: return s.aux4;
    case 229: return Flag(s.error);
    case 230: return s.spindleidx_rpm;
    case 231: return s.spindleidx_val;
    case 232: return s.spindle_rpm;
    case 233: return s.spindle_dir;
    case 234: return s.spindle_val;
    case 235: return s.mpg_rpm;
    case 236: return s.mpg_dir;
    case 237: return s.mpg_val;
    case 238: return s.enc_rpm;
    case 239: return s.enc_dir;
    case 240: return s.enc_val;
    default: return 0.0;
    }
}

double ReadRunProgress(const InterpCls& interp, int32_t id)
{
    if (id == 204) {
        const MachineState* const state = theMachineState;
        // Two steps: the machine state gives an index into the command ring, and the registered
        // provider turns it into a program line. Without a machine state or a provider the result
        // is 0; an index out of range gives -1.
        return state != nullptr ? StateProviders::GetRingLine(state->sourceidx) : 0.0;
    }
    // Answered before the preview's record is fetched, since this id does not need it.
    if (id == 208)
        return interp.runtime.linesRead;
    const StateProviders::PreviewFigures preview = StateProviders::GetPreviewFigures();
    switch (id) {
    case 205: return preview.progressFraction;
    // The remaining part of the estimate: with 200 s estimated and a fraction of 0.25 done, 150 s
    // are left.
    case 206: return preview.estimatedTime * (1.0 - preview.progressFraction);
    case 207: return preview.linesRun;
    default: return 0.0;
    }
}

double ReadLoadedProgram(const InterpCls& interp, int32_t id)
{
    if (id == 291)
        return static_cast<double>(theProgram.GetTotalBytes());
    if (id == 292)
        return theProgram.GetLineCount();
    const StateProviders::PreviewFigures p = StateProviders::GetPreviewFigures();
    if (id >= 297) {
        // The order of this array has to match the id runs in BuildTable: minimum and maximum of
        // all moves, then of rapid moves, then of feed moves. Id 317 gives index 20, and 20 / 9 =
        // 2 selects minRapid while 20 % 9 = 2 selects Z.
        const AxisVector* extents[] = {&p.minAll, &p.maxAll, &p.minRapid, &p.maxRapid, &p.minFeed, &p.maxFeed};
        const int index = id - 297;
        return extents[index / kAxisCount]->GetAxis(index % kAxisCount);
    }
    switch (id) {
    // Once loops were cut, the length covers just part of the program, so 0 is reported and not a
    // partial total.
    case 293: return p.loopsCut != 0 ? 0.0 : p.totalLength;
    // The preview's estimate: after a limit stop it scales the previewed
    // time by the program's lines, which no executed-line counter gives.
    case 294: return p.loopsCut != 0 ? 0.0 : p.estimatedTime;
    case 295: return p.limitLine;
    case 296: return p.loopsCut;
    default: return 0.0;
    }
}

double ReadListingSelection(int32_t id)
{
    const StateProviders::ListingSelection selection = StateProviders::GetListingSelection();
    // Rows count from 0 and lines from 1: the first row reads as 1, and no selection (-1) reads as
    // 0.
    if (id == 559)
        return selection.line + 1.0;
    // An axis value is given only when all components are set, otherwise 0. Id 549 lets a program
    // tell that 0 from a real coordinate of 0.
    const bool complete = selection.position.AllSet();
    if (id == 549)
        return Flag(complete);
    return complete ? selection.position.GetAxis(id - 550) : 0.0;
}

} // namespace

// Picks the group by ascending id, so each test relies on those before it and the order must be
// kept. Ids outside the known range read as 0.
double UtilsCls::GetLookupParam(int32_t systemId)
{
    const int32_t id = systemId;
    if (id < kFirstSystemId || id > kLastSystemId)
        return 0.0;
    if (id <= 37)
        return ReadPosition(*interp, id);
    if (id <= 61)
        return ReadMode(interp->runtime.modal, id);
    if (id <= 167)
        return ReadOffset(*interp, id);
    if (id <= 174)
        return ReadInterpreterState(*interp, id);
    // These five ids lie inside the status range and have to be taken out before the next test:
    // ReadStatus has no case for them and would return 0.
    if (id >= 204 && id <= 208)
        return ReadRunProgress(*interp, id);
    if (id <= 240) {
        // Read once here and passed on by reference, so ReadStatus needs no null test of its own.
        const MachineState* const state = theMachineState;
        return state != nullptr ? ReadStatus(*state, id) : 0.0;
    }
    // Ids after 240 up to this bound are input slots, counted from kFirstHidSystemId.
    if (id <= kLastHidSystemId)
        return theHidInputSlots.GetValue(id - kFirstHidSystemId);
    if (id <= 350)
        return ReadLoadedProgram(*interp, id);
    if (id <= kLastSettingId)
        return ReadSetting(id);
    // What remains after the settings are the ids from 549 up, which describe the selected listing
    // line.
    return ReadListingSelection(id);
}

// ---------------------------------------------------------------------------
// Writes

namespace {

struct ModeCode {
    // The number that a program writes, such as 20 or 90.1.
    double code;
    // The value passed to the command, which is also what ReadMode compares the modal field with.
    int32_t value;
};

// The command value of a mode code, or false when the id does not accept it.
template <std::size_t N>
bool FindModeCode(const ModeCode (&codes)[N], double given, bool exact, int32_t& value)
{
    // Whole codes are compared after rounding, so 20.4 is taken as 20. For the ids with decimal
    // codes rounding would turn 90.1 into 90, which their tables do not hold, so those are
    // compared with a tolerance.
    const double compared = exact ? given : std::round(given);
    for (const ModeCode& entry : codes) {
        if (exact ? Near(compared, entry.code) : compared == entry.code) {
            value = entry.value;
            return true;
        }
    }
    return false;
}

// Sets the command type even when the code is refused, so the caller must not use the command
// after false. On refusal the value stays as it was.
bool ModeCommandValue(int32_t id, double given, int32_t& type, int32_t& value)
{
    // 70 and 71 are accepted as other names for 20 and 21; a later read returns 20 or 21 whichever
    // was written.
    static const ModeCode units[] = {{20, 1}, {70, 1}, {21, 0}, {71, 0}};
    static const ModeCode plane[] = {{17, 0}, {18, 2}, {19, 1}};
    static const ModeCode distance[] = {{90, 0}, {91, 1}};
    static const ModeCode arcDistance[] = {{90.1, 0}, {91.1, 1}};
    static const ModeCode rotaryDistance[] = {{90.2, 0}, {91.2, 1}};
    static const ModeCode polar[] = {{15, 0}, {16, 1}};
    static const ModeCode cycleReturn[] = {{98, 1}, {99, 0}};
    static const ModeCode feed[] = {{93, 1}, {94, 0}, {95, 2}};
    static const ModeCode spindleMode[] = {{96, 1}, {97, 0}};
    static const ModeCode spindle[] = {{3, 1}, {4, 2}, {5, 0}};
    static const ModeCode lathe[] = {{7, 1}, {8, 0}};
    static const ModeCode blend[] = {{61, 1}, {64, 0}};
    switch (id) {
    case 38: type = kCmdUnits; return FindModeCode(units, given, false, value);
    case 39: type = kCmdPlane; return FindModeCode(plane, given, false, value);
    case 40: type = kCmdDistanceMode; return FindModeCode(distance, given, false, value);
    case 41: type = kCmdArcDistanceMode; return FindModeCode(arcDistance, given, true, value);
    case 42: type = kCmdRotaryDistanceMode; return FindModeCode(rotaryDistance, given, true, value);
    case 43: type = kCmdPolarMode; return FindModeCode(polar, given, false, value);
    case 44: type = kCmdCycleReturnMode; return FindModeCode(cycleReturn, given, false, value);
    case 45: type = kCmdFeedMode; return FindModeCode(feed, given, false, value);
    case 49: type = kCmdSpindleMode; return FindModeCode(spindleMode, given, false, value);
    case 55: type = kCmdSpindle; return FindModeCode(spindle, given, false, value);
    case 122: type = kCmdLatheDiameterMode; return FindModeCode(lathe, given, false, value);
    case 147: type = kCmdBlendMode; return FindModeCode(blend, given, false, value);
    default: return false;
    }
}

// Must list the same ids as the switch in ModeCommandValue. An id missing here would fall through
// to the later branches and end as read-only; one missing there would have every value refused.
bool IsModeId(int32_t id)
{
    return (id >= 38 && id <= 45) || id == 49 || id == 55 || id == 122 || id == 147;
}

// Commands whose value is any number: the rounded number, or on/off.
bool ValueCommand(int32_t id, double given, int32_t& type, int32_t& value)
{
    const int32_t onValue = IsOn(given) ? 1 : 0;
    switch (id) {
    // A tool number is rounded, so 2.7 selects tool 3. A number beyond int32 arrives as INT32_MIN
    // and is left for the command to turn down.
    case 53: type = kCmdToolSelect; value = RoundToInt(given); return true;
    case 54: type = kCmdToolCurrent; value = RoundToInt(given); return true;
    case 56:
    case 57: type = kCmdSpindle; value = onValue; return true;
    // The command values are 0 stop, 1 clockwise and 2 counter-clockwise. Writing 0 to any of the
    // ids 56, 57 and 58 therefore asks for a stop, whichever way the spindle turns.
    case 58: type = kCmdSpindle; value = onValue * 2; return true;
    case 59: type = kCmdMist; value = onValue; return true;
    case 60: type = kCmdFlood; value = onValue; return true;
    case 73: type = kCmdTransformationEnable; value = onValue; return true;
    case 80: type = kCmdWarpEnable; value = onValue; return true;
    case 81: type = kCmdCustomScriptsEnable; value = onValue; return true;
    // The type is untouched here, so the caller can go on to its next branch with an empty
    // command.
    default: return false;
    }
}

// Spindle mode and blend mode have argument records of their own; the other mode commands take a
// single integer. Filling intValue for those two would leave their words without defined values.
void FillModeArguments(CmdData& cmd, int32_t value)
{
    const double unset = std::numeric_limits<double>::quiet_NaN();
    if (cmd.type == kCmdSpindleMode) {
        cmd.args.spindleMode.mode = value;
        // NaN marks a word that was not given, as when the program line has G96 without D.
        cmd.args.spindleMode.D = unset;
    } else if (cmd.type == kCmdBlendMode) {
        cmd.args.blendMode.mode = value;
        // Mode 1 (61) passes a P of 0, while 64 leaves P unset.
        cmd.args.blendMode.P = value == 1 ? 0.0 : unset;
        cmd.args.blendMode.Q = unset;
    } else {
        cmd.args.intValue = value;
    }
}

} // namespace

// Returns 0 when the write went through, 1 for a value the id does not take, -1 for an id that
// cannot be written, and otherwise what LogError returns for a failed command. Mode, value and
// home ids fill in a command that runs at the end; work offsets and settings are stored directly
// and return early. Values are expected in millimetres and degrees.
int UtilsCls::SetLookupParam(int32_t systemId, double value)
{
    const int32_t id = systemId;
    ModalState& modal = interp->runtime.modal;
    // A line number is given only while the loaded program itself runs; other text gets -1. It
    // comes from frames[0] and not from the frame of the current call, so a write inside a called
    // routine carries the line of the bottom frame.
    const int32_t line = interp->programText == &theProgram ? interp->runtime.frames[0].lineCounter : -1;
    CmdData cmd(kCmdNone, line);

    int32_t commandValue = 0;
    if (IsModeId(id)) {
        if (!ModeCommandValue(id, value, cmd.type, commandValue))
            return 1;
        FillModeArguments(cmd, commandValue);
    } else if (ValueCommand(id, value, cmd.type, commandValue)) {
        cmd.args.intValue = commandValue;
    } else if (id >= 83 && id <= 91) {
        *modal.workOffsets.AxisPtr(id - 83) = value;
        // This is the field that the bound variable of the same name points to, so a read by id
        // and a read through boundValue agree without further work.
        return 0;
    } else if (id >= 150 && id <= 167) {
        // An unset value would make the command take the current position
        // for all nine axes; one component is written, or nothing.
        if (!std::isfinite(value))
            return 1;
        // Both homes have nine ids in a row, so one remainder serves both: 161 gives 11 % 9 = 2,
        // the Z axis of home 2. In inch mode a stored 50.8 for that axis goes into the command as
        // 2.
        const int axis = (id - 150) % kAxisCount;
        cmd.type = kCmdHomeSet;
        cmd.args.home.home = id < 159 ? 1 : 2;
        cmd.args.home.axes.SetUnset();
        // The command takes program units, as G28.1 words; the value is a
        // stored one.
        const bool linear = axis < 3 || axis > 5;
        *cmd.args.home.axes.AxisPtr(axis) = modal.units == 1 && linear ? value / kMmPerInch : value;
        cmd.args.home.machineCoordinates = 0;
    } else if (IsWritableSetting(id)) {
        // The result is passed on unchanged: 0 for stored or skipped, -1 for a setting without a
        // range.
        return WriteSetting(*interp, id, value);
    } else {
        return -1;
    }

    // All command branches meet here, so writing a mode parameter runs the same command type as
    // its code, with the effects and checks of that command, and not a bare change of the modal
    // field.
    const int result = interp->exec.ExecCmd(cmd);
    // The error is recorded before returning, which WriteSystemParamInProgramUnits relies on to
    // tell a failed command from a refused value.
    if (result != 0)
        return interp->error.LogError(result, kSetLookupName, false, nullptr);
    return 0;
}

} // namespace Interpreter
