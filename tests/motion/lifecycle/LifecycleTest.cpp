/*
 * Checks how the machine-side objects are created, replaced and deleted, with one fixture that
 * clears them and restores the settings after a test. A small kinematics kind that counts its
 * living instances is registered at load time, so a test can pick it by id and see from the
 * counter when an old object really goes. The kinematics tests follow one path: set the id or a
 * parameter, apply the settings, take a reference, then collect what was retired. The others cover
 * repeated creation and deletion, the CSV import's dependence on these objects, and the
 * preparation of the interpreter.
 */
#include "motion/lifecycle/Lifecycle.h"

#include "controllers/discovery/ControllerList.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/KinematicsItem.h"
#include "interpreter/machine/MachineState.h"
#include "converters/csv/CSV2GCodeThread.h"
#include "interpreter/Interp.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Constructions less destructions of the counting kind. A leaked object leaves it above zero after
// the singletons are gone.
std::atomic<int> alive{0};

// A kinematics kind that counts its living objects and doubles every value.
class CountingKinematics : public KinematicsBase {
public:
    static constexpr int kId = 77;
    CountingKinematics() { ++alive; }
    ~CountingKinematics() override { --alive; }
    int GetIdx() const override { return kId; }
    // An empty list falls back to 2.0, the same factor a fresh object has.
    void SetParameters(const std::vector<double>& values) override { factor = values.empty() ? 2.0 : values[0]; }
    // Reports the default of 2.0 whatever the current factor is, so it does not read back what
    // SetParameters stored.
    void GetParameters(std::vector<double>& values) const override { values.push_back(2.0); }
    bool Forward(const double motor[9], double axis[9]) override
    {
        for (int i = 0; i < 9; ++i)
            axis[i] = motor[i] * factor;
        return true;
    }
    bool Inverse(const double axis[9], double motor[9]) override
    {
        for (int i = 0; i < 9; ++i)
            motor[i] = axis[i] / factor;
        return true;
    }
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return true; }

private:
    double factor = 2.0;
};

// Constructed at namespace scope, before the tests run, so that setting motionKinematics to 77
// finds this kind. Its one parameter, "factor", has index 0.
KinematicsItemStore<CountingKinematics> countingEntry(CountingKinematics::kId, "Counting", "test", {"factor"});

// The settings are global, so a copy is taken before a test changes them. The singletons go first
// in TearDown, while the settings they were made with are still in place. TearDown also runs when
// an ASSERT leaves the test early.
class Lifecycle : public ::testing::Test {
protected:
    void SetUp() override { saved = theSettings; }
    void TearDown() override
    {
        AppLifecycle::DeleteSingletons();
        theSettings = saved;
    }
    SettingsData saved;
};

} // namespace

TEST_F(Lifecycle, CreatesTheMachineSideOnceAndDeletesIt)
{
    theSettings.motionKinematics = 0; // unknown: falls back to id 1
    theSettings.motionEngineBuffer = 64;
    ASSERT_TRUE(AppLifecycle::CreateSingletons());
    EXPECT_TRUE(AppLifecycle::SingletonsExist());
    EXPECT_FALSE(AppLifecycle::CreateSingletons());
    ASSERT_NE(theControllerList.load(), nullptr);
    EXPECT_EQ(theControllerList.load()->GetCount(), 0); // creating it scans nothing
    ASSERT_NE(theKinematics, nullptr);
    EXPECT_EQ(theKinematics->GetIdx(), 1);
    ASSERT_NE(theMachineState.load(), nullptr);
    EXPECT_EQ(theMachineState.load()->controller, nullptr);
    ASSERT_NE(theMotionEngineBuffer.load(), nullptr);
    EXPECT_EQ(theMotionEngineBuffer.load()->GetSize(), 64);

    AppLifecycle::ConnectConfiguredController(); // the default settings choose the simulator
    EXPECT_TRUE(theMachineState.load()->isinit);
    EXPECT_EQ(theMachineState.load()->type, ControllerBase::kTypeSimulator);

    AppLifecycle::DeleteSingletons();
    EXPECT_FALSE(AppLifecycle::SingletonsExist());
    EXPECT_EQ(theControllerList.load(), nullptr);
    EXPECT_EQ(theKinematics, nullptr);
    EXPECT_EQ(theMachineState.load(), nullptr);
    EXPECT_EQ(theMotionEngineBuffer.load(), nullptr);
    EXPECT_EQ(AcquireKinematics(), nullptr);
    // A second call has to be harmless: TearDown makes one more after the test body in any case.
    AppLifecycle::DeleteSingletons(); // nothing left to delete
}

