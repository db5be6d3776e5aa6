// The modal state's defaults and their settings.
#include "interpreter/exec/ModalState.h"

#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cmath>

using Interpreter::ModalState;

namespace {

// Restores the live settings record after a test changed it.
struct ScopedSettings {
    // Copies the whole record, so a test may change any setting without listing it here. Declare
    // it before the first change.
    ScopedSettings() : saved(theSettings) {}
    ~ScopedSettings() { theSettings = saved; }
    SettingsData saved;
};

} // namespace

// Init must read the settings anew on each call and keep nothing from an earlier one.
TEST(ModalState, InitReadsTheSettingsAtTheMomentOfTheCall)
{
    ScopedSettings keep;
    theSettings.units = 1;
    theSettings.speedFeed = 800.0;
    theSettings.speedSpindle = 12000.0;
    // The expected 2.0 is the largest of the three and sits in the middle, so taking the first or
    // the last would fail.
    theSettings.motionBlendTolerance[0] = 0.5;
    theSettings.motionBlendTolerance[1] = 2.0;
    theSettings.motionBlendTolerance[2] = 1.0;
    theSettings.motionCAMTolerance = 0.01;

    ModalState m;
    m.Init();
    EXPECT_EQ(m.units, 1);
    EXPECT_EQ(m.feedPerMinute, 800.0);
    EXPECT_EQ(m.spindleSpeed, 12000.0);
    EXPECT_EQ(m.blendTolerance, 2.0);
    EXPECT_EQ(m.mergeTolerance, 0.01);

    // The same object is used again, so Init must also overwrite values that are already set.
    theSettings.units = 0;
    m.Init();
    EXPECT_EQ(m.units, 0);
}

// The units, feed and spindle speed follow the settings and are left out here, so no settings need
// to be saved.
TEST(ModalState, InitDefaults)
{
    ModalState m;
    m.Init();
    EXPECT_EQ(m.plane, 0);
    EXPECT_EQ(m.distanceMode, 0);
    EXPECT_EQ(m.arcDistanceMode, 1);
    EXPECT_EQ(m.rotaryDistanceMode, 0);
    EXPECT_EQ(m.feedMode, 0);
    // NaN is unequal even to itself, so only isnan can test for it.
    EXPECT_TRUE(std::isnan(m.maxSpindleSpeed));
    EXPECT_EQ(m.spindle, 0);
    EXPECT_EQ(m.outputs, 0u);
    for (int i = 0; i < Interpreter::kOutputCount; ++i) {
        EXPECT_FALSE(m.outputPinOn[i]);
        EXPECT_EQ(m.outputPwmDuty[i], 0.0);
    }
    EXPECT_EQ(m.feedOverrideEnabled, 1);
    EXPECT_EQ(m.spindleOverrideEnabled, 1);
    EXPECT_EQ(m.pauseEnabled, 1);
    EXPECT_EQ(m.thcEnabled, 1);
    EXPECT_EQ(m.transformationEnabled, 1);
    EXPECT_EQ(m.warpEnabled, 1);
    EXPECT_EQ(m.customScriptsEnabled, 1);
    EXPECT_EQ(m.coordinateSystem, 1);
    EXPECT_EQ(m.coordinateSystemOffsets.W, 0.0);
    EXPECT_EQ(m.workOffsets.X, 0.0);
    EXPECT_EQ(m.toolOffsets.Z, 0.0);
    EXPECT_EQ(m.axisOffsets.Y, 0.0);
    // Factors start at 1 and offsets at 0, the values that leave a position unchanged.
    EXPECT_EQ(m.scaleFactors.x, 1.0);
    EXPECT_EQ(m.scaleFactors.z, 1.0);
    EXPECT_EQ(m.scaleCentre.y, 0.0);
    EXPECT_EQ(m.rotationAngle, 0.0);
    EXPECT_EQ(m.cutterCompensation, 0);
    EXPECT_EQ(m.pathMode, 0);
    EXPECT_EQ(m.home2.C, 0.0);
    EXPECT_EQ(m.motionMode, 800);
}

TEST(ModalState, CopiesWhole)
{
    ModalState a;
    a.Init();
    a.outputPwmFrequency[7] = 1000.0;
    a.home1.W = 3.0;
    a.scaleCentre.z = -1.0;
    ModalState b;
    // Filled first, so the assignment has to replace existing values. The three members checked
    // are an array element, an axis value and a coordinate of the scale centre.
    b.Init();
    b = a;
    EXPECT_EQ(b.outputPwmFrequency[7], 1000.0);
    EXPECT_EQ(b.home1.W, 3.0);
    EXPECT_EQ(b.scaleCentre.z, -1.0);
}
