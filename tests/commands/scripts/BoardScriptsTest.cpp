// The homing and probing scripts on the fake board over the network, in a
// world with limit switches, a plane to touch and a bore: the board stops
// where the switch or the probe touches, and the scripts take it from there.
#include "MachineScriptsRig.h"
#include "SensorBoard.h"

#include "controllers/board/BoardDriver.h"
#include "interpreter/machine/ControllerFactory.h"

#include <cmath>

namespace scripttest {
namespace {

using enginetest::Shown;
using enginetest::WaitFor;
using sensortest::Point;

constexpr int kHome = 1006;
constexpr double kStep = 1.0 / 100; // one motor step at the default steps per millimetre

// Derived fixtures fill start and world in their Connect and call this class's Connect last,
// because that call hands start to the world and opens the connection. Their Adjust calls the base
// first and then overrides single settings.
class BoardScripts : public MachineScriptsRig {
protected:
    void Adjust(SettingsData& s) override
    {
        enginetest::LimitsOff(s);
        s.refSensorPin[0] = 1;
        s.speedProbe = 3000;
        s.speedHome = 6000;
        s.probeSensorSizeZ = 5;
        s.probeSensorSizeXY = 2;
        s.probeSensorDistZ = 2;
        s.probeSensorDistXY = 3;
        // Clears homing order, direction and limit pins for the nine axes, so a derived fixture
        // configures just the axes it homes and no other switch can take part.
        for (int axis = 0; axis < 9; ++axis) {
            s.homeOrder[axis] = 0;
            s.homeDir[axis] = 0;
            s.refLimitNegPin[axis] = s.refLimitPosPin[axis] = 0;
        }
    }

    void Connect() override
    {
        // The order matters: the board must exist before the world attaches to it and before its
        // port can be read, and the driver must be registered before ConnectConfigured picks a
        // controller.
        fake = std::make_unique<fakeboard::FakeBoard>();
        world.Attach(*fake, theSettings.motorStepsPerUnit, start);
        // The controller kind sits in the upper 16 bits of the device number, above the value in
        // the lower half.
        theSettings.connectionPrimaryDevice = (kControllerKindNetworkBoard << 16) | 50;
        theSettings.connectionPrimarySerial = 123;
        theSettings.connectionPrimaryIP = fakeboard::FakeBoard::Address();
        theSettings.connectionPrimaryPort = fake->UdpPort();
        RegisterBoardDriver();
        machine->ConnectConfigured();
        ASSERT_TRUE(machine->isinit);
        ASSERT_TRUE(machine->versionOk);
    }

    // The rig shuts down first, while the board it is connected to still exists. Then the
    // registered creator is removed, so that it does not leak into later tests, and the board goes
    // last.
    void TearDown() override
    {
        MachineScriptsRig::TearDown();
        SetControllerCreator(DriverChoice::Board, nullptr);
        fake.reset();
    }

    bool Drained() override { return WaitFor([&] { return static_cast<bool>(machine->bufferempty); }); }
    double Machine(int axis) override { return machine->machine[axis]; }

    // Under the board's lock.
    template <typename F>
    auto World(F&& f)
    {
        // The callback gets the world and the board model together. Its result is returned by
        // value, so the lists from Trips and Contacts are copies that stay valid after the lock is
        // released.
        return fake->With([&](fakeboard::BoardModel& model) { return f(world, model); });
    }
    Point Physical()
    {
        return World([](sensortest::SensorWorld& w, fakeboard::BoardModel& m) { return w.Physical(m); });
    }
    std::vector<std::string> Trips()
    {
        return World([](sensortest::SensorWorld& w, fakeboard::BoardModel&) { return w.trips; });
    }
    std::vector<Point> Contacts()
    {
        return World([](sensortest::SensorWorld& w, fakeboard::BoardModel&) { return w.contacts; });
    }

