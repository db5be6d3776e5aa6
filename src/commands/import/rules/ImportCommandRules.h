#pragma once
// Which file each import and export command of the File menu works on: the
// chooser kind of "File/Import ..." (106 .. 111) and "File/Export ..."
// (112 .. 115), the export's format, and whether a chosen path can be
// imported.
#include <juce_core/juce_core.h>

namespace ImportCommandRules {

// File kinds of the chooser.
enum FileKind : int {
    kGCode = 1,
    kDxf = 2,
    kHpgl = 3,
    kGerber = 4,
    kNcDrill = 5,
    kCsv = 6,
    kStl = 7,
};

// The chooser kind of an import command; 0 for any other id.
int ImportFileKind(int commandId);
// The chooser kind of an export command (1 G-code, 2 DXF, 6 CSV, 7 STL); 0
// for any other id.
int ExportFileKind(int commandId);
// "gcode", "dxf", "csv" or "stl"; empty for any other id.
juce::String ExportFormat(int commandId);
// The type text of a CAD import: "DXF" (kind 2), "HPGL/PLT" (kind 3);
// empty for other kinds.
juce::String CadFileType(int kind);
// A chosen path names an existing file (not a folder).
bool IsImportableFile(const juce::String& path);

} // namespace ImportCommandRules
