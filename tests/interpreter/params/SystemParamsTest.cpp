// System named parameters: the registered table, reads and writes by name,
// setting writes and their owner, and the unit conversions of program-side
// readers and writers.
#include "interpreter/Interp.h"
#include "interpreter/params/StateProviders.h"
#include "interpreter/params/SystemParams.h"

#include "interpreter/machine/HidInputSlots.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Interpreter;

namespace {

// Used both as an offset component that is not set and as a written value that must be refused or
// limited.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Keeps the live settings and restores them afterwards; the tests write
// theSettings through system parameters of theInterp.
class ScopedSettings {
public:
    // Copies the whole record, so a test may change any setting without listing it here.
    ScopedSettings() : saved(std::make_unique<SettingsData>(theSettings)) {}
    ~ScopedSettings() { theSettings = *saved; }

private:
    std::unique_ptr<SettingsData> saved;
};

// A machine status for the time of a test.
class ScopedMachineState {
public:
    ScopedMachineState() : previous(theMachineState)
    {
        state.Reset();
        // The old pointer is kept in previous and put back by the destructor, so it comes back
        // even when a test sets theMachineState to null in between.
        theMachineState = &state;
    }
    ~ScopedMachineState() { theMachineState = previous; }
    MachineState state;

private:
    MachineState* previous;
};

// Gives a private interpreter with its names registered. Its writes to settings are accepted but
// do not reach theSettings; a test that wants them stored has to use MachineInterp.
std::unique_ptr<InterpCls> RegisteredInterp()
{
    auto interp = interptest::NewInterp();
    interp->RegisterSystemParams();
    return interp;
}

// theInterp reset and registered, as at start-up.
InterpCls& MachineInterp()
{
    theInterp.Init(nullptr, nullptr, nullptr);
    // Registration keeps the entries it finds, so without this the values written by an earlier
    // test would survive into the next one.
    theInterp.runtime.systemParams.Clear();
    theInterp.RegisterSystemParams();
    return theInterp;
}

// One line of the table file, with the columns in this order and separated by blanks; persistent
// is written there as a number.
struct TableLine {
    std::string name;
    int32_t id;
    int32_t unitClass;
    bool persistent;
};

// Reads the expected names from the test data, skipping empty lines and those that start with #.
// The order of the lines is kept, because the registration test compares it with the order of the
// definitions.
std::vector<TableLine> ReadTableFile()
{
    const juce::File file = korvtest::dataDir().getChildFile("interpreter").getChildFile("system_params.txt");
    std::istringstream in(korvtest::readFile(file));
    std::vector<TableLine> lines;
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream words(text);
        TableLine line{};
        int persistent = 0;
        words >> line.name >> line.id >> line.unitClass >> persistent;
        // Any number other than 0 counts as persistent. A line that lacks the column leaves it at
        // 0, so the name is taken as not persistent.
        line.persistent = persistent != 0;
        lines.push_back(line);
    }
    return lines;
}

double Read(InterpCls& interp, const char* name)
{
    return interp.runtime.systemParams.Get(name);
}

// Writes by name and reports nothing back. Tests that need to know whether a write was done,
// refused or impossible call utils.SetLookupParam with an id.
void Write(InterpCls& interp, const char* name, double value)
{
    interp.runtime.systemParams.Set(name, value);
}

// Gives -100 for a name that is not registered, so a misspelt name does not end in a read through
// a null pointer.
int IdOf(InterpCls& interp, const char* name)
{
    const NamedParam* entry = interp.runtime.systemParams.Find(name);
    return entry != nullptr ? entry->systemId : -100;
}

} // namespace

// ---------------------------------------------------------------------------
// Registration

TEST(SystemParams, RegistrationMatchesTheTableOfNames)
{
    const std::vector<TableLine> expected = ReadTableFile();
    ASSERT_EQ(expected.size(), 534u);

    auto interp = RegisteredInterp();
    NamedParamMap& map = interp->runtime.systemParams;
    EXPECT_EQ(map.Count(), expected.size());

    const std::vector<SystemParamDef>& defs = SystemParamDefs();
    // This has to stop the test on a mismatch, since the loop below indexes defs with the
    // positions of expected.
    ASSERT_EQ(defs.size(), expected.size());
    // One counter for each id up to kLastSystemId, with the id as its index; the extra element
    // makes room for the last one.
    std::vector<int> idUses(kLastSystemId + 1, 0);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const TableLine& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(defs[i].name, want.name) << "registration order";
        const NamedParam* entry = map.Find(want.name);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->systemId, want.id);
        EXPECT_EQ(entry->unitClass, want.unitClass);
        EXPECT_EQ(entry->persistent, want.persistent);
        // Ids of 0 or less are not numbered system parameters and would not fit the counters.
        if (want.id > 0)
            ++idUses[static_cast<std::size_t>(want.id)];
    }
    for (int id = kFirstSystemId; id <= kLastSystemId; ++id) {
        // No name in the table carries an id of the HID range, so the count there is 0. Each other
        // id must be used exactly once, which catches both two names sharing an id and an id left
        // without a name.
        const bool hid = id >= kFirstHidSystemId && id <= kLastHidSystemId;
        EXPECT_EQ(idUses[static_cast<std::size_t>(id)], hid ? 0 : 1) << "id " << id;
    }
}

TEST(SystemParams, RegistrationBindsOffsetsHomesAndJogSettings)
{
    auto interp = RegisteredInterp();
    NamedParamMap& map = interp->runtime.systemParams;
    ModalState& modal = interp->runtime.modal;
    // A bound entry holds the address of the field itself. An entry such as _x has an id but no
    // address, so its value is worked out when it is read, and _lastm keeps its number in the
    // entry.
    EXPECT_EQ(map.Find("_workoff_x")->boundValue, &modal.workOffsets.X);
    EXPECT_EQ(map.Find("_workoff_w")->boundValue, &modal.workOffsets.W);
    EXPECT_EQ(map.Find("_home1_b")->boundValue, &modal.home1.B);
    EXPECT_EQ(map.Find("_home2_z")->boundValue, &modal.home2.Z);
    EXPECT_EQ(map.Find("_jog_speed")->boundValue, &theSettings.jogSpeed);
    EXPECT_EQ(map.Find("_jog_step")->boundValue, &theSettings.jogStep);
    EXPECT_EQ(map.Find("_x")->boundValue, nullptr);
    EXPECT_EQ(map.Find("_lastm")->boundValue, nullptr);
    // Names are matched without regard to case.
    EXPECT_EQ(map.Find("_SENSOR_SIZEZ"), map.Find("_sensor_sizeZ"));
}

