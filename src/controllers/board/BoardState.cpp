/*
 * Carries the board driver's resets and identity into the machine state; each function loads the
 * pointer once, so test and writes use the same one.
 */
#include "controllers/board/BoardState.h"

namespace BoardState {

MachineState* Get()
{
    return theMachineState.load();
}

void Reset()
{
    if (MachineState* state = Get())
        state->Reset();
}

void SetIdentity(int32_t type, int32_t serial, int32_t version, bool versionOk)
{
    MachineState* state = Get();
    if (state == nullptr)
        return;
    state->type = type;
    state->serial = serial;
    state->version = version;
    state->versionOk = versionOk;
}

} // namespace BoardState
