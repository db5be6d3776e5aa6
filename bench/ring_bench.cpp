// Throughput of the command ring: line records written (pending, then
// committed by the next line), read and freed, on one thread.
#include "motion/ring/MotionEngineBuffer.h"

#include <benchmark/benchmark.h>

namespace {

MotionCmd::Data BenchLine(int i)
{
    MotionCmd::Data d;
    d.type = MotionCmd::MoveLine;
    d.line = i;
    d.move.start[0] = i;
    d.move.end[0] = i + 1;
    d.move.end[1] = (i & 1) != 0 ? 1.0 : 0.0;
    d.CalcLength();
    return d;
}

void BM_RingWriteCommitReadFree(benchmark::State& state)
{
    MotionEngineBuffer ring(static_cast<int>(state.range(0)));
    const MotionCmd::Data lines[2] = {BenchLine(0), BenchLine(1)};
    int64_t records = 0;
    for (auto _ : state) {
        for (int i = 0; i < 256; ++i) {
            ring.Write(lines[i & 1]);
            if (MotionCmd::Data* d = ring.Read())
                ring.FreeExecuted(d->ringIndex);
        }
        records += 256;
    }
    state.SetItemsProcessed(records);
}

} // namespace

BENCHMARK(BM_RingWriteCommitReadFree)->Arg(64)->Arg(131072);
