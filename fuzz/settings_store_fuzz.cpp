// Settings files come from disk and may be anything: parsing must never
// crash, and whatever parses must come back unchanged through a write.
#include "settings/MySettings.h"
#include "settings/SettingsText.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MySettings::Pairs pairs;
    if (!MySettings::ParseXml(data, size, "Settings", pairs, nullptr))
        return 0;
    for (const auto& [key, value] : pairs)
    {
        SettingsText::ParseInt(value);
        SettingsText::ParseDouble(value);
        SettingsText::ParseColour(value);
    }
    const auto written = MySettings::ToXml(pairs, "Settings");
    MySettings::Pairs again;
    if (!MySettings::ParseXml(written.data(), written.size(), "Settings", again, nullptr))
        std::abort(); // the writer produced a document its own reader refuses
    if (MySettings::ToXml(again, "Settings") != written)
        std::abort(); // a second round must not change anything
    return 0;
}