TEST(SystemParams, LoadedNamesTakeTheirIdsAndValues)
{
    auto interp = interptest::NewInterp();
    // Loaded before registering, the reverse of RegisteredInterp, so registration meets entries
    // that already exist. The lines end in CR LF, and the numbers must still be read whole.
    const std::string file = "_workoff_y 4.5\r\n_lastm 3\r\n_myvalue 7\r\n_x 99\r\n";
    interp->ReadParameters(file.data(), file.size());
    interp->RegisterSystemParams();

    NamedParamMap& map = interp->runtime.systemParams;
    // The 4.5 was loaded while the name was still unbound; registration has to carry it over into
    // the field when it binds the entry.
    EXPECT_EQ(interp->runtime.modal.workOffsets.Y, 4.5);
    EXPECT_EQ(map.Find("_workoff_y")->systemId, 84);
    EXPECT_EQ(map.Find("_workoff_y")->boundValue, &interp->runtime.modal.workOffsets.Y);
    // A plain table name keeps the number loaded, and stays persistent.
    EXPECT_EQ(map.Get("_lastm"), 3.0);
    EXPECT_TRUE(map.Find("_lastm")->persistent);
    // A name of no id becomes a plain persistent value of class 0.
    const NamedParam* mine = map.Find("_myvalue");
    EXPECT_EQ(mine->systemId, kSystemIdPlain);
    EXPECT_EQ(mine->unitClass, kUnitPlain);
    EXPECT_EQ(mine->value, 7.0);
    // A read-only id takes its id; the loaded number has no target.
    EXPECT_EQ(map.Find("_x")->systemId, 1);
    EXPECT_EQ(map.Get("_x"), 0.0);
}

TEST(SystemParams, RegisteringAgainKeepsEntriesAndRepeatsThePreparation)
{
    ScopedSettings settings;
    auto interp = RegisteredInterp();
    NamedParamMap& map = interp->runtime.systemParams;
    // These two values are plain entries and must outlive the second registration, while the state
    // set up below is what that registration prepares afresh.
    map.Set("_start_firstline", 12.0);
    map.Set("_lastm_p", 2.0);

    ModalState& modal = interp->runtime.modal;
    // Registration copies these two into the modal feed and spindle speed, so they must show up
    // there as 900 and 8000.
    theSettings.speedFeed = 900.0;
    theSettings.speedSpindle = 8000.0;
    CoordinateSystemEntry* system = interp->setup.coordinateSystems.Get(2);
    system->number = 2;
    system->offsets.Zero();
    system->offsets.X = 10.0;
    system->offsets.Y = kNaN; // unset components are not copied
    system->rotation = 30.0;
    modal.coordinateSystem = 2;
    modal.coordinateSystemOffsets.Zero();
    // Set in the modal offsets and unset in the coordinate system, so Y tells whether an unset
    // component is skipped: it stays 5.0, whereas X goes from 0 to the system's 10.0.
    modal.coordinateSystemOffsets.Y = 5.0;
    ToolRecord* tool = interp->setup.toolTable.Get(3);
    tool->number = 3;
    tool->offsets.Zero();
    tool->offsets.Z = -25.0;
    modal.currentTool = 3;
    // Left over from a run: registration has to take the motion count back to 0 and the cycle back
    // to kCycleNone.
    interp->runtime.motionCount = 17;
    interp->runtime.cycle.code = 810;

    interp->RegisterSystemParams();
    EXPECT_EQ(map.Get("_start_firstline"), 12.0);
    EXPECT_EQ(map.Get("_lastm_p"), 2.0);
    // Still 534, so the second registration found its entries and added none twice.
    EXPECT_EQ(map.Count(), 534u);
    EXPECT_EQ(modal.feedPerMinute, 900.0);
    EXPECT_EQ(modal.spindleSpeed, 8000.0);
    EXPECT_EQ(modal.coordinateSystemOffsets.X, 10.0);
    EXPECT_EQ(modal.coordinateSystemOffsets.Y, 5.0);
    EXPECT_EQ(modal.coordinateSystemRotation, 30.0);
    EXPECT_EQ(modal.toolOffsets.Z, -25.0);
    EXPECT_EQ(interp->runtime.motionCount, 0);
    EXPECT_EQ(interp->runtime.cycle.code, kCycleNone);
}

TEST(SystemParams, PrivateInterpreterReadsItsOwnStateThroughCopiedNames)
{
    InterpCls& machine = MachineInterp();
    machine.runtime.modal.workOffsets.X = 1.0;
    auto preview = std::make_unique<InterpCls>();
    // The preview gets its names by copying and never registers them. Their bound addresses have
    // to be moved to the preview's own modal state, or the 2.0 written below would land in the
    // machine's _workoff_x.
    preview->Init(nullptr, &machine.setup, &machine.runtime);
    EXPECT_EQ(preview->runtime.systemParams.Count(), machine.runtime.systemParams.Count());
    EXPECT_EQ(Read(*preview, "_workoff_x"), 1.0);

    Write(*preview, "_workoff_x", 2.0);
    Write(*preview, "_plane", 19);
    EXPECT_EQ(Read(*preview, "_workoff_x"), 2.0);
    EXPECT_EQ(Read(*preview, "_plane"), 19.0);
    EXPECT_EQ(Read(machine, "_workoff_x"), 1.0);
    EXPECT_EQ(Read(machine, "_plane"), 17.0);
}

// ---------------------------------------------------------------------------
// Reads

struct ReadCase {
    const char* name;
    // Runs on a newly registered interpreter for each case, so a case has to set up just what
    // differs from the defaults.
    std::function<void(InterpCls&)> prepare;
    double expected;
};

