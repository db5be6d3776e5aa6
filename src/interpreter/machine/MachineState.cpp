/*
 * Owns the controller driver and passes calls to it under one re-entrant lock, next to a snapshot
 * of status fields that can be read without that lock. Connecting drops the old driver, resets the
 * snapshot, then creates and connects the new one; a failure ends in the same clean state as a
 * disconnect. Most commands go through WithConnectedDriver, while switching the emergency stop on
 * uses the urgent lane and a request sent before the lock is taken.
 */
#include "interpreter/machine/MachineState.h"

#include "interpreter/machine/ControllerSignals.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>

std::atomic<MachineState*> theMachineState{nullptr};

MachineState::MachineState()
{
    // The fields start at zero by themselves, which would read as a real position and as ring
    // index 0; the reset makes them NaN and -1.
    Reset();
}

MachineState::~MachineState()
{
    // The lock is declared after the controller and so would be destroyed before it; disconnecting
    // here lets the driver go while the lock and the snapshot still exist.
    Disconnect();
}

void MachineState::Reset()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    isinit = false;
    connectTime = 0;
    type = 0;
    serial = 0;
    version = 0;
    versionOk = false;
    isvalid = false;
    for (int i = 0; i < kAxisCount; ++i) {
        motor[i] = nan;
        machine[i] = nan;
        backlash[i] = 0.0;
        thc[i] = 0.0;
        probe[i] = 0.0;
    }
    speed = 0.0;
    accel = 0.0;
    spindle = 0.0;
    bufferavail = 0;
    bufferempty = false;
    bufferutil = 0.0;
    sourceidx = -1;
    probeValid = false;
    output = 0;
    output_freq1 = output_duty1 = 0;
    output_freq2 = output_duty2 = 0;
    output_freq3 = output_duty3 = 0;
    extin1 = extin2 = extout1 = extout2 = 0;
    input = limit = jog = jogpot = 0;
    ctrl = 0;
    aux1 = aux2 = aux3 = aux4 = 0;
    error = false;
    spindleidx_rpm = 0.0;
    spindleidx_val = 0;
    spindle_rpm = 0.0;
    spindle_dir = 0;
    spindle_val = 0;
    mpg_rpm = 0.0;
    mpg_dir = 0;
    mpg_val = 0;
    enc_rpm = 0.0;
    enc_dir = 0;
    enc_val = 0;
}

void MachineState::Connect(int kind, int model, int serialNumber, int ip, int port)
{
    const MachineLock::ScopedLock held(lock);
    // Takes the lock a second time on this thread, which its re-entrancy allows.
    Disconnect();
    ControllerTarget target;
    target.serial = serialNumber;
    const DriverChoice choice = ChooseDriver(kind, model);
    // For other choices ip and port keep the defaults of ControllerTarget.
    if (choice == DriverChoice::Board && kind == kControllerKindNetworkBoard) {
        target.ip = ip;
        target.port = port;
    }
    controller = CreateController(choice, target);
    if (controller == nullptr)
        return;
    if (!controller->Connect()) {
        // Also wipes what the driver may have written to the snapshot before it failed.
        Disconnect();
        return;
    }
    // The time stamp is the identity of the connection: a reconnect within
    // the same millisecond must still be seen as a new connection.
    const int64_t now = juce::Time::currentTimeMillis();
    // With a last stamp of 5000, a clock reading of 5000 or, after being set back, 4990 gives
    // 5001; a reading of 5200 is taken as it is.
    lastConnectTime = std::max(now, lastConnectTime + 1);
    theSettings.firmware = controller->version;
    theSettings.serial = controller->serial;
    isinit = true;
    // Stored last, so a reader without the lock that sees the new stamp and then reads isinit
    // finds it set.
    connectTime = lastConnectTime;
}

void MachineState::ConnectConfigured()
{
    const int32_t device = theSettings.connectionPrimaryDevice;
    Connect(ControllerKindOf(device), ControllerModelOf(device), theSettings.connectionPrimarySerial,
            theSettings.connectionPrimaryIP, theSettings.connectionPrimaryPort);
}

void MachineState::Disconnect()
{
    const MachineLock::ScopedLock held(lock);
    Reset();
    // A stop that already fetched the way ahead shares its ownership, so the object lives until
    // that Send returns.
    SetEStopAhead(nullptr);
    if (controller != nullptr) {
        controller->Disconnect();
        // reset() clears the pointer before deleting, so a driver whose
        // destructor reaches back into this record finds no driver.
        controller.reset();
    }
}

