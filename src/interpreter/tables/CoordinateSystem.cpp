#include "interpreter/tables/CoordinateSystem.h"

#include "core/NumberText.h"
#include "interpreter/tables/TableText.h"

#include <cmath>
#include <cstdio>

namespace Interpreter {

namespace {

// The letters of a line after N, in file order; index 0..8 are the axes.
constexpr char kValueLetters[] = "XYZABCUVWR";
constexpr int kRotationIndex = 9;

// One parsed line: the system number (not rounded yet) and the ten values.
struct ParsedEntry {
    bool hasNumber = false;
    double number = 0.0;
    double values[10] = {};
};

int ValueIndexOf(char letter)
{
    const char upper = static_cast<char>(letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter);
    for (int i = 0; kValueLetters[i] != '\0'; ++i) {
        if (kValueLetters[i] == upper)
            return i;
    }
    return -1;
}

// False when the line is to be dropped: no words, a word without a number or
// with a letter outside N X Y Z A B C U V W R. empty tells a line without
// words from a malformed one.
bool ParseEntryLine(std::string_view line, ParsedEntry& entry, bool& empty)
{
    const std::size_t comment = line.find(';');
    if (comment != std::string_view::npos)
        line = line.substr(0, comment);
    // The line end is not a word: a blank before it must not drop the line.
    line = TableText::StripLineEnd(line);
    const auto words = TableText::SplitAtBlanks(line);
    empty = words.empty();
    if (empty)
        return false;
    for (const std::string_view word : words) {
        double value = 0.0;
        if (!TableText::ReadNumberRun(word.substr(1), value))
            return false;
        const char letter = word[0];
        if (letter == 'N' || letter == 'n') {
            entry.hasNumber = true;
            entry.number = value;
            continue;
        }
        const int index = ValueIndexOf(letter);
        if (index < 0)
            return false;
        entry.values[index] = value;
    }
    return true;
}

// The system number of the entry, 0 when it names none of 1..300.
int SystemNumberOf(const ParsedEntry& entry)
{
    if (!entry.hasNumber)
        return 0;
    const double rounded = std::round(entry.number); // halves away from zero
    if (!(rounded >= 1.0 && rounded <= kCoordinateSystemCount))
        return 0;
    return static_cast<int>(rounded);
}

void AppendNumber(std::string& out, double value)
{
    // A value that has no number text (NaN) would leave its letter without a
    // number, and the reader drops such a line with every other value of the
    // system: write 0.0 for it instead.
    char text[kNumberTextSize];
    if (!std::isfinite(value) || SPrintNumber(text, value) <= 0)
        SPrintNumber(text, 0.0);
    out += text;
}

} // namespace

void CoordinateSystemEntry::Clear()
{
    number = -1;
    offsets.Zero();
    rotation = 0.0;
}

void CoordinateSystemTable::Clear()
{
    for (CoordinateSystemEntry& entry : entries)
        entry.Clear();
}

void CoordinateSystemTable::SetPath(const juce::String& path)
{
    filePath = TableText::CutPath(path);
}

int CoordinateSystemTable::Load(const juce::String& path)
{
    SetPath(path);
    juce::MemoryBlock block;
    if (!TableText::ReadTableFile(filePath, block))
        return -1;
    return Read(block.getData(), block.getSize());
}

int CoordinateSystemTable::Read(juce::InputStream& in)
{
    const juce::MemoryBlock block = TableText::ReadAll(in);
    return Read(block.getData(), block.getSize());
}

int CoordinateSystemTable::Read(const void* data, std::size_t size)
{
    if (data == nullptr)
        return 0;
    int stored = 0;
    TableText::SkippedLines skipped(filePath, "CoordinateSystem.txt");
    TableText::ForEachLinePiece(static_cast<const char*>(data), size, [&](std::string_view line, bool endsLine) {
        skipped.Next(endsLine);
        ParsedEntry parsed;
        bool empty = false;
        if (!ParseEntryLine(line, parsed, empty)) {
            if (!empty)
                skipped.Skip();
            return;
        }
        const int number = SystemNumberOf(parsed);
        CoordinateSystemEntry* entry = Get(number);
        if (entry == nullptr) {
            skipped.Skip();
            return;
        }
        entry->number = number;
        for (int axis = 0; axis < kAxisCount; ++axis)
            *entry->offsets.AxisPtr(axis) = parsed.values[axis];
        entry->rotation = parsed.values[kRotationIndex];
        ++stored;
    });
    return stored;
}

std::string CoordinateSystemTable::ToText() const
{
    std::string out;
    for (const CoordinateSystemEntry& entry : entries) {
        if (!entry.IsUsed())
            continue;
        char number[32];
        std::snprintf(number, sizeof number, "N%d", static_cast<int>(entry.number));
        out += number;
        for (int i = 0; kValueLetters[i] != '\0'; ++i) {
            out += ' ';
            out += kValueLetters[i];
            AppendNumber(out, i == kRotationIndex ? entry.rotation : entry.offsets.GetAxis(i));
        }
        out += "\r\n";
    }
    return out;
}

bool CoordinateSystemTable::Save() const
{
    return TableText::SaveTableFile(filePath, ToText());
}

void CoordinateSystemTable::CopyFrom(const CoordinateSystemTable& source)
{
    if (&source == this)
        return;
    for (int i = 0; i < kCoordinateSystemCount; ++i)
        entries[i] = source.entries[i];
    filePath = source.filePath;
}

CoordinateSystemEntry* CoordinateSystemTable::Get(int number)
{
    if (number < 1 || number > kCoordinateSystemCount)
        return nullptr;
    return &entries[number - 1];
}

const CoordinateSystemEntry* CoordinateSystemTable::Get(int number) const
{
    if (number < 1 || number > kCoordinateSystemCount)
        return nullptr;
    return &entries[number - 1];
}

} // namespace Interpreter
