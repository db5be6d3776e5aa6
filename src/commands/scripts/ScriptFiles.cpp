/*
 * Derives script file names from commands and carries script text between disk and memory. Reading
 * goes from a size-limited read of the bytes to DecodeScriptBytes, which picks the encoding and
 * reports a status, so that callers can tell a missing file from an empty or unreadable one;
 * ReadTextFile drops that difference. Writing turns the text into bytes with CR LF line ends and
 * refuses to replace a file that has content. No state is kept between calls.
 */
#include "commands/scripts/ScriptFiles.h"

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "core/Utf8.h"

#include <cstring>
#include <vector>

namespace ScriptFiles {

namespace {

// UTF-16 after its byte-order mark; an odd last byte is dropped, a
// surrogate without its partner becomes U+FFFD and a NUL unit is left out.
// The characters are gathered first and make the text in one piece.
juce::String DecodeUtf16(const uint8_t* bytes, size_t size, bool bigEndian)
{
    const auto unit = [&](size_t i) {
        return bigEndian ? static_cast<uint32_t>(bytes[i] << 8 | bytes[i + 1])
                         : static_cast<uint32_t>(bytes[i + 1] << 8 | bytes[i]);
    };
    std::vector<juce::juce_wchar> characters;
    characters.reserve(size / 2 + 1);
    for (size_t i = 0; i + 1 < size; i += 2) {
        uint32_t c = unit(i);
        // A high surrogate in the last whole unit has no partner to read, so it falls to the next
        // branch and becomes U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < size) {
            const uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // For example D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                // Only this unit is used up; the one after it is decoded on its own in the next
                // round.
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c != 0)
            characters.push_back(static_cast<juce::juce_wchar>(c));
    }
    // The UTF-32 pointer needs this terminator. A NUL taken over from the file would end the text
    // early.
    characters.push_back(0);
    return juce::String(juce::CharPointer_UTF32(characters.data()));
}

} // namespace

juce::File ScriptsFolder(const juce::File& profileFolder) { return profileFolder.getChildFile(kScriptsFolderName); }

juce::String ScriptFileNameOfPath(const juce::String& path)
{
    CommandEntry entry;
    entry.path = path;
    return ScriptFileName(entry);
}

juce::String ScriptFileName(const CommandEntry& entry)
{
    // A script name "Machine.Home" would give "_Home.gcode".
    return entry.GetScriptName().replace("Machine.", "_") + ".gcode";
}

ScriptText ReadScriptText(const juce::File& file)
{
    ScriptText result;
    if (file.getFullPathName().isEmpty() || !file.exists() || file.isDirectory())
        return result;
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, kMaxScriptBytes, bytes, &failure)) {
        if (failure == FileRead::Failure::NotFound)
            return result; // gone since the test above
        result.status = ScriptText::Status::Unreadable;
        result.reason = FileRead::Describe(failure, kMaxScriptBytes);
        return result;
    }
    return DecodeScriptBytes(static_cast<const uint8_t*>(bytes.getData()), bytes.getSize());
}

ScriptText DecodeScriptBytes(const uint8_t* data, size_t size)
{
    ScriptText result;
    if (size == 0) {
        result.status = ScriptText::Status::Empty;
        return result;
    }
    result.status = ScriptText::Status::Text;
    // Tested before the NUL search, since plain letters in UTF-16 contain zero bytes.
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        result.text = DecodeUtf16(data + 2, size - 2, data[0] == 0xFE);
        return result;
    }
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) {
        data += 3;
        size -= 3;
    }
    if (std::memchr(data, 0, size) != nullptr) {
        result.status = ScriptText::Status::Unreadable;
        result.reason = "The file holds NUL bytes: it is not a text file";
        return result;
    }
    result.text = StringFromUtf8OrCp1252(reinterpret_cast<const char*>(data), size);
    return result;
}

juce::String ReadTextFile(const juce::File& file)
{
    ScriptText read = ReadScriptText(file);
    return read.HasText() ? read.text : juce::String();
}

std::string ToFileBytes(const juce::String& text)
{
    const std::string utf8 = text.toStdString();
    std::string bytes;
    bytes.reserve(utf8.size() + utf8.size() / 16 + 2);
    for (size_t i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        // "a\nb" is written as a, CR, LF, b; an existing CR LF is not doubled.
        if (c == '\n' && (i == 0 || utf8[i - 1] != '\r'))
            bytes.push_back('\r');
        bytes.push_back(c);
    }
    return bytes;
}

bool WriteTextFileIfMissing(const juce::File& file, const juce::String& text, bool force, juce::String* error)
{
    const auto fail = [error](const juce::String& reason) {
        if (error != nullptr)
            *error = reason;
        return false;
    };
    if (file.getFullPathName().isEmpty())
        return fail("No file name");
    if (file.existsAsFile()) {
        // Without force an existing file counts as success, even an empty one.
        if (!force)
            return true;
        if (file.getSize() > 0)
            return fail(file.getFullPathName() + " holds a script already and is left as it is");
    }
    const juce::File folder = file.getParentDirectory();
    if (!folder.isDirectory() && !folder.createDirectory().wasOk())
        return fail("Cannot create the folder " + folder.getFullPathName());
    if (!folder.isDirectory())
        return fail("Not a folder: " + folder.getFullPathName());
    if (file.isDirectory())
        return fail("A folder stands in the place of " + file.getFullPathName());
    return AtomicFile::Write(file, ToFileBytes(text), error);
}

} // namespace ScriptFiles