    // Runs a command through the dispatcher and waits for its run, answering
    // the message dialogs it shows with "OK"; the texts they showed.
    std::vector<juce::String> RunAnswering(int id)
    {
        // Taken before the start as well, so a run that ends before the first poll still counts as
        // done.
        const int before = runsDone.load();
        // Counted before the run starts: the engine's thread may show the
        // run's first dialog before this thread returns from the start.
        size_t answered = Shown::Get().Alerts().size();
        EXPECT_TRUE(command->ExecuteIfEnabled(id)) << id;
        std::vector<juce::String> texts;
        const bool ended = WaitFor([&] {
            const std::vector<enginetest::Alert> alerts = Shown::Get().Alerts();
            // The index carries over between polls, so an alert is collected once even when
            // several appear between two of them. The texts keep the order in which they were
            // shown.
            for (; answered < alerts.size(); ++answered) {
                texts.push_back(alerts[answered].text);
                // Just this kind waits for an answer, and without one the script would hang until
                // the timeout. Other alerts are recorded and left alone.
                if (alerts[answered].kind == 3)
                    Shown::Get().Answer(answered, 1);
            }
            return runsDone.load() > before;
        }, 30000);
        // Read for the failure text: a script that hangs then reports which wait it is stuck in.
        // EXPECT is used because ASSERT cannot be used in a function that returns a value.
        const MotionEngine::Waits waits = engine->GetWaits();
        EXPECT_TRUE(ended) << id << ": engine state " << engine->GetState() << ", interpolator "
                           << engine->GetInterpState() << ", word " << engine->GetCtrl() << ", waits controller "
                           << waits.controller << " input " << waits.input << " dialog " << waits.messageDialog
                           << " pause " << waits.pauseStop << " probe " << waits.probeKind << ", buffer empty "
                           << machine->bufferempty << ", connected " << machine->IsConnected();
        // The end of the run can come before the board has worked off its buffer. Waiting for both
        // makes the positions that the tests read next final.
        EXPECT_TRUE(WaitIdle() && Drained());
        // Brings the command states up to date after the run, because the next call goes through
        // ExecuteIfEnabled again.
        command->UpdateStates(0, 0);
        return texts;
    }

