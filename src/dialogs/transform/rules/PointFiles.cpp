/*
 * Reads warp points and point pairs from text files and writes pairs back. A file is loaded whole,
 * checked for NUL bytes, cut into lines and words, and parsed into a result that holds either its
 * entries or an error, not both. The two parsers differ in strictness: the warp parser passes over
 * words it does not know, while the pair parser refuses the file at the first line that is not
 * four numbers.
 */
#include "dialogs/transform/rules/PointFiles.h"

#include "core/AtomicFile.h"
#include "core/FileRead.h"
#include "dialogs/transform/rules/DialogText.h"

#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

namespace PointFiles {

namespace {

using DialogText::IsBlank;

// Calls f(line number from 1, line without its end) for every line; false
// as soon as f does.
template <typename F>
bool ForEachLine(const char* data, std::size_t size, F&& f)
{
    std::size_t pos = 0;
    int number = 0;
    while (pos < size) {
        std::size_t end = pos;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        if (!f(++number, std::string_view(data + pos, end - pos)))
            return false;
        // A CR LF pair is one line end. Without this step "a\r\nb" would give an empty line in
        // between, and the line numbers in the messages would be wrong.
        if (end < size && data[end] == '\r' && end + 1 < size && data[end + 1] == '\n')
            ++end;
        // A line end at the very end of the data starts no further line.
        pos = end + 1;
    }
    return true;
}

// Calls f(word) for every run of non-blank characters.
template <typename F>
void ForEachWord(std::string_view line, F&& f)
{
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && IsBlank(line[pos]))
            ++pos;
        const std::size_t start = pos;
        while (pos < line.size() && !IsBlank(line[pos]))
            ++pos;
        // Blanks at the end of a line leave pos equal to start. Skipping that case means f never
        // gets an empty word, so ParseWarp may read word[0].
        if (pos > start)
            f(line.substr(start, pos - start));
    }
}

// Empty, blank or a comment line ('/' or ';' first, blanks before it aside).
bool IsSkipped(std::string_view line)
{
    for (const char c : line) {
        if (IsBlank(c))
            continue;
        return c == '/' || c == ';';
    }
    return true;
}

juce::String LineText(int line)
{
    return "Line " + juce::String(line) + ": ";
}

// UTF-16 text is caught as well, since its ASCII characters each carry a zero byte.
bool HoldsNul(const char* data, std::size_t size)
{
    return std::memchr(data, '\0', size) != nullptr;
}

const juce::String kNotText = "The file is not a text file (it holds NUL bytes).";

// 0 to 8 for the axis letters X Y Z A B C U V W in either case, else -1.
int AxisOfLetter(char c)
{
    // The order of the letters is the axis numbering: the index found here goes straight to
    // AxisPtr.
    static const char kLetters[] = "XYZABCUVW";
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (int i = 0; i < kAxisCount; ++i)
        if (kLetters[i] == upper)
            return i;
    return -1;
}

// The whole file parsed, or its read failure.
template <typename Read>
Read ReadAndParse(const juce::File& file, Read (*parse)(const char*, std::size_t))
{
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    // The parser runs only on a completely read file. A failed read, including one beyond
    // kMaxFileBytes, returns an empty result with the reason and the path.
    if (FileRead::ReadAll(file, kMaxFileBytes, bytes, &failure))
        return parse(static_cast<const char*>(bytes.getData()), bytes.getSize());
    Read read;
    read.error = FileRead::Describe(failure, kMaxFileBytes) + ": " + file.getFullPathName();
    return read;
}

} // namespace

WarpRead ParseWarp(const char* data, std::size_t size)
{
    WarpRead read;
    if (HoldsNul(data, size)) {
        read.error = kNotText;
        return read;
    }
    try {
        ForEachLine(data, size, [&](int number, std::string_view line) {
            if (IsSkipped(line))
                return true;
            AxisVector point{};
            // Each line starts from zero and takes nothing over from the line before: "X10 Y20"
            // gives a point with Z 0.
            point.Zero();
            bool named = false;
            ForEachWord(line, [&](std::string_view word) {
                double value = 0.0;
                const int axis = AxisOfLetter(word[0]);
                // Words without an axis letter or with a malformed number are passed over, so "G1
                // X10 F100" gives X 10. ForEachWord cannot be stopped early, so the error test
                // makes the rest of the line do nothing after a failure.
                if (axis < 0 || !read.error.isEmpty() || !DialogText::ReadWholeNumber(word.substr(1), value))
                    return;
                // A well-formed number can still be too large: X1e999 reads as infinite and fails
                // the whole file.
                if (!std::isfinite(value)) {
                    read.error = LineText(number) + "the number of \"" + juce::String(std::string(word)) + "\" is out of range.";
                    return;
                }
                *point.AxisPtr(axis) = value;
                // When a letter comes twice on a line, the later value stands: "X1 X2" gives X 2.
                named = true;
            });
            if (!read.error.isEmpty())
                return false;
            // A line that named no axis, such as "G90", adds no point and is no error.
            if (!named)
                return true;
            // Tested before the push, so a file with exactly kMaxWarpPoints points is accepted and
            // one more refuses it.
            if (static_cast<int>(read.points.size()) >= kMaxWarpPoints) {
                read.error = "The file holds more than " + juce::String(kMaxWarpPoints) + " points.";
                return false;
            }
            read.points.push_back(point);
            return true;
        });
    } catch (const std::bad_alloc&) {
        read.error = "Not enough memory for the points of the file.";
    }
    // A file without points counts as a failure here, whereas ParsePairs returns an empty list
    // without an error.
    if (read.error.isEmpty() && read.points.empty())
        read.error = "The file holds no warp points (lines of axis words such as X10 Y20 Z-0.5).";
    // Points gathered before the failure are dropped, so a caller cannot take over part of a file.
    if (read.error.isNotEmpty())
        read.points.clear();
    return read;
}

