#pragma once
// The board driver's access to theMachineState, which may not exist (tests,
// start-up and shutdown): every write goes through here and is skipped
// without a status record.
#include "interpreter/machine/MachineState.h"

namespace BoardState {

// theMachineState, or null.
MachineState* Get();
// Resets the status snapshot.
void Reset();
// The identity a connect reports.
void SetIdentity(int32_t type, int32_t serial, int32_t version, bool versionOk);

} // namespace BoardState
