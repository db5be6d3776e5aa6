/*
 * Converts text between Unicode and single-byte pages through two tables for the upper 128 bytes,
 * with ASCII passed straight through. The page functions are thin wrappers that pick a table;
 * BytesToUnicode and UnicodeToBytes run one of them over a buffer, and the two string functions
 * add termination and a shortcut for pure ASCII. An encoder or decoder result of -1 becomes a
 * replacement character, while 0 ends the loop. GetAnsiFilePath stands apart: it uses no page and
 * copies the UTF-8 bytes of the path.
 */
#include "core/CodePage.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Code points of the bytes 0x80 to 0xFF; 0 marks a byte without one.
constexpr char16_t kCp1252High[128] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,
};

// The position in the table is the byte minus 0x80, so entries must never be inserted or dropped.
// U+0107 stands at index 0x66 and is therefore byte 0xE6, which the other table gives to U+00E6.
constexpr char16_t kCp1250High[128] = {
    0x20AC, 0, 0x201A, 0, 0x201E, 0x2026, 0x2020, 0x2021,
    0, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

// Both pages keep ASCII as it is and give every other character through the
// table of their upper half.
int EncodeSingleByte(const char16_t (&high)[128], unsigned char* out, char32_t codePoint, int room)
{
    if (room < 1)
        return 0;
    // Code point 0 is answered here, so it can never match the 0 entries that mark bytes without a
    // character.
    if (codePoint < 0x80) {
        *out = static_cast<unsigned char>(codePoint);
        return 1;
    }
    for (int i = 0; i < 128; ++i) {
        // U+0161 stands at index 26 of the Windows-1252 table and gives 0x80 + 26 = 0x9A.
        if (high[i] != 0 && high[i] == codePoint) {
            *out = static_cast<unsigned char>(0x80 + i);
            return 1;
        }
    }
    return -1;
}

int DecodeSingleByte(const char16_t (&high)[128], char32_t* out, const unsigned char* in, int room)
{
    if (room < 1)
        return 0;
    const unsigned char byte = *in;
    if (byte < 0x80) {
        *out = byte;
        return 1;
    }
    const char16_t codePoint = high[byte - 0x80];
    // out is left unwritten in this case, so a caller must test the result before using the code
    // point.
    if (codePoint == 0)
        return -1;
    *out = codePoint;
    return 1;
}

// The text's UTF-16 units, surrogate pairs for characters beyond U+FFFF.
std::u16string ToUtf16(const juce::String& text)
{
    std::u16string units;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const auto c = static_cast<char32_t>(*p);
        if (c >= 0x10000) {
            // U+1F600 less 0x10000 is 0xF600: its upper bits 0x3D give 0xD83D, its lower ten bits
            // 0x200 give 0xDE00. UnicodeToBytes later sees two units, so such a character becomes
            // two replacement characters.
            units.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(c));
        }
    }
    return units;
}

bool IsAscii(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        if (*p > 127)
            return false;
    return true;
}

} // namespace

int UnicodeToCp1252(unsigned char*, unsigned char* out, char32_t codePoint, int room)
{
    return EncodeSingleByte(kCp1252High, out, codePoint, room);
}

int Cp1252ToUnicode(unsigned char*, char32_t* out, const unsigned char* in, int room)
{
    return DecodeSingleByte(kCp1252High, out, in, room);
}

int UnicodeToCp1250(unsigned char*, unsigned char* out, char32_t codePoint, int room)
{
    return EncodeSingleByte(kCp1250High, out, codePoint, room);
}

// Initialised with a function address, hence a compile-time constant that is already valid while
// other static objects are being constructed.
const CodePageEncoder theCodePageEncoder = UnicodeToCp1252;