TEST(SystemParams, ReadsOfInterpreterState)
{
    // Where the state holds a small index, the parameter reads the matching code number: units 1
    // reads 20, plane 1 reads 19 and plane 2 reads 18, and arcDistanceMode 0 reads 90.1. A
    // motionMode of 815 is kept in tenths and reads 81.5. The summary flags allow for rounding
    // noise: an offset of 1e-12 still counts as none and reads 0, one of 1e-10 reads 1. A scale
    // factor that is NaN counts as not set.
    const ReadCase cases[] = {
        {"_x", [](InterpCls& i) { i.runtime.workPosition.X = 4.0; }, 4.0},
        {"_machine_c", [](InterpCls& i) { i.runtime.syncPosition.C = 90.0; }, 90.0},
        {"_units", [](InterpCls& i) { i.runtime.modal.units = 1; }, 20.0},
        {"_units", [](InterpCls& i) { i.runtime.modal.units = 0; }, 21.0},
        {"_plane", [](InterpCls& i) { i.runtime.modal.plane = 1; }, 19.0},
        {"_plane", [](InterpCls& i) { i.runtime.modal.plane = 2; }, 18.0},
        {"_distancemode", [](InterpCls& i) { i.runtime.modal.distanceMode = 1; }, 91.0},
        {"_distancemode_ijk", [](InterpCls& i) { i.runtime.modal.arcDistanceMode = 0; }, 90.1},
        {"_distancemode_abc", [](InterpCls& i) { i.runtime.modal.rotaryDistanceMode = 1; }, 91.2},
        {"_polarmode", [](InterpCls& i) { i.runtime.modal.polarMode = 1; }, 16.0},
        {"_cyclereturnmode", [](InterpCls& i) { i.runtime.modal.cycleReturnMode = 0; }, 99.0},
        {"_feedmode", [](InterpCls& i) { i.runtime.modal.feedMode = 1; }, 93.0},
        {"_feedmode", [](InterpCls& i) { i.runtime.modal.feedMode = 2; }, 95.0},
        {"_feedspeed",
         [](InterpCls& i) {
             // The feed mode decides what answers: in mode 1 the parameter reads 0 even though a
             // feed per minute of 500 is stored.
             i.runtime.modal.feedMode = 1;
             i.runtime.modal.feedPerMinute = 500.0;
         },
         0.0},
        {"_feedspeed",
         [](InterpCls& i) {
             // In mode 2 the answer comes from the feed per revolution and not from the feed per
             // minute.
             i.runtime.modal.feedMode = 2;
             i.runtime.modal.feedPerRevolution = 0.2;
         },
         0.2},
        {"_spindlespeed",
         [](InterpCls& i) {
             // In spindle mode 1 the parameter gives the surface speed, so 150 is read whatever
             // spindleSpeed holds.
             i.runtime.modal.spindleMode = 1;
             i.runtime.modal.surfaceSpeed = 150.0;
         },
         150.0},
        {"_spindle", [](InterpCls& i) { i.runtime.modal.spindle = 2; }, 4.0},
        {"_spindle_ccw", [](InterpCls& i) { i.runtime.modal.spindle = 2; }, 1.0},
        {"_spindle_cw", [](InterpCls& i) { i.runtime.modal.spindle = 2; }, 0.0},
        {"_output", [](InterpCls& i) { i.runtime.modal.outputs = 5; }, 5.0},
        {"_trans_c0", [](InterpCls& i) { i.transformation.matrix[3] = 7.0; }, 7.0},
        {"_trans_b1", [](InterpCls& i) { i.transformation.matrix[5] = -1.0; }, -1.0},
        {"_workoff", [](InterpCls& i) { i.runtime.modal.workOffsets.V = 1e-12; }, 0.0},
        {"_workoff", [](InterpCls& i) { i.runtime.modal.workOffsets.V = 1e-10; }, 1.0},
        {"_tooloff", [](InterpCls& i) { i.runtime.modal.toolOffsets.Z = -3.0; }, 1.0},
        {"_lathemode", [](InterpCls& i) { i.runtime.modal.latheDiameterMode = 1; }, 7.0},
        {"_axisscale", [](InterpCls& i) { i.runtime.modal.scaleFactors.y = 2.0; }, 1.0},
        {"_axisscale", [](InterpCls& i) { i.runtime.modal.scaleFactors.y = kNaN; }, 0.0},
        {"_axisrot", [](InterpCls& i) { i.runtime.modal.rotationAngle = 1e-14; }, 0.0},
        {"_toolcomp", [](InterpCls& i) { i.runtime.modal.cutterCompensation = 2; }, 42.0},
        {"_blendmode", [](InterpCls& i) { i.runtime.modal.pathMode = 1; }, 61.0},
        {"_motion", [](InterpCls& i) { i.runtime.modal.motionMode = kMotionModeNone; }, 80.0},
        {"_motion", [](InterpCls& i) { i.runtime.modal.motionMode = 815; }, 81.5},
        {"_level", [](InterpCls& i) { i.runtime.top = 3; }, 3.0},
        {"_returnvalue", [](InterpCls& i) { i.runtime.numbered[0] = 6.5; }, 6.5},
        {"_linecurent", [](InterpCls& i) { i.runtime.linesRead = 42; }, 42.0},
        {"_display", [](InterpCls& i) { i.segmentCallback = [](void*, int, const double*, int, double) { return true; }; }, 1.0},
        {"_doexec", [](InterpCls& i) { i.motionCallback = [](void*, const MotionCmd::Data*) { return true; }; }, 1.0},
        {"_doexec",
         [](InterpCls& i) {
             // _doexec needs both a motion callback and output switched on; the callback alone
             // gave 1 in the case before, and outputOn = false brings it to 0.
             i.motionCallback = [](void*, const MotionCmd::Data*) { return true; };
             i.runtime.outputOn = false;
         },
         0.0},
    };
    for (const ReadCase& c : cases) {
        auto interp = RegisteredInterp();
        c.prepare(*interp);
        EXPECT_EQ(Read(*interp, c.name), c.expected) << c.name;
    }
}

TEST(SystemParams, ReadsOfTheMachineStatus)
{
    ScopedMachineState machine;
    MachineState& s = machine.state;
    auto interp = RegisteredInterp();
    s.type = 1;
    s.serial = 1234;
    EXPECT_EQ(Read(*interp, "_hw_serial"), 0.0) << "only the maker's controller has a serial";
    s.type = 258;
    EXPECT_EQ(Read(*interp, "_hw_serial"), 1234.0);
    s.isinit = true;
    // The axis letter at the end of a name picks the array index: A is 3 and W is 8.
    s.motor[8] = 3.5;
    s.machine[3] = 45.0;
    s.sourceidx = 17;
    s.jogpot = 512;
    s.spindle_dir = -1;
    s.enc_val = 99;
    s.error = true;
    s.probeValid = true;
    EXPECT_EQ(Read(*interp, "_hw_isinit"), 1.0);
    EXPECT_EQ(Read(*interp, "_hw_motor_w"), 3.5);
    EXPECT_EQ(Read(*interp, "_hw_machine_a"), 45.0);
    EXPECT_EQ(Read(*interp, "_hw_sourceidx"), 17.0);
    EXPECT_EQ(Read(*interp, "_hw_jogpot"), 512.0);
    EXPECT_EQ(Read(*interp, "_hw_spindle_dir"), -1.0);
    EXPECT_EQ(Read(*interp, "_hw_enc_val"), 99.0);
    EXPECT_EQ(Read(*interp, "_hw_error"), 1.0);
    EXPECT_EQ(Read(*interp, "_probe"), 1.0);

    // The probe point in machine and in work coordinates.
    for (int axis = 0; axis < kAxisCount; ++axis)
        s.probe[axis] = 15.0;
    // The work value is the machine value less the offset, here 15 - 10 = 5, while _probe_x keeps
    // reading 15.
    interp->runtime.modal.coordinateSystemOffsets.X = 10.0;
    EXPECT_EQ(Read(*interp, "_probe_x"), 15.0);
    EXPECT_EQ(Read(*interp, "_probe_work_x"), 5.0);

    // Without a status every status field reads 0.
    theMachineState = nullptr;
    // The local state still holds 3.5 for this motor, so 0 shows that the read goes through
    // theMachineState and copes with null.
    EXPECT_EQ(Read(*interp, "_hw_motor_w"), 0.0);
    EXPECT_EQ(Read(*interp, "_line"), 0.0);
}

