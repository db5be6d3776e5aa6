// A target that fails on purpose, for the test of scripts/fuzz: any input
// that begins with 'K' aborts it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size >= 1 && data[0] == 'K')
        std::abort();
    return 0;
}
