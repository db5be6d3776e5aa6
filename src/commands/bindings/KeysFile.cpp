/*
 * Converts key bindings between lines of text and KeysFileBinding values, and supplies the
 * defaults. ReadKeysFile loads the bytes and passes them to ParseKeysText, which checks that they
 * are text, cuts them into lines, has ParseKeysLine split each one and zeroes key codes and pins
 * that are out of range. ParseKeysLine itself checks only the syntax, so a direct caller gets
 * unchecked values. FormatKeysLine writes the same grammar and relies on StorableMdiText to keep
 * double quotes out of the text.
 */
#include "commands/bindings/KeysFile.h"

#include "commands/bindings/PinCodes.h"
#include "core/FileRead.h"
#include "core/Utf8.h"
#include "platform/KeyCodes.h"

#include <climits>
#include <cstring>

namespace {

// Splits at `separator` where it stands outside double quotes. Walks the
// text once: indexing a juce::String counts from its start every time.
juce::StringArray SplitOutsideQuotes(const juce::String& text, juce::juce_wchar separator)
{
    juce::StringArray fields;
    bool quoted = false;
    auto start = text.getCharPointer();
    for (auto p = start; !p.isEmpty();) {
        // The position before the character is kept so that a field ends ahead of its separator,
        // while the next one starts after it.
        const auto here = p;
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '"')
            quoted = !quoted;
        else if (c == separator && !quoted) {
            fields.add(juce::String(start, here));
            start = p;
        }
    }
    // The remainder is added even when empty, so there is at least one field: "0/" gives "0" and
    // "". ParseKeysLine relies on this when it reads values[0]. An unclosed quote hides all later
    // separators, which then stay in this last field.
    fields.add(juce::String(start));
    return fields;
}

// As the C library's decimal conversion: blanks, an optional sign, then the
// digits up to the first other character; the limits of int64 when the
// number does not fit.
int64_t ParseDecimal(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (!p.isEmpty() && p.isWhitespace())
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = p.getAndAdvance() == '-';
    // Unsigned, so that it can hold 2^63, the magnitude of INT64_MIN, which int64_t cannot.
    uint64_t magnitude = 0;
    bool overflow = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const auto digit = static_cast<uint64_t>(*p - '0');
        // Tests before multiplying, so the magnitude never passes 2^63. After 922337203685477580 a
        // digit 8 gives the limit 922337203685477580 and is taken, reaching exactly 2^63; a digit
        // 9 gives the limit 922337203685477579 and sets overflow.
        if (magnitude > (static_cast<uint64_t>(INT64_MAX) + 1 - digit) / 10)
            overflow = true;
        else
            magnitude = magnitude * 10 + digit;
    }
    if (overflow)
        return negative ? INT64_MIN : INT64_MAX;
    // 2^63 is returned directly as INT64_MIN, because negating it as an int64_t would overflow.
    if (negative)
        return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MIN : -static_cast<int64_t>(magnitude);
    return magnitude > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(magnitude);
}

// Hexadecimal digits of the text, every other character skipped, in 32 bits.
int32_t ParseHexSkipping(const juce::String& text)
{
    uint32_t value = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const int digit = juce::CharacterFunctions::getHexDigitValue(p.getAndAdvance());
        // "0x101" gives 0x101, since the x is skipped and the leading 0 adds nothing. With more
        // than eight digits the highest ones are shifted out, which is well defined on an unsigned
        // value.
        if (digit >= 0)
            value = (value << 4) | static_cast<uint32_t>(digit);
    }
    return static_cast<int32_t>(value);
}

bool IsQuote(juce::juce_wchar c) { return c == '"' || c == '\''; }

juce::String WithoutOuterQuotes(juce::String text)
{
    if (text.isNotEmpty() && IsQuote(text[0]))
        text = text.substring(1);
    // Tested again because a text of one quote is already empty here. The two ends need not match:
    // a double quote in front and a single one behind are both removed.
    if (text.isNotEmpty() && IsQuote(text.getLastCharacter()))
        text = text.dropLastCharacters(1);
    return text;
}

// A stored key code the program can hold: the modifier flags alone in the
// upper half and a code in the lower.
bool IsStorableKey(int64_t key)
{
    if (key < 0)
        return false;
    // Only the upper half is tested: 8589934671 splits into 2 above and 79 below, and the 79 is
    // accepted whatever it means.
    const auto modifiers = static_cast<uint64_t>(key) >> 32;
    return (modifiers & ~static_cast<uint64_t>(kKeyModShift | kKeyModCtrl | kKeyModAlt)) == 0;
}

