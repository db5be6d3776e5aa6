/*
 * Turns a stream of moves into a Toolpath. Begin sizes the run table, then OnMove checks each
 * move, adds its length, time and extents, and appends its points and run; the last position,
 * point, type and line carry over from one move to the next. After the moves, CopyRuns fills in
 * lines that made none, and FinishColours settles the extents and overwrites each point's move
 * type with a colour. Sketch reads those types, so it has to run before FinishColours. A false
 * answer means either a stop or a failure, and only a failure is recorded.
 */
#include "view3d/loader/ToolpathBuilder.h"

#include "view3d/loader/CoarseClock.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr int kChunkPoints = ToolpathPointStore::kChunkPoints;
constexpr double kNoValue = std::numeric_limits<double>::max();
constexpr int64_t kProgressIntervalMs = 100;
// Moves between two looks at the clock for the progress.
constexpr int kMovesPerProgressLook = 256;
// How many points or lines the passes handle between two looks at the stop.
constexpr int kPassStep = 65536;
// Below this sum of magnitudes every coordinate (plus the display origin)
// converts to a float as it is.
constexpr double kFloatSafe = 1e38;

// The per-move work runs for every point of programs of millions of moves:
// two axes at a time where the machine has the instructions for it.
void Widen(double* low, double* high, const double* p)
{
#if defined(__SSE2__)
    // The pairs cover axes 0 to 7; the ninth has no partner and is handled alone below.
    for (int a = 0; a < 8; a += 2) {
        const __m128d v = _mm_loadu_pd(p + a);
        _mm_storeu_pd(low + a, _mm_min_pd(_mm_loadu_pd(low + a), v));
        _mm_storeu_pd(high + a, _mm_max_pd(_mm_loadu_pd(high + a), v));
    }
    low[8] = std::min(low[8], p[8]);
    high[8] = std::max(high[8], p[8]);
#else
    for (int a = 0; a < kAxisCount; ++a) {
        low[a] = std::min(low[a], p[a]);
        high[a] = std::max(high[a], p[a]);
    }
#endif
}

// An extent that no move reached still holds kNoValue and -kNoValue, so merging it changes
// nothing.
void Merge(double* low, double* high, const double* otherLow, const double* otherHigh)
{
    for (int a = 0; a < kAxisCount; ++a) {
        low[a] = std::min(low[a], otherLow[a]);
        high[a] = std::max(high[a], otherHigh[a]);
    }
}

double SquaredDistance(const double* a, const double* b)
{
#if defined(__SSE2__)
    __m128d sum = _mm_setzero_pd();
    for (int i = 0; i < 8; i += 2) {
        const __m128d d = _mm_sub_pd(_mm_loadu_pd(b + i), _mm_loadu_pd(a + i));
        sum = _mm_add_pd(sum, _mm_mul_pd(d, d));
    }
    double lanes[2];
    _mm_storeu_pd(lanes, sum);
    const double last = b[8] - a[8];
    return lanes[0] + lanes[1] + last * last;
#else
    double sum = 0.0;
    for (int i = 0; i < kAxisCount; ++i) {
        const double d = b[i] - a[i];
        sum += d * d;
    }
    return sum;
#endif
}

// Euclidean distance over the nine axes, without overflow where the result
// itself is finite.
double Distance(const double* a, const double* b)
{
    // The squares can overflow although the distance itself is finite, so the slower scaled way
    // below is taken only when this result is not finite.
    const double distance = std::sqrt(SquaredDistance(a, b));
    if (std::isfinite(distance))
        return distance;
    double largest = 0.0;
    for (int i = 0; i < kAxisCount; ++i)
        largest = std::max(largest, std::fabs(b[i] - a[i]));
    if (!std::isfinite(largest))
        return largest;
    // Dividing by the largest difference keeps the squares at 1 or less: for 3e200 and 4e200 the
    // sum is 0.5625 + 1, its root 1.25 and the result 5e200.
    double scaled = 0.0;
    for (int i = 0; i < kAxisCount; ++i) {
        const double d = (b[i] - a[i]) / largest;
        scaled += d * d;
    }
    return largest * std::sqrt(scaled);
}

