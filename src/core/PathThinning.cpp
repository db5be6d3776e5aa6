#include "core/PathThinning.h"

#include <cmath>

namespace {

// In doubles: the squares of 64-bit coordinate differences overflow integers.
double Distance(const ClipperLib::IntPoint& a, const ClipperLib::IntPoint& b)
{
    const double dx = static_cast<double>(a.X) - static_cast<double>(b.X);
    const double dy = static_cast<double>(a.Y) - static_cast<double>(b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

void ThinPath(ClipperLib::Path& path, double minDistance)
{
    const std::size_t count = path.size();
    if (count < 3)
        return;
    // Points are compacted toward the front: kept is the count of points
    // kept so far, path[kept - 1] the last of them.
    std::size_t kept = 1;
    double sum = 0.0;
    for (std::size_t j = 1; j + 1 < count; ++j) {
        sum += Distance(path[kept - 1], path[j]);
        if (sum > minDistance) {
            path[kept++] = path[j];
            sum = 0.0;
        }
    }
    path[kept++] = path[count - 1];
    path.resize(kept);
}

} // namespace

void ThinPaths(ClipperLib::Paths& paths, double minDistance)
{
    for (ClipperLib::Path& path : paths)
        ThinPath(path, minDistance);
}