TEST(SystemParams, CameraOffsetIsThePointOfTheTwoOffsetPointsAtTheMachineZ)
{
    ScopedSettings settings;
    ScopedMachineState machine;
    auto interp = RegisteredInterp();
    // Both points lie at Z 0, so there is no height between them to interpolate over and the
    // midpoint answers whatever the machine Z is: x = (10 + 20) / 2 = 15 and y = (4 + 8) / 2 = 6.
    const double first[3] = {10.0, 4.0, 0.0};
    const double second[3] = {20.0, 8.0, 0.0};
    std::copy(first, first + 3, theSettings.cameraOffset1);
    std::copy(second, second + 3, theSettings.cameraOffset2);
    machine.state.machine[2] = -5.0;
    EXPECT_EQ(Read(*interp, "_cam_offset_x"), 15.0) << "level points: the midpoint";
    EXPECT_EQ(Read(*interp, "_cam_offset_y"), 6.0);
    // Now the points span Z 0 to 10. At machine Z 5 the offset is halfway, 10 + 0.5 * (20 - 10) =
    // 15, and at Z 10 it is the second point's 20.
    theSettings.cameraOffset2[2] = 10.0;
    machine.state.machine[2] = 5.0;
    EXPECT_DOUBLE_EQ(Read(*interp, "_cam_offset_x"), 15.0);
    machine.state.machine[2] = 10.0;
    EXPECT_DOUBLE_EQ(Read(*interp, "_cam_offset_x"), 20.0);
}

namespace {

// The provider functions are registered as plain pointers and cannot carry data of their own, so
// they copy from these globals. A test fills them after ScopedProviders has cleared them.
StateProviders::PreviewFigures testFigures;
StateProviders::ListingSelection testSelection;

void FillTestFigures(StateProviders::PreviewFigures& figures)
{
    figures = testFigures;
}

void FillTestSelection(StateProviders::ListingSelection& selection)
{
    selection = testSelection;
}

// Doubling makes the line differ from the ring index, so a read that left out this step would
// show: sourceidx 21 has to come out as _line 42.
int32_t RingLineTimesTwo(int32_t index)
{
    return index * 2;
}

// Registers the test providers and removes them afterwards.
struct ScopedProviders {
    ScopedProviders()
    {
        testFigures = {};
        testSelection = {};
        // Zeros would be a valid point, so the position starts unset and no point counts as
        // selected until a test gives one.
        testSelection.position.SetUnset();
        StateProviders::SetPreviewFigures(&FillTestFigures);
        StateProviders::SetListingSelection(&FillTestSelection);
        StateProviders::SetRingLine(&RingLineTimesTwo);
    }
    ~ScopedProviders()
    {
        // Null takes a provider away again, and without providers the reads answer 0 as they do at
        // the start of the preview test.
        StateProviders::SetPreviewFigures(nullptr);
        StateProviders::SetListingSelection(nullptr);
        StateProviders::SetRingLine(nullptr);
    }
};

} // namespace

TEST(SystemParams, ReadsOfThePreviewAndTheEngineRing)
{
    ScopedSettings settings;
    ScopedMachineState machine;
    auto interp = RegisteredInterp();
    EXPECT_EQ(Read(*interp, "_progress"), 0.0) << "no preview registered";
    EXPECT_EQ(Read(*interp, "_file_max_y"), 0.0);

    // Created only now, since the two reads above have to find no provider at all.
    ScopedProviders providers;
    testFigures.linesRun = 120;
    testFigures.totalLength = 250.0;
    testFigures.totalTime = 100.0;
    testFigures.progressFraction = 0.25;
    testFigures.estimatedTime = 80.0;
    testFigures.maxAll.Y = 33.0;
    testFigures.minRapid.A = -90.0;
    testFigures.maxFeed.W = 7.0;
    theSettings.displayRunTimeCorrection = 1.5;
    machine.state.sourceidx = 21;

    EXPECT_EQ(Read(*interp, "_line"), 42.0);
    EXPECT_EQ(Read(*interp, "_progress"), 0.25);
    // 60 is the 80 estimated times the 0.75 still to run; the totalTime of 100 would have given
    // 75.
    EXPECT_EQ(Read(*interp, "_runtime"), 60.0);
    EXPECT_EQ(Read(*interp, "_linecount"), 120.0);
    EXPECT_EQ(Read(*interp, "_file_totallen"), 250.0);
    EXPECT_EQ(Read(*interp, "_file_totaltime"), 80.0) << "the preview's own estimate";
    EXPECT_EQ(Read(*interp, "_file_max_y"), 33.0);
    EXPECT_EQ(Read(*interp, "_file_mintrav_a"), -90.0);
    EXPECT_EQ(Read(*interp, "_file_maxfeed_w"), 7.0);

    testFigures.limitLine = 50;
    interp->runtime.linesRead = 10;
    EXPECT_EQ(Read(*interp, "_file_linelimit"), 50.0);
    EXPECT_EQ(Read(*interp, "_file_totaltime"), 80.0) << "not scaled by the asking interpreter's lines";

    // Once loops have been cut, the totals no longer cover the whole program, so length and time
    // read 0 although the figures still hold 250 and 80.
    testFigures.loopsCut = 2;
    EXPECT_EQ(Read(*interp, "_file_looplimit"), 2.0);
    EXPECT_EQ(Read(*interp, "_file_totallen"), 0.0);
    EXPECT_EQ(Read(*interp, "_file_totaltime"), 0.0);
}

TEST(SystemParams, SelectedPointReadsOnlyWhenAllNineAreSet)
{
    ScopedProviders providers;
    auto interp = RegisteredInterp();
    EXPECT_EQ(Read(*interp, "_selected_gcode_line"), 0.0);
    // Lines count from 0 here and from 1 in the parameter, so 6 reads as 7. With no selection the
    // parameter reads 0, which is therefore not a line number.
    testSelection.line = 6;
    testSelection.position.Zero();
    testSelection.position.X = 1.5;
    // One unset axis hides the whole point: X reads 0 although 1.5 is stored. The line does not
    // depend on the position and is still given.
    testSelection.position.V = kNaN;
    EXPECT_EQ(Read(*interp, "_selected_gcode"), 0.0);
    EXPECT_EQ(Read(*interp, "_selected_gcode_x"), 0.0);
    EXPECT_EQ(Read(*interp, "_selected_gcode_line"), 7.0);
    testSelection.position.V = 2.0;
    EXPECT_EQ(Read(*interp, "_selected_gcode"), 1.0);
    EXPECT_EQ(Read(*interp, "_selected_gcode_x"), 1.5);
    EXPECT_EQ(Read(*interp, "_selected_gcode_v"), 2.0);
}

