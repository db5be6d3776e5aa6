#pragma once
// What every program an importer writes must be: framed by "%" lines, no
// line longer than the writer's line buffer, no control characters.
#include "FuzzCheck.h"
#include "interpreter/LineList.h"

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
