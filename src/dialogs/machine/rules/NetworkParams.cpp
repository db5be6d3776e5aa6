/*
 * Reads, checks and writes a controller's network settings through a DeviceAccess, which hands a
 * lambda the device record and passes its result code back. Read and Write turn away devices that
 * are not on USB, UDP or TCP, and make a sentence of a failed code through ResultText. Check looks
 * only at the values and Write does not call it, so the caller has to run it first. Addresses keep
 * their first octet in the lowest byte and are swapped before any mask arithmetic.
 */
#include "dialogs/machine/rules/NetworkParams.h"

#include "interpreter/machine/MachineState.h"

#include <cstring>

namespace NetworkParams {

namespace {

class MachineStateDevice : public DeviceAccess {
public:
    int WithDevice(const std::function<int(ControllerDevice& device)>& exchange) override
    {
        MachineState* machine = theMachineState;
        if (machine == nullptr)
            return kDevNoDevice;
        const MachineLock::ScopedLock held(machine->lock);
        ControllerDevice* device = machine->GetDevice();
        if (device == nullptr)
            return kDevNoDevice;
        return exchange(*device);
    }
};

bool IsNetworkOrUsb(const ControllerDevice& device)
{
    return device.Type == kTransportUsb || device.Type == kTransportUdp || device.Type == kTransportTcp;
}

// The address with its first octet in the highest byte, as the bits of a
// mask are counted.
uint32_t InNetworkOrder(uint32_t packed)
{
    return ((packed & 0xFFu) << 24) | ((packed & 0xFF00u) << 8) | ((packed >> 8) & 0xFF00u) | (packed >> 24);
}

bool IsContiguousMask(uint32_t mask)
{
    const uint32_t hostOrder = InNetworkOrder(mask);
    const uint32_t inverted = ~hostOrder;
    return (inverted & (inverted + 1)) == 0; // the zeros are all trailing
}

} // namespace

DeviceAccess& MachineDevice()
{
    // Built on the first call and shared by all callers; it has no members, so it carries no state
    // between exchanges.
    static MachineStateDevice access;
    return access;
}

juce::String ResultText(int result)
{
    switch (result) {
    case kDevOk: return "done";
    case kDevDuplicate: return "the controller answered a repeated request";
    case kDevNoDevice: return "no controller is connected over USB or the network";
    case kDevBadRequest: return "the controller does not take this request";
    case kDevNoReply: return "the controller gave no valid reply";
    case kDevNotOpen: return "the connection to the controller is not open";
    default: return "the exchange failed (" + juce::String(result) + ")";
    }
}

juce::String AddressText(uint32_t address)
{
    return juce::String(address & 0xFF) + "." + juce::String((address >> 8) & 0xFF) + "."
           + juce::String((address >> 16) & 0xFF) + "." + juce::String(address >> 24);
}

ReadResult Read(DeviceAccess& access)
{
    ReadResult result;
    uint8_t block[Frame::kIdentifyBlockSize] = {};
    const int outcome = access.WithDevice([&](ControllerDevice& device) {
        if (!IsNetworkOrUsb(device))
            return kDevNoDevice;
        const int prepared = DevPrepareRequest(&device, kCmdStatus, 0, kStatusIdentify);
        if (prepared != kDevOk)
            return prepared;
        const int transferred = DevTransfer(&device);
        // block is captured by reference, so sizeof gives the whole array, not a pointer's size.
        if (transferred == kDevOk)
            std::memcpy(block, device.reply + Frame::kPayload, sizeof block);
        return transferred;
    });
    // Any code but kDevOk, a repeated answer included, ends here with the parameters left unread.
    if (outcome != kDevOk) {
        result.error = "The controller's network parameters could not be read: " + ResultText(outcome) + ".";
        return result;
    }
    result.read = true;
    result.parameters = NetworkParametersOf(block);
    return result;
}

juce::String Check(const NetworkParameters& parameters)
{
    if (parameters.port < 1 || parameters.port > 65535)
        return "The port must be between 1 and 65535.";
    if (!IsContiguousMask(parameters.netmask))
        return "The network mask " + AddressText(parameters.netmask) + " is not a valid mask.";
    if (parameters.dhcp)
        return {};
    if (parameters.netmask == 0)
        return "Without DHCP the network mask must not be 0.0.0.0.";
    const uint32_t address = InNetworkOrder(parameters.address);
    const uint32_t mask = InNetworkOrder(parameters.netmask);
    if (address == 0 || address == 0xFFFFFFFFu)
        return "Without DHCP the controller needs an address other than " + AddressText(parameters.address) + ".";
    // Masks of 32 and 31 ones leave no room for separate network and broadcast addresses. Without
    // this exception the two tests below would refuse every address under them.
    if (mask != 0xFFFFFFFFu && mask != 0xFFFFFFFEu) {
        if ((address & ~mask) == (~mask))
            return AddressText(parameters.address) + " is the broadcast address of its network.";
        if ((address & ~mask) == 0)
            return AddressText(parameters.address) + " is the address of the network itself.";
    }
    return {};
}

juce::String Write(DeviceAccess& access, const NetworkParameters& parameters)
{
    const int outcome = access.WithDevice([&](ControllerDevice& device) {
        if (!IsNetworkOrUsb(device))
            return kDevNoDevice;
        return DevSetNetworkParameters(&device, parameters);
    });
    if (outcome == kDevOk)
        return {};
    return "The network parameters were not written: " + ResultText(outcome) + ".";
}

} // namespace NetworkParams
