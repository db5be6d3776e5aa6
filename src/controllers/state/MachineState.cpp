/*
 * Holds the shared status record's life cycle: construction and disconnecting both go through
 * Reset, and destruction goes through Disconnect, which also ends the driver's life under the
 * lock.
 */
#include "controllers/state/MachineState.h"

#include <algorithm>
#include <iterator>
#include <limits>

MachineState* theMachineState = nullptr;

MachineState::MachineState()
{
    // The plain snapshot fields have no initialisers in the class, so this call gives them their
    // first values.
    Reset();
}

MachineState::~MachineState()
{
    Disconnect();
}

void MachineState::Reset()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    isinit = false;
    connectTime = 0;
    type = 0;
    serial = 0;
    version = 0;
    versionOk = false;
    isvalid = false;
    // NaN marks a position as unknown, since 0.0 would pass for a real one.
    std::fill(std::begin(motor), std::end(motor), nan);
    std::fill(std::begin(machine), std::end(machine), nan);
    std::fill(std::begin(backlash), std::end(backlash), 0.0);
    std::fill(std::begin(thc), std::end(thc), 0.0);
    std::fill(std::begin(probe), std::end(probe), 0.0);
    speed = 0.0;
    accel = 0.0;
    spindle = 0.0;
    bufferavail = 0;
    bufferempty = false;
    bufferutil = 0.0;
    // 0 is a valid ring index, so "no command" needs -1.
    sourceidx = -1;
    probeValid = false;
    output = 0;
    output_freq1 = output_duty1 = 0;
    output_freq2 = output_duty2 = 0;
    output_freq3 = output_duty3 = 0;
    extin1 = extin2 = extout1 = extout2 = 0;
    input = limit = jog = jogpot = 0;
    ctrl = 0;
    aux1 = aux2 = aux3 = aux4 = 0;
    error = false;
    spindleidx_rpm = 0.0;
    spindleidx_val = 0;
    spindle_rpm = 0.0;
    spindle_dir = 0;
    spindle_val = 0;
    mpg_rpm = 0.0;
    mpg_dir = 0;
    mpg_val = 0;
    enc_rpm = 0.0;
    enc_dir = 0;
    enc_val = 0;
}

void MachineState::Disconnect()
{
    // Held until the driver is deleted, so no caller that takes the lock meets a half-closed
    // driver.
    const juce::ScopedLock held(lock);
    Reset();
    if (controller != nullptr) {
        controller->Disconnect();
        // reset() clears the pointer before deleting, so a driver whose
        // destructor reaches back into this record finds no driver.
        controller.reset();
    }
}
