/*
 * Gives the driver factory its creator for the Board choice; the driver built only stores the
 * target, which Connect reads later.
 */
#include "controllers/board/BoardDriver.h"

#include "controllers/board/ControllerKorvander.h"

std::unique_ptr<ControllerBase> CreateControllerKorvander(const ControllerTarget& target)
{
    auto driver = std::make_unique<ControllerKorvander>();
    driver->SetTarget(target.serial, target.ip, target.port);
    return driver;
}

void RegisterBoardDriver()
{
    SetControllerCreator(DriverChoice::Board, &CreateControllerKorvander);
}
