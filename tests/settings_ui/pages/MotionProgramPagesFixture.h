#pragma once
// What the tests of the Motion Advanced, Blend, Kinematic, Program Options,
// Home, Measure and Scripts pages share: a copy with every value of these
// pages set away from its default (the full profile), a copy with every
// value at or beyond its range, and typing into a numeric field.
#include "SettingsUiFixture.h"

#include "kit/widgets/MySlider.h"
#include "interpreter/run/HeadlessRun.h"
#include "settings/MySettings.h"
#include "settings/SettingsIO.h"

#include <cmath>
#include <limits>

namespace motionprogramtest {

inline constexpr double kPi = 3.14159265358979323846;

// Every value the seven pages show, none at its default.
inline void FillFullProfile(SettingsData& s)
{
    s.cycleTime = 0.004;
    s.motionEngineBuffer = 65536;
    s.deviceBuffer = 64;
    s.deviceMaxPacket = 12;
    s.readAhead = 800;
    s.curveTolerance = 0.02;
    s.motionCAMTolerance = 0.005;
    s.motionBlendBacklash = 2;
    for (int g = 0; g < 3; ++g) {
        s.motionBlendTolerance[g] = 0.5 + g;
        s.motionJoinAngle[g] = kPi / (2 + g);
        s.motionBreakAngle[g] = kPi / (1.5 + g);
    }
    s.motionKinematics = 1;
    s.speedTraverse = 5000;
    s.speedTraverseABC = 3600;
    s.speedFeed = 1200;
    s.speedHome = 250;
    s.speedProbe = 50;
    s.speedSpindle = 18000;
    SetSettingText(s.gcodeSubprocedureFolders, "/home/cnc/sub\n/opt/korvander/sub");
    SetSettingText(s.gcodeExecWhitelist, "/usr/bin/true\nnotify-send");
    for (int axis = 0; axis < 9; ++axis) {
        s.homeOrder[axis] = (axis + 2) % 10;
        s.homeDir[axis] = axis % 3 - 1;
        s.homePos[axis] = 10.5 * (axis + 1) * (axis % 2 == 0 ? 1 : -1);
    }
    s.homeSwitchHysteresis = 1.25;
    s.refSensorPin[0] = 3;
    s.refSensorPin[1] = 8;
    s.probeSensorSizeXY = 4;
    s.probeSensorDistZ = 5;
    s.probeSensorDistXY = 6;
    s.probeSensorSizeZ = -2.5;
    s.probeSensorPos[0] = -100;
    s.probeSensorPos[1] = 200.25;
    s.probeSensorPos[2] = -30;
}

// Every value of the seven pages at or beyond its range, or no number.
inline void FillBeyondRange(SettingsData& s)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    s.units = 1;
    s.cycleTime = 0;
    s.motionEngineBuffer = std::numeric_limits<int32_t>::max();
    s.deviceBuffer = std::numeric_limits<int32_t>::min();
    s.deviceMaxPacket = 1000;
    s.readAhead = -5;
    s.curveTolerance = nan;
    s.motionCAMTolerance = -inf;
    s.motionBlendBacklash = 7;
    for (int g = 0; g < 3; ++g) {
        s.motionBlendTolerance[g] = inf;
        s.motionJoinAngle[g] = nan;
        s.motionBreakAngle[g] = -1e300;
    }
    s.motionKinematics = -12;
    s.speedTraverse = 1e300;
    s.speedTraverseABC = -1;
    s.speedFeed = nan;
    s.speedHome = 0;
    s.speedProbe = inf;
    s.speedSpindle = -inf;
    for (int axis = 0; axis < 9; ++axis) {
        s.homeOrder[axis] = axis % 2 == 0 ? 42 : -3;
        s.homeDir[axis] = axis % 2 == 0 ? 5 : -9;
        s.homePos[axis] = axis % 2 == 0 ? 1e12 : nan;
    }
    s.homeSwitchHysteresis = -inf;
    s.refSensorPin[0] = 99;
    s.refSensorPin[1] = -4;
    s.probeSensorSizeXY = nan;
    s.probeSensorDistZ = -1;
    s.probeSensorDistXY = 2e6;
    s.probeSensorSizeZ = -inf;
    s.probeSensorPos[0] = nan;
    s.probeSensorPos[1] = inf;
    s.probeSensorPos[2] = -1e9;
}

// A profile folder whose settings file holds what fill put into the record,
// written by the settings writer and read back through the settings loader
// (which limits every value to its range): the record a dialog would open
// over. The live record is put back afterwards.
inline SettingsData LoadedProfile(const juce::File& folder, void (*fill)(SettingsData&))
{
    const SettingsData live = theSettings;
    {
        MySettings store(folder.getChildFile("Settings.settings"), "Settings");
        theMySettings = &store;
        fill(theSettings);
        SaveSettings();
        theMySettings = nullptr;
    }
    Interpreter::LoadRunSettings(folder);
    SettingsData loaded = theSettings;
    theSettings = live;
    return loaded;
}

// Types text into a numeric field as the user does (then Return).
inline void Type(MySlider& field, const juce::String& text)
{
    field.GetValueBox()->setText(text, juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
}

// Texts that hold no usable number or one far beyond any range.
inline const juce::StringArray& StrangeTexts()
{
    static const juce::StringArray texts = {"abc", "", "-", "1e400", "-1e400", "nan", "inf", "1/0",
                                            "0/0", "--5", "99999999999999999999", "-0", ",", "1e-400"};
    return texts;
}

} // namespace motionprogramtest