int BytesToUnicode(char16_t* out, const char* bytes, int length, CodePageDecoder decoder)
{
    if (out == nullptr || bytes == nullptr)
        return 0;
    if (decoder == nullptr)
        decoder = Cp1252ToUnicode;
    const auto* in = reinterpret_cast<const unsigned char*>(bytes);
    unsigned char state[8] = {};
    int produced = 0;
    int pos = 0;
    while (pos < length) {
        // Tested before decoding, because the decoders would accept byte 0 as an ordinary ASCII
        // character. The 0 written here is not counted in the result.
        if (in[pos] == 0) {
            out[produced] = 0;
            break;
        }
        char32_t codePoint = 0;
        const int used = decoder(state, &codePoint, in + pos, length - pos);
        if (used == 0)
            break;
        // One unit per byte keeps the caller's length + 1 buffer enough; no
        // single-byte page reaches beyond U+FFFF.
        if (used < 0 || codePoint > 0xFFFF) {
            // Exactly one byte is skipped, so decoding resumes at the byte after the unmappable
            // one.
            out[produced++] = static_cast<char16_t>(kUnmappable);
            pos += 1;
        } else {
            out[produced++] = static_cast<char16_t>(codePoint);
            pos += used;
        }
    }
    return produced;
}

int UnicodeToBytes(char* out, const char16_t* text, int count, CodePageEncoder encoder)
{
    if (out == nullptr || text == nullptr)
        return 0;
    if (encoder == nullptr)
        encoder = theCodePageEncoder;
    auto* bytes = reinterpret_cast<unsigned char*>(out);
    unsigned char state[8] = {};
    int produced = 0;
    for (int i = 0; i < count; ++i) {
        // This also ends the loop for a text shorter than count, so a caller may pass its buffer
        // room as count if the text is 0-terminated.
        if (text[i] == 0) {
            out[produced] = '\0';
            break;
        }
        // Encoders write one byte per unit, so the room left is never short.
        const int written = encoder(state, bytes + produced, text[i], count - produced);
        if (written == 0)
            break;
        if (written < 0)
            out[produced++] = kUnmappable;
        else
            produced += written;
    }
    return produced;
}

int StringToCodePage(const juce::String& text, char* buffer, int size, CodePageEncoder encoder)
{
    if (buffer == nullptr || size <= 0)
        return 0;
    // One byte is held back for the NUL; with size 1 the result is an empty text of length 0.
    const int room = size - 1;
    int length = 0;
    // ASCII text has the same bytes in UTF-8, so no encoder is needed and the encoder argument
    // plays no part.
    if (IsAscii(text)) {
        const char* ascii = text.toRawUTF8();
        while (length < room && ascii[length] != '\0')
            ++length;
        std::memcpy(buffer, ascii, static_cast<std::size_t>(length));
    } else {
        const std::u16string units = ToUtf16(text);
        // One unit gives one byte, so the room in bytes serves as the limit in units; the 0 that
        // ends c_str() stops a shorter text.
        length = UnicodeToBytes(buffer, units.c_str(), room, encoder);
    }
    // Needed when the text was cut at room, since UnicodeToBytes writes a NUL only on meeting a 0
    // unit.
    buffer[length] = '\0';
    return length;
}

juce::String StringFromCodePage(const char* bytes, int length, CodePageDecoder decoder)
{
    if (bytes == nullptr || length <= 0)
        return {};
    int n = 0;
    bool ascii = true;
    // One pass finds both the end of the text and whether a byte needs decoding; bytes after the
    // NUL have no influence.
    while (n < length && bytes[n] != '\0') {
        if (static_cast<unsigned char>(bytes[n]) >= 0x80)
            ascii = false;
        ++n;
    }
    if (ascii)
        return juce::String::fromUTF8(bytes, n);
    // The extra unit meets the buffer size BytesToUnicode asks for.
    std::vector<char16_t> units(static_cast<std::size_t>(n) + 1, 0);
    const int produced = BytesToUnicode(units.data(), bytes, n, decoder);
    // Every unit is below U+FFFF and no surrogate, so each one is a character.
    std::vector<juce::juce_wchar> characters(units.begin(), units.begin() + produced);
    // The UTF-32 pointer carries no length, so the String reads up to this 0.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

bool GetAnsiFilePath(const juce::String& path, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return false;
    // ASCII paths are their own UTF-8 form, so one copy serves both cases.
    const char* utf8 = path.toRawUTF8();
    const std::size_t length = std::strlen(utf8);
    // The length excludes the NUL, so equality is already too long: a buffer of 1040 bytes takes a
    // path of at most 1039.
    if (length >= static_cast<std::size_t>(size)) {
        buffer[0] = '\0';
        return false;
    }
    std::memcpy(buffer, utf8, length + 1);
    return true;
}
