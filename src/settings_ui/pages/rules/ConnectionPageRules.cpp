/*
 * Turns a found device into the texts of the connection page and into the primary connection keys
 * of the settings copy. DetailsOf only reads, picking fields by the entry's kind. ChoosePrimary
 * writes the keys, and PrimaryDescription reads device, serial and address back from them.
 */
#include "settings_ui/pages/rules/ConnectionPageRules.h"

#include "controllers/discovery/ControllerModels.h"

namespace ConnectionPageRules {

juce::String VersionText(int32_t version)
{
    return version == 0 ? juce::String() : "Version: " + juce::String(version);
}

Details DetailsOf(const DeviceInfo* entry)
{
    Details details;
    // No entry leaves Details at its defaults, as does a kind other than the two boards below.
    if (entry == nullptr)
        return details;
    if (entry->kind == kKindUsbBoard) {
        details.infoShown = true;
        details.infoText = VersionText(entry->version);
        details.pathShown = true;
        details.pathText = entry->ident;
    } else if (entry->kind == kKindNetBoard) {
        details.infoShown = true;
        details.infoText = VersionText(entry->version);
        details.networkShown = true;
        details.ip = entry->ip;
        details.mask = entry->netmask;
        details.mac = entry->mac;
        details.dhcp = entry->dhcp;
    }
    return details;
}

bool ChoosePrimary(SettingsData& copy, const DeviceInfo& entry)
{
    const bool makersBoard = entry.kind == kKindUsbBoard || entry.kind == kKindNetBoard;
    // Refusal comes before the first write, so the copy keeps its previous primary device.
    if (makersBoard && !IsDrivenModel(entry.model))
        return false;
    // Cleared first so that a USB device doesn't inherit the address of a network device chosen
    // earlier.
    copy.connectionPrimaryIP = 0;
    copy.connectionPrimaryPort = 0;
    if (entry.kind == kKindNetBoard || entry.kind == kKindNetPoKeys) {
        copy.connectionPrimaryIP = static_cast<int32_t>(entry.ip);
        copy.connectionPrimaryPort = entry.port;
    }
    if (entry.kind == kKindUsbPoKeys || entry.kind == kKindNetPoKeys)
        copy.cycleTime = kOutsideVendorCycleTime;
    // Packs the kind above the low 16 bits that hold the model: kind 2 with model 5 gives 131077.
    copy.connectionPrimaryDevice = static_cast<int32_t>(static_cast<uint32_t>(entry.kind) * 65536u
                                                        + static_cast<uint32_t>(entry.model));
    copy.connectionPrimarySerial = entry.serial;
    SetSettingText(copy.connectionPrimaryIdent, entry.ident);
    return true;
}

juce::String PrimaryDescription(const SettingsData& copy)
{
    return GetControllerDescription(copy.connectionPrimaryDevice, copy.connectionPrimarySerial,
                                    static_cast<uint32_t>(copy.connectionPrimaryIP));
}

} // namespace ConnectionPageRules
