#pragma once
// The fake board on 127.0.0.1 as the configured controller of an engine
// test: the network board of the settings, connected through the driver
// factory.
#include "EngineTestSupport.h"

#include "controllers/board/BoardDriver.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/support/FakeBoard.h"
#include "settings/SettingsData.h"

#include <memory>

namespace enginetest {

struct FakeBoardOptions {
    // The board executes its queue in real time (a board that moves).
    bool realTime = false;
    // Every answer waits this long (a board over USB answers after a millisecond).
    int answerDelayMs = 0;
};

// A new fake board configured as the primary controller and connected;
// null when the connection failed. The driver gives up on a board that does
// not answer within a few milliseconds, as it must; on a loaded machine the
// fake board's own thread may be kept from answering that fast, so the
// connection is tried again, a bounded number of times, as an operator
// would.
inline constexpr int kFakeBoardConnectAttempts = 5;
inline std::unique_ptr<fakeboard::FakeBoard> ConnectFakeBoard(MachineState& machine, FakeBoardOptions options = {})
{
    auto fake = std::make_unique<fakeboard::FakeBoard>();
    if (options.realTime)
        fake->RunInRealTime();
    theSettings.connectionPrimaryDevice = (kControllerKindNetworkBoard << 16) | 50;
    theSettings.connectionPrimarySerial = 123;
    theSettings.connectionPrimaryIP = fakeboard::FakeBoard::Address();
    theSettings.connectionPrimaryPort = fake->UdpPort();
    RegisterBoardDriver();
    for (int attempt = 0; attempt < kFakeBoardConnectAttempts && !(machine.isinit && machine.versionOk); ++attempt)
        machine.ConnectConfigured();
    if (!machine.isinit || !machine.versionOk)
        return nullptr;
    if (options.answerDelayMs > 0) {
        fakeboard::Faults delayed;
        delayed.delayMs = options.answerDelayMs;
        fake->SetFaults(delayed);
    }
    return fake;
}

// The machine environment of a test that drives the fake board: a quick
// machine without limits; the board, the engine and the driver creator are
// undone afterwards.
class BoardMachineEnvironment : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        LimitsOff(theSettings);
    }
    void TearDown() override
    {
        engine.reset();
        machine->Disconnect();
        SetControllerCreator(DriverChoice::Board, nullptr);
        fake.reset();
        MachineEnvironment::TearDown();
    }

    std::unique_ptr<fakeboard::FakeBoard> fake;
};

} // namespace enginetest
