// Feeds arbitrary moves to the preview's toolpath builder, as a preview
// interpreter reports them: each move takes 2 bytes of line (which may lie
// outside the program), 1 byte of move type, 9 coordinates and a feed as raw
// doubles (NaN, infinities and huge values included). The first byte sets the
// program's line count, the second the chunk limit (1 or 2, so that memory
// runs out) and the stop line. Whatever the moves, the builder either stops
// with a reason or gives a toolpath whose runs lie inside its points, whose
// points carry lines of the program and lengths that never decrease, and
// which the search by length answers inside its points.
#include "view3d/loader/ToolpathBuilder.h"

#include "FuzzCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kMoveBytes = 2 + 1 + 10 * sizeof(double);

void CheckToolpath(const Toolpath& t)
{
    float length = 0.0f;
    for (int i = 0; i < t.PointCount(); ++i) {
        const ToolpathPoint* p = t.Point(i);
        Check(p != nullptr);
        Check(p->line >= 0 && p->line < t.LineCount());
        Check(p->length >= length);
        length = p->length;
        for (const float v : p->position)
            Check(std::isfinite(v));
    }
    for (int line = 0; line < t.LineCount(); ++line) {
        t.ForEachRun(line, [&](ToolpathRunSpan run) {
            Check(run.first >= 0 && run.count > 0 && int64_t(run.first) + run.count <= t.PointCount());
        });
    }
    for (const float probe : {-1.0f, 0.0f, length / 2, length, length + 1.0f}) {
        const int i = t.FindByLength(probe);
        Check(i >= 0 && i <= t.PointCount());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int lineCount = 1 + data[0] % 64;
    const int chunkLimit = 1 + data[1] % 2;
    const int stopLine = data[1] / 2 % (lineCount + 1);
    data += 2;
    size -= 2;

    ToolpathBuilder builder(PreviewSettings(), lineCount, nullptr, nullptr);
    builder.SetChunkLimit(chunkLimit);
    Check(builder.Begin());
    bool stopped = false;
    // Short inputs are repeated so that chunks fill up.
    const int repeats = size < 64 * kMoveBytes ? 40000 / static_cast<int>(size / kMoveBytes + 1) : 1;
    for (int pass = 0; pass < repeats && !stopped; ++pass) {
        for (std::size_t at = 0; at + kMoveBytes <= size && !stopped; at += kMoveBytes) {
            const int line = static_cast<int16_t>(data[at] | (data[at + 1] << 8)) % (lineCount + 2);
            const int type = data[at + 2] % 8;
            double values[10];
            std::memcpy(values, data + at + 3, sizeof values);
            if (!builder.OnMove(line, values, type, values[9])) {
                stopped = true;
                Check(builder.GetFailure() != ToolpathBuilder::Failure::None);
                Check(builder.FailureText().isNotEmpty());
            }
        }
    }
    if (!stopped) {
        Check(builder.FinishColours());
        Check(builder.CopyRuns(data[0] % 2 == 1, stopLine));
        CheckToolpath(builder.Result());
    }
    return 0;
}