TEST_F(Lifecycle, ConvertersStartOnlyWhileTheMachineSideExists)
{
    korvtest::TempDir temp;
    const juce::File points = temp.file("points.csv");
    korvtest::writeFile(points, "1 2\n");
    ASSERT_TRUE(AppLifecycle::CreateSingletons());
    ASSERT_TRUE(StartCSV2GCode(points.getFullPathName()));
    AppLifecycle::DeleteSingletons(); // waits for the import to end
    EXPECT_FALSE(StartCSV2GCode(points.getFullPathName()));
    ASSERT_TRUE(AppLifecycle::CreateSingletons());
    EXPECT_TRUE(StartCSV2GCode(points.getFullPathName()));
}

TEST_F(Lifecycle, ReplacedKinematicsLivesUntilItsLastUserLetsGo)
{
    theSettings.motionKinematics = CountingKinematics::kId;
    ASSERT_TRUE(AppLifecycle::CreateSingletons()); // parameters from the store: the defaults
    EXPECT_EQ(countingEntry.GetParamValue(0), 2.0);
    countingEntry.SetParamValue(0, 3.0);
    AppLifecycle::ApplyKinematicsSettings();
    // True means that no retired object is left. The first one, with factor 2, had no user, so one
    // living object remains.
    EXPECT_TRUE(CollectRetiredKinematics());
    EXPECT_EQ(alive.load(), 1);
    // This reference pins the object with factor 3 through the next replacement.
    KinematicsRef inUse = AcquireKinematics();
    const double motor[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    double axis[9] = {};
    ASSERT_TRUE(inUse->Forward(motor, axis));
    EXPECT_EQ(axis[0], 3.0); // the entry's parameter values were applied

    countingEntry.SetParamValue(0, 4.0);
    AppLifecycle::ApplyKinematicsSettings(); // a new object with the new values
    EXPECT_NE(theKinematics, inUse.get());
    // Two are alive: the new object with factor 4 and the retired one with factor 3 that inUse
    // still holds.
    EXPECT_EQ(alive.load(), 2);
    EXPECT_FALSE(CollectRetiredKinematics());
    ASSERT_TRUE(inUse->Forward(motor, axis)); // still valid for its user
    EXPECT_EQ(axis[0], 3.0);

    inUse.reset();
    EXPECT_EQ(alive.load(), 2); // deleted by the message thread, not the last user
    EXPECT_TRUE(CollectRetiredKinematics());
    EXPECT_EQ(alive.load(), 1);
    ASSERT_TRUE(AcquireKinematics()->Forward(motor, axis));
    EXPECT_EQ(axis[0], 4.0);

    AppLifecycle::DeleteSingletons();
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(Lifecycle, SwappingKinematicsWhileAnotherThreadConvertsIsSafe)
{
    theSettings.motionKinematics = CountingKinematics::kId;
    ASSERT_TRUE(AppLifecycle::CreateSingletons());
    std::atomic<bool> done{false};
    std::atomic<int> conversions{0};
    std::thread decoder([&] {
        const double motor[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
        double axis[9];
        while (!done) {
            if (const KinematicsRef k = AcquireKinematics()) {
                if (k->Forward(motor, axis))
                    ++conversions;
            }
        }
    });
    // Makes at least 2000 swaps, then goes on until the decoder has done 1000 conversions. The cap
    // of 2000000 ends the loop even if the decoder never gets a turn. Even rounds choose id 1 and
    // odd rounds the counting kind, so the kind changes every time.
    for (int i = 0; i < 2000 || (conversions < 1000 && i < 2000000); ++i) {
        theSettings.motionKinematics = (i % 2 == 0) ? 1 : CountingKinematics::kId;
        AppLifecycle::ApplyKinematicsSettings();
    }
    // The decoder has to end before the deletion below, since a reference it still held could keep
    // an object alive and spoil the final count.
    done = true;
    decoder.join();
    EXPECT_GT(conversions.load(), 0);
    AppLifecycle::DeleteSingletons();
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(Lifecycle, StartUpPreparesTheMachineInterpreterWithTheSystemNamesAndTheProfileTables)
{
    korvtest::TempDir profile;
    profile.dir().getChildFile("ToolTable.txt").replaceWithText("T7 D6.0 Z12.5 ;drill\r\n");
    ASSERT_TRUE(AppLifecycle::CreateSingletons());
    // Emptied first, so the names found below must come from the preparation and not from an
    // earlier test.
    theInterp.runtime.systemParams.Clear();

    EXPECT_EQ(AppLifecycle::PrepareMachineInterpreter(profile.dir()), "");
    EXPECT_NE(theInterp.runtime.systemParams.Find("_x"), nullptr);
    EXPECT_NE(theInterp.runtime.systemParams.Find("_home1_x"), nullptr);
    ASSERT_NE(theInterp.setup.toolTable.Get(7), nullptr);
    EXPECT_DOUBLE_EQ(theInterp.setup.toolTable.Get(7)->offsets.Z, 12.5);
}
