// Feeds arbitrary bytes to the reading of a script file and of a
// user-defined script's header, and checks: a text read holds no NUL, its
// header number is what the header says or 0, and the bytes it is written
// back with have no line feed without its carriage return and read back as
// a text again.
#include "FuzzCheck.h"
#include "commands/scripts/ScriptFiles.h"
#include "commands/scripts/UserDefinedScripts.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ScriptFiles::ScriptText read = ScriptFiles::DecodeScriptBytes(data, size);
    Check(read.status != ScriptFiles::ScriptText::Status::Missing);
    Check((read.status == ScriptFiles::ScriptText::Status::Empty) == (size == 0));
    if (!read.HasText())
        return 0;
    Check(!read.text.containsChar(0));

    const ScriptHeader header = ParseScriptHeader(read.text);
    if (!header.found)
        Check(header.title.isEmpty() && header.number == 0);

    const std::string bytes = ScriptFiles::ToFileBytes(read.text);
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n')
            Check(i > 0 && bytes[i - 1] == '\r');
    const ScriptFiles::ScriptText again =
        ScriptFiles::DecodeScriptBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    Check(bytes.empty() ? again.status == ScriptFiles::ScriptText::Status::Empty : again.HasText());
    return 0;
}
