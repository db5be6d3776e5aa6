#pragma once
// The command layer's machine port over the motion engine theMotionEngine
// and the machine status theMachineState. Either may be absent (before
// start-up made it, after shutdown began): the status then reads as not
// connected and idle, and the actions do nothing.
#include "commands/ports/CommandPorts.h"

class MachineSidePort final : public MachinePort {
public:
    bool IsConnected() override;
    bool IsFirmwareAccepted() override;
    bool IsEngineIdle() override;
    bool IsBufferEmpty() override;
    int GetCtrl() override;
    bool CanRunCode() override;
    int GetControllerType() override;
    uint32_t GetOutputWord() override;
    AxisVector GetMachinePosition() override;

    bool SetCtrlStopSoftBegin() override;
    bool SetCtrlPauseBegin() override;
    bool SetCtrlPauseEnd() override;
    void StartJog(int directionMask, double speed) override;
    void JogBindingsChanged() override;

    // Engaging also begins the engine's hard stop at once, so motion ends
    // without waiting for the next status poll to report the stop.
    void SetEmergencyStop(bool on) override;
    void Connect(int kind, int model, int serial, int ip, int port) override;
    void CheckBoardMemory() override;
    bool RevertBoardToV1() override;
    bool RestartBoard() override;
};

// The one machine port of the program.
MachinePort& TheMachineSide();

// The machine is busy: a controller connected with accepted firmware, and
// the engine not idle or the controller's buffer not empty. Lock-free.
bool IsMachineRunning();
