/*
 * Tests how a controller kind and model lead to a driver, and how MachineState opens, polls,
 * forwards to and closes that driver. Fake creators are registered for the Board and Simulator
 * choices; MachineState::Connect reaches them, and the FakeDriver they return writes what it is
 * asked into one global record that the tests read. SetUp clears that record, sets the
 * hand-stepped clock and saves theSettings, which a successful connect overwrites. PollTimer and
 * the ControllerBase defaults are tested on their own, without the fixture.
 */
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// What the fake drivers were asked, shared by the creators below (creators
// are plain functions).
struct FakeRecord {
    int created = 0;
    int destroyed = 0;
    int connects = 0;
    int disconnects = 0;
    std::vector<int> updateAges;
    DriverChoice lastChoice = DriverChoice::None;
    ControllerTarget lastTarget;
    // Set to false before a connect to make the driver refuse it; the driver is still created, so
    // created and destroyed both count it.
    bool connectSucceeds = true;
    // Answers IsConnected, so a test can clear it to act out a lost link while the driver object
    // lives on.
    bool connected = false;
    int lastMoveId = 0;
    int32_t lastSteps[9] = {};
    float lastVelocity = 0;
    uint8_t lastKind = 0;
};
FakeRecord record;

// Milliseconds, shared by the timer of each FakeDriver and by the PollTimer test, so a test sets
// its own starting value before it polls.
int64_t fakeNow = 0;
int64_t FakeClock() { return fakeNow; }

// A driver whose status poll follows the product's poll timer on a clock the
// test steps by hand.
class FakeDriver : public ControllerBase {
public:
    explicit FakeDriver(int32_t typeCode) : timer(&FakeClock)
    {
        type = typeCode;
        versionExpected = kVersionRequired;
        ++record.created;
    }
    ~FakeDriver() override { ++record.destroyed; }

    bool Connect() override
    {
        ++record.connects;
        // A refused connect returns before version and serial are filled in, so the driver has no
        // identity to report.
        if (!record.connectSucceeds)
            return false;
        record.connected = true;
        // The identity reported after a successful connect: the simulator type gives 65535 as its
        // serial, a board echoes the serial its target asked for.
        version = 20180612;
        serial = type == kTypeSimulator ? 65535 : record.lastTarget.serial;
        return true;
    }
    void Disconnect() override
    {
        ++record.disconnects;
        record.connected = false;
    }
    bool Update(int maxAgeMs) override
    {
        // A poll that is not due leaves no trace, so updateAges holds one entry for each poll that
        // ran, with the age limit it was given.
        if (!timer.StartPollIfDue(maxAgeMs))
            return false;
        record.updateAges.push_back(maxAgeMs);
        return true;
    }
    bool IsConnected() override { return record.connected; }
    bool CmdSync(int) override { return true; }
    bool CmdMove(int id, const int32_t steps[9], const int16_t*, float velocity, float, uint8_t kind) override
    {
        record.lastMoveId = id;
        // The steps are copied rather than kept as a pointer, so the record does not depend on the
        // caller's array living on.
        std::copy(steps, steps + 9, record.lastSteps);
        record.lastVelocity = velocity;
        record.lastKind = kind;
        return true;
    }

private:
    PollTimer timer;
};

std::unique_ptr<ControllerBase> CreateFakeBoard(const ControllerTarget& target)
{
    // Noted before the driver is built, so lastChoice tells which creator ran. The driver's
    // Connect later takes a board's serial from lastTarget.
    record.lastChoice = DriverChoice::Board;
    record.lastTarget = target;
    return std::make_unique<FakeDriver>(ControllerBase::kTypeBoard);
}

std::unique_ptr<ControllerBase> CreateFakeSimulator(const ControllerTarget& target)
{
    record.lastChoice = DriverChoice::Simulator;
    record.lastTarget = target;
    return std::make_unique<FakeDriver>(ControllerBase::kTypeSimulator);
}