// Text bytes: no NUL and no control character but tab, CR and LF.
bool LooksLikeText(const char* bytes, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed and would
        // fail the test, although UTF-8, Windows-1252 and the byte-order mark all use them.
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n')
            return false;
    }
    return true;
}

struct ProblemLog {
    int count = 0;
    juce::String first;

    void Add(int lineNumber, const juce::String& what)
    {
        if (count++ == 0)
            first = "line " + juce::String(lineNumber) + ": " + what;
    }
    juce::String Summary(const juce::String& what) const
    {
        if (count == 0)
            return {};
        return juce::String(count) + " " + what + (count == 1 ? "" : "s") + " left out (first at " + first + ")";
    }
};

} // namespace

bool ParseKeysLine(const juce::String& line, juce::String& path, KeysFileBinding& binding)
{
    const juce::StringArray fields = SplitOutsideQuotes(line, '=');
    // On this return path and binding keep what the caller had in them. An empty line has one
    // field and fails here too.
    if (fields.size() != 2)
        return false;
    const juce::StringArray values = SplitOutsideQuotes(fields[1], '/');
    path = fields[0];
    binding = {};
    binding.keyCode = ParseDecimal(values[0]);
    // A slash inside the quotes belongs to the text: 0/"a/b"/101 gives the text a/b and the pin
    // 0x101. Fields after the third are ignored.
    if (values.size() > 1)
        binding.mdiText = WithoutOuterQuotes(values[1]);
    if (values.size() > 2) {
        binding.pin = ParseHexSkipping(values[2]);
        if (binding.pin == -1)
            binding.pin = 0;
    }
    return true;
}

juce::String StorableMdiText(const juce::String& text)
{
    juce::String clean;
    clean.preallocateBytes(text.getNumBytesAsUTF8());
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        // Besides the double quote this drops the codes below 0x20, 0x7F to 0x9F, and the Unicode
        // line and paragraph separators. Single quotes stay; they survive a round trip because the
        // reader takes off just one quote at each end, the double one that FormatKeysLine adds.
        if (c != '"' && c >= 0x20 && !(c >= 0x7F && c < 0xA0) && c != 0x2028 && c != 0x2029)
            clean += juce::String::charToString(c);
    }
    return clean;
}

juce::String FormatKeysLine(const juce::String& path, const KeysFileBinding& binding)
{
    juce::String line = path + "=" + juce::String(binding.keyCode);
    const bool hasPin = binding.pin != 0 && binding.pin != -1;
    // The text field is written even when empty if there is a pin, because the reader finds the
    // pin by its place as the third field: path=0/""/101.
    if (binding.mdiText.isNotEmpty() || hasPin)
        line << "/\"" << StorableMdiText(binding.mdiText) << "\"";
    if (hasPin)
        line << "/" << juce::String::toHexString(static_cast<int>(binding.pin));
    return line;
}

KeysFileContents ReadKeysFile(const juce::File& file)
{
    KeysFileContents contents;
    if (file.isDirectory() || !file.exists()) {
        contents.status = KeysFileContents::Status::Missing;
        return contents;
    }
    juce::MemoryBlock block;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, kMaxKeysFileBytes, block, &failure)) {
        // The file can vanish between the check above and the read. That has to count as Missing,
        // since Command writes a new default file for Missing but leaves an Unreadable one in
        // place.
        if (failure == FileRead::Failure::NotFound) {
            contents.status = KeysFileContents::Status::Missing;
            return contents;
        }
        contents.status = KeysFileContents::Status::Unreadable;
        contents.problem = FileRead::Describe(failure, kMaxKeysFileBytes);
        return contents;
    }
    return ParseKeysText(static_cast<const char*>(block.getData()), block.getSize());
}

