#pragma once
// The 300 work coordinate systems of an interpreter's setup and their profile
// file "CoordinateSystem.txt", one system per line ending in CR LF:
//   N1 X0.0 Y0.0 Z0.0 A0.0 B0.0 C0.0 U0.0 V0.0 W0.0 R0.0
// Numbers use '.' whatever the locale. Reading takes the letters in any order
// and either case, separated by blanks, with ';' starting a comment; a line
// that does not parse is skipped on its own.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace Interpreter {

inline constexpr int kCoordinateSystemCount = 300; // systems 1 to 300
inline constexpr int kPathSize = 260;              // UTF-16 units of a stored path, terminator included

// One system. Offsets in millimetres (A B C degrees), rotation in degrees
// about the system's origin in the XY plane.
struct CoordinateSystemEntry {
    int32_t number;     // -1 unused, otherwise the system number 1..300
    AxisVector offsets;
    double rotation;

    // Unused: number -1, offsets and rotation 0.
    void Clear();
    bool IsUsed() const { return number > 0; }
};

static_assert(std::is_trivially_copyable_v<CoordinateSystemEntry>, "entries are copied whole");

class CoordinateSystemTable {
public:
    CoordinateSystemTable() { Clear(); }

    // Every entry unused; the path stays.
    void Clear();

    // Takes path over (cut to 259 characters) and reads the file. Returns the
    // number of entries stored, or -1 when the file cannot be opened (the
    // table is then unchanged). Entries missing from the file keep their
    // previous contents: the owner clears first.
    int Load(const juce::String& path);

    // Parses every line and returns the number of entries stored; a later
    // line for the same system wins.
    int Read(juce::InputStream& in);
    int Read(const void* data, std::size_t size);

    // Writes every used entry, in table order, to the table's file through a
    // temporary file that replaces the old one. False (old file untouched)
    // when no path is set or the file cannot be written.
    bool Save() const;

    // The file text Save writes.
    std::string ToText() const;

    // The 300 entries and the path.
    void CopyFrom(const CoordinateSystemTable& source);

    // The entry of system 1..300, null for any other number.
    CoordinateSystemEntry* Get(int number);
    const CoordinateSystemEntry* Get(int number) const;

    const juce::String& GetPath() const { return filePath; }
    // Cut to 259 characters, the size of the stored path.
    void SetPath(const juce::String& path);

    CoordinateSystemEntry entries[kCoordinateSystemCount]; // index i is system i + 1

private:
    juce::String filePath;
};

} // namespace Interpreter