// Registers the fake creators for the length of one test. TearDown leaves both choices with a null
// creator, not with whatever was registered before SetUp.
class ControllerFactory : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The record is global, so without a fresh one a check such as created == 0 would also
        // count the drivers of earlier tests.
        record = FakeRecord();
        fakeNow = 1000;
        savedSettings = theSettings;
        SetControllerCreator(DriverChoice::Board, &CreateFakeBoard);
        SetControllerCreator(DriverChoice::Simulator, &CreateFakeSimulator);
    }
    void TearDown() override
    {
        // A test's MachineState is a local of its body, so it has closed its driver before the
        // creators and settings are put back.
        SetControllerCreator(DriverChoice::Board, nullptr);
        SetControllerCreator(DriverChoice::Simulator, nullptr);
        theSettings = savedSettings;
    }

    // The lambda given to WithConnectedDriver would answer true, so a false there shows that the
    // answer did not come from it.
    static void ExpectEveryForwarderFalse(MachineState& state)
    {
        const int32_t steps[9] = {};
        EXPECT_FALSE(state.CmdSync(1));
        EXPECT_FALSE(state.SetEStop(true));
        EXPECT_FALSE(state.CmdEnd());
        EXPECT_FALSE(state.ClearMoves());
        EXPECT_FALSE(state.CmdMove(1, steps, nullptr, 1.0f, 1.0f, 0));
        EXPECT_FALSE(state.CmdOutput(1, 1, 1, false));
        EXPECT_FALSE(state.WithConnectedDriver([](ControllerBase&) { return true; }));
        EXPECT_EQ(state.GetDevice(), nullptr);
    }

    SettingsData savedSettings;
};

} // namespace

// Kind 1 gets a board only for models 49 to 52, so 48 and 53 on either side get None. Kind 4097
// gets one at model 0 and at 53 alike, and the other kinds tried, -1 included, fall to the
// simulator.
TEST(DriverChoiceTable, KindAndModelChooseTheDriver)
{
    struct Case {
        int kind;
        int model;
        DriverChoice expected;
    };
    const Case cases[] = {
        {0, 0, DriverChoice::Simulator},     {0, 49, DriverChoice::Simulator},
        {1, 48, DriverChoice::None},         {1, 49, DriverChoice::Board},
        {1, 50, DriverChoice::Board},        {1, 51, DriverChoice::Board},
        {1, 52, DriverChoice::Board},        {1, 53, DriverChoice::None},
        {1, 0, DriverChoice::None},          {4097, 0, DriverChoice::Board},
        {4097, 53, DriverChoice::Board},     {2, 49, DriverChoice::Simulator},
        {-1, 49, DriverChoice::Simulator},   {4096, 49, DriverChoice::Simulator},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDriver(c.kind, c.model), c.expected) << c.kind << " " << c.model;
}

// The upper 16 bits are the signed kind and the lower 16 the unsigned model: 0x00010031 gives 1
// and 0x31 = 49, while 0x8000FFFF gives -32768 and 65535.
TEST(DriverChoiceTable, PackedDeviceSplitsIntoSignedKindAndModel)
{
    struct Case {
        uint32_t packed;
        int kind;
        int model;
    };
    const Case cases[] = {
        {0x00000000u, 0, 0},
        {0x00010031u, 1, 49},
        {0x10010000u, 4097, 0},
        {0xFFFF0005u, -1, 5},
        {0x8000FFFFu, -32768, 65535},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ControllerKindOf(static_cast<int32_t>(c.packed)), c.kind) << std::hex << c.packed;
        EXPECT_EQ(ControllerModelOf(static_cast<int32_t>(c.packed)), c.model) << std::hex << c.packed;
    }
}

TEST_F(ControllerFactory, DefaultSettingsConnectTheSimulator)
{
    // A packed device of 0 splits into kind 0 and model 0, which is the simulator. The 1 and 2 put
    // into firmware and serial are there to be overwritten by what the driver reports.
    theSettings.connectionPrimaryDevice = 0;
    theSettings.firmware = 1;
    theSettings.serial = 2;
    MachineState state;
    state.ConnectConfigured();

    EXPECT_EQ(record.lastChoice, DriverChoice::Simulator);
    ASSERT_NE(state.controller, nullptr);
    EXPECT_TRUE(state.isinit);
    EXPECT_GT(state.connectTime, 0);
    EXPECT_EQ(theSettings.firmware, 20180612);
    EXPECT_EQ(theSettings.serial, 65535);
    EXPECT_TRUE(state.CmdSync(3));
}

TEST_F(ControllerFactory, UsbBoardOfAnUnknownModelGetsNoDriver)
{
    // Both models lie just outside 49 to 52. The creators are registered, so created == 0 at the
    // end shows that a choice of None calls neither.
    for (int model : {48, 53}) {
        MachineState state;
        state.Connect(kControllerKindUsbBoard, model, 7, 0, 0);
        EXPECT_EQ(state.controller, nullptr) << model;
        EXPECT_FALSE(state.isinit);
        EXPECT_EQ(state.connectTime, 0);
        ExpectEveryForwarderFalse(state);
    }
    EXPECT_EQ(record.created, 0);
}

