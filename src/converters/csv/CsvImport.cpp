/*
 * Turns a text file of points into a G-code program of G01 moves framed by "%" lines. ConvertCSV
 * checks and reads the file, TextToGCode splits it into lines, and a Converter parses each line
 * into a current point and writes a move when that differs from the last one written. Coordinates
 * carry over from line to line, starting at 0 on every axis. A failure returns false with a
 * message in error, and the program may by then hold some lines, so callers should pass one they
 * can discard.
 */
#include "converters/csv/CsvImport.h"

#include "converters/writer/ImportText.h"
#include "core/AxisVector.h"
#include "core/FileRead.h"
#include "core/NumberText.h"

#include <cctype>
#include <cmath>
#include <string>

namespace CsvImport {

namespace {

constexpr double kSamePointTolerance = 1e-11;
// The position of a letter is its axis number, for reading lettered values and for writing words
// alike.
const char kAxisLetters[] = "XYZABCUVW";

int AxisOfLetter(char c)
{
    // The cast matters: std::toupper is undefined for negative values, which bytes above 127 can
    // be where char is signed.
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (kAxisLetters[axis] == upper)
            return axis;
    return -1;
}

bool IsSeparator(char c)
{
    return c == '\t' || c == ';' || c == ' ';
}

bool StartsNumber(char c)
{
    return c == '+' || c == '-' || c == '.' || (c >= '0' && c <= '9');
}

// The decimal number at the front of text (sign, digits, point, digits,
// exponent), read up to the first character that is not part of it.
double LeadingNumber(std::string_view text)
{
    size_t n = 0;
    auto digits = [&] {
        while (n < text.size() && text[n] >= '0' && text[n] <= '9')
            ++n;
    };
    if (n < text.size() && (text[n] == '+' || text[n] == '-'))
        ++n;
    digits();
    if (n < text.size() && text[n] == '.') {
        ++n;
        digits();
    }
    if (n < text.size() && (text[n] == 'e' || text[n] == 'E')) {
        // The exponent is looked at with a separate index, and n moves on only if a digit follows.
        // "1.5e-3" is read whole, whereas "2.5em" stops at "2.5".
        size_t e = n + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (e < text.size() && text[e] >= '0' && text[e] <= '9') {
            n = e;
            digits();
        }
    }
    // Copied because a string_view has no terminating zero, which c_str() provides for
    // StrToDouble.
    const std::string number(text.substr(0, n));
    return StrToDouble(number.c_str());
}

class Converter {
public:
    Converter(Interpreter::LineListCls& output, juce::String& errorText) : program(output), error(errorText)
    {
        current.Zero();
        written.Zero();
    }

    bool Line(std::string_view line, int lineNumber)
    {
        // Only a "#" in the very first column marks a comment line.
        if (!line.empty() && line[0] == '#')
            return true;
        int token = 0;
        size_t i = 0;
        while (i < line.size() && token < kAxisCount) {
            // Runs of separators count as one, so two tabs in a row do not leave an axis out.
            while (i < line.size() && IsSeparator(line[i]))
                ++i;
            if (i >= line.size())
                break;
            size_t end = i;
            while (end < line.size() && !IsSeparator(line[end]))
                ++end;
            if (!Token(line.substr(i, end - i), token, lineNumber))
                return false;
            // Each token uses up a position, even a lettered or skipped one: "Z5 3" sets Z to 5
            // and then Y, the second position, to 3.
            ++token;
            i = end;
        }
        // An empty line changes no coordinate, so WritePoint adds nothing for it.
        return WritePoint();
    }

    bool AnyPoint() const { return anyNumber; }
    bool AnyMove() const { return moves > 0; }

private:
    // Sets one coordinate from a token, which is never empty because Line skips separators first.
    // Text that does not start like a number, such as a column heading, is passed over without an
    // error; only an out-of-range value fails.
    bool Token(std::string_view text, int position, int lineNumber)
    {
        int axis = position;
        if (const int lettered = AxisOfLetter(text[0]); lettered >= 0) {
            axis = lettered;
            text.remove_prefix(1);
        }
        if (text.empty() || !StartsNumber(text[0]))
            return true;
        const double value = LeadingNumber(text);
        if (!std::isfinite(value) || std::fabs(value) > kMaxCoordinate) {
            error = "Line " + juce::String(lineNumber) + ": the value \"" + ImportText::ShownValue(text) +
                    "\" is out of range (at most +-1e9)";
            return false;
        }
        *current.AxisPtr(axis) = value;
        // Set even when the value changes nothing, so a file holding just "0 0 0" has a point but
        // no move and gets the fitting message.
        anyNumber = true;
        return true;
    }

