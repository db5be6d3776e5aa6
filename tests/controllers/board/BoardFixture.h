#pragma once
// The setting of the board driver tests: a machine status record, the
// identity kinematics, default settings, an engine stand-in that keeps the
// control and abort words by the engine's rules, and a driver connected to
// the board model through a scripted link (the USB path) or to the fake board
// on 127.0.0.1 (the network path).
#include "controllers/board/BoardDriver.h"
#include "controllers/board/ControllerKorvander.h"
#include "hooks/CommandHooks.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/support/FakeBoard.h"
#include "controllers/support/ScriptedLink.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

namespace boardtest {

using korvtest::WaitFor;

// The engine's control and abort words as the status decode drives them.
struct EngineStandIn {
    std::atomic<int> ctrl{0};
    std::atomic<int> abortWord{0};
    std::atomic<bool> idle{false};
    std::atomic<int> stopHardBeginChanges{0};
    std::atomic<bool> estopShown{false}; // the board's status shows its emergency stop
    std::atomic<bool> asked{false};      // a hard stop of the engine's own
    std::atomic<int> releases{0};
    std::atomic<int> limitReached{0};
};
inline EngineStandIn engine;

// The engine's rule for the controller's emergency stop: its status holds
// a hard stop while it reports one, and ends only that hold.
inline void StandInEStopIndicated(bool active)
{
    if (active) {
        engine.estopShown = true;
        if (engine.ctrl < 8) {
            engine.ctrl = 8;
            ++engine.stopHardBeginChanges;
        }
    } else if (engine.estopShown.exchange(false) && !engine.asked && (engine.ctrl == 8 || engine.ctrl == 9)) {
        engine.ctrl = 0;
    }
}
inline void StandInEStopReleased()
{
    ++engine.releases;
    engine.asked = false;
    if (!engine.estopShown && (engine.ctrl == 8 || engine.ctrl == 9))
        engine.ctrl = 0;
}
inline void StandInEvent(int code)
{
    if (!engine.idle && engine.abortWord == 0)
        engine.abortWord = code;
}
inline void StandInLimitReached() { ++engine.limitReached; }

// A fixed clock the tests step by hand; with testStep set, every look at it
// also moves it on by that much (a host that loses time between its looks).
inline int64_t testNow = 1000;
inline int64_t testStep = 0;
inline int64_t TestClock() { return testNow += testStep; }

class BoardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadSettings(); // the defaults: no settings store is open
        state = std::make_unique<MachineState>();
        theMachineState = state.get();
        InstallKinematics(std::make_unique<Kinematics_Trivial>());
        engine.ctrl = 0;
        engine.abortWord = 0;
        engine.idle = false;
        engine.stopHardBeginChanges = 0;
        engine.estopShown = false;
        engine.asked = false;
        engine.releases = 0;
        engine.limitReached = 0;
        ControllerSignals::SetEngineEStopIndicated(&StandInEStopIndicated);
        ControllerSignals::SetEngineEStopReleased(&StandInEStopReleased);
        ControllerSignals::SetEngineEvent(&StandInEvent);
        ControllerSignals::SetEngineLimitReached(&StandInLimitReached);
    }

    void TearDown() override
    {
        testStep = 0;
        driver.reset();
        ControllerSignals::SetEngineEStopIndicated(nullptr);
        ControllerSignals::SetEngineEStopReleased(nullptr);
        ControllerSignals::SetEngineEvent(nullptr);
        ControllerSignals::SetEngineLimitReached(nullptr);
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
        theMachineState = nullptr;
        state.reset();
        LoadSettings();
    }

    // Connects a driver to the board model over a scripted USB link; the
    // frames of the connect are forgotten unless keepFrames.
    bool ConnectScripted(fakeboard::Identity identity = {}, bool keepFrames = false)
    {
        board = std::make_unique<fakeboard::BoardModel>(identity);
        auto owned = std::make_unique<fakeboard::ScriptedLink>(board.get());
        link = owned.get();
        driver = std::make_unique<ControllerKorvander>(&TestClock);
        driver->SetTarget(identity.serial, 0, 0);
        const bool connected = driver->ConnectWith(DevOpenOver(std::move(owned), kTransportUsb, 6, identity.serial));
        if (!connected)
            link = nullptr; // closed with the device
        else if (!keepFrames)
            link->sent.clear();
        return connected;
    }

    // The frames the driver sent since the connect with this command byte.
    std::vector<fakeboard::Bytes> SentOf(uint8_t command) const
    {
        std::vector<fakeboard::Bytes> matching;
        for (const fakeboard::Bytes& frame : link->sent)
            if (frame[Frame::kCommand] == command)
                matching.push_back(frame);
        return matching;
    }

    std::unique_ptr<MachineState> state;
    std::unique_ptr<fakeboard::BoardModel> board;
    fakeboard::ScriptedLink* link = nullptr;
    std::unique_ptr<ControllerKorvander> driver;
};

// The machine status connected, through the driver factory, to the fake
// board on 127.0.0.1 configured as the primary controller.
class NetworkBoardTest : public BoardTest {
protected:
    void SetUp() override
    {
        BoardTest::SetUp();
        RegisterBoardDriver();
        fake = std::make_unique<fakeboard::FakeBoard>();
        theSettings.connectionPrimaryDevice = (kControllerKindNetworkBoard << 16) | 50;
        theSettings.connectionPrimarySerial = 123;
        theSettings.connectionPrimaryIP = fakeboard::FakeBoard::Address();
        theSettings.connectionPrimaryPort = fake->UdpPort();
        // The driver gives up on a board that does not answer within a few
        // milliseconds; on a loaded machine the fake board's thread may be
        // kept from answering that fast, so it is tried again (bounded).
        for (int attempt = 0; attempt < 5 && !state->isinit; ++attempt)
            state->ConnectConfigured();
        ASSERT_TRUE(state->isinit);
        fake->ClearFrames();
    }
    void TearDown() override
    {
        state->Disconnect();
        SetControllerCreator(DriverChoice::Board, nullptr);
        fake.reset();
        BoardTest::TearDown();
    }

    std::unique_ptr<fakeboard::FakeBoard> fake;
};

} // namespace boardtest
