#pragma once
// The kinds of file the file commands work on, the chooser filters that go
// with them, and the classifier that decides by a file name's extension
// whether a file is opened as G-code, imported as a drawing or applied as
// settings. Paths use '/'.
#include <juce_core/juce_core.h>

#include <vector>

namespace FileKind {

enum : int {
    Any = 0, // also G-code when classified
    GCode = 1,
    Dxf = 2,
    Hpgl = 3,
    Gerber = 4,
    NcDrill = 5,
    Csv = 6,
    Stl = 7,
    Settings = 1001,
};

// The kind of a file by its extension (compared without regard to case):
// the text from the last '.' of the name, when that '.' lies after the last
// '/'. Never GCode or Stl: anything unlisted is Any, which opens as G-code.
int Classify(const juce::String& path);

// ".nc", ".dxf" ...; empty for Any and unlisted kinds.
juce::String DefaultExtension(int kind);

// The chooser's filter text: "description|patterns|description|patterns",
// patterns separated by ';'.
juce::String FilterText(int kind);

struct FilterEntry {
    juce::String description;
    juce::StringArray patterns; // "*.nc", "*"
};
// A filter text split into its entries, in order.
std::vector<FilterEntry> ParseFilter(const juce::String& filterText);
// What a chooser offers for a filter text: its entries in order; a text
// without description and pattern pairs ("*", "*.pts;*.txt") is one entry
// of those patterns, described "All Files" when it is "*" (or empty).
std::vector<FilterEntry> ChooserEntries(const juce::String& filterText);

// A save name given without an extension gets the kind's default one: when
// extension is not empty and the file name (after the last '/') holds no
// '.', extension is appended.
juce::String WithDefaultExtension(const juce::String& path, const juce::String& extension);

} // namespace FileKind