    Point start{};
    std::unique_ptr<fakeboard::FakeBoard> fake;
    // Outlives the board it is attached to, since TearDown destroys the board before the fixture's
    // members go.
    sensortest::SensorWorld world;
};

class BoardHome : public BoardScripts {
protected:
    void Adjust(SettingsData& s) override
    {
        BoardScripts::Adjust(s);
        // Z first towards plus, then X and Y towards minus (X before Y).
        s.homeOrder[2] = 1;
        s.homeDir[2] = 1;
        // X and Y share order 2, so the tie is settled by the axis number.
        s.homeOrder[0] = s.homeOrder[1] = 2;
        s.homeDir[0] = s.homeDir[1] = -1;
        // A is never homed: its direction lies between -0.5 and 0.5.
        s.homeOrder[3] = 1;
        s.homeDir[3] = 0.3;
        // The pins match the homing directions: plus for Z, minus for X and Y. An axis whose pin
        // on that side is 0 ends the script with a message.
        s.refLimitPosPin[2] = 3;
        s.refLimitNegPin[0] = 1;
        s.refLimitNegPin[1] = 2;
        // With the hysteresis of 1, these limits give the readings at the switches: Z reads 0 + 1
        // = 1, X reads -300 - 1 = -301 and Y reads -200 - 1 = -201.
        s.motorLimitPos[2] = 0;
        s.motorLimitNeg[0] = -300;
        s.motorLimitNeg[1] = -200;
        s.homeSwitchHysteresis = 1;
        s.homePos[0] = -290;
        s.homePos[1] = -195;
        s.homePos[2] = -4;
    }
    void Connect() override
    {
        start = {10, 20, -30, 0, 0, 0, 0, 0, 0};
        // An entry holds the axis, the side and the physical position. The switches at X+ and A+
        // are decoys: they must not appear among the trips, since X homes towards minus and A is
        // not homed.
        world.switches = {{2, 1, 15.0}, {0, -1, -47.5}, {1, -1, -33.25}, {0, 1, 100}, {3, 1, 5}};
        BoardScripts::Connect();
    }
};

TEST_F(BoardHome, HomeEndsAtTheSwitchesInTheAxisOrder)
{
    const std::vector<juce::String> shown = RunAnswering(kHome);
    // The streamed shown[0] is evaluated just when the check fails, so an empty list is not
    // indexed.
    EXPECT_TRUE(shown.empty()) << shown[0];
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_EQ(Trips(), (std::vector<std::string>{"Z+", "X-", "Y-"}));
    const std::vector<Point> contacts = Contacts();
    ASSERT_EQ(contacts.size(), 3u);
    EXPECT_NEAR(contacts[0][2], 15.0, kStep);
    EXPECT_NEAR(contacts[1][0], -47.5, kStep);
    EXPECT_NEAR(contacts[2][1], -33.25, kStep);
    // At each switch the axis read its limit and the hysteresis: plus it
    // for the Z switch towards plus, less it for the X and Y switches.
    // Then each axis moved to its home position.
    EXPECT_NEAR(Machine(0), -290, 1e-9);
    EXPECT_NEAR(Machine(1), -195, 1e-9);
    EXPECT_NEAR(Machine(2), -4, 1e-9);
    const Point physical = Physical();
    // The physical place differs from the machine reading because homing redefines the latter. X
    // goes from its switch by -290 + 301 = 11 to -36.5, Y by 6 to -27.25 and Z by -5 to 10.
    EXPECT_NEAR(physical[0], -47.5 + (-290 - (-300 - 1)), kStep);
    EXPECT_NEAR(physical[1], -33.25 + (-195 - (-200 - 1)), kStep);
    EXPECT_NEAR(physical[2], 15.0 + (-4 - (0 + 1)), kStep);
    EXPECT_NEAR(physical[3], 0.0, 1e-9); // A stayed
}

TEST_F(BoardHome, AMissingSwitchPinEndsTheRunWithItsMessage)
{
    theSettings.refLimitNegPin[1] = 0;
    // Prepares the interpreter again after the setting was changed, since the fixture has already
    // been set up with the pin in place.
    Interpreter::PrepareInterpreter(theInterp, profile.dir());
    theInterp.runtime.modal.distanceMode = 1; // G91 before: the text must hand it back
    const std::vector<juce::String> shown = RunAnswering(kHome);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Limit switch Y- is not configured");
    EXPECT_EQ(Trips(), (std::vector<std::string>{"Z+", "X-"})); // the axes before stay homed
    EXPECT_NEAR(Machine(0), -290, 1e-9);
    EXPECT_EQ(theInterp.runtime.modal.distanceMode, 1);
}

class BoardProbe : public BoardScripts {
protected:
    void Connect() override
    {
        start = {5, 6, -3, 0, 0, 0, 0, 0, 0};
        world.plane = sensortest::Plane{-12.0, 0, 0};
        BoardScripts::Connect();
    }
    // Converts the current machine position to work coordinates through the interpreter, so it
    // reflects the offsets that the script has just stored.
    AxisVector Work()
    {
        AxisVector position, work;
        position.SetUnset();
        for (int axis = 0; axis < 9; ++axis)
            *position.AxisPtr(axis) = Machine(axis);
        theInterp.utils.ToWork(position, work, true);
        return work;
    }
};

TEST_F(BoardProbe, WorkZMeasureMakesThePlaneReadThePlateThickness)
{
    const std::vector<juce::String> shown = RunAnswering(941);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    ASSERT_EQ(Trips(), std::vector<std::string>{"probe"});
    EXPECT_NEAR(Contacts()[0][2], -12.0, kStep);
    // Back at the Z it came from, which now reads the plate thickness above the plane.
    EXPECT_NEAR(Machine(2), -3.0, 1e-9);
    // The contact at about -12 must read 5, the plate thickness from probeSensorSizeZ. The axis is
    // back at -3, which is 9 higher, so the work Z there is about 14.
    EXPECT_NEAR(Work().Z, 5.0 + (-3.0 - Contacts()[0][2]), 1e-9);
    EXPECT_NEAR(theInterp.runtime.systemParams.Get("_probe_z"), Contacts()[0][2], 1e-9);
}

TEST_F(BoardProbe, ToolLengthMeasureStoresThePlanesZAsTheToolOffset)
{
    // The sensor lies away from the start at X5 Y6, so the contact's X and Y prove that the script
    // travelled to it before probing.
    theSettings.probeSensorPos[0] = 30;
    theSettings.probeSensorPos[1] = 40;
    theSettings.probeSensorPos[2] = -25;
    theSettings.motorLimitPos[2] = 0;
    theSettings.motorLimitNeg[2] = -100;
    Interpreter::PrepareInterpreter(theInterp, profile.dir());
    const std::vector<juce::String> shown = RunAnswering(978);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    const std::vector<Point> contacts = Contacts();
    ASSERT_EQ(contacts.size(), 1u);
    EXPECT_NEAR(contacts[0][0], 30.0, 1e-9); // over the sensor
    EXPECT_NEAR(contacts[0][1], 40.0, 1e-9);
    EXPECT_NEAR(contacts[0][2], -12.0, kStep);
    // The offset is the contact Z less the stored sensor Z, here about -12 + 25 = 13.
    EXPECT_NEAR(theInterp.runtime.modal.toolOffsets.Z, contacts[0][2] - (-25.0), 1e-9);
    // Back over the place it came from.
    EXPECT_NEAR(Machine(0), 5.0, 1e-9);
    EXPECT_NEAR(Machine(1), 6.0, 1e-9);
}

class BoardBore : public BoardProbe {
protected:
    void Connect() override
    {
        start = {5, -1, 0, 0, 0, 0, 0, 0, 0};
        world.bore = sensortest::Bore{7.25, -3.5, 40.0, 2.0};
        // Skips BoardProbe's Connect on purpose: that one would replace start and put the flat
        // plane into the world.
        BoardScripts::Connect();
    }
};

TEST_F(BoardBore, CircleCenterFindsTheBoresCentreAndDiameter)
{
    const std::vector<juce::String> shown = RunAnswering(1010);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_EQ(Trips().size(), 4u);
    EXPECT_NEAR(Machine(0), 7.25, kStep);
    EXPECT_NEAR(Machine(1), -3.5, kStep);
    // "Distance from start: X... Y..., Diameter: ..." on the output.
    const std::vector<juce::String> logs = Shown::Get().Logs();
    juce::String printed;
    for (const juce::String& line : logs)
        if (line.startsWith("Distance from start"))
            printed = line;
    ASSERT_TRUE(printed.isNotEmpty());
    const double diameter = printed.fromLastOccurrenceOf("Diameter: ", false, false).getDoubleValue();
    // A diameter spans two contacts, and each can be one motor step off, hence the doubled
    // tolerance.
    EXPECT_NEAR(diameter, 40.0, 2 * kStep) << printed;
    const double dx = printed.fromFirstOccurrenceOf("X", false, false).getDoubleValue();
    // The centre at 7.25 less the start at 5 gives 2.25.
    EXPECT_NEAR(dx, 2.25, kStep) << printed;
}

class BoardSurface : public BoardProbe {
protected:
    void Connect() override
    {
        start = {2, 3, 0, 0, 0, 0, 0, 0, 0};
        world.plane = sensortest::Plane{-10.0, 0.1, -0.05};
        // Going through BoardProbe's Connect here would overwrite the tilted plane with the flat
        // one, and the grid heights would no longer differ.
        BoardScripts::Connect();
    }
};

TEST_F(BoardSurface, SurfaceGridFindsThePlaneAndLogsTheGrid)
{
    // The script's log is a plain file name: it goes into the profile folder.
    korvtest::TempDir logs;
    const juce::String oldFolder = GetSettingText(theSettings.profilesFolder);
    const juce::String oldName = GetSettingText(theSettings.profileName);
    // The folder and the profile name are set so that together they name the temporary directory,
    // which is where the script's log then lands.
    SetSettingText(theSettings.profilesFolder, logs.dir().getParentDirectory().getFullPathName() + "/");
    SetSettingText(theSettings.profileName, logs.dir().getFileName());
    // A size of 10 with step 5 gives three points in X: 2, 7 and 12. A size of 6 holds one whole
    // step, so there are two rows, at Y 3 and 8.
    AnswerDialogs({{"_measure_surface-size_x", 10}, {"_measure_surface-size_y", 6}, {"_measure_surface-step", 5}});
    const std::vector<juce::String> shown = RunAnswering(1011);
    // Put back before the checks, because a failing ASSERT leaves the test at once and would skip
    // the restore.
    SetSettingText(theSettings.profilesFolder, oldFolder);
    SetSettingText(theSettings.profileName, oldName);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    // The first contact, then three points a row, two rows, back and forth.
    ASSERT_EQ(Contacts().size(), 7u);
    juce::StringArray lines;
    lines.addLines(korvtest::readFile(logs.file("MeasureSurface.txt")));
    lines.removeEmptyStrings();
    // One line less than the contacts: the first touch sets the zero height and is not logged.
    ASSERT_EQ(lines.size(), 6);
    // The second row runs backwards, so X repeats 12 at the turn.
    const double x[] = {2, 7, 12, 12, 7, 2};
    const double y[] = {3, 3, 3, 8, 8, 8};
    const sensortest::Plane plane{-10.0, 0.1, -0.05};
    for (int i = 0; i < 6; ++i) {
        const juce::String& line = lines[i];
        const double lx = line.fromFirstOccurrenceOf("X", false, false).getDoubleValue();
        const double ly = line.fromFirstOccurrenceOf(" Y", false, false).getDoubleValue();
        const double lz = line.fromFirstOccurrenceOf(" Z", false, false).getDoubleValue();
        EXPECT_NEAR(lx, x[i], 1e-3) << line;
        EXPECT_NEAR(ly, y[i], 1e-3) << line;
        // Work Z 0 at the first contact below the start.
        EXPECT_NEAR(lz, plane.At(x[i], y[i]) - plane.At(2, 3), kStep + 1e-3) << line;
    }
}

TEST_F(BoardSurface, WithoutASensorNothingIsProbed)
{
    // Pin 0 means no sensor. The four probing scripts must stop with the message before they move
    // onto anything, which the empty trip list at the end confirms.
    theSettings.refSensorPin[0] = 0;
    Interpreter::PrepareInterpreter(theInterp, profile.dir());
    for (const int id : {941, 978, 1010, 1011}) {
        const std::vector<juce::String> shown = RunAnswering(id);
        ASSERT_EQ(shown.size(), 1u) << id;
        EXPECT_EQ(shown[0], "Sensor is not configured");
    }
    EXPECT_TRUE(Trips().empty());
}

} // namespace
} // namespace scripttest

