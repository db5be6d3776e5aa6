// Reading "Usb.txt": one long line of a few shapes, from 16 KB to 1 MB (the
// most the reader accepts). The time per byte stays flat: the parse is
// linear in the length of a line.
#include "controllers/hid/UsbTxt.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// "read:" and a name that never ends, as a recorded file had it.
std::string EndlessName(size_t length) { return "read:" + std::string(length, 'a') + "\n"; }

// A read line whose fields are mostly separators and quotes.
std::string Separators(size_t length)
{
    std::string text = "hid:1,2\nread:_x";
    while (text.size() < length)
        text += ",\"a:b\",";
    return text + "\n";
}

template <std::string (*Make)(size_t)>
void BM_UsbTxtOneLongLine(benchmark::State& state)
{
    const juce::String text(Make(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseUsbTxt(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK_TEMPLATE(BM_UsbTxtOneLongLine, EndlessName)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity();
BENCHMARK_TEMPLATE(BM_UsbTxtOneLongLine, Separators)->RangeMultiplier(4)->Range(16 << 10, 1 << 20)->Complexity();
