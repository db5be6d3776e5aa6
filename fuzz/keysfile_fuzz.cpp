// Feeds arbitrary bytes to the key-binding file reader and checks what it
// keeps: only storable keys and valid pins, and every kept binding reads
// back the same from the line the writer makes of it.
#include "FuzzCheck.h"
#include "commands/bindings/KeysFile.h"
#include "commands/bindings/PinCodes.h"

#include <cstddef>
#include <cstdint>

namespace {

bool PathSurvivesTheFile(const juce::String& path)
{
    for (auto p = path.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '"' || c == '=' || c < 0x20)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const KeysFileContents contents = ParseKeysText(reinterpret_cast<const char*>(data), size);
    Check(contents.status != KeysFileContents::Status::Missing);
    if (contents.status == KeysFileContents::Status::Unreadable)
        Check(contents.bindings.empty() && contents.problem.isNotEmpty());
    for (const auto& [path, binding] : contents.bindings) {
        Check(binding.keyCode >= 0 && (static_cast<uint64_t>(binding.keyCode) >> 32) <= 7);
        Check(binding.pin == 0 || PinCode::IsValid(binding.pin));
        if (!PathSurvivesTheFile(path))
            continue;
        const KeysFileBinding stored{binding.keyCode, StorableMdiText(binding.mdiText), binding.pin};
        juce::String readPath;
        KeysFileBinding read;
        Check(ParseKeysLine(FormatKeysLine(path, stored), readPath, read));
        Check(readPath == path && read == stored);
    }
    return 0;
}