namespace scripttest {
namespace {

class BoardCorner : public BoardProbe {
protected:
    void Adjust(SettingsData& s) override
    {
        BoardProbe::Adjust(s);
        s.probeSensorSizeXY = 0;
    }
    void Connect() override
    {
        start = {20, -10, 0, 0, 0, 0, 0, 0, 0};
        world.plane.reset();
        // The corner lies at X12.5 Y-4 and is turned by 3 degrees. The tests expect these numbers
        // back from the stored system.
        world.corner = sensortest::Corner{12.5, -4.0, 3.0};
        BoardScripts::Connect();
    }
};

TEST_F(BoardCorner, MeasureCoordinateSystemStoresTheCornerAndTheAngle)
{
    // Starts in incremental mode, so the last check can tell a restored mode from one that the
    // script left at absolute.
    theInterp.runtime.modal.distanceMode = 1;
    const std::vector<juce::String> shown = RunAnswering(1008);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].startsWith("Coordinate system 1 is set to X12.5")) << shown[0];
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_EQ(Trips().size(), 4u);
    const Interpreter::CoordinateSystemEntry* system = theInterp.setup.coordinateSystems.Get(1);
    // Stops here if the system was not stored, because the next lines dereference the pointer.
    ASSERT_NE(system, nullptr);
    EXPECT_NEAR(system->offsets.X, 12.5, 2 * kStep);
    EXPECT_NEAR(system->offsets.Y, -4.0, 2 * kStep);
    EXPECT_NEAR(system->rotation, 3.0, 0.05);
    EXPECT_EQ(theInterp.runtime.modal.distanceMode, 1); // handed back
}

TEST_F(BoardCorner, MeasureWorkOffsetMakesTheCornerTheWorkZero)
{
    const std::vector<juce::String> shown = RunAnswering(1009);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Working position is set to X0 Y0 at origin");
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    AxisVector corner, work;
    // Uses the known corner instead of the position where the machine stopped, so the check does
    // not depend on where the script parks. That point must convert to work X0 Y0.
    corner.Zero();
    corner.X = 12.5;
    corner.Y = -4.0;
    theInterp.utils.ToWork(corner, work, true);
    EXPECT_NEAR(work.X, 0.0, 2 * kStep);
    EXPECT_NEAR(work.Y, 0.0, 2 * kStep);
}

} // namespace
} // namespace scripttest
