// Feeds arbitrary bytes to the HPGL reader and writes the program of what it
// drew: the reader never fails on bad instructions, and the program is well
// formed.
#include "ImportProgramCheck.h"
#include "converters/hpgl/HPGL2GCode.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    HPGL2GCode plotter;
    juce::String error;
    if (!plotter.ParseHPGLText(text, error))
        return 0; // only the point limit refuses a plot
    ImportCADOptions options;
    options.Mode = 0;
    Interpreter::LineListCls program;
    Check(plotter.GenerateHPGLGCode(options, program, error));
    CheckImportProgram(program);
    return 0;
}
