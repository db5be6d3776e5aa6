#pragma once
// Which driver a configured controller gets, and the creators that make them.
//
// The drivers live in libraries above this one, so MachineState::Connect does
// not name them: each driver library provides a creator function, and the
// program's start-up registers them explicitly (a registration object in a
// static library would be dropped by the linker when nothing refers to it).
// A kind whose creator is not registered gets no driver.
#include "interpreter/machine/ControllerBase.h"

#include <cstdint>
#include <memory>

// Controller kinds in the high half of connectionPrimaryDevice.
constexpr int kControllerKindSimulator = 0;
constexpr int kControllerKindUsbBoard = 1;
constexpr int kControllerKindNetworkBoard = 4097;

// Where the chosen driver finds its controller.
struct ControllerTarget {
    int serial = 0;
    int ip = 0;    // IPv4 address, first octet in the lowest byte; 0 over USB
    int port = 0;  // 0 over USB
};

enum class DriverChoice {
    None,      // no driver: a USB board of a model the board driver does not accept
    Board,     // the maker's board driver, over USB or the network
    Simulator, // the simulated controller
};

// The driver for a controller kind and model: kind 1 with model 49 to 52 and
// kind 4097 with any model take the board driver (the network board's model
// is not tested), kind 1 with any other model no driver, every other kind
// (0 among them) the simulator.
DriverChoice ChooseDriver(int kind, int model);
// Whether the board driver accepts the model code of a USB board.
bool IsKnownBoardModel(int model);

// Splits a packed kind << 16 | model: the kind is the high half read as a
// signed 16-bit value, the model the low half.
int ControllerKindOf(int32_t packed);
int ControllerModelOf(int32_t packed);

// A new driver for the target; null when it cannot be made.
using ControllerCreator = std::unique_ptr<ControllerBase> (*)(const ControllerTarget& target);

// Registers the creator of a driver choice (null removes it); callable from
// any thread. Registering for DriverChoice::None is ignored.
void SetControllerCreator(DriverChoice choice, ControllerCreator creator);
// A new driver of the choice, or null when none is registered for it.
std::unique_ptr<ControllerBase> CreateController(DriverChoice choice, const ControllerTarget& target);
