/*
 * Turns controller codes and addresses into display text. GetControllerDescription splits its
 * packed code into kind and model, takes the kind's prefix, then appends model name, serial and
 * IP, each under its own condition. The functions work on their arguments and a constant table, so
 * calls share no state that changes.
 */
#include "controllers/discovery/ControllerModels.h"
#include "controllers/usb/DeviceInfo.h"

namespace {

struct ModelName {
    int model;
    const char* name;
};

// Searched from the top by GetControllerModelName. Several codes may share a name, as 17 and 19
// do, so a name cannot be turned back into one code.
constexpr ModelName kModelNames[] = {
    {0, "Simulation"},
    {1, "Korvander HALDEN1"},
    {2, "Korvander HALDEN1 (bootloader)"},
    {17, "Korvander HALDEN2"},
    {18, "Korvander HALDEN2 (bootloader)"},
    {19, "Korvander HALDEN2"},
    {20, "Korvander HALDEN2 (bootloader)"},
    {33, "Korvander HALDEN3 (v1)"},
    {34, "Korvander HALDEN3 (v1) (bootloader)"},
    {49, "Korvander HALDEN3"},
    {50, "Korvander HALDEN3/4"},
    {51, "Korvander HALDEN3 Vetch"},
    {52, "Korvander HALDEN3 Orlet"},
    {305, "Korvander HALDEN3 (bootloader)"},
    {306, "Korvander HALDEN3/4 (bootloader)"},
    {307, "Korvander HALDEN3 Vetch (bootloader)"},
    {308, "Korvander HALDEN3 Orlet (bootloader)"},
    {4096, "PoLabs PoKeys"},
    {4097, "PoLabs PoKeys57CNC"},
    {4113, "PoLabs PoKeys57CNCdb25"},
};

juce::String KindPrefix(int kind)
{
    switch (kind) {
    case kKindUsbBoard:
    case kKindUsbPoKeys:
        return "USB";
    case kKindNetBoard:
    case kKindNetPoKeys:
        return "NET";
    default:
        return "Simulation";
    }
}

} // namespace

juce::String GetControllerModelName(int model)
{
    for (const ModelName& entry : kModelNames)
        if (entry.model == model)
            return entry.name;
    return "Unknown";
}

juce::String FormatIPAddress(uint32_t address)
{
    juce::String text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text << ".";
        text << static_cast<int>((address >> (8 * i)) & 0xFF);
    }
    return text;
}

juce::String FormatMACAddress(uint64_t mac)
{
    juce::String text;
    for (int i = 0; i < 6; ++i) {
        if (i > 0)
            text << ":";
        text << juce::String::toHexString(static_cast<int>((mac >> (8 * i)) & 0xFF));
    }
    return text;
}

juce::String GetControllerDescription(int kindAndModel, int serial, uint32_t ip)
{
    const uint32_t packed = static_cast<uint32_t>(kindAndModel);
    // The cast through int16_t keeps the sign of the high half: 0xFFFF becomes -1, while
    // 0x00010031 gives kind 1 and model 49.
    const int kind = static_cast<int16_t>(static_cast<uint16_t>(packed >> 16));
    const int model = static_cast<int>(packed & 0xFFFF);
    juce::String text = KindPrefix(kind);
    // Model 0 adds no name, so a simulated controller reads "Simulation" rather than "Simulation,
    // Simulation".
    if (model != 0) {
        text << ", " << GetControllerModelName(model);
        if (serial > 0)
            text << ", Serial: " << serial;
    }
    // An address is shown just for kKindNetBoard; kKindNetPoKeys gets the "NET" prefix but no IP.
    if (kind == kKindNetBoard && ip != 0)
        text << ", IP:" << FormatIPAddress(ip);
    return text;
}
