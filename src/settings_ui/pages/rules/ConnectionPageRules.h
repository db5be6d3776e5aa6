#pragma once
// What the Connection page does with a found controller: the detail rows a
// click shows, and the primary controller a double click makes of it in the
// dialog's copy of the settings.
#include "controllers/usb/DeviceInfo.h"
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace ConnectionPageRules {

inline constexpr uint32_t kDefaultMask = 0x00FFFFFFu; // 255.255.255.0, first octet lowest
inline constexpr double kOutsideVendorCycleTime = 0.001;

// Models of the maker's controllers the program drives.
constexpr bool IsDrivenModel(int model) { return model >= 49 && model <= 52; }

// The detail rows: firmware version, path text, and the network rows
// (address, mask, MAC, DHCP), each shown or hidden with its value.
struct Details {
    bool infoShown = false;
    juce::String infoText;
    bool pathShown = false;
    juce::String pathText;
    bool networkShown = false;
    uint32_t ip = 0;
    uint32_t mask = kDefaultMask;
    uint64_t mac = 0;
    bool dhcp = false;

    bool operator==(const Details& o) const
    {
        return infoShown == o.infoShown && infoText == o.infoText && pathShown == o.pathShown
               && pathText == o.pathText && networkShown == o.networkShown && ip == o.ip && mask == o.mask
               && mac == o.mac && dhcp == o.dhcp;
    }
};

// The details of a clicked entry (null: none shown).
Details DetailsOf(const DeviceInfo* entry);
// "Version: " and the firmware number; empty for 0.
juce::String VersionText(int32_t version);

// Makes the entry the primary controller of the copy: device kind x 65536 +
// model, serial, identity text (cut to the field), and by kind the address
// and port (network boards, outside vendors' network devices) and the cycle
// time of outside vendors' devices. The maker's controllers of a model the
// program cannot drive change nothing; false then.
bool ChoosePrimary(SettingsData& copy, const DeviceInfo& entry);

// The description of the copy's primary controller.
juce::String PrimaryDescription(const SettingsData& copy);

} // namespace ConnectionPageRules
