/*
 * Copies the feed and overall extents of the published toolpath into the port's plain arrays, for
 * X, Y and Z only; without a loaded preview or a snapshot it answers false and leaves the arrays
 * as they were.
 */
#include "view3d/loader/PreviewPortAdapter.h"

bool PreviewPortAdapter::GetExtents(PreviewExtents& out)
{
    if (!loader.IsLoaded())
        return false;
    const ToolpathSnapshot snapshot = loader.Snapshot();
    if (snapshot == nullptr)
        return false;
    const ToolpathFigures& f = snapshot->Figures();
    const double feedMin[3] = {f.minFeed.X, f.minFeed.Y, f.minFeed.Z}, feedMax[3] = {f.maxFeed.X, f.maxFeed.Y, f.maxFeed.Z};
    const double allMin[3] = {f.minAll.X, f.minAll.Y, f.minAll.Z}, allMax[3] = {f.maxAll.X, f.maxAll.Y, f.maxAll.Z};
    for (int i = 0; i < 3; ++i) {
        out.feedMin[i] = feedMin[i];
        out.feedMax[i] = feedMax[i];
        out.allMin[i] = allMin[i];
        out.allMax[i] = allMax[i];
    }
    return true;
}
