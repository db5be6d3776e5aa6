// Feeds arbitrary bytes to the CSV point reader. Whatever the input, the
// reader either refuses it with a reason or writes a program framed by "%"
// lines whose lines are G01 moves that the writer's own rules allow: short
// lines, known axis letters and numbers within the coordinate bound.
#include "converters/csv/CsvImport.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Interpreter::LineListCls program;
    juce::String error;
    const bool ok = CsvImport::TextToGCode(text, program, error);
    Check(ok == error.isEmpty());
    if (!ok)
        return 0;
    program.BuildLineIndex();
    const int lines = program.GetLineCount();
    Check(lines >= 2);
    Check(program.GetLineView(0) == "%");
    Check(program.GetLineView(lines - 1) == "%");
    for (int i = 1; i < lines - 1; ++i) {
        const std::string_view line = program.GetLineView(i);
        Check(line.size() > 4 && line.size() <= 511);
        Check(line.substr(0, 4) == "G01 ");
        for (size_t k = 3; k < line.size(); ++k) {
            if (line[k] != ' ')
                continue;
            Check(k + 1 < line.size() && std::string_view("XYZABCUVW").find(line[k + 1]) != std::string_view::npos);
            const double value = std::strtod(std::string(line.substr(k + 2)).c_str(), nullptr);
            Check(value >= -CsvImport::kMaxCoordinate && value <= CsvImport::kMaxCoordinate);
        }
    }
    return 0;
}
