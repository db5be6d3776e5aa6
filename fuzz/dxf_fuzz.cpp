// Feeds arbitrary bytes to the DXF reader and, when it reads them, writes
// the program. Whatever the input, the reader refuses it with a reason or
// keeps within its vertex limit, and the program is well formed.
#include "ImportProgramCheck.h"
#include "converters/dxf/CadProgram.h"
#include "converters/dxf/Dxf2GCode.h"
#include "converters/dxf/DxfReader.h"
#include "converters/options/ImportOptions.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Dxf2GCode importer;
    importer.SetVertexLimit(200000);
    juce::String error;
    const bool read = DxfReader::Read(text, importer, error);
    Check(read == error.isEmpty());
    Check(importer.VertexCount() <= 200000);
    if (!read)
        return 0;
    ImportCADOptions options;
    options.Mode = 0;
    Interpreter::LineListCls program;
    if (WriteCadProgram(importer.Writer(), options, program, error))
        CheckImportProgram(program);
    return 0;
}
