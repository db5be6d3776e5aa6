/*
 * Turns the raw text of the profile tables into lines, words and numbers, and moves that text
 * between disk and memory. A reader fetches the bytes with ReadTableFile, strips and splits each
 * line, and converts words with ReadNumberRun, while a SkippedLines object follows along to number
 * the lines it rejects. Split words are views into the caller's text, so that buffer must outlive
 * them.
 */
#include "interpreter/tables/TableText.h"

#include "interpreter/InterpHooks.h"

#include "core/AtomicFile.h"
#include "core/NumberText.h"
#include "interpreter/tables/CoordinateSystem.h"

namespace Interpreter::TableText {

std::string_view StripLineEnd(std::string_view line)
{
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return line;
}

std::vector<std::string_view> SplitAtBlanks(std::string_view text)
{
    std::vector<std::string_view> words;
    std::size_t pos = 0;
    while (pos < text.size()) {
        while (pos < text.size() && text[pos] == ' ')
            ++pos;
        std::size_t end = pos;
        while (end < text.size() && text[end] != ' ')
            ++end;
        // Trailing blanks leave end equal to pos; without this test they would add an empty word,
        // and callers read word[0] unchecked.
        if (end > pos)
            words.push_back(text.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

bool ReadNumberRun(std::string_view text, double& value)
{
    // The run is copied into a bounded buffer because StrToDouble reads a C
    // string and the word is not terminated where the run ends. A run too long
    // for the buffer is no number of any use and converts to nothing.
    char run[kMaxLinePiece + 1];
    std::size_t length = 0;
    std::size_t pos = 0;
    // Both calls share pos and length, so the digits continue right after the signs: "-12.5E3"
    // copies "-12.5" and stops at 'E'.
    auto take = [&](auto isRunChar) {
        while (pos < text.size() && isRunChar(text[pos])) {
            if (length == kMaxLinePiece)
                return false;
            run[length++] = text[pos++];
        }
        return true;
    };
    if (!take([](char c) { return c == '+' || c == '-'; }))
        return false;
    if (!take([](char c) { return (c >= '0' && c <= '9') || c == '.'; }))
        return false;
    if (length == 0)
        return false;
    run[length] = '\0';
    const char* end = nullptr;
    const double parsed = StrToDouble(run, &end);
    // Signs or points alone can fill the run without converting; value then keeps what the caller
    // put there.
    if (end == run)
        return false;
    value = parsed;
    return true;
}

juce::MemoryBlock ReadAll(juce::InputStream& in)
{
    juce::MemoryBlock block;
    in.readIntoMemoryBlock(block);
    return block;
}

juce::File FileOfPath(const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

juce::String CutPath(const juce::String& path)
{
    return path.substring(0, kPathSize - 1);
}

bool ReadTableFile(const juce::String& path, juce::MemoryBlock& out)
{
    out.reset();
    if (path.isEmpty())
        return false;
    const juce::File file = FileOfPath(path);
    FileRead::Failure failure = FileRead::Failure::None;
    if (FileRead::ReadAll(file, FileRead::kMaxTableBytes, out, &failure))
        return true;
    // A missing file is reported only through the return value, without a log line.
    if (failure != FileRead::Failure::NotFound)
        Hooks::PostLog("ERROR: " + file.getFullPathName() + " not read: " +
                       FileRead::Describe(failure, FileRead::kMaxTableBytes));
    return false;
}

SkippedLines::SkippedLines(const juce::String& file, const char* defaultName)
    : name(file.isNotEmpty() ? FileOfPath(file).getFullPathName() : juce::String(defaultName))
{
}

void SkippedLines::Next(bool pieceEndsLine)
{
    // A 1200-byte line arrives as pieces of 511, 511 and 178 bytes but counts once, because only
    // the last sets atLineStart again.
    if (atLineStart)
        ++line;
    atLineStart = pieceEndsLine;
}

void SkippedLines::Skip()
{
    // Lines count from 1 and logged starts at 0, so the first skip always gets through.
    if (logged == line)
        return;
    logged = line;
    Hooks::PostLog("Line " + juce::String(line) + " of " + name + " is not valid and was skipped");
}

bool SaveTableFile(const juce::String& path, const std::string& text)
{
    return path.isNotEmpty() && AtomicFile::Write(FileOfPath(path), text);
}

} // namespace Interpreter::TableText
