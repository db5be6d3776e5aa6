#pragma once
// The lines a program text must index to, worked out byte by byte on the
// whole text: a line ends at "\n", at "\r\n" or at a lone '\r'; no line
// follows a final line end. Header-only and free of the test framework, so
// that the fuzz targets can check against it too.
#include <cstddef>
#include <string>
#include <vector>

namespace korvtest {

inline std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    bool lineOpen = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char byte = text[at];
        if (byte != '\n' && byte != '\r') {
            line += byte;
            lineOpen = true;
            continue;
        }
        lines.push_back(line);
        line.clear();
        lineOpen = false;
        if (byte == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
            ++at;
    }
    if (lineOpen)
        lines.push_back(line);
    return lines;
}

} // namespace korvtest