    bool WritePoint()
    {
        // The comparison is with the last written point, not the last one read, so steps too small
        // to write add up until they exceed the tolerance.
        if (current.IsEqual(written, kSamePointTolerance))
            return true;
        std::string text = "G01";
        for (int axis = 0; axis < kAxisCount; ++axis) {
            // Only changed axes are written: after "1 2", the line "1 5" gives a G01 with a Y word
            // alone.
            if (current.GetAxis(axis) == written.GetAxis(axis))
                continue;
            char number[kNumberTextSize];
            text += ' ';
            text += kAxisLetters[axis];
            text.append(number, static_cast<size_t>(SPrintNumber(number, current.GetAxis(axis))));
        }
        written = current;
        ++moves;
        return Append(text);
    }

public:
    bool Append(const std::string& text)
    {
        if (program.AddLine(static_cast<int>(text.size()), text.data()) > 0)
            return true;
        error = "Out of memory while the program was written";
        return false;
    }

private:
    Interpreter::LineListCls& program;
    juce::String& error;
    AxisVector current;
    AxisVector written;
    bool anyNumber = false;
    size_t moves = 0;
};

} // namespace

bool TextToGCode(std::string_view text, Interpreter::LineListCls& program, juce::String& error,
                 const Progress& progress)
{
    // Spreadsheets that save "UTF-8 CSV" put a byte-order mark before the
    // first line; left there, it would hide the first value of the first point.
    constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";
    if (text.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark)
        text.remove_prefix(kUtf8ByteOrderMark.size());
    if (text.empty()) {
        error = "The file is empty";
        return false;
    }
    if (ImportText::LooksBinary(text)) {
        error = "The file is not a text file of points (it holds binary data)";
        return false;
    }
    Converter converter(program, error);
    if (!converter.Append("%"))
        return false;
    size_t start = 0;
    int lineNumber = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r')
            ++end;
        // Comment and empty lines are counted too, so the number in an error message matches the
        // line in the file.
        ++lineNumber;
        if (!converter.Line(text.substr(start, end - start), lineNumber))
            return false;
        // One line end: "\n", "\r\n" or a lone "\r".
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            ++end;
        start = end + 1;
        // Progress is reported, and a stop noticed, once every 256 lines; an empty callback is
        // allowed.
        if (progress && (lineNumber & 255) == 0 &&
            !progress(static_cast<double>(start) / static_cast<double>(text.size()))) {
            error = "The import was stopped";
            return false;
        }
    }
    if (!converter.AnyPoint()) {
        error = "The file holds no points";
        return false;
    }
    // Points that all lie where the import starts write no line: such a
    // program would move nothing.
    if (!converter.AnyMove()) {
        error = "The file's points yield no move: each lies at 0 on every axis, the point the import starts from";
        return false;
    }
    return converter.Append("%");
}

} // namespace CsvImport

bool ConvertCSV(const juce::String& path, Interpreter::LineListCls& program, juce::String& error,
                const CsvImport::Progress& progress)
{
    // A relative path becomes an empty File, which the next check refuses, so the result does not
    // depend on the working directory.
    const juce::File file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
    if (file == juce::File() || !file.existsAsFile()) {
        error = "Unable to open file " + path;
        return false;
    }
    // Refuses an oversized file before reading any of it; ReadAll gets the same limit.
    if (file.getSize() > CsvImport::kMaxFileBytes) {
        error = "The file is larger than 1 GB: " + path;
        return false;
    }
    // Only a regular file is read: a FIFO would block the import and a
    // device would never end it.
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, CsvImport::kMaxFileBytes, bytes, &failure)) {
        error = (failure == FileRead::Failure::NotRegular ? "Not a regular file: " : "Unable to read file ") + path;
        return false;
    }
    // A view into bytes, without a copy, so bytes must outlive the conversion.
    const std::string_view text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    return CsvImport::TextToGCode(text, program, error, progress);
}
