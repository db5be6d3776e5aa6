/*
 * Turns File menu command ids into chooser kinds and export formats, computing imports from an
 * unbroken id range and looking exports up in a table.
 */
#include "commands/import/rules/ImportCommandRules.h"

namespace ImportCommandRules {

namespace {

struct ExportRow {
    int id;
    int kind;
    const char* format;
};

constexpr int kFirstImport = 106;
constexpr int kLastImport = 111;
constexpr ExportRow kExports[] = {{112, kGCode, "gcode"}, {113, kDxf, "dxf"}, {114, kCsv, "csv"}, {115, kStl, "stl"}};

const ExportRow* FindExport(int commandId)
{
    for (const ExportRow& row : kExports)
        if (row.id == commandId)
            return &row;
    return nullptr;
}

} // namespace

// The id's offset from 106 is added to kGCode: 108 gives 108 - 106 + 1 = 3, kHpgl. FileKind must
// therefore keep the order of the import ids.
int ImportFileKind(int commandId)
{
    // 106 G-code, 107 DXF, 108 PLT/HPGL, 109 Gerber, 110 NC drill, 111 CSV.
    return commandId >= kFirstImport && commandId <= kLastImport ? commandId - kFirstImport + kGCode : 0;
}

int ExportFileKind(int commandId)
{
    const ExportRow* row = FindExport(commandId);
    return row != nullptr ? row->kind : 0;
}

juce::String ExportFormat(int commandId)
{
    const ExportRow* row = FindExport(commandId);
    return row != nullptr ? juce::String(row->format) : juce::String();
}

juce::String CadFileType(int kind)
{
    if (kind == kDxf)
        return "DXF";
    if (kind == kHpgl)
        return "HPGL/PLT";
    return {};
}

bool IsImportableFile(const juce::String& path)
{
    // The absolute-path test comes before juce::File is built, which asserts on a relative path in
    // debug builds.
    return path.isNotEmpty() && juce::File::isAbsolutePath(path) && juce::File(path).existsAsFile();
}

} // namespace ImportCommandRules
