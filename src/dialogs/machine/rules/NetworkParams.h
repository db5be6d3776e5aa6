#pragma once
// The controller network parameters dialog without its window: reading the
// board's network settings, checking new ones and writing them, each
// exchange through the connected controller's device record.
//
// The record belongs to the machine state's driver and the engine thread
// polls through it, so every exchange holds the machine-state lock from
// taking the device until its reply has been copied (DeviceAccess); the
// record is never used once the lock is let go.
#include "controllers/transport/BoardRequests.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace NetworkParams {

// Runs one exchange on the connected controller's device record.
class DeviceAccess {
public:
    virtual ~DeviceAccess() = default;
    // Calls exchange with the record while the lock is held and answers its
    // result; kDevNoDevice without a record (nothing connected, or the
    // simulator).
    virtual int WithDevice(const std::function<int(ControllerDevice& device)>& exchange) = 0;
};

// theMachineState's record under its lock.
DeviceAccess& MachineDevice();

// A record of the caller's own (a tool's or a test's board); null: none.
class DeviceOver : public DeviceAccess {
public:
    explicit DeviceOver(ControllerDevice* device) : device(device) {}
    int WithDevice(const std::function<int(ControllerDevice& device)>& exchange) override
    {
        return device != nullptr ? exchange(*device) : kDevNoDevice;
    }

private:
    ControllerDevice* device;
};

struct ReadResult {
    bool read = false;           // the board answered; the fields hold its settings
    NetworkParameters parameters; // zero when not read
    juce::String error;          // why not, for the dialog to show
};

// The identify request (0x01, sub-command 0) and its reply's network fields.
// Only USB, UDP and TCP devices are asked.
ReadResult Read(DeviceAccess& access);

// Empty when the parameters may be sent, else what is wrong with them. Port
// 1 .. 65535; a mask of leading ones (a contiguous mask). With DHCP off also
// a mask that is not 0.0.0.0, an address that is neither 0.0.0.0 nor
// 255.255.255.255, and neither the network's own address nor its broadcast
// address.
juce::String Check(const NetworkParameters& parameters);

// The write request (0x02, sub-command 1); on success the reply's network
// fields replace the record's identify block. Empty on success, else the
// reason to show.
juce::String Write(DeviceAccess& access, const NetworkParameters& parameters);

// Text of an exchange result for the messages.
juce::String ResultText(int result);

// An address as the settings hold it (first octet in the lowest byte) in
// dotted decimal.
juce::String AddressText(uint32_t address);

} // namespace NetworkParams
