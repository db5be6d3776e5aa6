#pragma once
// Plugs the board driver into the driver factory.
#include "interpreter/machine/ControllerFactory.h"

#include <memory>

// A board driver for the target, not yet connected.
std::unique_ptr<ControllerBase> CreateControllerKorvander(const ControllerTarget& target);
// Registers CreateControllerKorvander as the factory's board driver; the
// program's start-up calls it once.
void RegisterBoardDriver();