TEST(SystemParams, ReadsOfSettingsHidSlotsAndTheLoadedProgram)
{
    ScopedSettings settings;
    auto interp = RegisteredInterp();
    // Numbered names count from 1 and the arrays from 0, so _motoroutputorder_9 reads index 8 and
    // _sensor2_pin reads index 1.
    theSettings.motorOutputOrder[8] = 3;
    theSettings.motorStepsPerUnit[4] = 200.0;
    theSettings.motionLimitPosAct[2] = 1;
    theSettings.refSensorPin[1] = 4;
    theSettings.probeSensorPos[2] = -12.0;
    theSettings.ioOutputFloodPin = 6;
    theSettings.speedSpindleOverride = 0.5;
    EXPECT_EQ(Read(*interp, "_motoroutputorder_9"), 3.0);
    EXPECT_EQ(Read(*interp, "_motorspu_b"), 200.0);
    EXPECT_EQ(Read(*interp, "_motionrange_zp_en"), 1.0);
    EXPECT_EQ(Read(*interp, "_sensor2_pin"), 4.0);
    EXPECT_EQ(Read(*interp, "_sensor_z"), -12.0);
    EXPECT_EQ(Read(*interp, "_io_coolant_flood"), 6.0);
    EXPECT_EQ(Read(*interp, "_ovrd_spindle"), 0.5);

    // The slots are global, so they are cleared before use and again afterwards. Id 241 reads the
    // first slot; 242 would be the second, which was not added, and reads 0.
    theHidInputSlots.Clear();
    theHidInputSlots.SetValue(theHidInputSlots.AddSlot(), 77);
    EXPECT_EQ(interp->utils.GetLookupParam(241), 77.0);
    EXPECT_EQ(interp->utils.GetLookupParam(242), 0.0);
    theHidInputSlots.Clear();

    // Compared with the global program itself and not with fixed numbers, so the check holds
    // whatever program is loaded.
    EXPECT_EQ(Read(*interp, "_file_linecount"), theProgram.GetLineCount());
    EXPECT_EQ(Read(*interp, "_file_size"), static_cast<double>(theProgram.GetTotalBytes()));

    // Ids that stand for no parameter read 0 and do not fail, on either side of the valid range.
    for (int id : {-1, 0, 560, 100000})
        EXPECT_EQ(interp->utils.GetLookupParam(id), 0.0) << id;
}

// ---------------------------------------------------------------------------
// Writes

struct WriteCase {
    const char* name;
    double value;
    int result;           // of SetLookupParam
    const char* readBack; // name read afterwards
    double expected;      // when done; a refused write leaves the value as it was
};

TEST(SystemParams, WritesOfModesAndSwitches)
{
    // Result 0 means done, 1 a refused value and -1 a parameter that cannot be written. Mode
    // numbers are rounded first, so 20.4 counts as 20 and 17.5 as 18, and _units takes 70 as well
    // as 20. The arc and rotary distance modes go by tenths, so 91.1 is accepted for
    // _distancemode_ijk and 91 is not. Switches take any value clearly different from 0 as on: 0.5
    // and -2 do, 1e-14 does not.
    const WriteCase cases[] = {
        {"_units", 70, 0, "_units", 20},
        {"_units", 20.4, 0, "_units", 20},
        {"_units", 21, 0, "_units", 21},
        {"_units", 22, 1, "_units", 21},
        {"_plane", 18, 0, "_plane", 18},
        {"_plane", 19, 0, "_plane", 19},
        {"_plane", 17.5, 0, "_plane", 18},
        {"_plane", 20, 1, "_plane", 17},
        {"_plane", kNaN, 1, "_plane", 17},
        {"_distancemode", 91, 0, "_distancemode", 91},
        {"_distancemode_ijk", 91.1, 0, "_distancemode_ijk", 91.1},
        {"_distancemode_ijk", 91, 1, "_distancemode_ijk", 91.1},
        {"_distancemode_abc", 91.2, 0, "_distancemode_abc", 91.2},
        {"_polarmode", 16, 0, "_polarmode", 16},
        {"_cyclereturnmode", 98, 0, "_cyclereturnmode", 98},
        {"_feedmode", 93, 0, "_feedmode", 93},
        {"_feedmode", 95, 0, "_feedmode", 95},
        {"_lathemode", 7, 0, "_lathemode", 7},
        {"_lathemode", 9, 1, "_lathemode", 8},
        {"_trans_en", 0, 0, "_trans_en", 0},
        {"_warp_en", 0, 0, "_warp_en", 0},
        {"_custom_en", 1e-14, 0, "_custom_en", 0},
        {"_spindlemode", 96, 0, "_spindlemode", 96},
        {"_spindlemode", 98, 1, "_spindlemode", 97},
        {"_spindle", 3, 0, "_spindle", 3},
        {"_spindle", 4, 0, "_spindle_ccw", 1},
        {"_spindle", 6, 1, "_spindle", 5},
        {"_spindle_on", 1, 0, "_spindle_cw", 1},
        {"_spindle_ccw", 0.5, 0, "_spindle", 4},
        {"_spindle_cw", 0, 0, "_spindle_on", 0},
        {"_mist", 1, 0, "_mist", 1},
        {"_flood", -2, 0, "_flood", 1},
        {"_current_tool", 3.4, 0, "_current_tool", 3},
        {"_selected_tool", 7, 0, "_selected_tool", 7},
        {"_blendmode", 61, 0, "_blendmode", 61},
        {"_blendmode", 62, 1, "_blendmode", 64},
        {"_workoff_x", 3.25, 0, "_workoff_x", 3.25},
        {"_home1_y", -7.5, 0, "_home1_y", -7.5},
        {"_home2_w", 12, 0, "_home2_w", 12},
        {"_workoff_c", -45, 0, "_workoff_c", -45},
        {"_workoff", 1, -1, "_workoff", 0},
        {"_x", 5, -1, "_x", 0},
        {"_feedspeed", 100, -1, "_feedspeed", 0},
        {"_motorspu_x", 5, -1, "_motorspu_x", 0},
        {"_spindlespeed", 5, -1, "_spindlespeed", 0},
        {"_coord_system_num", 2, -1, "_coord_system_num", 0},
        {"_file_size", 5, -1, "_file_size", 0},
        {"_selected_gcode_line", 5, -1, "_selected_gcode_line", 0},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        // A new interpreter for each row, so each write starts from the default modes and the
        // order of the rows does not matter.
        auto interp = RegisteredInterp();
        interp->runtime.modal.feedPerMinute = 0.0;
        const int32_t id = IdOf(*interp, c.name);
        // Read before the write, since a refused row is compared with this value and its expected
        // column is not looked at.
        const double before = Read(*interp, c.readBack);
        EXPECT_EQ(interp->utils.SetLookupParam(id, c.value), c.result);
        if (c.result == 0)
            EXPECT_EQ(Read(*interp, c.readBack), c.expected);
        else
            EXPECT_EQ(Read(*interp, c.readBack), before);
    }
}

TEST(SystemParams, ModeWritesByNameGoThroughTheCommands)
{
    auto interp = RegisteredInterp();
    ModalState& modal = interp->runtime.modal;
    // The count of issued commands shows the path a write takes: an accepted _plane adds exactly
    // one, a refused one adds none, so the value has to be checked before anything is issued.
    const int before = interp->parsedLine.commandCount;
    Write(*interp, "_plane", 18);
    EXPECT_EQ(modal.plane, 2);
    EXPECT_EQ(interp->parsedLine.commandCount, before + 1);
    Write(*interp, "_plane", 22); // refused: nothing issued, nothing changed
    EXPECT_EQ(modal.plane, 2);
    EXPECT_EQ(interp->parsedLine.commandCount, before + 1);
    Write(*interp, "_distancemode", 91);
    EXPECT_EQ(modal.distanceMode, 1);
    Write(*interp, "_units", 20);
    EXPECT_EQ(modal.units, 1);
    EXPECT_EQ(Read(*interp, "_units"), 20.0);
    // Switched off first, so the 1 read afterwards can only come from the write of NaN.
    modal.warpEnabled = 0;
    Write(*interp, "_warp_en", kNaN); // a value that is not a number counts as on
    EXPECT_EQ(modal.warpEnabled, 1);
}

