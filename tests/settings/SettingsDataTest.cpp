/*
 * Checks the settings record at two levels: the byte layout that an outside reader depends on, and
 * the helpers that move text in and out of its fixed char16_t fields. The layout tests expand one
 * field list into a table of offsets, sizes and alignments, then walk it in order and recompute
 * where each field has to start. The text tests write with SetSettingText and read back with
 * GetSettingText on local arrays, covering cuts, zero filling and surrogate pairs. None of them
 * changes the global record; the width test names it only inside sizeof, which evaluates nothing.
 */
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Every field of the record in its exported order. A host reads the record
// at fixed offsets, so each field must follow the previous one at its natural
// alignment: no field added, dropped, moved or packed differently.
#define RECORD_FIELDS \
    F(noSave) F(profileName) F(profilesFolder) F(firmware) F(serial) F(os) F(cpu) F(mem) F(gfx) F(commCnt) \
    F(commSd) F(commRd) F(commErr) F(commDpl) F(cnt) F(tim) F(settingsPageNumber) F(description) F(units) \
    F(machineType) F(notes) F(password) F(passwordEntered) F(lang) F(displayX) F(displayY) F(displayW) \
    F(displayH) F(displayState) F(displayBar1) F(displayBar2) F(displayTabPos) F(displayTabState) \
    F(displayTabStateScroll) F(displayDlgX) F(displayDlgY) F(displayLogX) F(displayLogY) F(displayLogW) \
    F(displayLogH) F(displayEditX) F(displayEditY) F(displayEditW) F(displayEditH) F(displayCamX) \
    F(displayCamY) F(displayCamW) F(displayCamH) F(displayCamSld) F(displayCamScale) \
    F(displayNumberOfPosRows) F(displayNumberOfDecimals) F(displayAxisOrder) F(displayDoEval) \
    F(displaySpindleRPM) F(displaySpindleCmd) F(displayCoolantCmd) F(displayStateGCodes) \
    F(displayStateMCodes) F(displayStateOtherCodes) F(displayJogPanel) F(displayJogCrossXY) \
    F(displayJogCrossUV) F(displayResolution) F(displayRefresh) F(display3DRefresh) F(displayLineLimit) \
    F(displayTimeLimit) F(displayLoopLimit) F(displayMenuSize) F(displayMenuDlgSize) F(displayToolbarSize) \
    F(displayToolbarButtons) F(displayToolbarHints) F(displayPositionSize) F(displayMainState) \
    F(displaySpeedPanel) F(displaySpeedSize) F(displaySpindlePanel) F(displaySpindleSize) F(displayJogSize) \
    F(displayIOState) F(displayDialogNative) F(displayDialogOptionModal) F(displayDialogOptionApply) \
    F(displayGCodeTextSize) F(displayHandleSize) F(displayRunTimeCorrection) F(displayWorkPosBtnMode) \
    F(displayMachinePosBtnMode) F(displayCommandHistory) F(displayAutoReload1) F(displayAutoReload2) \
    F(displayColorSet) F(displayColorCustom) F(displayColorCustomWork) F(displayColorCustomMachine) \
    F(displayColorCustomMotors) F(displayColorCustomGCode) F(displayCameraPanX) F(displayCameraPanY) \
    F(displayCameraAngleX) F(displayCameraAngleY) F(displayCameraAngleZ) F(displayCameraFieldOfView) \
    F(displayCameraPerspectiveX) F(displayCameraPerspectiveY) F(displayCameraRotationX) \
    F(displayCameraRotationY) F(displayCameraRotationZ) F(displayCameraScaleX) F(displayCameraScaleY) \
    F(displayCameraScaleZ) F(displayAxisLink) F(displayAxisEnabled) F(displayAxisOrigin) \
    F(displayAxisOrientation) F(displayFollowPosition) F(displayGrid) F(displayAxesLines) \
    F(displayAxesCenter) F(displayLimits) F(displayExtents) F(displayToolpathHistory) F(displayGauges) \
    F(displayHoover) F(displayCompleted) F(displayDepthTest) F(displayMultisample) F(displayObjects) \
    F(displayPanelPos) F(displayPanel3D) F(displayPanelGCode) F(color3DBack) F(color3DAxes) F(color3DGrid) \
    F(color3DLimits) F(color3DExtents) F(color3DExtentsFeed) F(color3DGauges) F(color3DAlpha) \
    F(color3DThickness) F(color3DToolpathTraverse) F(color3DToolpathLine) F(color3DToolpathArc) \
    F(color3DToolpathSync) F(color3DToolpathProbe) F(color3DToolpathSelected) F(color3DToolpathCompleted) \
    F(color3DToolpathHover) F(color3DToolpathHistory) F(color3DPositionPos) F(color3DPositionSim) \
    F(color3DPositionG28) F(color3DPositionG30) F(color3DWire) F(color3DWireSkin) F(colorGCodeLineNo) \
    F(colorGCodeGWord) F(colorGCodeMWord) F(colorGCodeAxisWord) F(colorGCodeIJKRWord) F(colorGCodeNWord) \
    F(colorGCodeOWord) F(colorGCodeSWord) F(colorGCodeTWord) F(colorGCodeFWord) F(colorGCodeNumber) \
    F(colorGCodeParam) F(colorGCodeExpression) F(colorGCodeComment) F(colorGCodeScript) F(colorGCodeOther) \
    F(colorGCodeError) F(colorCam) F(fileLastOpen) F(fileRecentSize) F(connectionTypeUSB) \
    F(connectionTypeNetwork) F(connectionAdapterIP) F(connectionPort) F(connectionPrimaryDevice) \
    F(connectionPrimarySerial) F(connectionPrimaryIP) F(connectionPrimaryPort) F(connectionPrimaryIdent) \
    F(transWarpRes) F(simPosition) F(simBacklash) F(simBacklashEnabled) F(gcodeOptionalBlock) \
    F(gcodeSubprocedureFolders) F(gcodeExecWhitelist) F(cameraOffset1) F(cameraOffset2) F(motorStepWidth) \
    F(motorEnable) F(motorEnableInvert) F(motorEnableEStop) F(motorEnableDynamic) F(motorOutputOrder) \
    F(motorOutputReverse) F(motorOutputInvert) F(motorStepsPerUnit) F(motorBacklash) F(motorBacklashType) \
    F(motorMaxSpeed) F(motorMaxAcceleration) F(motorMaxDeceleration) F(motorLimitNeg) F(motorLimitNegAct) \
    F(motorLimitPos) F(motorLimitPosAct) F(refLimitNegPin) F(refLimitPosPin) F(refSensorPin) F(thcAxis) \
    F(thcPin) F(thcRangeMin) F(thcRangeMax) F(thcSpeed) F(speedTraverse) F(speedTraverseABC) F(speedFeed) \
    F(speedHome) F(speedProbe) F(speedTraverseOverride) F(speedFeedOverride) F(speedSpindle) \
    F(speedSpindleOverride) F(homeOrder) F(homeDir) F(homePos) F(homeSwitchHysteresis) F(probeSensorPos) \
    F(probeSensorSizeZ) F(probeSensorSizeXY) F(probeSensorDistZ) F(probeSensorDistXY) F(singleStepEnabled) \
    F(pauseOptionalEnabled) F(ignoreLimits) F(jogSpeed) F(jogStep) F(jogTimeout) F(jogPotCenter) \
    F(jogPotCenterR0) F(jogPotCenterR1) F(cycleTime) F(motionEngineBuffer) F(deviceBuffer) \
    F(deviceMaxPacket) F(readAhead) F(curveTolerance) F(arcInterpolation) F(motionCAMTolerance) \
    F(motionBlendBacklash) F(motionBlendTolerance) F(motionJoinAngle) F(motionBreakAngle) \
    F(motionKinematics) F(motionMaxSpeed) F(motionMaxAcceleration) F(motionMaxDeceleration) \
    F(motionLimitNeg) F(motionLimitNegAct) F(motionLimitPos) F(motionLimitPosAct) F(ioOutputInvert) \
    F(ioOutputRCServoLo) F(ioOutputRCServoHi) F(ioOutputSpindlePin) F(ioOutputSpindleDirPin) \
    F(ioOutputSpindleSpeedPin) F(ioOutputSpindleSpeedMin) F(ioOutputSpindleSpeedMax) \
    F(ioOutputSpindleUsePWM) F(ioOutputSpindleUsePWMFreq) F(ioOutputSpindleUseRC) \
    F(ioOutputSpindleTimeStart) F(ioOutputSpindleTimeStop) F(ioOutputMistPin) F(ioOutputFloodPin) \
    F(ioInputInvert) F(ioLimitInvert) F(ioJogInvert) F(ioEStopEnabled) F(ioEStopInvert) F(ioErrorEnabled) \
    F(ioErrorInvert) F(ioMPGEnabled) F(ioMPGPPR) F(ioMPGReverse) F(ioMPGMode) F(ioMPGModeValue) \
    F(ioSpindlePPR) F(ioSpindleReverse) F(ioSpindleIdxPPR) F(ioSpindleIdxInvert) F(ioSpindleIdxDebounce) \
    F(ioEncPPR) F(ioEncReverse) F(ioExtFreq) F(ioExtSEL1Invert) F(ioExtSEL2Invert) F(ioTXBaudRate) \
    F(ioI2CFreq) F(driverCurrent) F(driverMicrostepping) F(importCAD_ScriptEnabled) F(importCAD_UnitsMM) \
    F(importCAD_Scale) F(importCAD_Extents) F(importCAD_InterpolateArcs) F(importCAD_Loops) \
    F(importCAD_FeedSpeed) F(importCAD_PlungeSpeed) F(importCAD_UseToolChange) \
    F(importCAD_UseToolChangePause) F(importCAD_UseSpindle) F(importCAD_SpindleSpeed) F(importCAD_UseFlood) \
    F(importCAD_UseMist) F(importCAD_Mode) F(importCAD_UseUVW) F(importCAD_Plane) \
    F(importCAD_SafeHeightEnabled) F(importCAD_SafeHeight) F(importCAD_StartHeight) F(importCAD_StepDown) \
    F(importCAD_CutHeight) F(importCAD_TabEnabled) F(importCAD_TabDistance) F(importCAD_TabSize) \
    F(importCAD_TangKnifeEnabled) F(importCAD_BottomOffSpindle) F(importCAD_BottomOffFlood) \
    F(importCAD_BottomOffMist) F(importCAD_BottomOffDelay) F(importCAD_BottomOffPause) \
    F(importCAD_TopOffSpindle) F(importCAD_TopOffFlood) F(importCAD_TopOffMist) F(importCAD_TopOffDelay) \
    F(importCAD_TopOffPause) F(importCAD_TopOnSpindle) F(importCAD_TopOnFlood) F(importCAD_TopOnMist) \
    F(importCAD_TopOnDelay) F(importCAD_TopOnPause) F(importCAD_BottomOnSpindle) F(importCAD_BottomOnFlood) \
    F(importCAD_BottomOnMist) F(importCAD_BottomOnDelay) F(importCAD_BottomOnPause) \
    F(importGerber_ScriptEnabled) F(importGerber_FeedSpeed) F(importGerber_PlungeSpeed) \
    F(importGerber_SafeHeight) F(importGerber_StartHeight) F(importGerber_UseToolChange) \
    F(importGerber_Mirror) F(importGerber_PCBSizeX) F(importGerber_PCBSizeY) F(importGerber_UseSpindle) \
    F(importGerber_SpindleSpeed) F(importGerber_UseFlood) F(importGerber_UseMist) \
    F(importGerber_UsePolygons) F(importGerber_UseTracks) F(importGerber_UsePads) \
    F(importGerber_UsePadsWithHoles) F(importGerber_MarkPadsCircle) F(importGerber_MarkPadsRectangle) \
    F(importGerber_MarkPadsOval) F(importGerber_MarkPadsPolygon) F(importGerber_MarkPadsOther) \
    F(importGerber_MarkPadsCutHeight) F(importGerber_MarkPadsPause) F(importGerber_MarkPadsToolNumber) \
    F(importGerber_DrillPadsCircle) F(importGerber_DrillPadsRectangle) F(importGerber_DrillPadsOval) \
    F(importGerber_DrillPadsPolygon) F(importGerber_DrillPadsOther) F(importGerber_DrillPadsCutHeight) \
    F(importGerber_DrillPadsPause) F(importGerber_DrillPadsToolNumber) F(importGerber_CutModeIsolation) \
    F(importGerber_CutModeCenterline) F(importGerber_CutModePasses) F(importGerber_CutModeCutHeight) \
    F(importGerber_CutModePause) F(importGerber_CutModeToolNumber) F(importGerber_CutModeToolDiameter) \
    F(importGerber_ClearCopperEnabled) F(importGerber_ClearCopperOutline) F(importGerber_ClearCopperBorder) \
    F(importGerber_ClearCopperCutHeight) F(importGerber_ClearCopperPause) \
    F(importGerber_ClearCopperToolNumber) F(importGerber_ClearCopperToolDiameter) \
    F(importNCDrill_ScriptEnabled) F(importNCDrill_FeedSpeed) F(importNCDrill_PlungeSpeed) \
    F(importNCDrill_SafeHeight) F(importNCDrill_StartHeight) F(importNCDrill_CutHeight) \
    F(importNCDrill_UseToolChange) F(importNCDrill_UseSpindle) F(importNCDrill_UseFlood) \
    F(importNCDrill_UseMist) F(importNCDrill_Mirror) F(importNCDrill_PCBSizeX) F(importNCDrill_PCBSizeY)