WarpRead ReadWarpFile(const juce::File& file)
{
    return ReadAndParse<WarpRead>(file, &ParseWarp);
}

PairsRead ParsePairs(const char* data, std::size_t size)
{
    PairsRead read;
    if (HoldsNul(data, size)) {
        read.error = kNotText;
        return read;
    }
    try {
        ForEachLine(data, size, [&](int number, std::string_view line) {
            if (IsSkipped(line))
                return true;
            double values[4] = {0, 0, 0, 0};
            int count = 0;
            bool numbers = true;
            ForEachWord(line, [&](std::string_view word) {
                double value = 0.0;
                // One unreadable word spoils the line, unlike in ParseWarp, because leaving it out
                // would shift the numbers after it into the wrong places.
                if (!DialogText::ReadWholeNumber(word, value))
                    numbers = false;
                else if (count < 4)
                    values[count] = value;
                // Counting goes on past four while storing stops there, so a line of five numbers
                // is noticed without writing beyond the array.
                ++count;
            });
            if (!numbers || count != 4) {
                read.error = LineText(number) + "not four numbers (source X, source Y, destination X, destination Y).";
                return false;
            }
            // Size is checked after the form, so a line with the wrong count of words gets the
            // message about four numbers first.
            for (const double v : values)
                if (!std::isfinite(v)) {
                    read.error = LineText(number) + "a number is out of range.";
                    return false;
                }
            if (static_cast<int>(read.pairs.size()) >= kMaxPairs) {
                read.error = "The file holds more than " + juce::String(kMaxPairs) + " point pairs.";
                return false;
            }
            read.pairs.push_back({values[0], values[1], values[2], values[3]});
            return true;
        });
    } catch (const std::bad_alloc&) {
        read.error = "Not enough memory for the point pairs of the file.";
    }
    // An empty list with no error is possible, for a file of comments for instance, so callers
    // have to look at the count themselves.
    if (read.error.isNotEmpty())
        read.pairs.clear();
    return read;
}

PairsRead ReadPairsFile(const juce::File& file)
{
    return ReadAndParse<PairsRead>(file, &ParsePairs);
}

std::string PairsText(const std::vector<PointPair>& pairs)
{
    std::string text;
    for (const PointPair& p : pairs) {
        const double values[4] = {p.sourceX, p.sourceY, p.destinationX, p.destinationY};
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                text += ' ';
            // A pair from 0, 0 to 10, 5 becomes "0.000000 0.000000 10.000000 5.000000", which
            // ParsePairs reads. Digits beyond the sixth decimal are lost on the way.
            text += DialogText::Fixed(values[i], 6).toStdString();
        }
        text += "\r\n";
    }
    return text;
}

bool WritePairsFile(const juce::File& file, const std::vector<PointPair>& pairs, juce::String& error)
{
    // Refused up front to give a clear message. On success error is left as the caller passed it.
    if (file.isDirectory()) {
        error = "A folder cannot be written: " + file.getFullPathName();
        return false;
    }
    juce::String reason;
    if (AtomicFile::Write(file, PairsText(pairs), &reason))
        return true;
    error = "The point pairs could not be written to " + file.getFullPathName()
            + (reason.isNotEmpty() ? " (" + reason + ")." : juce::String("."));
    return false;
}

juce::File WithDefaultExtension(const juce::File& file, const juce::String& extension)
{
    // The extension brings its own dot: "points" with ".pts" becomes "points.pts", while a name
    // that already has a dot, such as "part.v2", stays. The empty File of a cancelled chooser
    // passes through unchanged.
    if (file == juce::File() || extension.isEmpty() || file.getFileName().containsChar('.'))
        return file;
    return file.getSiblingFile(file.getFileName() + extension);
}

} // namespace PointFiles