TEST(SystemParams, AFailedCommandIsReportedAndTraced)
{
    auto interp = RegisteredInterp();
    const int32_t id = IdOf(*interp, "_selected_tool");
    EXPECT_EQ(interp->utils.SetLookupParam(id, 301), 1);
    EXPECT_EQ(interp->utils.SetLookupParam(id, kNaN), 1);
    // This must stop the test if the trace is empty, because front() on an empty container is
    // undefined.
    ASSERT_FALSE(interp->error.GetTrace().empty());
    EXPECT_STREQ(interp->error.GetTrace().front().functionName, "Interpreter::UtilsCls::SetLookupParam");
    EXPECT_EQ(interp->runtime.modal.selectedTool, 0);

    // Drops the errors of the two refused writes, which left selectedTool at 0. The next one
    // succeeds: 4.5 becomes 5, where rounding to the even neighbour would give 4.
    interp->error.Clear();
    EXPECT_EQ(interp->utils.SetLookupParam(id, 4.5), 0) << "rounded halves away from zero";
    EXPECT_EQ(interp->runtime.modal.selectedTool, 5);
}

TEST(SystemParams, OutOfRangeIdsCannotBeWritten)
{
    auto interp = RegisteredInterp();
    // 241 can be read, as the first HID slot, but like the other ids here it cannot be written.
    for (int id : {-1, 0, 241, 560})
        EXPECT_EQ(interp->utils.SetLookupParam(id, 1.0), -1) << id;
}

// Setting writes of theInterp, limited to each key's range.
struct SettingCase {
    const char* name;
    double value;
    // Fetches the field straight from theSettings when it is called, so a limit applied just on
    // reading back would not be enough to pass.
    std::function<double()> stored;
    double expected;
};

TEST(SystemParams, SettingWritesOfTheMachineInterpreterAreLimited)
{
    ScopedSettings settings;
    // Values out of range are limited, not refused, so each row expects result 0: a _jog_step of
    // 100 is stored as 25 and one of 0 as 0.001. Whole-number settings are rounded, so 7.6 becomes
    // 8 and 4.5 becomes 5. A NaN is not stored either: the pin goes from the 9 of the row before
    // to 0. Infinity on _motoroutputorder_3 gives -1 and not the upper limit of 8.
    const SettingCase cases[] = {
        {"_jog_step", 100, [] { return theSettings.jogStep; }, 25},
        {"_jog_step", 0, [] { return theSettings.jogStep; }, 0.001},
        {"_jog_step", kNaN, [] { return theSettings.jogStep; }, 0.001},
        {"_jog_step", 0.5, [] { return theSettings.jogStep; }, 0.5},
        {"_jog_speed", 0, [] { return theSettings.jogSpeed; }, 0.01},
        {"_jog_speed", 1e9, [] { return theSettings.jogSpeed; }, 1000000},
        {"_homeswitch_hysteresis", 2.6, [] { return theSettings.homeSwitchHysteresis; }, 3},
        {"_homeswitch_hysteresis", -1, [] { return theSettings.homeSwitchHysteresis; }, 0},
        {"_motoroutputorder_3", 7.6, [] { return double(theSettings.motorOutputOrder[2]); }, 8},
        {"_motoroutputorder_3", 12, [] { return double(theSettings.motorOutputOrder[2]); }, 8},
        {"_motoroutputorder_3", -5, [] { return double(theSettings.motorOutputOrder[2]); }, -1},
        {"_motoroutputorder_3", INFINITY, [] { return double(theSettings.motorOutputOrder[2]); }, -1},
        {"_limit_wm_pin", 4.5, [] { return double(theSettings.refLimitNegPin[8]); }, 5},
        {"_limit_xp_pin", 20, [] { return double(theSettings.refLimitPosPin[0]); }, 9},
        {"_limit_xp_pin", kNaN, [] { return double(theSettings.refLimitPosPin[0]); }, 0},
        {"_speed_traverse", -3, [] { return theSettings.speedTraverse; }, 0.001},
        {"_speed_probe", 250, [] { return theSettings.speedProbe; }, 250},
        {"_speed_spindle", -1, [] { return theSettings.speedSpindle; }, 0},
        {"_speed_spindle", 2e6, [] { return theSettings.speedSpindle; }, 1000000},
        {"_ovrd_speedfeed", 3, [] { return theSettings.speedFeedOverride; }, 2.5},
        {"_ovrd_speedtraverse", 0, [] { return theSettings.speedTraverseOverride; }, 0.01},
        {"_ovrd_spindle", 0.75, [] { return theSettings.speedSpindleOverride; }, 0.75},
    };
    // Setting writes are stored only for this interpreter; a private one would also answer 0 here
    // but leave the fields as they were.
    InterpCls& machine = MachineInterp();
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + std::to_string(c.value));
        EXPECT_EQ(machine.utils.SetLookupParam(IdOf(machine, c.name), c.value), 0);
        EXPECT_DOUBLE_EQ(c.stored(), c.expected);
        EXPECT_DOUBLE_EQ(Read(machine, c.name), c.expected);
    }
    // By name, the bound jog settings read back what was stored.
    Write(machine, "_jog_step", 100);
    // Looks at the entry's own value, which has to follow the 25 that was stored and not the 100
    // that was written.
    EXPECT_EQ(machine.runtime.systemParams.Find("_jog_step")->value, 25.0);
    // Settings that are only read.
    theSettings.motorStepsPerUnit[0] = 100.0;
    // -1 marks a setting that programs may read but not write; the 100 put in just before has to
    // stay.
    EXPECT_EQ(machine.utils.SetLookupParam(IdOf(machine, "_motorspu_x"), 5.0), -1);
    EXPECT_EQ(machine.utils.SetLookupParam(IdOf(machine, "_sensor1_pin"), 5.0), -1);
    EXPECT_EQ(theSettings.motorStepsPerUnit[0], 100.0);
}

