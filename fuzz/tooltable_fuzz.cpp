// Reads arbitrary bytes as "ToolTable.txt". Beyond not crashing, the text a
// table saves must read back into the same table: saving it again gives the
// same bytes.
#include "interpreter/tables/ToolTable.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Interpreter::ToolTable first; // 301 records: kept between runs
    static Interpreter::ToolTable second;
    first.Clear();
    second.Clear();

    first.Read(data, size);
    for (const Interpreter::ToolRecord& tool : first.tools)
        if (std::memchr(tool.comment, '\0', sizeof tool.comment) == nullptr)
            std::abort();

    const std::string text = first.ToText();
    second.Read(text.data(), text.size());
    if (second.ToText() != text)
        std::abort();
    return 0;
}
