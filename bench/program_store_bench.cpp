// Loading a 100 MB program into the text store and building its line index,
// from memory and from a file (in the page cache after the first pass), and
// the same program with lone '\r' line ends.
// Counters: bytes_per_second over load plus index build, the lines, and the
// memory: text_mem_ratio is the store's own count of its text memory divided
// by the file size (goal: at most 1.1), index_mb the index on top of it, and
// rss_ratio the growth of the resident set divided by file size plus index.
#include "interpreter/LineList.h"

#include "support/TestSupport.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <string>

using Interpreter::LineListCls;

namespace {

constexpr size_t programBytes = 100u << 20;

// Program-like lines of mixed length (about 30 bytes on average).
const std::string& Program()
{
    static const std::string text = [] {
        std::mt19937 random(42);
        std::string t;
        t.reserve(programBytes + 256);
        char line[160];
        while (t.size() < programBytes) {
            int length = 0;
            switch (random() % 8) {
            case 0:
                length = std::snprintf(line, sizeof(line), "G0 Z%d.000\r\n", static_cast<int>(random() % 50));
                break;
            case 1:
                length = std::snprintf(line, sizeof(line), "(pass %u)\n", static_cast<unsigned>(random() % 1000));
                break;
            case 2:
                length = std::snprintf(line, sizeof(line), "G2 X%u.%03u Y%u.%03u I%u.5 J-%u.25 F800\n",
                                       static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000),
                                       static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000),
                                       static_cast<unsigned>(random() % 20), static_cast<unsigned>(random() % 20));
                break;
            default:
                length = std::snprintf(line, sizeof(line), "G1 X%u.%03u Y%u.%03u\n",
                                       static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000),
                                       static_cast<unsigned>(random() % 500), static_cast<unsigned>(random() % 1000));
                break;
            }
            t.append(line, static_cast<size_t>(length));
        }
        return t;
    }();
    return text;
}

// The same program with every line ended by a lone '\r', as old Mac tools
// write it.
const std::string& CrOnlyProgram()
{
    static const std::string text = [] {
        const std::string& lf = Program();
        std::string t;
        t.reserve(lf.size());
        for (size_t at = 0; at < lf.size(); ++at) {
            if (lf[at] == '\r')
                continue;
            t.push_back(lf[at] == '\n' ? '\r' : lf[at]);
        }
        return t;
    }();
    return text;
}

// Memory in use: the heap's blocks plus the pages resident in mappings made
// outside it. The resident set counts both; the heap figure guards against
// freed heap memory of an earlier pass being reused unseen.
size_t ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return static_cast<size_t>(resident) * 4096;
}

double IndexBytes(int lines)
{
    const int blocks = (lines + LineListCls::indexBlockSize - 1) / LineListCls::indexBlockSize;
    return static_cast<double>(blocks) * LineListCls::indexBlockSize * sizeof(Interpreter::LineIndexEntry);
}

template <typename Load>
void RunLoad(benchmark::State& state, const std::string& text, Load load)
{
    int lines = 0;
    double residentRatio = 0.0;
    double storeRatio = 0.0;
    double indexBytes = 0.0;
    for (auto _ : state) {
        const double residentBefore = static_cast<double>(ResidentBytes());
        {
            LineListCls list;
            load(list);
            lines = list.BuildLineIndex();
            benchmark::DoNotOptimize(lines);
            state.PauseTiming();
            indexBytes = IndexBytes(lines);
            const double resident = static_cast<double>(ResidentBytes()) - residentBefore;
            residentRatio = resident / (static_cast<double>(text.size()) + indexBytes);
            storeRatio = (static_cast<double>(list.GetMemoryUsage()) - indexBytes) / static_cast<double>(text.size());
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["lines"] = lines;
    state.counters["text_mem_ratio"] = storeRatio;
    state.counters["rss_ratio"] = residentRatio;
    state.counters["index_mb"] = indexBytes / (1 << 20);
}

void BM_LoadFromMemoryAndIndex(benchmark::State& state)
{
    const std::string& text = Program();
    RunLoad(state, text, [&text](LineListCls& list) { list.SetText(text.data(), text.size()); });
}

void BM_LoadFromFileAndIndex(benchmark::State& state)
{
    korvtest::TempDir tmp;
    const juce::File file = tmp.file("program.nc");
    korvtest::writeFile(file, Program());
    const juce::String path = file.getFullPathName();
    RunLoad(state, Program(), [&path](LineListCls& list) { list.LoadFile(path); });
}

void BuildIndexOnly(benchmark::State& state, const std::string& text)
{
    LineListCls list;
    list.SetText(text.data(), text.size());
    int lines = 0;
    for (auto _ : state) {
        lines = list.BuildLineIndex();
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["lines"] = lines;
}

void BM_BuildIndexOnly(benchmark::State& state)
{
    BuildIndexOnly(state, Program());
}

void BM_LoadCrOnlyFromMemoryAndIndex(benchmark::State& state)
{
    const std::string& text = CrOnlyProgram();
    RunLoad(state, text, [&text](LineListCls& list) { list.SetText(text.data(), text.size()); });
}

void BM_BuildIndexOnlyCrOnly(benchmark::State& state)
{
    BuildIndexOnly(state, CrOnlyProgram());
}

} // namespace

BENCHMARK(BM_LoadFromMemoryAndIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFromFileAndIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIndexOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadCrOnlyFromMemoryAndIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildIndexOnlyCrOnly)->Unit(benchmark::kMillisecond);
