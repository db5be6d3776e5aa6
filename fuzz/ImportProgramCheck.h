#pragma once
// What every program an importer writes must be: framed by "%" lines, no
// line longer than the writer's line buffer, no control characters.
#include "FuzzCheck.h"
#include "interpreter/LineList.h"

#include <string>
#include <string_view>

inline void CheckImportProgram(Interpreter::LineListCls& program)
{
    program.BuildLineIndex();
    const int lines = program.GetLineCount();
    Check(lines >= 2);
    Check(program.GetLineView(0) == "%");
    Check(program.GetLineView(lines - 1) == "%");
    for (int i = 0; i < lines; ++i) {
        const std::string_view line = program.GetLineView(i);
        Check(line.size() <= 511);
        for (const char c : line)
            Check(static_cast<unsigned char>(c) >= 0x20);
    }
}

// The bytes with every control character but tab and the line ends made a
// blank: text that the importers read rather than refuse as binary, so that
// a fuzz input full of control bytes still reaches the reader.
inline std::string AsText(std::string_view bytes)
{
    std::string text(bytes);
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\x03')
            c = ' ';
    return text;
}
