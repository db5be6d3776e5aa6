/*
 * Runs the restart, bootloader and memory-check requests on the device the current driver holds
 * open. The lock covers only the request: the waits and the reconnect come after the scoped lock
 * has ended. ConnectedBoardDevice returns a plain pointer into the driver, so each caller uses it
 * within the lock scope that fetched it. Reset alone can also work on a device of its own, which
 * never enters the machine state.
 */
#include "controllers/board/BoardCommands.h"

#include "controllers/transport/BoardRequests.h"

#include <chrono>
#include <thread>

namespace BoardCommands {

namespace {

// The connected board driver's device, or null (no driver, not connected,
// or the simulator). The caller holds the lock.
ControllerDevice* ConnectedBoardDevice(MachineState& state)
{
    ControllerBase* driver = state.controller.get();
    if (driver == nullptr || driver->type != ControllerBase::kTypeBoard || !driver->IsConnected())
        return nullptr;
    return driver->GetDevice();
}

void Pause(int waitMs)
{
    if (waitMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
}

} // namespace

bool CheckMemory(MachineState& state)
{
    const MachineLock::ScopedLock held(state.lock);
    return DevCheckMemory(ConnectedBoardDevice(state)) >= 0;
}

bool Reset(MachineState& state, int waitMs)
{
    bool ownDevice = false;
    {
        const MachineLock::ScopedLock held(state.lock);
        ControllerBase* driver = state.controller.get();
        // ConnectedBoardDevice answers null for the simulator as well as for no board. Without
        // this test a simulator session would go on to restart a USB board.
        if (driver != nullptr && driver->type == ControllerBase::kTypeSimulator)
            return false;
        ControllerDevice* device = ConnectedBoardDevice(state);
        if (device != nullptr) {
            if (DevRestart(device) < 0)
                return false;
        } else {
            ownDevice = true;
        }
    }
    if (ownDevice) {
        int subType = 0;
        ControllerDevicePtr device = DevOpenUsbDevice(kBoardVendorId, kBoardProductId, 0, 0, subType);
        if (device == nullptr || DevRestart(device.get()) < 0)
            return false;
        Pause(waitMs);
        // Closed before ConnectConfigured, so this handle does not still hold the board when the
        // reconnect opens it.
        DevClose(device);
    } else {
        Pause(waitMs);
        state.Disconnect();
    }
    state.ConnectConfigured();
    return true;
}

bool RevertToV1(MachineState& state, int waitMs)
{
    {
        const MachineLock::ScopedLock held(state.lock);
        ControllerDevice* device = ConnectedBoardDevice(state);
        if (device == nullptr)
            return false;
        // Over USB the board restarts without answering: the exchange gives up
        // by design, so only a network failure counts.
        const int result = DevRevertToV1(device);
        if (device->Type != kTransportUsb && result < 0)
            return false;
    }
    Pause(waitMs);
    state.ConnectConfigured();
    return true;
}

} // namespace BoardCommands
