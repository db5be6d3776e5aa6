// Feeds arbitrary bytes to the program text store. The first byte repeats the
// rest up to 64 times, so that short inputs still cross the 256 KB chunk
// marks. Without NUL bytes a loaded text must index exactly to the lines of a
// plain split at '\n' (a '\r' before it dropped), and its stream must give
// back every byte taken.
#include "interpreter/LineList.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = text.size();
        size_t stop = end;
        if (hasEnd && stop > start && text[stop - 1] == '\r')
            --stop;
        lines.push_back(text.substr(start, stop - start));
        start = hasEnd ? end + 1 : text.size();
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int repeats = 1 + data[0] % 64;
    const std::string unit(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string text;
    for (int i = 0; i < repeats; ++i)
        text += unit;

    Interpreter::LineListCls list;
    const int64_t taken = list.SetText(text.data(), text.size());
    Check(taken >= 0 && taken <= static_cast<int64_t>(text.size()));
    const int lines = list.BuildLineIndex();
    Check(lines >= 0 && lines == list.GetLineCount());

    char buffer[512];
    for (int n = 0; n < lines; ++n) {
        const int length = list.GetLine(n, buffer);
        Check(length >= 0 && length < static_cast<int>(sizeof(buffer)));
        Check(list.GetLineView(n).substr(0, static_cast<size_t>(length)) == std::string(buffer, static_cast<size_t>(length)));
    }
    Check(list.GetLine(lines, buffer) == -1 && buffer[0] == '\0');

    if (taken > 0 && text.find('\0') == std::string::npos) {
        Check(taken == static_cast<int64_t>(text.size()));
        const auto expected = SplitLines(text);
        Check(static_cast<int>(expected.size()) == lines);
        for (int n = 0; n < lines; ++n)
            Check(list.GetLineView(n) == expected[static_cast<size_t>(n)]);
        Interpreter::LineListCls::InputStream in(&list);
        std::string streamed;
        for (int count; (count = in.read(buffer, static_cast<int>(sizeof(buffer)))) > 0;)
            streamed.append(buffer, static_cast<size_t>(count));
        Check(streamed == text);
    }

    // Appending the same lines gives the same index, except that a line which
    // had no line end keeps a final '\r' that "\r\n" then swallows.
    Interpreter::LineListCls appended;
    for (int n = 0; n < lines; ++n) {
        const std::string_view line = list.GetLineView(n);
        Check(appended.AddLine(static_cast<int>(line.size()), line.data()) == static_cast<int>(line.size()) + 1);
    }
    Check(appended.BuildLineIndex() == lines);
    for (int n = 0; n < lines; ++n) {
        std::string_view line = list.GetLineView(n);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        Check(appended.GetLineView(n) == line);
    }
    return 0;
}
