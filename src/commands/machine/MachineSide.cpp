/*
 * Answers the command layer's questions about the machine and passes its actions on to the motion
 * engine, the machine state or the board's device. The port object holds no data: each method
 * loads the global pointer it needs and has an answer ready for a null one. Board requests go
 * through one helper that holds the machine-state lock, while the plain status reads take no lock
 * here. IsMachineRunning combines four of those reads into one busy flag.
 */
#include "commands/machine/MachineSide.h"

#include "interpreter/machine/ControllerBase.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/transport/BoardRequests.h"
#include "controllers/transport/ControllerDevice.h"
#include "motion/engine/MotionEngine.h"

namespace {

// Callers load once into a local and test that copy, since a second load could return null after
// the first did not.
MachineState* Machine() { return theMachineState.load(); }
MotionEngine* Engine() { return theMotionEngine.load(); }

// Runs request on the connected board's device under the machine-state lock;
// false when the controller is not the maker's board or has no device.
template <typename Request>
bool WithBoardDevice(Request&& request)
{
    MachineState* machine = Machine();
    if (machine == nullptr || machine->type != ControllerBase::kTypeBoard)
        return false;
    // The lock is held from fetching the device until request returns, so request must not wait
    // for another thread that needs the same lock.
    const MachineLock::ScopedLock held(machine->lock);
    ControllerDevice* device = machine->GetDevice();
    if (device == nullptr)
        return false;
    request(device);
    // True says only that a device was there and the request was made; a result of the request
    // itself is not passed on.
    return true;
}

} // namespace

bool MachineSidePort::IsConnected()
{
    const MachineState* machine = Machine();
    return machine != nullptr && machine->isinit;
}

bool MachineSidePort::IsFirmwareAccepted()
{
    const MachineState* machine = Machine();
    return machine != nullptr && machine->versionOk;
}

bool MachineSidePort::IsEngineIdle()
{
    const MotionEngine* engine = Engine();
    // No engine counts as idle, and in IsBufferEmpty no machine counts as empty, so neither makes
    // the machine look busy.
    return engine == nullptr || engine->GetState() == MotionEngine::Idle;
}

bool MachineSidePort::IsBufferEmpty()
{
    const MachineState* machine = Machine();
    return machine == nullptr || machine->bufferempty;
}

int MachineSidePort::GetCtrl()
{
    const MotionEngine* engine = Engine();
    return engine != nullptr ? engine->GetCtrl() : 0;
}

bool MachineSidePort::CanRunCode()
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->CanRunCode();
}

int MachineSidePort::GetControllerType()
{
    const MachineState* machine = Machine();
    return machine != nullptr ? static_cast<int>(machine->type) : 0;
}

uint32_t MachineSidePort::GetOutputWord()
{
    const MachineState* machine = Machine();
    return machine != nullptr ? static_cast<uint32_t>(machine->output) : 0u;
}

AxisVector MachineSidePort::GetMachinePosition()
{
    AxisVector position;
    // Every axis starts unset, so without a machine state the caller gets an unset position and
    // not one that reads as zero.
    position.SetUnset();
    if (const MachineState* machine = Machine())
        for (int axis = 0; axis < MachineState::kAxisCount; ++axis)
            *position.AxisPtr(axis) = machine->machine[axis];
    return position;
}

bool MachineSidePort::SetCtrlStopSoftBegin()
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->SetCtrlStopSoftBegin();
}

bool MachineSidePort::SetCtrlPauseBegin()
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->SetCtrlPauseBegin();
}

bool MachineSidePort::SetCtrlPauseEnd()
{
    MotionEngine* engine = Engine();
    return engine != nullptr && engine->SetCtrlPauseEnd();
}

void MachineSidePort::StartJog(int directionMask, double speed)
{
    if (MotionEngine* engine = Engine())
        engine->StartJog(directionMask, speed);
}

void MachineSidePort::JogBindingsChanged()
{
    if (MotionEngine* engine = Engine())
        engine->SetBindingsChanged();
}

void MachineSidePort::SetEmergencyStop(bool on)
{
    MachineState* machine = Machine();
    if (machine == nullptr)
        return;
    const bool sent = machine->SetEStop(on);
    // The hard stop follows only when engaging was reported as sent; releasing the stop leaves the
    // engine alone.
    if (on && sent)
        if (MotionEngine* engine = Engine())
            engine->SetCtrlStopHardBegin();
}

void MachineSidePort::Connect(int kind, int model, int serial, int ip, int port)
{
    if (MachineState* machine = Machine())
        machine->Connect(kind, model, serial, ip, port);
}

void MachineSidePort::CheckBoardMemory()
{
    WithBoardDevice([](ControllerDevice* device) { DevCheckMemory(device); });
}

bool MachineSidePort::RevertBoardToV1()
{
    return WithBoardDevice([](ControllerDevice* device) { DevRevertToV1(device); });
}

bool MachineSidePort::RestartBoard()
{
    MachineState* machine = Machine();
    if (machine == nullptr)
        return false;
    const int type = machine->type;
    if (type == ControllerBase::kTypeBoard) {
        bool restarted = false;
        {
            // This inner block ends the lock before Disconnect is called. The disconnect follows
            // whether or not the restart succeeded, and only the restart decides the result.
            const MachineLock::ScopedLock held(machine->lock);
            if (ControllerDevice* device = machine->GetDevice())
                restarted = DevRestart(device) == kDevOk;
        }
        machine->Disconnect();
        return restarted;
    }
    // Type 0 goes on to open a board over USB just for this restart; other controller types are
    // refused.
    if (type != 0)
        return false;
    int subType = 0;
    ControllerDevicePtr device = DevOpenUsbDevice(kBoardVendorId, kBoardProductId, 0, 0, subType);
    if (device == nullptr)
        return false;
    const bool restarted = DevRestart(device.get()) == kDevOk;
    // Closed on success and failure alike, so the result is saved first.
    DevClose(device);
    return restarted;
}

MachinePort& TheMachineSide()
{
    static MachineSidePort port;
    return port;
}

bool IsMachineRunning()
{
    MachinePort& machine = TheMachineSide();
    // With accepted firmware, an idle engine and a buffer that still holds data, this is true: the
    // machine counts as running until both have finished.
    return machine.IsConnected() && machine.IsFirmwareAccepted() && (!machine.IsEngineIdle() || !machine.IsBufferEmpty());
}