// One row of the layout table. The numbers come from the compiler's own view of SettingsData, so
// the test compares the real layout with a recomputed one, not with numbers typed in by hand.
struct FieldPlace
{
    // The field's name as written in the list, used to say which field failed.
    const char* name;
    // All three are in bytes. For an array field the size covers the whole array, while the
    // alignment is that of a single element.
    size_t offset, size, alignment;
};

// Turns one list entry into one initialiser. The trailing comma lets the entries stand next to
// each other inside the braces below, and stripping the array extents leaves the element type for
// alignof.
#define F(name) FieldPlace{#name, offsetof(SettingsData, name), sizeof(SettingsData::name), \
                           alignof(std::remove_all_extents_t<decltype(SettingsData::name)>)},
// The order here is the order of the list, not one sorted by offset. That is what lets the walk
// below notice two fields that have changed places.
const std::vector<FieldPlace> kRecordOrder = {RECORD_FIELDS};
#undef F

// Rounds value up to the next multiple of alignment and leaves an exact multiple as it is. For 526
// and 4 it computes 529 / 4 = 132, then 132 * 4 = 528. The alignment must not be zero, which holds
// for results of alignof.
size_t AlignUp(size_t value, size_t alignment)
{
    // The integer division drops the remainder, so adding alignment - 1 first is what makes this
    // round up, not down.
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

TEST(SettingsData, FieldsFollowEachOtherAtNaturalAlignment)
{
    // The first byte after the previous field. Starting at 0 requires the first listed field to
    // sit at the very start of the record.
    size_t end = 0;
    for (const auto& field : kRecordOrder)
    {
        // For example, noSave takes bytes 0 to 3, so profileName with its 2-byte units must start
        // at 4. Its 522 bytes end at 526, and a following 4-byte field would have to start at 528.
        // A gap larger than the alignment needs, or a packed field, fails here.
        EXPECT_EQ(field.offset, AlignUp(end, field.alignment)) << field.name;
        // Continues from the real offset, not from the expected one, so a single displaced field
        // is reported where it happens and does not make all later fields fail as well.
        end = field.offset + field.size;
    }
    // The padding at the end belongs to the layout too: the whole size is rounded up to the
    // strictest alignment in the record.
    EXPECT_EQ(sizeof(SettingsData), AlignUp(end, alignof(SettingsData)));
    // A field added both to the struct and to the list would still satisfy the offset checks, so
    // the number of fields is pinned separately.
    EXPECT_EQ(kRecordOrder.size(), 415u);
}

// The offset walk takes each size from the compiler and would accept a field whose type had
// changed together with its neighbours' positions. These samples pin the element widths and array
// lengths themselves.
TEST(SettingsData, WidthsOfTheExportedTypes)
{
    EXPECT_EQ(sizeof(theSettings.noSave), 4u);
    EXPECT_EQ(sizeof(theSettings.cycleTime), 8u);
    // Text fields are counted in 2-byte UTF-16 units, and the count includes the terminating zero:
    // 261 units are 522 bytes.
    EXPECT_EQ(sizeof(theSettings.profileName), 261u * 2);
    EXPECT_EQ(sizeof(theSettings.password), 32u * 2);
    // The longest text this field can hold is 5199 units, as one of the 5200 is kept for the zero.
    EXPECT_EQ(sizeof(theSettings.gcodeSubprocedureFolders), 5200u * 2);
    // Nine doubles make 72 bytes. The per-axis arrays are indexed 0 to 8.
    EXPECT_EQ(sizeof(theSettings.motorStepsPerUnit), 9u * 8);
    EXPECT_EQ(sizeof(theSettings.ioJogInvert), 11u * 4);
    EXPECT_EQ(sizeof(theSettings.displayTabStateScroll), 20u * 4);
}

TEST(SettingsDataText, FieldKeepsItsTerminatingZeroAndZeroFillsTheTail)
{
    char16_t field[8];
    // Fills the array with a non-zero pattern first, so that a unit the setter fails to write
    // shows up as 0x5555 and does not pass for a zero.
    std::memset(field, 0x55, sizeof(field));
    // Eleven characters go into eight units: seven are kept and the last unit is the terminator.
    SetSettingText(field, "abcdefghijk");
    EXPECT_EQ(GetSettingText(field), "abcdefg");
    EXPECT_EQ(field[7], 0);

    // A shorter text over a longer one. Writing only "xy" and one zero would read back correctly
    // but leave "defg" in units 3 to 6.
    SetSettingText(field, "xy");
    EXPECT_EQ(GetSettingText(field), "xy");
    // The whole tail must be zero, because the record is compared and read as raw memory, where
    // old characters would count as a difference.
    for (size_t i = 2; i < 8; ++i)
        EXPECT_EQ(field[i], 0) << i;
}

TEST(SettingsDataText, LimitBelowCapacityAndSurrogatePairs)
{
    char16_t field[16] = {};
    // The last argument limits the text to fewer units than the array could hold. It does not
    // count the terminator: a limit of 4 keeps four characters.
    SetSettingText(field, 16, "0123456789", 4);
    EXPECT_EQ(GetSettingText(field), "0123");

    // U+1F600 takes two units: it is kept whole or not at all.
    const auto smiley = juce::String::charToString(static_cast<juce::juce_wchar>(0x1f600));
    // "ab" uses two units and the pair needs two more, four in all. With a limit of 3 only half of
    // the pair would fit, so the text ends after "ab".
    SetSettingText(field, 16, "ab" + smiley, 3);
    EXPECT_EQ(GetSettingText(field), "ab");
    SetSettingText(field, 16, "ab" + smiley, 4);
    EXPECT_EQ(GetSettingText(field), "ab" + smiley);
    // The two halves come from 0x1f600 - 0x10000 = 0xf600. Its upper ten bits, 0x3d, are added to
    // 0xd800, and its lower ten, 0x200, to 0xdc00.
    EXPECT_EQ(field[2], 0xd83d);
    EXPECT_EQ(field[3], 0xde00);
}

TEST(SettingsDataText, UnpairedSurrogateReadsAsReplacementCharacter)
{
    // A high surrogate followed by an ordinary letter. The reader must replace just that one unit
    // and still deliver the 'b' after it, not consume it as the missing second half.
    char16_t field[4] = {u'a', 0xd800, u'b', 0};
    EXPECT_EQ(GetSettingText(field), "a" + juce::String::charToString(static_cast<juce::juce_wchar>(0xfffd)) + "b");
}

TEST(SettingsDataText, NonAsciiTextRoundTrips)
{
    char16_t field[32] = {};
    // The literal holds UTF-8 bytes, so it has to go through CharPointer_UTF8; a plain char
    // pointer given to juce::String is meant for ASCII. Both special characters fit in one UTF-16
    // unit each, so no pairs are involved here.
    const auto text = juce::String(juce::CharPointer_UTF8("Fr\xc3\xa4se \xe2\x82\xac"));
    SetSettingText(field, text);
    EXPECT_EQ(GetSettingText(field), text);
}
