// Feeds arbitrary bytes to the program text store. The first byte repeats the
// rest up to 64 times, so that short inputs still cross the 256 KB chunk
// marks. Without NUL bytes a loaded text must index exactly to the lines of a
// plain split at "\n", "\r\n" and a lone '\r', whether it comes from memory or
// from a file, and its stream must give back every byte taken.
#include "interpreter/LineList.h"

#include "support/ReferenceLines.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool SameLines(const Interpreter::LineListCls& a, const Interpreter::LineListCls& b)
{
    if (a.GetLineCount() != b.GetLineCount())
        return false;
    for (int n = 0; n < a.GetLineCount(); ++n) {
        if (a.GetLineView(n) != b.GetLineView(n))
            return false;
    }
    return true;
}

// The same bytes read through a C file, to cover the file's chunk extension.
void CheckFileLoad(const std::string& text, int64_t takenFromMemory, const Interpreter::LineListCls& fromMemory)
{
    FILE* const file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    if (file == nullptr)
        return;
    Interpreter::LineListCls fromFile;
    const int64_t taken = fromFile.ReadFile(file);
    Check(taken == takenFromMemory);
    fromFile.BuildLineIndex();
    Check(SameLines(fromFile, fromMemory));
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
        Check(list.GetLineView(n).find_first_of("\r\n") == std::string_view::npos);
    }
    Check(list.GetLine(lines, buffer) == -1 && buffer[0] == '\0');

    if (taken > 0 && text.find('\0') == std::string::npos) {
        Check(taken == static_cast<int64_t>(text.size()));
        const auto expected = korvtest::SplitLines(text);
        Check(static_cast<int>(expected.size()) == lines);
        for (int n = 0; n < lines; ++n)
            Check(list.GetLineView(n) == expected[static_cast<size_t>(n)]);
        Interpreter::LineListCls::InputStream in(&list);
        std::string streamed;
        for (int count; (count = in.read(buffer, static_cast<int>(sizeof(buffer)))) > 0;)
            streamed.append(buffer, static_cast<size_t>(count));
        Check(streamed == text);
        CheckFileLoad(text, taken, list);
    } else if (taken == 0 && !text.empty() && text.find('\0') == std::string::npos) {
        // A line too long past a chunk mark fails from a file as well.
        CheckFileLoad(text, 0, list);
    }

    // Appending the same lines gives the same index: no line holds a line end.
    Interpreter::LineListCls appended;
    for (int n = 0; n < lines; ++n) {
        const std::string_view line = list.GetLineView(n);
        Check(appended.AddLine(static_cast<int>(line.size()), line.data()) == static_cast<int>(line.size()) + 1);
    }
    Check(appended.BuildLineIndex() == lines);
    Check(SameLines(appended, list));
    return 0;
}