TEST_F(ControllerFactory, BoardTargetsCarryTheAddressOnlyOverTheNetwork)
{
    MachineState state;
    // Both connects of this test pass the same address and port. The network target carries them,
    // the USB target holds 0 in both, and the serial goes through either way.
    state.Connect(kControllerKindNetworkBoard, 0, 11, 0x0100007F, 4357);
    EXPECT_EQ(record.lastChoice, DriverChoice::Board);
    EXPECT_EQ(record.lastTarget.serial, 11);
    EXPECT_EQ(record.lastTarget.ip, 0x0100007F);
    EXPECT_EQ(record.lastTarget.port, 4357);
    EXPECT_TRUE(state.isinit);

    // Connecting again on the same state has to close and delete the driver in place, hence one
    // disconnect and one destruction while the new driver lives.
    state.Connect(kControllerKindUsbBoard, 50, 12, 0x0100007F, 4357);
    EXPECT_EQ(record.lastTarget.serial, 12);
    EXPECT_EQ(record.lastTarget.ip, 0);
    EXPECT_EQ(record.lastTarget.port, 0);
    EXPECT_EQ(record.disconnects, 1); // the network driver was closed first
    EXPECT_EQ(record.destroyed, 1);
}

TEST_F(ControllerFactory, FailedConnectLeavesNoDriverAndKeepsTheSettings)
{
    record.connectSucceeds = false;
    theSettings.firmware = 5;
    theSettings.serial = 6;
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    // The driver is built, refuses and is deleted again, so both counts are 1. The 5 and 6 stay
    // because the settings take an identity only from a connect that succeeded.
    EXPECT_EQ(record.created, 1);
    EXPECT_EQ(record.destroyed, 1);
    EXPECT_EQ(state.controller, nullptr);
    EXPECT_FALSE(state.isinit);
    EXPECT_EQ(theSettings.firmware, 5);
    EXPECT_EQ(theSettings.serial, 6);
    ExpectEveryForwarderFalse(state);
}

TEST_F(ControllerFactory, KindWithoutARegisteredCreatorGetsNoDriver)
{
    // Takes back the creator that SetUp registered. A choice without a creator must end as None
    // does, with no driver and isinit false.
    SetControllerCreator(DriverChoice::Simulator, nullptr);
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    EXPECT_EQ(state.controller, nullptr);
    EXPECT_FALSE(state.isinit);
}

TEST_F(ControllerFactory, EveryConnectionGetsItsOwnTimeStamp)
{
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    // The second connect may read the same clock value as the first, yet its stamp must be
    // strictly greater, so that a changed connectTime marks a new connection. A stamp of 0 means
    // there is none.
    const int64_t first = state.connectTime;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0); // within the same millisecond, mostly
    EXPECT_GT(first, 0);
    EXPECT_GT(state.connectTime, first);
    state.Disconnect();
    EXPECT_EQ(state.connectTime, 0);
    EXPECT_EQ(state.controller, nullptr);
}

