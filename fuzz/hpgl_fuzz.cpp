// Feeds arbitrary bytes to the HPGL reader and writes the program of what it
// drew: the reader refuses only binary data, text without instructions and
// plots beyond the point limit, and the program is well formed. Bytes
// refused as binary are read again as text, so that the reader is explored
// whatever the input.
#include "ImportProgramCheck.h"
#include "converters/hpgl/HPGL2GCode.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string text = AsText(bytes);
    HPGL2GCode plotter;
    juce::String error;
    if (!plotter.ParseHPGLText(bytes, error)) {
        HPGL2GCode again;
        if (!again.ParseHPGLText(text, error))
            return 0;
        ImportCADOptions options;
        Interpreter::LineListCls program;
        Check(again.GenerateHPGLGCode(options, program, error));
        CheckImportProgram(program);
        return 0;
    }
    ImportCADOptions options;
    options.Mode = 0;
    Interpreter::LineListCls program;
    Check(plotter.GenerateHPGLGCode(options, program, error));
    CheckImportProgram(program);
    return 0;
}