// A driver that lost its connection is not deleted here: it stays until the next Connect or
// Disconnect, while the snapshot shows no connection.
void MachineState::Update(int maxAgeMs)
{
    const MachineLock::ScopedLock held(lock);
    if (controller != nullptr && controller->IsConnected())
        controller->Update(maxAgeMs);
    else
        Reset();
}

int MachineState::MsUntilKeepAlive()
{
    const MachineLock::ScopedLock held(lock);
    if (controller != nullptr && controller->IsConnected())
        return controller->MsUntilUpdateDue(kKeepAliveMaxAgeMs);
    return kKeepAliveMaxAgeMs;
}

ControllerDevice* MachineState::GetDevice()
{
    // Held only until the return; a caller that goes on to use the pointer must hold the lock
    // itself to keep another thread from disconnecting the driver meanwhile.
    const MachineLock::ScopedLock held(lock);
    return controller != nullptr ? controller->GetDevice() : nullptr;
}

bool MachineState::IsConnected()
{
    return WithConnectedDriver([](ControllerBase&) { return true; });
}

bool MachineState::CmdSync(int id)
{
    return WithConnectedDriver([&](ControllerBase& d) { return d.CmdSync(id); });
}

void MachineState::SetEStopAhead(std::shared_ptr<EStopAhead> ahead)
{
    std::shared_ptr<EStopAhead> previous;
    {
        const std::lock_guard<Platform::InheritingMutex> held(eStopAheadLock);
        previous = std::exchange(eStopAhead, std::move(ahead));
    }
    // The previous way goes (and closes what it holds) outside the lock.
}

void MachineState::ClearEStopAhead(const EStopAhead& ahead)
{
    std::shared_ptr<EStopAhead> previous;
    {
        const std::lock_guard<Platform::InheritingMutex> held(eStopAheadLock);
        // If a newer way has been set since, it stays; a driver can take back only its own.
        if (eStopAhead.get() == &ahead)
            previous = std::move(eStopAhead);
    }
}

std::shared_ptr<EStopAhead> MachineState::CurrentEStopAhead()
{
    const std::lock_guard<Platform::InheritingMutex> held(eStopAheadLock);
    // Returns a shared copy, so Send can run without eStopAheadLock held.
    return eStopAhead;
}

bool MachineState::SetEStop(bool on)
{
    // The release enters as a routine caller, so it waits behind any urgent stop on another
    // thread.
    if (!on)
        return WithConnectedDriver([](ControllerBase& d) { return d.SetEStop(false); });
    // The way ahead is taken once the urgent lane is raised: from then on an
    // exchange on another thread begins no new request, which the request
    // sent ahead relies on.
    const MachineLock::Urgent held(lock, [this] {
        if (const std::shared_ptr<EStopAhead> ahead = CurrentEStopAhead())
            ahead->Send();
    });
    // From here the lock is held, so the driver cannot be replaced before the function returns.
    ControllerBase* const driver = controller.get();
    const bool confirmed = driver != nullptr && driver->IsConnected() && driver->SetEStop(true);
    // The engine stops and holds whatever the controller answered: a stop
    // that did not get through (no controller, a lost reply) is still a stop.
    ControllerSignals::EngineEStopRequested();
    return confirmed;
}

bool MachineState::CmdEnd()
{
    return WithConnectedDriver([](ControllerBase& d) { return d.CmdEnd(); });
}

bool MachineState::ClearMoves()
{
    return WithConnectedDriver([](ControllerBase& d) { return d.ClearMoves(); });
}

bool MachineState::CmdMove(int id, const int32_t steps[kAxisCount], const int16_t backlashSteps[kAxisCount],
                           float velocity, float acceleration, uint8_t kind)
{
    // Capturing by reference is sound because the operation runs before this call returns; both
    // arrays must hold kAxisCount entries.
    return WithConnectedDriver(
        [&](ControllerBase& d) { return d.CmdMove(id, steps, backlashSteps, velocity, acceleration, kind); });
}

bool MachineState::CmdOutput(int id, int pin, int value, bool immediate)
{
    return WithConnectedDriver([&](ControllerBase& d) { return d.CmdOutput(id, pin, value, immediate); });
}