KeysFileContents ParseKeysText(const char* bytes, size_t size)
{
    KeysFileContents contents;
    if (!LooksLikeText(bytes, size)) {
        contents.status = KeysFileContents::Status::Unreadable;
        contents.problem = "Not a text file";
        return contents;
    }
    // The mark would otherwise become part of the first line's path, and that path would match no
    // command.
    if (size >= 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        size -= 3;
    }

    ProblemLog malformed;
    ProblemLog values;
    int lineNumber = 0;
    size_t start = 0;
    while (start < size) {
        size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        size_t length = end - start;
        if (length > 0 && bytes[start + length - 1] == '\r')
            --length;
        ++lineNumber;
        const juce::String line = StringFromUtf8OrCp1252(bytes + start, length);
        // For a last line without a line end this is one past size, which still ends the loop.
        // Empty lines are counted in lineNumber, so reported numbers match a text editor's.
        start = end + 1;

        juce::String path;
        KeysFileBinding binding;
        if (!ParseKeysLine(line, path, binding)) {
            // Empty lines are passed over without counting as malformed; of the others at most 60
            // characters are quoted.
            if (line.isNotEmpty())
                malformed.Add(lineNumber, "\"" + line.substring(0, 60) + "\"");
            continue;
        }
        if (!IsStorableKey(binding.keyCode)) {
            values.Add(lineNumber, "key code " + juce::String(binding.keyCode));
            // Only the bad value is dropped. The line's other values stay, and the line still
            // replaces an earlier one for the same path.
            binding.keyCode = 0;
        }
        if (binding.pin != 0 && !PinCode::IsValid(binding.pin)) {
            values.Add(lineNumber, "pin " + juce::String::toHexString(static_cast<int>(binding.pin)));
            binding.pin = 0;
        }
        contents.bindings[path] = binding;
    }
    contents.skippedLines = malformed.count;
    // Lines with content but no binding among them mean that this is not a binding file, so it
    // must not pass for one that unbinds everything. An empty file, or one of blank lines, does
    // count as Read, with no bindings.
    if (contents.bindings.empty() && malformed.count > 0) {
        contents.status = KeysFileContents::Status::Unreadable;
        contents.problem = "No binding line in " + juce::String(lineNumber) + " lines";
        return contents;
    }
    contents.status = KeysFileContents::Status::Read;
    juce::StringArray problems;
    problems.add(malformed.Summary("malformed line"));
    problems.add(values.Summary("invalid value"));
    problems.removeEmptyStrings();
    contents.problem = problems.joinIntoString("; ");
    return contents;
}

const std::vector<DefaultBinding>& DefaultBindings()
{
    // Widened before the shift, because shifting a 32-bit int by 32 is undefined. Adding a key
    // code then fills the lower half.
    constexpr int64_t kCtrl = int64_t(kKeyModCtrl) << 32;
    constexpr int64_t kCtrlShift = int64_t(kKeyModCtrl | kKeyModShift) << 32;
    constexpr int64_t kF1 = 0x10070;
    constexpr int64_t kPageUp = 0x10021, kPageDown = 0x10022, kEnd = 0x10023, kHome = 0x10024;
    constexpr int64_t kLeft = 0x10025, kUp = 0x10026, kRight = 0x10027, kDown = 0x10028;
    // Built once, on the first call, so the returned reference stays valid until the program ends.
    static const std::vector<DefaultBinding> bindings = [] {
        std::vector<DefaultBinding> list;
        for (int n = 0; n < 10; ++n)
            list.push_back({157 + n, kF1 + n, 0}); // views, zoom, follow and centre on F1 .. F10
        // Keep the ids ascending: DefaultKeysFileText writes the lines in list order. Rows with
        // key 0, such as 1152, are there for their pin; their line in the default file is path=0.
        const std::vector<DefaultBinding> rest = {
            {190, kEnd, 0},
            {191, kPageDown, 0},
            {192, kHome, 0},
            {193, kPageUp, 0},
            {196, kCtrl + 'F', 0},
            {202, kUp, 0},
            {205, kCtrlShift + 'F', 0},
            {208, 9, 0},  // Tab
            {225, kCtrl + 'C', 0},
            {226, kCtrl + 'V', 0},
            {229, 27, 0}, // Escape
            {232, 8, 0},  // Backspace
            {1146, kCtrl + kLeft, 0x1001},
            {1147, kCtrl + kRight, 0x1002},
            {1148, kCtrl + kDown, 0x1003},
            {1149, kCtrl + kUp, 0x1004},
            {1150, kCtrl + kPageDown, 0x1005},
            {1151, kCtrl + kPageUp, 0x1006},
            {1152, 0, 0x1007},
            {1153, 0, 0x1008},
            {1172, kCtrlShift + kLeft, 0x2001},
            {1173, kCtrlShift + kRight, 0x2002},
            {1174, kCtrlShift + kDown, 0x2003},
            {1175, kCtrlShift + kUp, 0x2004},
            {1176, kCtrlShift + kPageDown, 0x2005},
            {1177, kCtrlShift + kPageUp, 0x2006},
            {1178, 0, 0x2007},
            {1179, 0, 0x2008},
        };
        list.insert(list.end(), rest.begin(), rest.end());
        return list;
    }();
    return bindings;
}
