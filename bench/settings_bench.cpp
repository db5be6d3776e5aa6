// Reading a profile's "Settings.settings" as the start does it: the store
// over the file, the probe save and LoadSettings, for files of a few shapes
// from 1 MB to 64 MB (the most the store reads). The time per byte stays
// flat: reading, merging, looking keys up and writing back are linear in
// the file's size.
//
//   build/bench/settings_bench --benchmark_filter=Settings
#include "settings/MySettings.h"
#include "settings/SettingsIO.h"

#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n";
const std::string kTail = "</Settings>\n";

std::string Document(const std::string& body) { return kHead + body + kTail; }

// Keys the program does not know, each once.
std::string DistinctKeys(size_t bytes)
{
    std::string body;
    for (size_t i = 0; body.size() < bytes; ++i) {
        const std::string key = "k" + std::to_string(i);
        body += "<" + key + ">1</" + key + ">\n";
    }
    return Document(body);
}

// One known key, again and again.
std::string SameKey(size_t bytes)
{
    std::string body;
    while (body.size() < bytes)
        body += "<displayRefresh>100</displayRefresh>\n";
    return Document(body);
}

// One known text key with a value of the whole size.
std::string OneLongValue(size_t bytes)
{
    return Document("<description>" + std::string(bytes, 'x') + "</description>\n");
}

// References, each to be resolved.
std::string References(size_t bytes)
{
    std::string body = "<description>";
    while (body.size() < bytes)
        body += "&amp;&#65;&lt;";
    return Document(body + "</description>\n");
}

// One element with very many attributes (which the reader skips).
std::string Attributes(size_t bytes)
{
    std::string body = "<description";
    while (body.size() < bytes)
        body += " a=\"1\"";
    return Document(body + ">x</description>\n");
}

// Keys written with the escapes of characters that cannot be in a name.
std::string EscapedKeys(size_t bytes)
{
    std::string body;
    for (size_t i = 0; body.size() < bytes; ++i) {
        const std::string key = "k_x000020_" + std::to_string(i);
        body += "<" + key + ">1</" + key + ">\n";
    }
    return Document(body);
}

// One key name of escapes, as long as the file.
std::string OneLongEscapedKey(size_t bytes)
{
    std::string key = "k";
    while (key.size() < bytes / 2)
        key += "_x000020_";
    return Document("<" + key + ">1</" + key + ">\n");
}

// Elements inside an element, many deep.
std::string Nested(size_t bytes)
{
    const size_t depth = bytes / 8;
    std::string body = "<description>";
    for (size_t i = 0; i < depth; ++i)
        body += "<a>";
    body += "x";
    for (size_t i = 0; i < depth; ++i)
        body += "</a>";
    return Document(body + "</description>\n");
}

// Comments between the elements.
std::string Comments(size_t bytes)
{
    std::string body;
    while (body.size() < bytes)
        body += "<!-- c --><displayRefresh>100</displayRefresh>";
    return Document(body);
}

// What the start does with the profile's settings file.
template <std::string (*Make)(size_t)>
void BM_SettingsStart(benchmark::State& state)
{
    korvtest::TempDir folder;
    const std::string text = Make(static_cast<size_t>(state.range(0)));
    const juce::File file = folder.file("Settings.settings");
    for (auto _ : state) {
        state.PauseTiming();
        file.replaceWithData(text.data(), text.size());
        state.ResumeTiming();
        MySettings store(file, "Settings");
        store.saveDelayMs = 0;
        theMySettings = &store;
        benchmark::DoNotOptimize(store.Save());
        LoadSettings();
        theMySettings = nullptr;
        state.counters["pairs"] = store.NumPairs();
        state.counters["loaded"] = store.LoadedOk() ? 1 : 0;
        store.doNotSave = true; // the destructor writes nothing more
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetComplexityN(state.range(0));
}

constexpr int64_t kFrom = int64_t(1) << 20;
constexpr int64_t kTo = int64_t(60) << 20;

} // namespace

#define SETTINGS_BENCH(shape)                                                                                  \
    BENCHMARK_TEMPLATE(BM_SettingsStart, shape)                                                               \
        ->RangeMultiplier(4)                                                                                   \
        ->Range(kFrom, kTo)                                                                                    \
        ->Unit(benchmark::kMillisecond)                                                                        \
        ->Iterations(1)                                                                                        \
        ->Complexity()

SETTINGS_BENCH(DistinctKeys);
SETTINGS_BENCH(SameKey);
SETTINGS_BENCH(OneLongValue);
SETTINGS_BENCH(References);
SETTINGS_BENCH(Attributes);
SETTINGS_BENCH(EscapedKeys);
SETTINGS_BENCH(OneLongEscapedKey);
SETTINGS_BENCH(Nested);
SETTINGS_BENCH(Comments);
