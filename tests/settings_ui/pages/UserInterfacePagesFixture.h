/*
 * Supplies GUI tests with one action on a widget and two ready sets of extreme or unusual
 * settings. Both fill functions write straight into the SettingsData they are given and change
 * only the fields they name, so the rest of the caller's copy stays as it was. The first set holds
 * values a page should carry through unchanged; the second holds values a page has to clamp or
 * replace before it can show them. Type then plays the user on a page built from such a copy.
 */
#pragma once
// What the tests of the User Interface, Position, Geometry and Colors pages
// share: typing into a field, and two settings copies besides the defaults:
// a full profile (every key of the four pages set, none at its default) and
// one with every value at or beyond its range.
#include "SettingsUiFixture.h"

#include "kit/widgets/MySlider.h"

#include <limits>

namespace uipagestest {

// NaN is unequal even to itself, so a test that looks for this value in a field needs std::isnan,
// not a comparison.
inline constexpr double kUiNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kUiInf = std::numeric_limits<double>::infinity();

// Types text into the field's value box as the user's Return does.
inline void Type(MySliderBase& field, const juce::String& text)
{
    // The synchronous notification asks for listeners to be told before setText returns. The value
    // box pointer is used unchecked, so the field must have one.
    field.GetValueBox()->setText(text, juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
}

// Every key of the four pages away from its default, inside its range.
inline void FillUserInterfaceFullProfile(SettingsData& s)
{
    // 1 is the value the row tests call kInch, so a page loaded from this profile works in inch
    // mode.
    s.units = 1;
    s.displayResolution = 0.254;
    s.displayRefresh = 300;
    s.display3DRefresh = 700;
    s.displayLineLimit = 123456;
    s.displayTimeLimit = 90;
    s.displayLoopLimit = 5000;
    s.displayMenuSize = 30;
    s.displayMenuDlgSize = 26;
    s.displayToolbarSize = 64;
    // A switch set to 0 here is one whose default is not 0. When a default changes, its value here
    // must change too, or a test could no longer tell a key that was carried over from one that
    // was left alone.
    s.displayToolbarButtons = 0;
    s.displayToolbarHints = 0;
    // The four panel sizes are 50, 51, 52 and 53, all different, so a size that lands in another
    // panel's key shows up as a wrong number.
    s.displayPositionSize = 50;
    s.displayMainState = 0;
    s.displaySpeedPanel = 0;
    s.displaySpeedSize = 51;
    s.displaySpindlePanel = 0;
    s.displaySpindleSize = 52;
    s.displaySpindleRPM = 2;
    s.displayStateGCodes = 0;
    s.displayStateMCodes = 1;
    s.displayStateOtherCodes = 0;
    s.displayJogPanel = 2;
    s.displayJogSize = 53;
    s.displayJogCrossXY = 1;
    s.displayJogCrossUV = 1;
    s.displayIOState = 0;
    s.displayDialogNative = 0;
    s.displayDialogOptionApply = 1;
    s.displayDialogOptionModal = 1;
    s.displayGCodeTextSize = 20;
    s.displayHandleSize = 4;
    s.displayRunTimeCorrection = 2.5;
    s.displaySpindleCmd = 1;
    s.displayCoolantCmd = 1;
    s.displayCommandHistory = 1;
    s.displayAutoReload1 = 0;
    s.displayAutoReload2 = 0;

    s.displayNumberOfPosRows = 9;
    s.displayNumberOfDecimals = 4;
    // Reversed, but still each index from 0 to 8 exactly once, so the order contains no duplicate
    // and no gap.
    const int order[9] = {8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int i = 0; i < 9; ++i)
        s.displayAxisOrder[i] = order[i];
    s.displayWorkPosBtnMode = 0;
    s.displayMachinePosBtnMode = 0;

    s.displayCameraRotationX = 0.5;
    s.displayCameraRotationY = -1;
    s.displayCameraRotationZ = 3;
    s.displayCameraScaleX = -1;
    s.displayCameraScaleY = 1;
    s.displayCameraScaleZ = -2;
    s.displayAxisLink = 1;
    // The origins run from 100 to 900 and the orientations from 0.1 to 0.9, so a value stored
    // under the wrong axis is noticed.
    for (int i = 0; i < 9; ++i) {
        s.displayAxisEnabled[i] = i % 2;
        s.displayAxisOrigin[i] = 100.0 * (i + 1);
        s.displayAxisOrientation[i] = 0.1 * (i + 1);
    }

    s.displayColorSet = 3;
    // The literal is too large for int32_t. The cast keeps its 32 bits, and the stored number is
    // negative.
    s.displayColorCustom = static_cast<int32_t>(0xFF102030u);
    s.displayColorCustomWork = static_cast<int32_t>(0xFF405060u);
    s.displayColorCustomMachine = static_cast<int32_t>(0xFF708090u);
    s.displayColorCustomMotors = static_cast<int32_t>(0xFFA0B0C0u);
    s.displayColorCustomGCode = static_cast<int32_t>(0xFFD0E0F0u);
    s.color3DAlpha = 0.8;
    s.color3DThickness = 3;
    s.color3DBack = static_cast<int32_t>(0xFF123456u);
    // The one colour here whose top byte is not 0xFF, so code that drops or forces that byte would
    // change it.
    s.colorGCodeOther = static_cast<int32_t>(0x80654321u);
}

// Every value of the four pages at or beyond its range (NaN and infinities
// for the doubles).
inline void FillUserInterfaceBeyondRange(SettingsData& s)
{
    const int32_t low = std::numeric_limits<int32_t>::min();
    const int32_t high = std::numeric_limits<int32_t>::max();
    s.units = -9;
    // NaN makes both "below the minimum" and "above the maximum" false, so a clamp made of plain
    // comparisons lets it through.
    s.displayResolution = kUiNaN;
    s.displayRefresh = low;
    s.display3DRefresh = high;
    s.displayLineLimit = high;
    s.displayTimeLimit = low;
    s.displayLoopLimit = high;
    s.displayMenuSize = high;
    s.displayToolbarSize = low;
    s.displayPositionSize = high;
    s.displaySpeedSize = low;
    s.displaySpindleSize = high;
    s.displayJogSize = low;
    s.displayGCodeTextSize = high;
    s.displayHandleSize = kUiInf;
    s.displayRunTimeCorrection = -kUiInf;
    // The list holds pointers, so the loop writes into s itself. The value is neither 0 nor 1: a
    // test for "equal to 1" and a test for "not 0" read it differently.
    for (int32_t* flag : {&s.displayToolbarButtons, &s.displayToolbarHints, &s.displayMainState, &s.displaySpeedPanel,
                          &s.displaySpindlePanel, &s.displaySpindleRPM, &s.displayStateGCodes, &s.displayJogPanel,
                          &s.displayJogCrossXY, &s.displayIOState, &s.displayDialogNative,
                          &s.displayDialogOptionApply, &s.displayDialogOptionModal, &s.displaySpindleCmd,
                          &s.displayCommandHistory, &s.displayAutoReload1, &s.displayWorkPosBtnMode})
        *flag = high;
    for (int32_t* flag : {&s.displayStateMCodes, &s.displayStateOtherCodes, &s.displayJogCrossUV, &s.displayCoolantCmd,
                          &s.displayAutoReload2, &s.displayMachinePosBtnMode})
        *flag = low;

    s.displayNumberOfPosRows = high;
    s.displayNumberOfDecimals = low;
    // No entry is an axis index, and the same two values repeat. Code that looks up an axis by an
    // entry has to check it first.
    for (int i = 0; i < 9; ++i)
        s.displayAxisOrder[i] = i % 2 == 0 ? high : low;

    s.displayCameraRotationX = kUiNaN;
    s.displayCameraRotationY = kUiInf;
    s.displayCameraRotationZ = -1e300;
    s.displayCameraScaleX = kUiNaN;
    s.displayCameraScaleY = -kUiInf;
    s.displayCameraScaleZ = 1e300;
    s.displayAxisLink = low;
    for (int i = 0; i < 9; ++i) {
        s.displayAxisEnabled[i] = high;
        // The two arrays cycle through the same three kinds of value, one step apart: axis 0 gets
        // NaN here and minus infinity below, axis 1 gets 1e300 and NaN.
        s.displayAxisOrigin[i] = i % 3 == 0 ? kUiNaN : i % 3 == 1 ? 1e300 : -kUiInf;
        s.displayAxisOrientation[i] = i % 3 == 0 ? -kUiInf : i % 3 == 1 ? kUiNaN : 1e300;
    }

    // The packed colours are not written here and keep what the caller's copy held.
    s.displayColorSet = high;
    s.color3DAlpha = kUiNaN;
    s.color3DThickness = -kUiInf;
}

} // namespace uipagestest