// The sum of the magnitudes of the nine axes: not finite when a coordinate
// is not. The order of the sum does not matter: it is only compared with a
// bound far below the largest float.
double Magnitude(const double* p)
{
#if defined(__SSE2__)
    // Clearing the top bit of a double gives its magnitude, here for two axes at once.
    const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
    __m128d sum = _mm_setzero_pd();
    for (int a = 0; a < 8; a += 2)
        sum = _mm_add_pd(sum, _mm_and_pd(_mm_loadu_pd(p + a), noSign));
    double lanes[2];
    _mm_storeu_pd(lanes, sum);
    return lanes[0] + lanes[1] + std::fabs(p[8]);
#else
    double sum = 0.0;
    for (int a = 0; a < kAxisCount; ++a)
        sum += std::fabs(p[a]);
    return sum;
#endif
}

// Converting a double beyond the range of float is undefined, so the value is limited to the
// largest float first.
float ClampedFloat(double v)
{
    return static_cast<float>(std::clamp(v, -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
}

// Red, green and blue of an ARGB setting with the given alpha.
int32_t ColourOf(int32_t argb, uint8_t alpha)
{
    // Unsigned, so that the shifts bring in no sign bits: 0x00FF8040 gives red 255, green 128 and
    // blue 64. The setting's own alpha byte is dropped.
    const auto bits = static_cast<uint32_t>(argb);
    return PackPointColour(static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                           static_cast<uint8_t>(bits), alpha);
}

} // namespace

ToolpathBuilder::ToolpathBuilder(const PreviewSettings& runSettings, int lines, const std::atomic<int>* stopFlag,
                                 ProgressSink progressSink)
    : settings(runSettings), lineCount(std::max(lines, 0)), stop(stopFlag), progress(progressSink),
      toolpath(std::make_unique<Toolpath>()), lastProgressMs(CoarseMilliseconds())
{
    toolpath->figures.lineCount = lineCount;
    // Low starts at the largest double and high at its negative, so the first position widened
    // into an extent sets both.
    for (Extent* extent : {&traverseMoves, &feedMoves, &cutMoves, &otherMoves}) {
        std::fill(std::begin(extent->low), std::end(extent->low), kNoValue);
        std::fill(std::begin(extent->high), std::end(extent->high), -kNoValue);
    }
    // An axis plus its origin is never larger than the sum of both magnitudes, so OnMove can test
    // all nine axes with one comparison against kFloatSafe.
    for (const double o : settings.origin)
        originMagnitude += std::fabs(o);
    // The zero position, where a first move that is an arc starts.
    lastPoint = MakePoint(lastPosition, !(originMagnitude < kFloatSafe), 0, -1, 0.0f);
}

// Must succeed before the first OnMove, which looks up and appends runs in this table. The line -1
// keeps a line number out of the failure text.
bool ToolpathBuilder::Begin()
{
    if (!toolpath->runs.Reset(lineCount))
        return Fail(Failure::OutOfMemory, -1);
    return true;
}

// Keeps only the first failure, the one that explains the rest, and answers false so that callers
// can return it directly.
bool ToolpathBuilder::Fail(Failure why, int line)
{
    if (failure == Failure::None) {
        failure = why;
        failureLine = line;
    }
    return false;
}

juce::String ToolpathBuilder::FailureText() const
{
    const juce::String where = failureLine >= 0 ? " (line " + juce::String(failureLine + 1) + ")" : juce::String();
    switch (failure) {
    case Failure::None: return {};
    case Failure::OutOfMemory:
        return "Out of memory: the preview stopped after " + juce::String(toolpath->points.PointCount()) +
               " points" + where + ", so it is incomplete";
    case Failure::LineOutsideProgram:
        return "A move was reported for line " + juce::String(failureLine + 1) +
               ", which is not a line of the program";
    case Failure::PositionNotFinite: return "A move goes to a position that is not a number" + where;
    case Failure::LengthNotFinite: return "The toolpath is too long to be measured" + where;
    }
    return {};
}

void ToolpathBuilder::ReportProgress(int line)
{
    if (progress == nullptr)
        return;
    const int64_t now = CoarseMilliseconds();
    if (now - lastProgressMs <= kProgressIntervalMs)
        return;
    lastProgressMs = now;
    const double fraction = lineCount > 0 ? static_cast<double>(line) / lineCount : 0.0;
    if (fraction > lastProgress) {
        lastProgress = fraction;
        progress(fraction);
    }
}

// The stored position includes the display origin, unlike the extents and lengths. The caller
// passes large when a coordinate might not fit a float; the plain cast is enough otherwise.
ToolpathPoint ToolpathBuilder::MakePoint(const double* position, bool large, int type, int line, float length) const
{
    ToolpathPoint point;
    if (large) {
        for (int a = 0; a < kAxisCount; ++a)
            point.position[a] = ClampedFloat(position[a] + settings.origin[a]);
    } else {
        for (int a = 0; a < kAxisCount; ++a)
            point.position[a] = static_cast<float>(position[a] + settings.origin[a]);
    }
    point.typeOrColour = type;
    point.line = line;
    point.length = length;
    return point;
}

// The copy keeps its position and its length, so a repeated start still carries the path length at
// which the new move begins.
bool ToolpathBuilder::AppendAgain(const ToolpathPoint& point, int type, int line)
{
    ToolpathPoint again = point;
    again.typeOrColour = type;
    again.line = line;
    return toolpath->points.Append(again);
}

bool ToolpathBuilder::OnMove(int line, const double* position, int type, double feed)
{
    if (Stopped())
        return false;
    if (line < 0 || line >= lineCount)
        return Fail(Failure::LineOutsideProgram, line);
    // The sum is not finite when a coordinate is not, and small enough for
    // floats in nearly every program.
    const bool large = !(originMagnitude + Magnitude(position) < kFloatSafe);
    // Also true for a sum that is not a number, because the comparison is negated. A large but
    // finite position is accepted and clamped in MakePoint.
    if (large) {
        for (int a = 0; a < kAxisCount; ++a) {
            if (!std::isfinite(position[a]))
                return Fail(Failure::PositionNotFinite, line);
        }
    }
    if (--movesUntilProgressLook == 0) {
        movesUntilProgressLook = kMovesPerProgressLook;
        ReportProgress(line);
    }

    ToolpathFigures& f = toolpath->figures;
    // lastType 0 means that no move has been stored yet; the first move has no known start and so
    // adds neither length nor time.
    if (lastType != 0) {
        const double d = Distance(lastPosition, position);
        f.totalLength += d;
        if (type == kMoveTraverse)
            f.traverseLength += d;
        else if (type >= kMoveLine && type <= kMoveSynchronised)
            f.feedLength += d;
        // Feeds are per minute: 50 units at feed 600 add 50 / 10 = 5 seconds. A move without a
        // positive feed adds length but no time.
        if (feed > 0.0)
            f.totalTime += d / (feed / 60.0);
        // The feed and traverse lengths sum some of the same distances, so they stay finite as
        // long as the total does.
        if (!std::isfinite(f.totalLength) || !std::isfinite(f.totalTime))
            return Fail(Failure::LengthNotFinite, line);
    }

    if (type == kMoveTraverse) {
        Widen(traverseMoves.low, traverseMoves.high, position);
    } else if (type >= kMoveLine && type <= kMoveSynchronised) {
        Widen(feedMoves.low, feedMoves.high, position);
        // X, Y, U and V: the axes a cut moves in.
        const bool cuts = std::fabs(position[0] - lastPosition[0]) > 1e-100 ||
                          std::fabs(position[1] - lastPosition[1]) > 1e-100 ||
                          std::fabs(position[6] - lastPosition[6]) > 1e-100 ||
                          std::fabs(position[7] - lastPosition[7]) > 1e-100;
        // A plunge in Z alone stays out of cutMoves, so its depth does not stretch the range that
        // FinishColours shades over.
        if (lastType != 0 && cuts)
            Widen(cutMoves.low, cutMoves.high, position);
    } else {
        // Other types, such as probe moves, count only in the extents over every move.
        Widen(otherMoves.low, otherMoves.high, position);
    }

    ToolpathPointStore& points = toolpath->points;
    // A move's start is stored again when the type changes or a new chunk begins, so that each
    // stretch of one type within a chunk holds its own start. A first move stores only its end,
    // except an arc chord, which starts at the zero position.
    const bool repeatStart = lastType == 0 ? type == kMoveArcChord
                                           : (type != lastType || points.PointCount() % kChunkPoints == 0);
    if (repeatStart) {
        // With a single slot left, the repeated start would end this chunk and the move's end
        // would open the next. A copy with the old type and line fills the slot, so that both land
        // in the new chunk.
        const bool oneSlotLeft = kChunkPoints - points.PointCount() % kChunkPoints < 2;
        if (oneSlotLeft && !AppendAgain(lastPoint, lastType, lastLine))
            return Fail(Failure::OutOfMemory, line);
        if (!AppendAgain(lastPoint, type, line))
            return Fail(Failure::OutOfMemory, line);
    }

    ToolpathRunTable& runs = toolpath->runs;
    // Index of the move's end, which is appended further down; a repeated start is at c - 1.
    // Example on one line: two traverses store points 0 and 1 as one run of two, then a feed move
    // repeats its start at 2 and ends at 3, giving a second run from 2 with two points. A line
    // that is returned to after another gets a new run.
    const int32_t c = points.PointCount();
    bool stored = true;
    if (!runs.HasRuns(line))
        stored = runs.AppendRun(line, c, 1);
    else if (line == lastLine && type == lastType)
        stored = runs.GrowLastRun(line, repeatStart ? 2 : 1);
    else if (line == lastLine)
        stored = runs.AppendRun(line, c - 1, 2);
    else
        stored = runs.AppendRun(line, c, 1);
    const ToolpathPoint point = MakePoint(position, large, type, line, static_cast<float>(f.totalLength));
    if (!stored || !points.Append(point))
        return Fail(Failure::OutOfMemory, line);

    // Updated only once the move is stored, because everything above compares with the move
    // before.
    lastLine = line;
    std::copy(position, position + kAxisCount, lastPosition);
    lastPoint = point;
    lastType = type;
    return true;
}

void ToolpathBuilder::SettleExtents()
{
    ToolpathFigures& f = toolpath->figures;
    // A copy, so that merging leaves otherMoves itself unchanged.
    Extent all = otherMoves;
    Merge(all.low, all.high, traverseMoves.low, traverseMoves.high);
    Merge(all.low, all.high, feedMoves.low, feedMoves.high);
    const std::pair<const Extent*, std::pair<AxisVector*, AxisVector*>> extents[] = {
        {&all, {&f.minAll, &f.maxAll}},
        {&traverseMoves, {&f.minTraverse, &f.maxTraverse}},
        {&feedMoves, {&f.minFeed, &f.maxFeed}},
        {&cutMoves, {&f.minCut, &f.maxCut}},
    };
    for (const auto& [extent, target] : extents) {
        // The copies below treat an AxisVector as nine plain doubles in axis order; this checks at
        // least the size.
        static_assert(sizeof(AxisVector) == sizeof(extent->low), "nine doubles");
        std::memcpy(target.first, extent->low, sizeof(AxisVector));
        std::memcpy(target.second, extent->high, sizeof(AxisVector));
        // Extents without a move still hold the huge start values here and must not reach readers.
        target.first->ZeroOutOfRange();
        target.second->ZeroOutOfRange();
    }
}

// Run it once, after the last move: the types it reads are replaced as it goes. A stop between
// chunks answers false with only part of the points coloured.
bool ToolpathBuilder::FinishColours()
{
    // Has to come first, since the shading below reads minCut and maxCut.
    SettleExtents();
    ToolpathFigures& f = toolpath->figures;

    // Depth shading of the feed moves between the lowest and the highest
    // cutting Z; the stored Z carries the display origin, the extents do not.
    const double zMin = f.minCut.Z;
    const double range = f.maxCut.Z - zMin;
    const double floor = settings.depthAlpha;
    auto depthAlpha = [&](float storedZ) -> uint8_t {
        // Without cutting moves, or with all of them at one Z, there is nothing to shade and the
        // division below would be by zero.
        if (!(range > 0.0))
            return 255;
        // Plunges and probe moves may lie outside the cutting range, and they take the shade of
        // its nearer end.
        const double z = std::clamp(static_cast<double>(storedZ) - settings.origin[2], zMin, f.maxCut.Z);
        // With cuts from Z -10 to 0 and a floor of 0.3, Z -5 gives 0.5 * 0.7 + 0.3 = 0.65, times
        // 255 is 165.75, cut to 165; Z -10 gives 76.
        const double alpha = std::trunc((((z - zMin) / range) * (1.0 - floor) + floor) * 255.0);
        // Keeps the conversion to a byte in range even when the setting lies outside 0 to 1.
        return static_cast<uint8_t>(std::clamp(alpha, 0.0, 255.0));
    };
    const int32_t white = PackPointColour(255, 255, 255, 255);
    const int32_t traverse = ColourOf(settings.colourTraverse, 255);

    ToolpathPointStore& points = toolpath->points;
    for (int c = 0; c < points.ChunkCount(); ++c) {
        if (Stopped())
            return false;
        // Points are contiguous only within a chunk, so the pass takes one chunk at a time.
        ToolpathPoint* const chunk = points.Get(c * kChunkPoints);
        const int n = points.ChunkPointCount(c);
        for (int i = 0; i < n; ++i) {
            ToolpathPoint& p = chunk[i];
            switch (p.typeOrColour) {
            case kMoveTraverse: p.typeOrColour = traverse; break;
            case kMoveLine: p.typeOrColour = ColourOf(settings.colourLine, depthAlpha(p.position[2])); break;
            case kMoveArcChord: p.typeOrColour = ColourOf(settings.colourArc, depthAlpha(p.position[2])); break;
            case kMoveSynchronised: p.typeOrColour = ColourOf(settings.colourSync, depthAlpha(p.position[2])); break;
            case kMoveProbe: p.typeOrColour = ColourOf(settings.colourProbe, depthAlpha(p.position[2])); break;
            default: p.typeOrColour = white; break;
            }
        }
    }
    return true;
}

// Makes a thinned copy of the points stored so far and leaves the builder unchanged. Of the
// figures only lineCount is set and there are no runs, so the copy does not count as loaded. Null
// means that memory ran out; no failure is recorded for it.
std::unique_ptr<Toolpath> ToolpathBuilder::Sketch(int maxPoints) const
{
    auto sketch = std::make_unique<Toolpath>();
    sketch->figures.lineCount = lineCount;
    const ToolpathPointStore& points = toolpath->points;
    const int n = points.PointCount();
    // Rounded up so that the copy never exceeds maxPoints: 2500 points with a limit of 1000 give
    // step 3 and 834 points. Without a positive limit the step passes the end and at most the
    // first point is taken.
    const int step = maxPoints > 0 ? std::max(1, (n + maxPoints - 1) / maxPoints) : n + 1;
    const int32_t white = PackPointColour(255, 255, 255, 255);
    // Opaque colours by move type, kMoveTraverse .. kMoveProbe.
    const int32_t colours[] = {ColourOf(settings.colourTraverse, 255), ColourOf(settings.colourLine, 255),
                               ColourOf(settings.colourArc, 255), ColourOf(settings.colourSync, 255),
                               ColourOf(settings.colourProbe, 255)};
    for (int i = 0; i < n; i += step) {
        ToolpathPoint copy = *points.Get(i);
        const int kind = copy.typeOrColour - kMoveTraverse;
        copy.typeOrColour = kind >= 0 && kind <= kMoveProbe - kMoveTraverse ? colours[kind] : white;
        if (!sketch->points.Append(copy))
            return nullptr;
    }
    return sketch;
}

bool ToolpathBuilder::CopyRuns(bool limitStopped, int stopLine)
{
    ToolpathRunTable& runs = toolpath->runs;
    const int end = limitStopped ? std::clamp(stopLine, 0, lineCount) : lineCount;
    int lastWithRuns = -1;
    for (int line = 0; line < lineCount; ++line) {
        if (line % kPassStep == 0 && Stopped())
            return false;
        if (runs.HasRuns(line))
            lastWithRuns = line;
        else if (lastWithRuns >= 0 && line < end && !runs.ShareRuns(lastWithRuns, line))
            return Fail(Failure::OutOfMemory, line);
    }
    return true;
}
