// Reads arbitrary bytes as a warp point file and as a point pair file.
// Beyond not crashing: a read either gives points or a message, never both;
// every value read is finite; pairs saved and read again give the same
// count and the same six-decimal text.
#include "FuzzCheck.h"

#include "dialogs/transform/rules/PointFiles.h"

#include <cmath>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* text = reinterpret_cast<const char*>(data);

    const PointFiles::WarpRead warp = PointFiles::ParseWarp(text, size);
    Check(warp.error.isEmpty() != warp.points.empty());
    for (const AxisVector& p : warp.points)
        Check(p.AllSet());

    const PointFiles::PairsRead pairs = PointFiles::ParsePairs(text, size);
    Check(pairs.error.isEmpty() || pairs.pairs.empty());
    for (const PointFiles::PointPair& p : pairs.pairs)
        Check(std::isfinite(p.sourceX) && std::isfinite(p.sourceY) && std::isfinite(p.destinationX)
              && std::isfinite(p.destinationY));
    const std::string saved = PointFiles::PairsText(pairs.pairs);
    const PointFiles::PairsRead again = PointFiles::ParsePairs(saved.data(), saved.size());
    Check(again.error.isEmpty());
    Check(again.pairs.size() == pairs.pairs.size());
    Check(PointFiles::PairsText(again.pairs) == saved);
    return 0;
}
