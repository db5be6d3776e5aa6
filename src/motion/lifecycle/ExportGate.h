#pragma once
// The gate every exported function passes before it reads a global object
// (the command layer, the engine and its ring, the machine state, the
// kinematics). Shutdown closes it and waits until the calls inside have
// left, and only then deletes those objects, so a host thread never uses an
// object that is being deleted; calls that arrive while it is closed answer
// as if the object did not exist. Any thread.
namespace ExportGate {

// An exported call's pass: Open() is false while the gate is closed (the
// call must answer its fallback). Held for the whole call.
class Pass {
public:
    Pass();
    ~Pass();
    Pass(const Pass&) = delete;
    Pass& operator=(const Pass&) = delete;
    bool Open() const { return open; }

private:
    bool open;
};

// Closes the gate and waits at most timeoutMs for the calls inside to
// leave; false when some were still inside at the end (logged). Closing an
// already closed gate only waits again.
bool CloseAndDrain(int timeoutMs);
// Lets calls through again (after the objects were deleted or made).
void Reopen();
bool IsOpen();

// The calls inside the gate now (for tests).
int CallsInside();

inline constexpr int kDrainTimeoutMs = 3000;

} // namespace ExportGate
