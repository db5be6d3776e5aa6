#pragma once
// The controller commands that speak to a board directly rather than
// through the driver's operations: "Machine/Controller/Reset",
// "Machine/Controller/Advanced/Revert to V1" and
// "Machine/Controller/Advanced/Check Memory". The command layer runs them on
// the message thread. No lock is held across their waits.
#include "interpreter/machine/MachineState.h"

namespace BoardCommands {

// The pause after a restart request before the board is connected again.
inline constexpr int kRestartWaitMs = 1000;

// With a connected board: the memory check on the driver's device; true when
// it was answered. Nothing is sent to the simulator or without a board.
bool CheckMemory(MachineState& state);

// Restarts the board: with a connected board on the driver's device, with
// nothing connected on the first of the maker's USB boards found, with the
// simulator not at all. After a successful request waits waitMs, then
// disconnects (or closes its own device) and connects again from the
// settings. True when a board took the request.
bool Reset(MachineState& state, int waitMs = kRestartWaitMs);

// With a connected board: sends it back to its first-generation bootloader,
// waits waitMs and connects again from the settings. True when it was sent.
bool RevertToV1(MachineState& state, int waitMs = kRestartWaitMs);

} // namespace BoardCommands
