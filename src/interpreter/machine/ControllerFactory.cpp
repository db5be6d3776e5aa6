/*
 * Turns a packed controller code into a driver object: the code is split into kind and model,
 * these select a driver choice, and the creator registered for that choice builds the driver.
 * Registration must therefore come before creation, which otherwise yields null.
 */
#include "interpreter/machine/ControllerFactory.h"

#include "core/FunctionHook.h"

namespace {

FunctionHook<ControllerCreator> boardCreator;
FunctionHook<ControllerCreator> simulatorCreator;

FunctionHook<ControllerCreator>* HookOf(DriverChoice choice)
{
    switch (choice) {
    case DriverChoice::Board: return &boardCreator;
    case DriverChoice::Simulator: return &simulatorCreator;
    case DriverChoice::None: break;
    }
    return nullptr;
}

} // namespace

bool IsKnownBoardModel(int model)
{
    return model >= 49 && model <= 52;
}

DriverChoice ChooseDriver(int kind, int model)
{
    if (kind == kControllerKindUsbBoard)
        return IsKnownBoardModel(model) ? DriverChoice::Board : DriverChoice::None;
    if (kind == kControllerKindNetworkBoard)
        return DriverChoice::Board;
    return DriverChoice::Simulator;
}

int ControllerKindOf(int32_t packed)
{
    // The unsigned shift brings down the high half, and the narrowing restores its sign:
    // 0x10010031 gives kind 4097 (and model 49), 0xFFFF0000 gives -1.
    return static_cast<int16_t>(static_cast<uint32_t>(packed) >> 16);
}

int ControllerModelOf(int32_t packed)
{
    return static_cast<int>(static_cast<uint32_t>(packed) & 0xFFFFu);
}

void SetControllerCreator(DriverChoice choice, ControllerCreator creator)
{
    if (FunctionHook<ControllerCreator>* hook = HookOf(choice))
        hook->Set(creator);
}

std::unique_ptr<ControllerBase> CreateController(DriverChoice choice, const ControllerTarget& target)
{
    const FunctionHook<ControllerCreator>* hook = HookOf(choice);
    // Read once, so the null test and the call use the same pointer even if another thread
    // replaces the creator.
    const ControllerCreator creator = hook != nullptr ? hook->Get() : nullptr;
    return creator != nullptr ? creator(target) : nullptr;
}
