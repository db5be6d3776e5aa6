// Settings files come from disk and may be anything: parsing must never
// crash, and whatever parses must come back unchanged through a write.
#include "settings/MySettings.h"
#include "settings/SettingsText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto text = juce::String::fromUTF8(reinterpret_cast<const char*>(data), static_cast<int>(size));
    SettingsText::ParseInt(text);
    SettingsText::ParseDouble(text);
    SettingsText::ParseColour(text);

    MySettings::Pairs pairs;
    if (!MySettings::ParseXml(text, "Settings", pairs, nullptr))
        return 0;
    const auto written = MySettings::ToXml(pairs, "Settings");
    MySettings::Pairs again;
    if (!MySettings::ParseXml(juce::String::fromUTF8(written.c_str()), "Settings", again, nullptr))
        std::abort(); // the writer produced a document its own reader refuses
    if (MySettings::ToXml(again, "Settings") != written)
        std::abort(); // a second round must not change anything
    return 0;
}