TEST(SystemParams, PrivateInterpretersNeverChangeTheSettings)
{
    ScopedSettings settings;
    InterpCls& machine = MachineInterp();
    // Known values that differ from those written below, so that any write that gets through is
    // seen.
    theSettings.jogStep = 0.5;
    theSettings.speedFeed = 1000.0;
    theSettings.speedSpindleOverride = 1.0;
    theSettings.motorOutputOrder[0] = 0;
    theSettings.homeSwitchHysteresis = 2.0;
    // There are two ways to a private interpreter: this one copies the machine's names, the other
    // registers its own. The copied way matters because _jog_step is bound to the address of
    // theSettings.jogStep, and that address must not let a preview write through it.
    auto preview = std::make_unique<InterpCls>();
    preview->Init(nullptr, &machine.setup, &machine.runtime);
    auto registered = RegisteredInterp(); // a private one that registered by itself

    for (InterpCls* interp : {preview.get(), registered.get()}) {
        Write(*interp, "_jog_step", 3.0);
        Write(*interp, "_speed_feed", 10.0);
        Write(*interp, "_ovrd_spindle", 2.0);
        Write(*interp, "_motoroutputorder_1", 4);
        // Answers 0 although nothing is stored, so a private run does not see the write as an
        // error.
        EXPECT_EQ(interp->utils.SetLookupParam(IdOf(*interp, "_homeswitch_hysteresis"), 9.0), 0);
        double result = 0.0;
        // An expression can write a parameter too, through namedset. It succeeds as an expression
        // but must leave the setting alone in the same way.
        EXPECT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_speed_feed, 5)", result));
        // Even the interpreter that wrote reads the live setting afterwards, and not its own 3.0.
        EXPECT_EQ(Read(*interp, "_jog_step"), 0.5);
        EXPECT_EQ(Read(*interp, "_speed_feed"), 1000.0);
    }
    EXPECT_EQ(theSettings.jogStep, 0.5);
    EXPECT_EQ(theSettings.speedFeed, 1000.0);
    EXPECT_EQ(theSettings.speedSpindleOverride, 1.0);
    EXPECT_EQ(theSettings.motorOutputOrder[0], 0);
    EXPECT_EQ(theSettings.homeSwitchHysteresis, 2.0);

    // The machine's own writes do arrive.
    Write(machine, "_speed_feed", 10.0);
    EXPECT_EQ(theSettings.speedFeed, 10.0);
}

// ---------------------------------------------------------------------------
// Units of program-side readers and writers

TEST(SystemParams, InchModeReadsConvertByUnitClassWithoutWriting)
{
    ScopedSettings settings;
    InterpCls& machine = MachineInterp();
    NamedParamMap& map = machine.runtime.systemParams;
    machine.runtime.modal.units = 1;
    theSettings.motorStepsPerUnit[0] = 200.0;
    theSettings.motorStepsPerUnit[3] = 50.0;
    machine.runtime.modal.workOffsets.X = 25.4;
    machine.runtime.modal.workOffsets.A = 90.0;
    // An entry without an id or a bound address, to show that the conversion goes by the unit
    // class and not by the kind of entry.
    map.Set("_steps_plain", 100.0, kSystemIdPlain, nullptr, kUnitStepsPerLength);

    struct Case {
        const char* name;
        double expected;
    };
    // In inches a length is divided by 25.4, so 25.4 reads as 1. Steps per length are multiplied
    // instead: 200 * 25.4 = 5080 and 100 * 25.4 = 2540. Angles and steps per angle stay at 90 and
    // 50, and so does a plain number such as the 20 of _units.
    const Case cases[] = {
        {"_workoff_x", 1.0}, {"_workoff_a", 90.0}, {"_motorspu_x", 5080.0}, {"_motorspu_a", 50.0},
        {"_steps_plain", 2540.0}, {"_units", 20.0},
    };
    for (const Case& c : cases) {
        double value = 0.0;
        EXPECT_NE(ReadSystemParamInProgramUnits(machine, c.name, value), nullptr);
        EXPECT_DOUBLE_EQ(value, c.expected) << c.name;
    }
    // Reading changed nothing it read.
    EXPECT_EQ(theSettings.motorStepsPerUnit[0], 200.0);
    EXPECT_EQ(map.Find("_steps_plain")->value, 100.0);
    EXPECT_EQ(machine.runtime.modal.workOffsets.X, 25.4);
    double value = 0.0;
    // value starts at 0.0, so the NaN found afterwards was put there by the call: an unknown name
    // gives a null entry and a number that cannot be mistaken for a real one.
    EXPECT_EQ(ReadSystemParamInProgramUnits(machine, "_nothere", value), nullptr);
    EXPECT_TRUE(std::isnan(value));
}

TEST(SystemParams, WritingBackWhatWasReadInInchesChangesNothing)
{
    auto interp = RegisteredInterp();
    NamedParamMap& map = interp->runtime.systemParams;
    ModalState& modal = interp->runtime.modal;
    modal.units = 1;
    // One entry for each of six unit classes, followed by two bound offsets and a name of the
    // table. Each goes through the conversion there and back; the length of 50.8 is read as 2 and
    // must be stored as 50.8 again.
    map.Set("_class_plain", 3.0, kSystemIdPlain, nullptr, kUnitPlain);
    map.Set("_class_length", 50.8, kSystemIdPlain, nullptr, kUnitLength);
    map.Set("_class_angle", 30.0, kSystemIdPlain, nullptr, kUnitAngle);
    map.Set("_class_steps", 200.0, kSystemIdPlain, nullptr, kUnitStepsPerLength);
    map.Set("_class_steps_angle", 80.0, kSystemIdPlain, nullptr, kUnitStepsPerAngle);
    map.Set("_class_surface", 120.0, kSystemIdPlain, nullptr, kUnitSurfaceSpeed);
    modal.workOffsets.X = 12.7;
    modal.workOffsets.B = 15.0;
    map.Set("_coord_y_dlg", 2.54);

    const char* names[] = {"_class_plain", "_class_length",  "_class_angle", "_class_steps",
                           "_class_steps_angle", "_class_surface", "_workoff_x", "_workoff_b", "_coord_y_dlg"};
    for (const char* name : names) {
        const double stored = map.Get(name);
        double read = 0.0;
        ReadSystemParamInProgramUnits(*interp, name, read);
        WriteSystemParamInProgramUnits(*interp, name, read);
        // Compared with a small tolerance, as dividing and multiplying by 25.4 may change the last
        // bits.
        EXPECT_DOUBLE_EQ(map.Get(name), stored) << name;
    }
    EXPECT_DOUBLE_EQ(modal.workOffsets.X, 12.7);

    // A length given in inches is stored in millimetres.
    WriteSystemParamInProgramUnits(*interp, "_workoff_y", 2.0);
    EXPECT_DOUBLE_EQ(modal.workOffsets.Y, 50.8);
    // Steps per length convert the other way round from a length: 10 steps per inch are 10 / 25.4
    // per millimetre.
    WriteSystemParamInProgramUnits(*interp, "_class_steps", 10.0);
    EXPECT_DOUBLE_EQ(map.Get("_class_steps"), 10.0 / 25.4);
    // A new name is a plain value as given.
    WriteSystemParamInProgramUnits(*interp, "_fresh", 2.0);
    EXPECT_EQ(map.Get("_fresh"), 2.0);

    // In millimetres nothing is converted.
    modal.units = 0;
    // The same call as before in the other unit: now 2.0 is stored as it is, where inches gave
    // 50.8.
    WriteSystemParamInProgramUnits(*interp, "_workoff_y", 2.0);
    EXPECT_EQ(modal.workOffsets.Y, 2.0);
}