TEST_F(ControllerFactory, ForwardersReachTheConnectedDriverWithTheirArguments)
{
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    const int32_t steps[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_TRUE(state.CmdMove(42, steps, nullptr, 2.5f, 1.0f, 0x43));
    EXPECT_EQ(record.lastMoveId, 42);
    EXPECT_EQ(record.lastSteps[8], 9);
    EXPECT_EQ(record.lastVelocity, 2.5f);
    EXPECT_EQ(record.lastKind, 0x43);
    // Operations the driver does not implement answer the base default.
    EXPECT_FALSE(state.SetEStop(true));
    EXPECT_FALSE(state.CmdOutput(1, 2, 1, true));
    EXPECT_FALSE(state.WithConnectedDriver([](ControllerBase& d) { return d.CmdTHC(1, 1); }));
    EXPECT_TRUE(state.WithConnectedDriver([](ControllerBase& d) { return d.CmdSync(1); }));

    // The driver object is still in place, so the forwarder has to ask IsConnected before it
    // passes the move on: lastMoveId stays 42 and does not become 43.
    record.connected = false; // the driver lost its connection
    EXPECT_FALSE(state.CmdMove(43, steps, nullptr, 2.5f, 1.0f, 0x43));
    EXPECT_EQ(record.lastMoveId, 42);
}

TEST_F(ControllerFactory, KeepAlivePollsOnceWithinTheMaximumAge)
{
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    // Polls at clock 1000. At 1060 that poll is 60 ms old and within the limit of 100, so nothing
    // runs; at 1101 it is 101 ms old and the second poll runs.
    state.Update();
    fakeNow += 60;
    state.Update();
    EXPECT_EQ(record.updateAges, std::vector<int>({100}));
    fakeNow += 41; // 101 ms after the poll
    state.Update();
    EXPECT_EQ(record.updateAges, std::vector<int>({100, 100}));
}

TEST_F(ControllerFactory, KeepAliveResetsTheSnapshotWhileTheDriverIsDisconnected)
{
    MachineState state;
    state.Connect(kControllerKindSimulator, 0, 0, 0, 0);
    record.connected = false;
    // Two passes, with the fields filled again in between, show that each Update resets the
    // snapshot while the link is down, not just the first one after the loss.
    for (int pass = 0; pass < 2; ++pass) {
        state.motor[0] = 5.0;
        state.sourceidx = 17;
        state.isvalid = true;
        state.Update();
        EXPECT_TRUE(std::isnan(state.motor[0]));
        EXPECT_EQ(state.sourceidx, -1);
        EXPECT_FALSE(state.isvalid);
    }
    EXPECT_TRUE(record.updateAges.empty());
    EXPECT_NE(state.controller, nullptr); // it stays until the next connect or disconnect
}

// A poll is due when the last one is strictly older than the limit: at 100 ms with limit 100 it is
// refused, at 101 ms it runs. A refusal does not restart the age, so in the last three steps ages
// 49 and 50 are refused at limit 50 and age 51 polls.
TEST(PollTimerRule, PollsWhenTheLastPollIsOlderThanTheMaximumAge)
{
    struct Step {
        int64_t advance;
        int maxAge;
        bool polls;
    };
    // One sequence on one timer: the first poll is always due.
    const Step steps[] = {
        {0, 100, true},   {100, 100, false}, {1, 100, true},  {0, 0, false},
        {1, 0, true},     {50, 49, true},    {49, 50, false}, {1, 50, false},
        {1, 50, true},
    };
    fakeNow = 5000;
    PollTimer timer(&FakeClock);
    int index = 0;
    for (const Step& s : steps) {
        fakeNow += s.advance;
        EXPECT_EQ(timer.StartPollIfDue(s.maxAge), s.polls) << "step " << index;
        ++index;
    }
    // Forget drops the time of the last poll, so the next is due although the clock has not moved
    // and the limit is 1000.
    timer.Forget();
    EXPECT_TRUE(timer.StartPollIfDue(1000));
}

// Bare overrides just four operations and claims to be connected, so the false results come from
// the base's own bodies and not from a missing link.
TEST(ControllerBaseDefaults, BareBaseAnswersFalseAndHasTheBaseIdentity)
{
    struct Bare : ControllerBase {
        bool Connect() override { return true; }
        void Disconnect() override {}
        bool Update(int) override { return false; }
        bool IsConnected() override { return true; }
    } bare;
    EXPECT_EQ(bare.type, 0);
    EXPECT_EQ(bare.version, 0);
    // Differs from the 0 in version, so the two do not match until a driver fills them in.
    EXPECT_EQ(bare.versionExpected, -1);
    EXPECT_EQ(bare.serial, 0);
    const int32_t steps[9] = {};
    const int16_t slack[9] = {};
    const uint8_t data[2] = {1, 2};
    EXPECT_EQ(bare.GetDevice(), nullptr);
    const bool results[] = {
        bare.UploadSettings(), bare.Transfer(data, nullptr), bare.CmdSync(1), bare.SetEStop(true),
        bare.CmdSetPosition(1, 7, steps), bare.CmdBegin(1, steps, 0), bare.CmdEnd(), bare.FlushMoves(1),
        bare.ClearMoves(), bare.CmdMove(1, steps, slack, 1, 1, 0), bare.CmdBacklash(1, slack),
        bare.CmdProbe(1, 2), bare.CmdDelay(1, 0.5), bare.CmdSpindle(1, 1, 100, false),
        bare.CmdSpindleCmd(1, 1, true), bare.CmdOutput(1, 1, 1, false), bare.CmdOutputPWM(1, 1, 10, 0.5, false),
        bare.CmdExtOut(1, 0, 0, data, 2), bare.CmdTXOut(1, data, 2), bare.CmdI2C(1, 0x20, data, 2, 100, 1),
        bare.CmdInput(1, 0, 100, 1), bare.CmdExtIn(1, 0, 0, 100, 1), bare.CmdAux(1, 0, 100, 1),
        bare.CmdTHC(1, 1),
    };
    for (bool result : results)
        EXPECT_FALSE(result);
}
