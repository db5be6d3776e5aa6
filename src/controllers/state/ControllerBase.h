#pragma once
// The controller driver that theMachineState owns and calls under its lock.
//
// Only what owning a driver takes is declared so far: deleting it through the
// base and closing its connection. The connect, status and command operations
// of the drivers join this interface together with the drivers themselves.

class ControllerBase {
public:
    virtual ~ControllerBase() = default;

    ControllerBase(const ControllerBase&) = delete;
    ControllerBase& operator=(const ControllerBase&) = delete;

    // Closes the connection and resets the machine status; safe to call when
    // not connected.
    virtual void Disconnect() = 0;

protected:
    ControllerBase() = default;
};
