/*
 * Turns the facts gathered about the computer, the settings file and the controller into warning
 * texts and a short description. It works only on the Facts it is given, and Warnings and Describe
 * share MemoryPlusOne, so both judge memory by the same figure.
 */
#include "app/refresh/rules/StartupChecks.h"

#include <algorithm>
#include <limits>

namespace StartupChecks {

namespace {

int64_t MemoryPlusOne(const Facts& facts)
{
    // The reported size is rounded down, hence the 1: 999 MB gives 1000 and passes the check in
    // Warnings, 998 gives 999 and warns. A negative size counts as 0.
    return std::max<int64_t>(facts.memoryMegabytes, 0) + 1;
}

juce::String Cut(const juce::String& text, int length)
{
    return text.substring(0, length);
}

} // namespace

juce::String UnreadSettingsText(const juce::String& readError, const juce::String& damagedCopy,
                                const TranslateFn& translate)
{
    // An empty translate function leaves the text as written; calling it would throw.
    const auto tr = [&](const char* text) { return translate ? translate(text) : juce::String(text); };
    return tr("The settings could not be read:") + " " + readError + "\n"
           + (damagedCopy.isNotEmpty() ? tr("The damaged file is kept as") + " " + damagedCopy + "."
                                       : tr("The damaged file is left as it is; changes will not be saved."))
           + "\n" + tr("The default settings are in use.");
}

juce::StringArray Warnings(const Facts& facts, const TranslateFn& translate)
{
    const auto tr = [&](const char* text) { return translate ? translate(text) : juce::String(text); };
    juce::StringArray warnings;
    if (facts.settingsReadError.isNotEmpty())
        warnings.add(UnreadSettingsText(facts.settingsReadError, facts.damagedSettingsCopy, translate));
    if (!facts.settingsWritable) {
        if (facts.isAdmin)
            warnings.add(tr("There is a problem accessing settings file."));
        else
            warnings.add(tr("There is a problem accessing settings file.") + "\n"
                         + tr("Administrator permission is required."));
    }
    if (facts.processors <= 1)
        warnings.add(tr("Computer with at least dual core CPU is recommended for this software!"));
    if (MemoryPlusOne(facts) < 1000)
        warnings.add(tr("Computer with at least 1GB memory is recommended for this software!"));
    // The firmware is judged only while a controller is connected.
    if (facts.machineExists && facts.connected && !facts.firmwareAccepted)
        warnings.add(tr("Firmware version is not correct!"));
    return warnings;
}

Description Describe(const Facts& facts)
{
    Description d;
    // The suffix takes 9 characters, so a name longer than 22 loses part of it to the cut.
    d.os = Cut(facts.osName + " (64 bit)", 31);
    d.cpu = Cut(facts.cpuVendor + " (" + juce::String(facts.processors) + ")", 31);
    d.mem = static_cast<int32_t>(std::min<int64_t>(MemoryPlusOne(facts), std::numeric_limits<int32_t>::max()));
    // Three parts of at most 30 and two semicolons make at most 92 characters.
    d.gfx = Cut(Cut(facts.glVendor, 30) + ";" + Cut(facts.glRenderer, 30) + ";" + Cut(facts.glVersion, 30), 95);
    return d;
}

} // namespace StartupChecks