TEST(SystemParams, WorkOffsetWriteStoresTheNumberGiven)
{
    auto interp = RegisteredInterp();
    interp->runtime.modal.units = 1;
    // Set by name takes the number in the stored unit even in inch mode. Only the program-side
    // function WriteSystemParamInProgramUnits converts, so the 2.0 stays 2.0 here and would become
    // 50.8 there.
    Write(*interp, "_workoff_x", 2.0);
    EXPECT_EQ(interp->runtime.modal.workOffsets.X, 2.0);
    EXPECT_EQ(Read(*interp, "_workoff_x"), 2.0);
}

TEST(SystemParams, HomeWritesSetOneAxisInMillimetres)
{
    auto interp = RegisteredInterp();
    ModalState& modal = interp->runtime.modal;
    modal.home1.Zero();
    modal.home2.Zero();
    // One write may touch one axis of one home point: X of the same point and Z of the other have
    // to stay 0.
    EXPECT_EQ(interp->utils.SetLookupParam(IdOf(*interp, "_home2_z"), 7.0), 0);
    EXPECT_EQ(modal.home2.Z, 7.0);
    EXPECT_EQ(modal.home2.X, 0.0);
    EXPECT_EQ(modal.home1.Z, 0.0);

    // The stored unit whatever the program's units, and in inches a
    // program reads its own units back.
    modal.units = 1;
    EXPECT_EQ(interp->utils.SetLookupParam(IdOf(*interp, "_home1_x"), 25.4), 0);
    EXPECT_DOUBLE_EQ(modal.home1.X, 25.4);
    // A rotary axis in inch mode: 30 degrees are stored as 30, without any conversion.
    EXPECT_EQ(interp->utils.SetLookupParam(IdOf(*interp, "_home1_a"), 30.0), 0);
    EXPECT_DOUBLE_EQ(modal.home1.A, 30.0);
    // The program-side pair does convert: 2 inches are stored as 50.8 and read back as 2, unlike
    // the write by id above.
    WriteSystemParamInProgramUnits(*interp, "_home1_y", 2.0);
    EXPECT_DOUBLE_EQ(modal.home1.Y, 50.8);
    double read = 0.0;
    ReadSystemParamInProgramUnits(*interp, "_home1_y", read);
    EXPECT_DOUBLE_EQ(read, 2.0);
}

TEST(SystemParams, HomeWritesRefuseValuesThatAreNotNumbers)
{
    auto interp = RegisteredInterp();
    interp->runtime.modal.home1.Zero();
    interp->runtime.machinePosition.Zero();
    // The machine stands at Y 40, so a home command that took over the current position in spite
    // of the NaN would show in home1.Y. The 0 expected below means that the refused write changed
    // nothing there.
    interp->runtime.machinePosition.Y = 40.0;
    EXPECT_EQ(interp->utils.SetLookupParam(IdOf(*interp, "_home1_x"), kNaN), 1);
    EXPECT_EQ(interp->runtime.modal.home1.Y, 0.0);
}

// ---------------------------------------------------------------------------
// From program lines

namespace {

// Runs a program in a private interpreter registered beforehand; prepare
// sets values before the first line.
struct ProgramRun {
    explicit ProgramRun(const std::string& program) : text(std::make_unique<LineListCls>())
    {
        text->SetText(program.data(), program.size());
        text->BuildLineIndex();
        interp = std::make_unique<InterpCls>();
        interp->Init(text.get(), nullptr, nullptr);
        interp->RegisterSystemParams();
    }

    // Scans the whole text first and then executes it line by line, each loop ending at the first
    // result other than 0. The caller gets the result of the last executed line; the test below
    // expects -1 from a program that runs through.
    int Run()
    {
        int result = 0;
        while (result == 0)
            result = interp->ScanLine();
        // Whatever this resets, the offsets and named values that a test set before Run must
        // survive, because the lines read them in the second pass.
        interp->Reset();
        result = 0;
        // The cap keeps a program that never ends from hanging the tests; Run then returns 0,
        // which differs from the -1 of a finished program.
        for (int i = 0; result == 0 && i < 1000; ++i)
            result = interp->ProcessLine();
        return result;
    }

    // The interpreter is handed a bare pointer to this text. Members are destroyed in reverse
    // order, so declaring the text first lets it outlive the interpreter.
    std::unique_ptr<LineListCls> text;
    std::unique_ptr<InterpCls> interp;
};

} // namespace

TEST(SystemParams, AssigningAParameterToItselfInInchesChangesNothing)
{
    // G20 comes first, so each later line reads and writes in inches and a self-assignment
    // converts twice. The last line copies _workoff_z into a numbered parameter to keep what the
    // program itself sees.
    ProgramRun run("G20\n"
                   "#<_workoff_x>=#<_workoff_x>\n"
                   "#<_workoff_b>=#<_workoff_b>\n"
                   "#<_coord_y_dlg>=#<_coord_y_dlg>\n"
                   "#<_class_plain>=#<_class_plain>\n"
                   "#<_class_steps>=#<_class_steps>\n"
                   "#<_class_steps_angle>=#<_class_steps_angle>\n"
                   "#<_class_surface>=#<_class_surface>\n"
                   "#<_workoff_z>=2\n"
                   "#100=#<_workoff_z>\n");
    InterpCls& interp = *run.interp;
    NamedParamMap& map = interp.runtime.systemParams;
    ModalState& modal = interp.runtime.modal;
    // Set after registration and before the run, in stored units: the program sees the 12.7 as 0.5
    // inch and has to write back 12.7.
    modal.workOffsets.X = 12.7;
    modal.workOffsets.B = 15.0;
    map.Set("_coord_y_dlg", 2.54);
    map.Set("_class_plain", 3.0, kSystemIdPlain, nullptr, kUnitPlain);
    map.Set("_class_steps", 200.0, kSystemIdPlain, nullptr, kUnitStepsPerLength);
    map.Set("_class_steps_angle", 80.0, kSystemIdPlain, nullptr, kUnitStepsPerAngle);
    map.Set("_class_surface", 120.0, kSystemIdPlain, nullptr, kUnitSurfaceSpeed);

    EXPECT_EQ(run.Run(), -1) << interp.GetErrorText();
    EXPECT_EQ(modal.units, 1);
    EXPECT_DOUBLE_EQ(modal.workOffsets.X, 12.7);
    EXPECT_DOUBLE_EQ(modal.workOffsets.B, 15.0);
    EXPECT_DOUBLE_EQ(map.Get("_coord_y_dlg"), 2.54);
    EXPECT_DOUBLE_EQ(map.Get("_class_plain"), 3.0);
    EXPECT_DOUBLE_EQ(map.Get("_class_steps"), 200.0);
    EXPECT_DOUBLE_EQ(map.Get("_class_steps_angle"), 80.0);
    EXPECT_DOUBLE_EQ(map.Get("_class_surface"), 120.0);
    // Two inches are stored as millimetres and read back as inches.
    EXPECT_DOUBLE_EQ(modal.workOffsets.Z, 50.8);
    // Numbered parameters are not converted, so this holds the 2 the program read while the offset
    // itself is stored as 50.8.
    EXPECT_DOUBLE_EQ(interp.runtime.numbered[100], 2.0);
}
