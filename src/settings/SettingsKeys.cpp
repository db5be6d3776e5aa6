/*
 * Ties the settings keys to the fields of SettingsData and gives each row a type, a default, an
 * optional range and a place in the saved file. Helpers and row macros turn a field name into a
 * key name, a byte offset and a checked element type; BuildTable lists the rows, Expand turns them
 * into numbered entries, and SettingEntry::Field leads from an entry back to the memory it
 * describes. LoadSettings and SaveSettings walk these entries in table order. Rows, entries and
 * lookup map are static, built on first use from one another and linked by pointers, so they must
 * stay unchanged afterwards.
 */
#include "settings/SettingsKeys.h"

#include <cstddef>
#include <mutex>
#include <type_traits>
#include <unordered_map>

namespace {

// Element defaults of the arrays whose elements differ.
constexpr double kAxisIndex[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
// Elements 0 to 2 start as on, 3 to 8 as off. Five rows share this list (displayAxisEnabled and
// the four limit-active flags of motors and motion), so a change here moves the defaults of all
// five.
constexpr double kFirstThreeAxes[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
// Serves both motorLimitNeg and motionLimitNeg, so the two sets start out equal. Together with
// kLimitPosDefaults, element 0 spans -20 to 200 and element 2 spans -10 to 40.
constexpr double kLimitNegDefaults[9] = {-20, -20, -10, 0, 0, 0, 0, 0, 0};
constexpr double kLimitPosDefaults[9] = {200, 350, 40, 0, 0, 0, 0, 0, 0};
// Seven elements because ioMPGMode has seven; the length check in Numeric stops the build when the
// field grows and this list does not.
constexpr double kMpgModeDefaults[7] = {0, 1, 0, 0, 1, 1, 1};
constexpr double kMpgValueDefaults[7] = {0, 0.1, 0.1, 1, 10, 0.1, 0.01};

// The count is the array length of F, and 0 for a single value: int32_t gives 0, int32_t[9] gives
// 9. KeyOf relies on that difference, since 0 means a key without a number, while an array of one
// element would still get the suffix 0.
template <typename F, typename Element>
constexpr uint16_t ElementCount()
{
    // Strips the array part before comparing, so double[9] passes as double. SettingEntry::Field
    // returns an untyped pointer that SettingsIO casts by the row's type, so a mismatch let
    // through here would read and write the wrong width.
    static_assert(std::is_same_v<std::remove_all_extents_t<F>, Element>, "field type does not match the key type");
    // extent_v yields just the first dimension: a double[3][3] would count as 3 and six of its
    // elements would get no key.
    static_assert(std::rank_v<F> <= 1, "fields are single values or one-dimensional arrays");
    return static_cast<uint16_t>(std::extent_v<F>);
}

// Common base of all row builders. The values lo and hi are stored in any case but have a meaning
// only with hasRange set; LimitInt and LimitReal test that flag first, so the zeros passed for a
// row without a range do not limit it to 0.
SettingKey MakeRow(const char* name, SettingType type, size_t offset, uint16_t count, double def,
                   const double* perIndex, bool hasRange, double lo, double hi)
{
    // The empty braces initialise the members this function does not set, among them writeOnly,
    // interleave and the text sizes; TextRow, WriteOnly and Interleaved fill those in later where
    // they apply.
    SettingKey row{};
    row.name = name;
    row.type = type;
    // Bytes from the start of SettingsData to the field, or to element 0 of an array; Field adds
    // the step to the other elements.
    row.offset = static_cast<uint32_t>(offset);
    row.count = count;
    row.defaultValue = def;
    // The pointer is kept, not the numbers, so a list of defaults needs static storage like the
    // constants above. It is null where all elements share one default.
    row.perIndexDefaults = perIndex;
    row.hasRange = hasRange;
    row.minValue = lo;
    row.maxValue = hi;
    return row;
}

// For a row with one default and no range: whatever number the file holds is taken as it is. The
// count of arguments after the type picks the overload, one landing here and three in the version
// with limits.
template <typename Element, typename F>
SettingKey Numeric(const char* name, size_t offset, SettingType type, double def)
{
    return MakeRow(name, type, offset, ElementCount<F, Element>(), def, nullptr, false, 0, 0);
}

// As above with inclusive limits. For displayBar1 (260, 50, 10000) a stored 20 loads as 50 with a
// note, and a missing key gives 260. The default passes through the same limiting, so one outside
// its own range would be moved and noted too. Limits of integer rows are cast to int32_t and have
// to fit it; the largest in the table is 2000000000.
template <typename Element, typename F>
SettingKey Numeric(const char* name, size_t offset, SettingType type, double def, double lo, double hi)
{
    return MakeRow(name, type, offset, ElementCount<F, Element>(), def, nullptr, true, lo, hi);
}

// For arrays whose elements differ. Taking the list by reference to an array lets the compiler
// deduce N; as a plain pointer its length would be lost and could not be compared with the
// field's.
template <typename Element, typename F, size_t N>
SettingKey Numeric(const char* name, size_t offset, SettingType type, const double (&defs)[N])
{
    // Keeps the field and its list the same length, so that an index valid for one is valid for
    // the other.
    static_assert(std::extent_v<F> == N, "one default per element");
    return MakeRow(name, type, offset, ElementCount<F, Element>(), defs[0], defs, false, 0, 0);
}

// Differing defaults but one range for all elements: motorLimitNeg starts at -20, -20, -10 and
// then zeros, while each element may go from -1000000 to 1000000.
template <typename Element, typename F, size_t N>
SettingKey Numeric(const char* name, size_t offset, SettingType type, const double (&defs)[N], double lo, double hi)
{
    static_assert(std::extent_v<F> == N, "one default per element");
    return MakeRow(name, type, offset, ElementCount<F, Element>(), defs[0], defs, true, lo, hi);
}

// Describes a character array as one setting. LoadEntry hands both the limit and the capacity to
// SetSettingText, then compares the length that was kept with the length read and notes a text
// that was cut.
template <typename F>
SettingKey TextRow(const char* name, size_t offset, uint16_t limit)
{
    // Text rows bypass ElementCount, so the element type and the single dimension are checked here
    // instead.
    static_assert(std::is_same_v<std::remove_extent_t<F>, char16_t> && std::rank_v<F> == 1, "text fields are UTF-16 arrays");
    static_assert(std::extent_v<F> >= 2, "room for a character and the terminating zero");
    // The count is 0 although the field is an array: the whole text is one key. With the real
    // length, Expand would make one numbered key per character.
    auto row = MakeRow(name, SettingType::Text, offset, 0, 0, nullptr, false, 0, 0);
    row.textLimit = limit;
    row.textCapacity = static_cast<uint16_t>(std::extent_v<F>);
    // Makes the cast to 16 bits above lossless; a longer field stops the build instead of getting
    // a wrapped capacity.
    static_assert(std::extent_v<F> <= 0xffff, "capacity fits the row");
    return row;
}

// Takes the row by value and returns the changed copy, so it can wrap another row macro inside the
// table. LoadEntry leaves such a row before touching its field, and DeriveFields computes the
// value after the loading loop; SaveEntry writes it like the rest. Text in the file for these keys
// therefore has no effect, nor has the 0 given as their default.
SettingKey WriteOnly(SettingKey row)
{
    row.writeOnly = true;
    return row;
}

// Marks a row as part of a run that Expand lists index by index. The mark must not be 0, which
// stands for no run; two runs standing next to each other need different marks, and the rows of
// one run need the same element count.
SettingKey Interleaved(uint8_t mark, SettingKey row)
{
    row.interleave = mark;
    return row;
}

// Expands to two arguments, the field's name as text and its offset, so the key in the file is the
// member's name. Renaming a member of SettingsData therefore renames its key, and a value saved
// under the old name is no longer found: the default applies.
#define KEY_FIELD(f) #f, offsetof(SettingsData, f)
// decltype yields the declared type with its array length, such as double[9], without needing an
// object. The trailing arguments are passed on unchanged, and their number and kind select the
// Numeric overload.
#define NUMERIC(Element, f, type, ...) Numeric<Element, decltype(SettingsData::f)>(KEY_FIELD(f), type, __VA_ARGS__)
#define INT(f, ...) NUMERIC(int32_t, f, SettingType::Integer, __VA_ARGS__)
// Stored as int32_t like an integer row, but loading reduces it to 0 or 1: a text of 5 becomes 1,
// and -1 becomes 0. No range is needed for that reason, and no note is made of the change.
#define FLAG(f, ...) NUMERIC(int32_t, f, SettingType::Flag, __VA_ARGS__)
#define REAL(f, ...) NUMERIC(double, f, SettingType::Real, __VA_ARGS__)
// A literal such as 0xff000000 (4278190080) is too large for int32_t, but a double holds every
// 32-bit integer exactly. LoadEntry takes the default back through uint32_t to int32_t, which
// keeps the bits: the field then reads -16777216.
#define COLOUR(f, def) NUMERIC(int32_t, f, SettingType::Colour, double(def))
#define TEXT(f, limit) TextRow<decltype(SettingsData::f)>(KEY_FIELD(f), limit)
#define WRITE_ONLY(row) WriteOnly(row)
#define INTERLEAVED(mark, row) Interleaved(mark, row)
// One row without a field of its own: the offset 0 is a filler and must not be used to reach into
// the record. On saving it stands for three keys, whose names SaveStamps spells out itself; on
// loading it does nothing.
#define STAMPS() MakeRow("applicatonStart", SettingType::SaveStamps, 0, 0, 0, nullptr, false, 0, 0)
// Also without a field: the paths live in theRecentFiles, and the row covers the count and the
// numbered path keys. Its loading reads theSettings.fileRecentSize, so it has to come after that
// row in the table; placed earlier, it would apply the size held before this load.
#define RECENT_FILES() MakeRow("fileRecentCount", SettingType::RecentFiles, 0, 0, 0, nullptr, false, 0, 0)
// The field holds an id while the file holds the name of the kind. An unknown or missing name
// falls back to kDefaultKinematicsId, not to the 1.0 given here. Saving also writes the parameters
// of all listed kinds, which LoadKinematicsSettings reads back in a separate step.
#define KINEMATICS(f) NUMERIC(int32_t, f, SettingType::Kinematics, 1.0)

// Group by group in the order of the file; within a group the valued keys come
// first and the flags after them. Where the rows leave that order it is so
// that a new file lists related keys together (the limits of one axis, the
// derived values right after their source).
std::vector<SettingKey> BuildTable()
{
    // A new row goes into its group, but after any row its loading depends on. Its macro has to
    // match the member's type, which the compiler checks; its name must not equal a numbered key
    // of another row, as displayBar1 would if an array called displayBar were added.
    return {
        // Written first: the password verifier, then the time and version stamps.
        TEXT(password, 31),
        STAMPS(),
        // Statistics and identity
        INT(firmware, 0),
        INT(serial, 0),
        TEXT(os, 31),
        TEXT(cpu, 31),
        INT(mem, 0),
        TEXT(gfx, 95),
        INT(commCnt, 0),
        INT(commSd, 0),
        INT(commRd, 0),
        INT(commErr, 0),
        INT(commDpl, 0),
        INT(cnt, 0),
        INT(tim, 0),
        INT(settingsPageNumber, 0),
        // Machine description and access
        TEXT(description, 259),
        INT(machineType, 1),
        TEXT(notes, 1039),
        TEXT(lang, 259),
        FLAG(units, 0),
        // Windows, panels and dialogs
        INT(displayX, 0, 0, 10000),
        INT(displayY, 0, 0, 10000),
        INT(displayW, 0, 0, 10000),
        INT(displayH, 0, 0, 10000),
        INT(displayBar1, 260, 50, 10000),
        INT(displayBar2, 260, 50, 10000),
        INT(displayTabPos, 0, 0, 3),
        INT(displayTabState, 0, 0, 21),
        INT(displayTabStateScroll, 0),
        INT(displayDlgX, -1, -1, 10000),
        INT(displayDlgY, -1, -1, 10000),
        INT(displayLogX, -1, -1, 10000),
        INT(displayLogY, -1, -1, 10000),
        INT(displayLogW, 542, -1, 10000),
        INT(displayLogH, 480, -1, 10000),
        INT(displayEditX, -1, -1, 10000),
        INT(displayEditY, -1, -1, 10000),
        INT(displayEditW, 480, -1, 10000),
        INT(displayEditH, 310, -1, 10000),
        INT(displayCamX, -1, -1, 10000),
        INT(displayCamY, -1, -1, 10000),
        INT(displayCamW, 480, -1, 10000),
        INT(displayCamH, 310, -1, 10000),
        REAL(displayCamSld, 100, 5, 500),
        REAL(displayCamScale, 10, 0.0001, 1000),
        INT(displayNumberOfPosRows, 4, 1, 9),
        INT(displayNumberOfDecimals, 3, 1, 4),
        INT(displayAxisOrder, kAxisIndex, -1, 9),
        INT(displaySpindleRPM, 0, 0, 2),
        INT(displayJogPanel, 1, 0, 2),
        REAL(displayResolution, 0.1, 0, 100),
        INT(displayRefresh, 150, 50, 1000),
        INT(display3DRefresh, 250, 50, 2500),
        INT(displayLineLimit, 2500000, 0, 2000000000),
        INT(displayTimeLimit, 60, 0, 3600),
        INT(displayLoopLimit, 100, 0, 1000000),
        INT(displayMenuSize, 24, 16, 64),
        WRITE_ONLY(INT(displayMenuDlgSize, 0)),
        INT(displayToolbarSize, 42, 16, 250),
        INT(displayPositionSize, 42, 36, 100),
        INT(displaySpeedSize, 42, 36, 100),
        INT(displaySpindleSize, 42, 36, 100),
        INT(displayJogSize, 42, 36, 100),
        INT(displayGCodeTextSize, 15, 15, 100),
        REAL(displayHandleSize, 1, 1, 20),
        REAL(displayRunTimeCorrection, 1.3, 0, 20),
        INT(displayWorkPosBtnMode, 1, 0, 2),
        INT(displayColorSet, 1, 0, 3),
        FLAG(displayState, 0),
        FLAG(displayDoEval, 1),
        FLAG(displaySpindleCmd, 0),
        FLAG(displayCoolantCmd, 0),
        FLAG(displayStateGCodes, 1),
        FLAG(displayStateMCodes, 1),
        FLAG(displayStateOtherCodes, 1),
        FLAG(displayJogCrossXY, 0),
        FLAG(displayJogCrossUV, 0),
        FLAG(displayToolbarButtons, 1),
        FLAG(displayToolbarHints, 1),
        FLAG(displayMainState, 1),
        FLAG(displaySpeedPanel, 1),
        FLAG(displaySpindlePanel, 1),
        FLAG(displayIOState, 1),
        FLAG(displayDialogNative, 1),
        FLAG(displayDialogOptionModal, 0),
        FLAG(displayDialogOptionApply, 0),
        FLAG(displayMachinePosBtnMode, 1),
        FLAG(displayCommandHistory, 0),
        FLAG(displayAutoReload1, 1),
        FLAG(displayAutoReload2, 1),
        // Custom colours of the user interface
        COLOUR(displayColorCustom, 0xff136c74),
        COLOUR(displayColorCustomWork, 0xffffa500),
        COLOUR(displayColorCustomMachine, 0xff39ff14),
        COLOUR(displayColorCustomMotors, 0xffe84f4f),
        COLOUR(displayColorCustomGCode, 0xff3090bb),
        // 3D view camera, axes and panels
        REAL(displayCameraPanX, 0),
        REAL(displayCameraPanY, 0),
        REAL(displayCameraAngleX, -0.52359879),
        REAL(displayCameraAngleY, -0.52359879),
        REAL(displayCameraAngleZ, 0),
        REAL(displayCameraFieldOfView, 0.1),
        WRITE_ONLY(REAL(displayCameraPerspectiveX, 0)),
        WRITE_ONLY(REAL(displayCameraPerspectiveY, 0)),
        REAL(displayCameraRotationX, 0, -6.283185307179586, 6.283185307179586),
        REAL(displayCameraRotationY, 0, -6.283185307179586, 6.283185307179586),
        REAL(displayCameraRotationZ, 0, -6.283185307179586, 6.283185307179586),
        REAL(displayCameraScaleX, 1, -10, 10),
        REAL(displayCameraScaleY, 1, -10, 10),
        REAL(displayCameraScaleZ, 1, -10, 10),
        INT(displayAxisLink, 0),
        INTERLEAVED(1, FLAG(displayAxisEnabled, kFirstThreeAxes)),
        INTERLEAVED(1, REAL(displayAxisOrigin, 0, -1000000, 1000000)),
        INTERLEAVED(1, REAL(displayAxisOrientation, 0, -360, 360)),
        INT(displayFollowPosition, 0),
        INT(displayGrid, 1),
        INT(displayAxesLines, 1),
        INT(displayAxesCenter, 1),
        INT(displayLimits, 1),
        INT(displayExtents, 1),
        INT(displayToolpathHistory, 0),
        INT(displayGauges, 7),
        INT(displayHoover, 1),
        INT(displayCompleted, 1),
        INT(displayDepthTest, 0),
        INT(displayMultisample, 1),
        INT(displayObjects, 0),
        INT(displayPanelPos, 1),
        INT(displayPanel3D, 1),
        INT(displayPanelGCode, 1),
        // 3D view and listing colours
        COLOUR(color3DBack, 0xff000000),
        COLOUR(color3DAxes, 0xff8b0000),
        COLOUR(color3DGrid, 0xffa9a9a9),
        COLOUR(color3DLimits, 0xffff8c00),
        COLOUR(color3DExtents, 0xff2f4f4f),
        COLOUR(color3DExtentsFeed, 0xff556b2f),
        COLOUR(color3DGauges, 0xffa4a4a4),
        REAL(color3DAlpha, 0.3, 0, 1),
        REAL(color3DThickness, 1, 1, 5),
        COLOUR(color3DToolpathTraverse, 0xff008080),
        COLOUR(color3DToolpathLine, 0xfff5deb3),
        COLOUR(color3DToolpathArc, 0xfff5deb3),
        COLOUR(color3DToolpathSync, 0xffffff00),
        COLOUR(color3DToolpathProbe, 0xffff00ff),
        COLOUR(color3DToolpathSelected, 0xffff0000),
        COLOUR(color3DToolpathCompleted, 0xff53cc42),
        COLOUR(color3DToolpathHover, 0xff4781c7),
        COLOUR(color3DToolpathHistory, 0xff282828),
        COLOUR(color3DPositionPos, 0xffffff00),
        COLOUR(color3DPositionSim, 0xffff4500),
        COLOUR(color3DPositionG28, 0xff556b2f),
        COLOUR(color3DPositionG30, 0xff2f4f4f),
        COLOUR(color3DWire, 0xffff0000),
        COLOUR(color3DWireSkin, 0x80f0e68c),
        COLOUR(colorGCodeLineNo, 0xff800080),
        COLOUR(colorGCodeGWord, 0xffffa000),
        COLOUR(colorGCodeMWord, 0xff00a6a6),
        COLOUR(colorGCodeAxisWord, 0xff0000ff),
        COLOUR(colorGCodeIJKRWord, 0xff8080ff),
        COLOUR(colorGCodeNWord, 0xff483d8b),
        COLOUR(colorGCodeOWord, 0xffaa6a00),
        COLOUR(colorGCodeSWord, 0xff800000),
        COLOUR(colorGCodeTWord, 0xff0000ff),
        COLOUR(colorGCodeFWord, 0xffff00ff),
        COLOUR(colorGCodeNumber, 0xff008000),
        COLOUR(colorGCodeParam, 0xff008000),
        COLOUR(colorGCodeExpression, 0xff007b80),
        COLOUR(colorGCodeComment, 0xff808080),
        COLOUR(colorGCodeScript, 0xfffd9191),
        COLOUR(colorGCodeOther, 0xff808080),
        COLOUR(colorGCodeError, 0xffff0000),
        COLOUR(colorCam, 0xff000000),
        // Files
        TEXT(fileLastOpen, 1039),
        INT(fileRecentSize, 30, 0, 100),
        TEXT(gcodeSubprocedureFolders, 5199),
        TEXT(gcodeExecWhitelist, 1039),
        // Connection
        INT(connectionAdapterIP, 0),
        INT(connectionPort, 4357, 1024, 32768),
        INT(connectionPrimaryDevice, 0),
        INT(connectionPrimarySerial, 0),
        INT(connectionPrimaryIP, 0),
        INT(connectionPrimaryPort, 0),
        TEXT(connectionPrimaryIdent, 255),
        FLAG(connectionTypeUSB, 1),
        FLAG(connectionTypeNetwork, 0),
        // Transformation, simulation and program options
        REAL(transWarpRes, 1, 0, 100),
        REAL(simPosition, 0, -2000000000, 2000000000),
        REAL(simBacklash, 0, 0, 2000000000),
        REAL(cameraOffset1, 0, -1000000, 1000000),
        REAL(cameraOffset2, 0, -1000000, 1000000),
        FLAG(simBacklashEnabled, 0),
        FLAG(gcodeOptionalBlock, 1),
        // Motors
        INT(motorStepWidth, 12, 1, 250),
        INT(motorOutputOrder, kAxisIndex, -1, 8),
        INT(motorOutputReverse, 0, 0, 8),
        INT(motorOutputInvert, 0, 0, 8),
        REAL(motorStepsPerUnit, 100, 1e-05, 20000000),
        REAL(motorBacklash, 0, 0, 10),
        INT(motorBacklashType, 1, 0, 2),
        REAL(motorMaxSpeed, 40, 0, 1000000),
        REAL(motorMaxAcceleration, 25, 0, 100000000),
        REAL(motorMaxDeceleration, 25, 0, 100000000),
        INTERLEAVED(2, REAL(motorLimitNeg, kLimitNegDefaults, -1000000, 1000000)),
        INTERLEAVED(2, FLAG(motorLimitNegAct, kFirstThreeAxes)),
        INTERLEAVED(2, REAL(motorLimitPos, kLimitPosDefaults, -1000000, 1000000)),
        INTERLEAVED(2, FLAG(motorLimitPosAct, kFirstThreeAxes)),
        FLAG(motorEnable, 1),
        FLAG(motorEnableInvert, 0),
        FLAG(motorEnableEStop, 0),
        FLAG(motorEnableDynamic, 0),
        // Limit switches and torch height control
        INT(refLimitNegPin, 0, 0, 9),
        INT(refLimitPosPin, 0, 0, 9),
        INT(refSensorPin, 0, 0, 8),
        INT(thcAxis, -1, -1, 8),
        INT(thcPin, 0, 0, 8),
        REAL(thcRangeMin, 0, -1000000, 1000000),
        REAL(thcRangeMax, 0, -1000000, 1000000),
        INT(thcSpeed, 10, 1, 1000),
        // Speeds
        REAL(speedTraverse, 2400, 0.001, 1000000),
        REAL(speedTraverseABC, 2400, 0.001, 1000000),
        REAL(speedFeed, 2100, 0.001, 1000000),
        REAL(speedHome, 100, 0.001, 1000000),
        REAL(speedProbe, 100, 0.001, 1000000),
        REAL(speedSpindle, 24000, 0, 1000000),
        REAL(speedTraverseOverride, 1, 0.01, 2.5),
        REAL(speedFeedOverride, 1, 0.01, 2.5),
        REAL(speedSpindleOverride, 1, 0.01, 2.5),
        // Homing and measuring
        INT(homeOrder, 0, 0, 9),
        INT(homeDir, 0, -1, 1),
        REAL(homePos, 0, -1000000, 1000000),
        REAL(homeSwitchHysteresis, 2, 0, 1000000),
        REAL(probeSensorPos, 0, -1000000, 1000000),
        REAL(probeSensorSizeZ, 1.6, -1000000, 1000000),
        REAL(probeSensorSizeXY, 0, 0, 1000000),
        REAL(probeSensorDistZ, 3, 0, 1000000),
        REAL(probeSensorDistXY, 10, 0, 1000000),
        // Run options
        INT(ignoreLimits, 0, 0, 3),
        FLAG(singleStepEnabled, 0),
        FLAG(pauseOptionalEnabled, 1),
        // Motion
        REAL(cycleTime, 0.001, 0.001, 0.5),
        INT(motionEngineBuffer, 131072, 32, 1048576),
        INT(deviceBuffer, 128, 4, 128),
        INT(deviceMaxPacket, 5, 1, 20),
        INT(readAhead, 500, 2, 10000),
        REAL(curveTolerance, 0.05, 0.0001, 100),
        REAL(motionCAMTolerance, 0.001, 0, 100),
        INT(motionBlendBacklash, 0, 0, 2),
        REAL(motionJoinAngle, 0, 0, 3.141592653589793),
        REAL(motionBreakAngle, 2.356194490192345, 0, 3.141592653589793),
        REAL(motionBlendTolerance, 1.5, 0, 100),
        REAL(motionMaxSpeed, 40, 0, 1000000),
        REAL(motionMaxAcceleration, 25, 0, 100000000),
        REAL(motionMaxDeceleration, 25, 0, 100000000),
        INTERLEAVED(3, REAL(motionLimitNeg, kLimitNegDefaults, -1000000, 1000000)),
        INTERLEAVED(3, FLAG(motionLimitNegAct, kFirstThreeAxes)),
        INTERLEAVED(3, REAL(motionLimitPos, kLimitPosDefaults, -1000000, 1000000)),
        INTERLEAVED(3, FLAG(motionLimitPosAct, kFirstThreeAxes)),
        FLAG(arcInterpolation, 0),
        // Jogging
        REAL(jogSpeed, 12, 0.01, 1000000),
        REAL(jogStep, 0.1, 0.001, 25),
        INT(jogTimeout, 5000, 1000, 30000),
        INT(jogPotCenter, 167, 1, 1023),
        WRITE_ONLY(REAL(jogPotCenterR1, 0)),
        WRITE_ONLY(REAL(jogPotCenterR0, 0)),
        // Inputs and outputs
        INT(ioOutputRCServoLo, 800, 200, 3000),
        INT(ioOutputRCServoHi, 2400, 200, 3000),
        INT(ioOutputSpindlePin, 0, 0, 8),
        INT(ioOutputSpindleDirPin, 0, 0, 8),
        INT(ioOutputSpindleSpeedPin, 0, 0, 8),
        REAL(ioOutputSpindleSpeedMin, 1200, 0, 1000000),
        REAL(ioOutputSpindleSpeedMax, 24000, 0, 1000000),
        INT(ioOutputSpindleUsePWMFreq, 12000, 10, 500000),
        REAL(ioOutputSpindleTimeStart, 0, 0, 30),
        REAL(ioOutputSpindleTimeStop, 0, 0, 30),
        INT(ioOutputMistPin, 0, 0, 8),
        INT(ioOutputFloodPin, 0, 0, 8),
        INT(ioExtFreq, 100000, 1000, 10000000),
        INT(ioTXBaudRate, 115200, 1200, 2000000),
        INT(ioI2CFreq, 400000, 1000, 3400000),
        INT(ioMPGPPR, 100, 0, 6000),
        FLAG(ioMPGMode, kMpgModeDefaults),
        REAL(ioMPGModeValue, kMpgValueDefaults, 0, 25),
        INT(ioSpindlePPR, 100, 0, 6000),
        INT(ioSpindleIdxPPR, 1, 0, 6000),
        INT(ioSpindleIdxDebounce, 1000, 0, 50000),
        INT(ioEncPPR, 100, 0, 6000),
        FLAG(ioOutputInvert, 0),
        FLAG(ioOutputSpindleUsePWM, 0),
        FLAG(ioOutputSpindleUseRC, 0),
        FLAG(ioInputInvert, 0),
        FLAG(ioLimitInvert, 0),
        FLAG(ioJogInvert, 0),
        FLAG(ioExtSEL1Invert, 0),
        FLAG(ioExtSEL2Invert, 0),
        FLAG(ioEStopEnabled, 0),
        FLAG(ioEStopInvert, 0),
        FLAG(ioErrorEnabled, 0),
        FLAG(ioErrorInvert, 0),
        FLAG(ioMPGEnabled, 0),
        FLAG(ioMPGReverse, 0),
        FLAG(ioSpindleReverse, 0),
        FLAG(ioSpindleIdxInvert, 0),
        FLAG(ioEncReverse, 0),
        // Motor drivers
        REAL(driverCurrent, 0.5, 0, 2.5),
        INT(driverMicrostepping, 4, 1, 6),
        // Drawing import
        REAL(importCAD_Scale, 1, 0, 10000),
        INT(importCAD_Extents, 0, 0, 5),
        INT(importCAD_Loops, 1, 1, 1000),
        REAL(importCAD_FeedSpeed, 1500, 0, 1000000),
        REAL(importCAD_PlungeSpeed, 100, 0, 1000000),
        REAL(importCAD_SpindleSpeed, 24000, 0, 1000000),
        INT(importCAD_Plane, 0, 0, 2),
        REAL(importCAD_SafeHeight, 5, -1000000, 1000000),
        REAL(importCAD_StartHeight, 0, -1000000, 1000000),
        REAL(importCAD_StepDown, 0, -1000000, 1000000),
        REAL(importCAD_CutHeight, 0, -1000000, 1000000),
        REAL(importCAD_TabDistance, 0, 0, 1000000),
        REAL(importCAD_TabSize, 0, 0, 1000000),
        REAL(importCAD_BottomOffDelay, 0, 0, 180),
        REAL(importCAD_TopOffDelay, 0, 0, 180),
        REAL(importCAD_TopOnDelay, 0, 0, 180),
        REAL(importCAD_BottomOnDelay, 0, 0, 180),
        FLAG(importCAD_UnitsMM, 1),
        FLAG(importCAD_UseSpindle, 1),
        FLAG(importCAD_SafeHeightEnabled, 1),
        FLAG(importCAD_ScriptEnabled, 0),
        FLAG(importCAD_InterpolateArcs, 0),
        FLAG(importCAD_UseToolChange, 0),
        FLAG(importCAD_UseToolChangePause, 0),
        FLAG(importCAD_UseFlood, 0),
        FLAG(importCAD_UseMist, 0),
        FLAG(importCAD_Mode, 0),
        FLAG(importCAD_UseUVW, 0),
        FLAG(importCAD_TabEnabled, 0),
        FLAG(importCAD_TangKnifeEnabled, 0),
        FLAG(importCAD_BottomOffSpindle, 0),
        FLAG(importCAD_BottomOffFlood, 0),
        FLAG(importCAD_BottomOffMist, 0),
        FLAG(importCAD_BottomOffPause, 0),
        FLAG(importCAD_TopOffSpindle, 0),
        FLAG(importCAD_TopOffFlood, 0),
        FLAG(importCAD_TopOffMist, 0),
        FLAG(importCAD_TopOffPause, 0),
        FLAG(importCAD_TopOnSpindle, 0),
        FLAG(importCAD_TopOnFlood, 0),
        FLAG(importCAD_TopOnMist, 0),
        FLAG(importCAD_TopOnPause, 0),
        FLAG(importCAD_BottomOnSpindle, 0),
        FLAG(importCAD_BottomOnFlood, 0),
        FLAG(importCAD_BottomOnMist, 0),
        FLAG(importCAD_BottomOnPause, 0),
        // Gerber import
        REAL(importGerber_FeedSpeed, 1500, 0, 1000000),
        REAL(importGerber_PlungeSpeed, 100, 0, 1000000),
        REAL(importGerber_SafeHeight, 5, -1000000, 1000000),
        REAL(importGerber_StartHeight, 0, -1000000, 1000000),
        REAL(importGerber_PCBSizeX, 0, 0, 1000000),
        REAL(importGerber_PCBSizeY, 0, 0, 1000000),
        REAL(importGerber_SpindleSpeed, 24000, 0, 1000000),
        REAL(importGerber_MarkPadsCutHeight, -0.15, -1000000, 1000000),
        INT(importGerber_MarkPadsToolNumber, 1, 0, 10000),
        REAL(importGerber_DrillPadsCutHeight, -3, -1000000, 1000000),
        INT(importGerber_DrillPadsToolNumber, 2, 0, 10000),
        REAL(importGerber_CutModeCutHeight, -0.15, -1000000, 1000000),
        INT(importGerber_CutModeToolNumber, 3, 0, 10000),
        REAL(importGerber_CutModeToolDiameter, 0.2, 0, 1000000),
        REAL(importGerber_ClearCopperBorder, 0, 0, 100),
        REAL(importGerber_ClearCopperCutHeight, -0.15, -1000000, 1000000),
        INT(importGerber_ClearCopperToolNumber, 4, 0, 10000),
        REAL(importGerber_ClearCopperToolDiameter, 0.2, 0, 1000000),
        FLAG(importGerber_UseSpindle, 1),
        FLAG(importGerber_UsePolygons, 1),
        FLAG(importGerber_UseTracks, 1),
        FLAG(importGerber_UsePads, 1),
        FLAG(importGerber_UsePadsWithHoles, 1),
        FLAG(importGerber_CutModeIsolation, 1),
        INT(importGerber_CutModePasses, 1, 1, 100),
        FLAG(importGerber_ClearCopperOutline, 1),
        FLAG(importGerber_ScriptEnabled, 0),
        FLAG(importGerber_UseToolChange, 0),
        FLAG(importGerber_Mirror, 0),
        FLAG(importGerber_UseFlood, 0),
        FLAG(importGerber_UseMist, 0),
        FLAG(importGerber_MarkPadsCircle, 0),
        FLAG(importGerber_MarkPadsRectangle, 0),
        FLAG(importGerber_MarkPadsOval, 0),
        FLAG(importGerber_MarkPadsPolygon, 0),
        FLAG(importGerber_MarkPadsOther, 0),
        FLAG(importGerber_MarkPadsPause, 0),
        FLAG(importGerber_DrillPadsCircle, 0),
        FLAG(importGerber_DrillPadsRectangle, 0),
        FLAG(importGerber_DrillPadsOval, 0),
        FLAG(importGerber_DrillPadsPolygon, 0),
        FLAG(importGerber_DrillPadsOther, 0),
        FLAG(importGerber_DrillPadsPause, 0),
        FLAG(importGerber_CutModeCenterline, 0),
        FLAG(importGerber_CutModePause, 0),
        FLAG(importGerber_ClearCopperEnabled, 0),
        FLAG(importGerber_ClearCopperPause, 0),
        // Drill-file import
        REAL(importNCDrill_FeedSpeed, 1500, 0, 1000000),
        REAL(importNCDrill_PlungeSpeed, 100, 0, 1000000),
        REAL(importNCDrill_SafeHeight, 5, -1000000, 1000000),
        REAL(importNCDrill_StartHeight, 0, -1000000, 1000000),
        REAL(importNCDrill_CutHeight, -3, -1000000, 1000000),
        REAL(importNCDrill_PCBSizeX, 0, 0, 100000),
        REAL(importNCDrill_PCBSizeY, 0, 0, 100000),
        FLAG(importNCDrill_UseSpindle, 1),
        FLAG(importNCDrill_ScriptEnabled, 0),
        FLAG(importNCDrill_UseToolChange, 0),
        FLAG(importNCDrill_UseFlood, 0),
        FLAG(importNCDrill_UseMist, 0),
        FLAG(importNCDrill_Mirror, 0),
        // Written last: the recent files, then the kinematics kind and its parameters.
        RECENT_FILES(),
        KINEMATICS(motionKinematics),
    };
}

#undef KEY_FIELD
#undef NUMERIC
#undef INT
#undef FLAG
#undef REAL
#undef COLOUR
#undef TEXT
#undef WRITE_ONLY
#undef INTERLEAVED
#undef STAMPS
#undef RECENT_FILES
#undef KINEMATICS

// Element numbers start at 0 and follow the name directly: index 2 of motorLimitNeg gives
// motorLimitNeg2, while password stays as it is. The test is on the count, not the index, because
// a single value also arrives with index 0.
juce::String KeyOf(const SettingKey& row, int index)
{
    return row.count == 0 ? juce::String(row.name) : juce::String(row.name) + juce::String(index);
}

// Makes one entry per key. An unmarked array lists all its elements before the next row; the run
// marked 2 gives motorLimitNeg0, motorLimitNegAct0, motorLimitPos0, motorLimitPosAct0, then
// motorLimitNeg1 and so on. The entries point into the given rows, so the vector passed in has to
// outlive them and must not be resized.
std::vector<SettingEntry> Expand(const std::vector<SettingKey>& rows)
{
    std::vector<SettingEntry> entries;
    // There is no increment here because i jumps to the end of the run at the bottom; end is at
    // least i + 1, so the loop moves on even for a single row.
    for (size_t i = 0; i < rows.size();)
    {
        // A run of rows with one interleave mark is read index by index.
        size_t end = i + 1;
        // Without this test, neighbouring unmarked rows, which all carry 0, would be taken for one
        // long run.
        if (rows[i].interleave != 0)
            while (end < rows.size() && rows[end].interleave == rows[i].interleave)
                ++end;
        // The first row's count rules the whole run: a longer partner would lose its last
        // elements, and a shorter one would get entries past its end.
        const int count = rows[i].count;
        // Single values and texts have a count of 0 but still need one entry, with index 0.
        for (int index = 0; index < std::max(count, 1); ++index)
            for (size_t r = i; r < end; ++r)
                entries.push_back({KeyOf(rows[r], index), &rows[r], index});
        i = end;
    }
    return entries;
}

// Step between array elements: 8 bytes for a real, 4 for integers, flags, colours and the
// kinematics id. Texts and rows without a field also get 4, which has no effect because their
// index is 0. A new setting type of another width must be added here.
size_t ElementSize(SettingType type)
{
    return type == SettingType::Real ? sizeof(double) : sizeof(int32_t);
}

} // namespace

// Steps in bytes, hence the cast to char: index 2 of a real array lies 16 bytes after its offset,
// index 2 of an integer array 8 bytes. The index is not checked, and the caller must cast the
// result to the type that row->type implies. Rows for stamps and recent files have no field, so
// their result must not be used.
void* SettingEntry::Field(SettingsData& s) const
{
    return reinterpret_cast<char*>(&s) + row->offset + static_cast<size_t>(index) * ElementSize(row->type);
}

// Read-only twin of the function above; the two calculations have to stay the same.
const void* SettingEntry::Field(const SettingsData& s) const
{
    return reinterpret_cast<const char*>(&s) + row->offset + static_cast<size_t>(index) * ElementSize(row->type);
}

const std::vector<SettingKey>& SettingKeys()
{
    // A static inside the function is built at the first call, so other static objects can use the
    // table during start-up regardless of the order in which source files are initialised.
    static const std::vector<SettingKey> table = BuildTable();
    return table;
}

const std::vector<SettingEntry>& SettingEntries()
{
    // Calling SettingKeys here completes the table first, and passing its reference straight on
    // makes the entries point into the lasting vector. Expanding a local copy would leave them
    // dangling.
    static const std::vector<SettingEntry> entries = Expand(SettingKeys());
    return entries;
}

// Finds the entry for an exact, case-sensitive key, and gives null if there is none. Array
// elements are found by their numbered key (motorLimitNeg0), not by the bare name. The stamps and
// the recent files give null as well, since they have no field to return. The pointer stays valid
// as long as the entries do, and the caller does not own it.
const SettingEntry* FindSettingEntry(const juce::String& key)
{
    // The lambda runs once, at the first call; later lookups use the finished map instead of
    // walking the whole list.
    static const std::unordered_map<std::string, const SettingEntry*> byKey = [] {
        std::unordered_map<std::string, const SettingEntry*> map;
        // The reference matters: the map stores the address of the vector's own element, whereas a
        // loop copy would be gone after each pass. Should a key occur twice, emplace keeps the
        // first entry.
        for (const auto& e : SettingEntries())
            if (e.row->type != SettingType::SaveStamps && e.row->type != SettingType::RecentFiles)
                map.emplace(e.key.toStdString(), &e);
        return map;
    }();
    const auto it = byKey.find(key.toStdString());
    return it == byKey.end() ? nullptr : it->second;
}
