// Feeds arbitrary bytes to the readers of "CoordinateSystem.txt" and
// "Parameters.txt" and checks that what they store saves and reads back to
// the same text.
#include "interpreter/Interp.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void FuzzCoordinateSystems(const uint8_t* data, size_t size)
{
    auto table = std::make_unique<Interpreter::CoordinateSystemTable>();
    const int stored = table->Read(data, size);
    Check(stored >= 0);
    // Zero fails here: a stored number is -1 or lies in 1 to kCoordinateSystemCount.
    for (const Interpreter::CoordinateSystemEntry& entry : table->entries)
        Check(entry.number == -1 || (entry.number >= 1 && entry.number <= Interpreter::kCoordinateSystemCount));
    // The input may be in any form, so the comparison is between two written texts, not with the
    // input. The second table starts fresh, so an entry lost in writing or reading cannot be
    // hidden by the first.
    const std::string text = table->ToText();
    auto again = std::make_unique<Interpreter::CoordinateSystemTable>();
    again->Read(text.data(), text.size());
    Check(again->ToText() == text);
}

void FuzzParameters(const uint8_t* data, size_t size)
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    interp->ReadParameters(data, size);
    for (const auto& entry : interp->runtime.systemParams.GetEntries())
        Check(entry.first.size() <= Interpreter::kMaxParamNameLength);
    // The text is dropped: this only runs the writer over whatever names and values were read.
    interp->ParametersText();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Both readers get the same bytes, each with objects built anew per call.
    FuzzCoordinateSystems(data, size);
    FuzzParameters(data, size);
    return 0;
}
