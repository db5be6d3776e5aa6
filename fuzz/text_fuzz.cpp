// Feeds arbitrary bytes to the text helpers that read outside input: number
// parsing of program and file text, the strict field parsers and the
// single-byte code-page conversions. Checks the round trips that must hold.
#include "core/CodePage.h"
#include "core/NumberText.h"
#include "core/TextUtils.h"

#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void FuzzNumbers(const std::string& text)
{
    const char* end = nullptr;
    const double value = StrToDouble(text.c_str(), &end);
    Check(end >= text.c_str() && end <= text.c_str() + text.size());

    char printed[kNumberTextSize];
    const int length = SPrintNumber(printed, value);
    Check(length >= 0 && static_cast<std::size_t>(length) < sizeof printed);
    if (std::isfinite(value)) {
        // The printed text reads back to within its six decimals.
        const double again = StrToDouble(printed);
        Check(std::fabs(again - value) <= 5e-7 + std::fabs(value) * 1e-15);
    }
}

void FuzzStrictParsers(const juce::String& text)
{
    int i = 0;
    double d = 0;
    ParseIntStrict(text, i);
    ParseDoubleStrict(text, d);
}

void FuzzCodePages(const std::string& bytes)
{
    const juce::String decoded = StringFromCodePage(bytes.data(), static_cast<int>(bytes.size()));
    char buffer[256];
    const int length = StringToCodePage(decoded, buffer, static_cast<int>(sizeof buffer), UnicodeToCp1252);
    Check(length >= 0 && length < static_cast<int>(sizeof buffer) && buffer[length] == '\0');
    // Every decoded character came from a byte, so it encodes back to one
    // byte per character.
    Check(length == std::min(decoded.length(), static_cast<int>(sizeof buffer) - 1));
    StringToCodePage(decoded, buffer, static_cast<int>(sizeof buffer), UnicodeToCp1250);

    FuzzStrictParsers(decoded);
    const std::size_t half = bytes.size() / 2;
    CompareNoCase(bytes.c_str(), bytes.c_str() + half, static_cast<int>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    FuzzNumbers(bytes);
    FuzzCodePages(bytes);
    return 0;
}
