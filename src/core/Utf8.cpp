/*
 * Decides whether bytes are well-formed UTF-8 and picks the decoder by the answer. The lead byte
 * gives the sequence length and the smallest value allowed for it; the checker adds the
 * continuation bytes and judges the finished value.
 */
#include "core/Utf8.h"

#include "core/CodePage.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

struct Utf8Lead {
    size_t extra;      // continuation bytes that follow
    uint32_t payload;  // value bits of the lead byte
    uint32_t smallest; // below this the form is overlong
};

bool ReadLead(uint8_t lead, Utf8Lead& out)
{
    if ((lead & 0xE0) == 0xC0)
        out = {1, lead & 0x1Fu, 0x80};
    else if ((lead & 0xF0) == 0xE0)
        out = {2, lead & 0x0Fu, 0x800};
    else if ((lead & 0xF8) == 0xF0)
        out = {3, lead & 0x07u, 0x10000};
    else
        return false;
    return true;
}

} // namespace

bool IsStrictUtf8(const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    size_t i = 0;
    while (i < size) {
        if (bytes[i] < 0x80) {
            ++i;
            continue;
        }
        Utf8Lead lead{};
        // i < size holds here, so the subtraction cannot wrap. A two-byte lead as the last byte
        // gives 1 <= 1 and is refused.
        if (!ReadLead(bytes[i], lead) || size - i <= lead.extra)
            return false;
        uint32_t value = lead.payload;
        for (size_t k = 1; k <= lead.extra; ++k) {
            const uint8_t next = bytes[i + k];
            if ((next & 0xC0) != 0x80)
                return false;
            // E2 82 AC grows from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (next & 0x3Fu);
        }
        // C0 80 yields 0, below 0x80, and fails as overlong.
        if (value < lead.smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        i += lead.extra + 1;
    }
    return true;
}

juce::String StringFromUtf8OrCp1252(const char* bytes, size_t size)
{
    if (bytes == nullptr)
        return {};
    if (const void* nul = std::memchr(bytes, 0, size))
        size = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
    // Both decoders take the length as an int, so longer input is cut to fit.
    size = std::min(size, static_cast<size_t>(std::numeric_limits<int>::max()));
    if (size == 0)
        return {};
    if (IsStrictUtf8(bytes, size))
        return juce::String::fromUTF8(bytes, static_cast<int>(size));
    return StringFromCodePage(bytes, static_cast<int>(size), Cp1252ToUnicode);
}
