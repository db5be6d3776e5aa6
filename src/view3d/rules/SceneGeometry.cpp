/*
 * Turns ranges, limits and colours into vertex and index lists for dotted lines, grids, boxes and
 * tubes. BuildDottedLine makes the points of each line; the axis, box and grid builders reduce
 * their shape to straight segments and collect them through AddSegment. BuildGrid and
 * BuildWorkAreaBox both take their x and y ranges from GroupPlaneRange, so the two cover the same
 * area for one group. BuildSolidParts puts solids together from BuildTubeMesh. No function here
 * keeps state between calls, and only SceneLimits::FromSettings reads theSettings.
 */
#include "view3d/rules/SceneGeometry.h"

#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>

namespace Scene {

namespace {

bool Finite(const Vec3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Vec3f Lerp(const Vec3f& from, const Vec3f& step, int i)
{
    const float k = static_cast<float>(i);
    return {from.x + step.x * k, from.y + step.y * k, from.z + step.z * k};
}

// BuildDottedLine reports a rejected segment as an empty one. It is dropped here, so a list can
// hold fewer segments than the shape has edges.
void AddSegment(SegmentList& list, DottedSegment segment)
{
    if (!segment.vertices.empty())
        list.push_back(std::move(segment));
}

// Corners in order (from, from), (to, from), (to, to), (from, to), at z.
void AddRectangle(SegmentList& list, float spacing, uint32_t base, uint32_t accent, float xFrom, float xTo,
                  float yFrom, float yTo, float z)
{
    const Vec3f corners[4] = {{xFrom, yFrom, z}, {xTo, yFrom, z}, {xTo, yTo, z}, {xFrom, yTo, z}};
    for (int i = 0; i < 4; ++i)
        AddSegment(list, BuildDottedLine(corners[i], corners[(i + 1) % 4], spacing, base, accent, 0));
}

void AddBox(SegmentList& list, float spacing, uint32_t colour, float xFrom, float xTo, float yFrom, float yTo,
            float zFrom, float zTo)
{
    AddRectangle(list, spacing, colour, colour, xFrom, xTo, yFrom, yTo, zFrom);
    AddRectangle(list, spacing, colour, colour, xFrom, xTo, yFrom, yTo, zTo);
    const float xs[4] = {xFrom, xTo, xTo, xFrom};
    const float ys[4] = {yFrom, yFrom, yTo, yTo};
    for (int i = 0; i < 4; ++i)
        AddSegment(list, BuildDottedLine({xs[i], ys[i], zFrom}, {xs[i], ys[i], zTo}, spacing, colour, colour, 0));
}

double FiniteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

ColouredVertex MakeVertex(const Vec3f& p, uint32_t argb)
{
    return {p.x, p.y, p.z, static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8),
            static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 24)};
}

void ArgbToFloats(uint32_t argb, float (&rgba)[4])
{
    rgba[0] = static_cast<float>((argb >> 16) & 0xff) / 255.0f;
    rgba[1] = static_cast<float>((argb >> 8) & 0xff) / 255.0f;
    rgba[2] = static_cast<float>(argb & 0xff) / 255.0f;
    rgba[3] = static_cast<float>((argb >> 24) & 0xff) / 255.0f;
}

// Keep factor within 0 to 1: a product above 255 retains only its low eight bits, so 200 x 1.5 =
// 300 would come out as 44. In range, 169 x 0.625 = 105.6 becomes 105.
uint32_t ScaleArgb(uint32_t argb, float factor)
{
    auto scale = [factor](uint32_t byte) { return static_cast<uint32_t>(static_cast<float>(byte) * factor) & 0xff; };
    return (argb & 0xff000000u) | (scale((argb >> 16) & 0xff) << 16) | (scale((argb >> 8) & 0xff) << 8) |
           scale(argb & 0xff);
}

DottedSegment BuildDottedLine(const Vec3f& from, const Vec3f& to, float spacing, uint32_t baseColour,
                              uint32_t accentColour, int accentPhase)
{
    DottedSegment segment;
    if (!Finite(from) || !Finite(to) || !std::isfinite(spacing) || !(spacing > 0.0f))
        return segment;
    const Vec3f delta{to.x - from.x, to.y - from.y, to.z - from.z};
    // Squared in double: a difference of 1e30 squares to 1e60, which overflows a float. A
    // difference that already overflowed arrives as infinity and is refused below.
    const double d = std::sqrt(static_cast<double>(delta.x) * delta.x + static_cast<double>(delta.y) * delta.y +
                               static_cast<double>(delta.z) * delta.z);
    if (d == 0.0 || !std::isfinite(d))
        return segment;
    const double rounded = std::floor(d / spacing + 0.5);
    // The cap is compared in double before the cast, since converting a value beyond the int range
    // is undefined.
    const int n = rounded > kMaxDotsPerSegment ? kMaxDotsPerSegment : static_cast<int>(rounded);
    // The step stays zero for n below 2: n = 1 gives just from and to, n = 0 the end point alone.
    // Otherwise the length is divided evenly, so the real spacing can differ a little from the one
    // asked for: a length of 501 at spacing 20 gives n = 25 and steps of 20.04.
    Vec3f step{};
    if (n >= 2)
        step = {delta.x / static_cast<float>(n), delta.y / static_cast<float>(n), delta.z / static_cast<float>(n)};
    segment.vertices.reserve(static_cast<std::size_t>(n) + 1);
    for (int i = 0; i < n; ++i)
        segment.vertices.push_back(MakeVertex(Lerp(from, step, i), i % 10 == accentPhase ? accentColour : baseColour));
    // Taken from the end point itself, so the line ends exactly there; it keeps the base colour
    // even where its number would match accentPhase.
    segment.vertices.push_back(MakeVertex(to, baseColour));
    segment.indices.resize(segment.vertices.size());
    for (std::size_t i = 0; i < segment.indices.size(); ++i)
        segment.indices[i] = static_cast<uint32_t>(i);
    return segment;
}

SegmentList BuildBoxLines(uint32_t colour, float spacing, float xFrom, float xTo, float yFrom, float yTo,
                          float zFrom, float zTo)
{
    SegmentList list;
    const float all[6] = {xFrom, xTo, yFrom, yTo, zFrom, zTo};
    for (float v : all)
        if (!std::isfinite(v))
            return list;
    if ((xFrom == 0 && xTo == 0 && yFrom == 0 && yTo == 0) || xFrom > xTo || yFrom > yTo)
        return list;
    AddBox(list, spacing, colour, xFrom, xTo, yFrom, yTo, zFrom, zTo);
    return list;
}

SegmentList BuildAxisLines(bool showX, bool showY, bool showZ, uint32_t colour)
{
    SegmentList list;
    const bool show[3] = {showX, showY, showZ};
    for (int axis = 0; axis < 3; ++axis) {
        if (!show[axis])
            continue;
        Vec3f end{};
        (axis == 0 ? end.x : axis == 1 ? end.y : end.z) = 500.0f;
        AddSegment(list, BuildDottedLine({}, end, 1.0f, colour, colour, 0));
    }
    return list;
}

SceneLimits SceneLimits::FromSettings()
{
    SceneLimits limits;
    for (int a = 0; a < 9; ++a) {
        limits.limitNeg[a] = theSettings.motionLimitNeg[a];
        limits.limitPos[a] = theSettings.motionLimitPos[a];
        limits.origin[a] = theSettings.displayAxisOrigin[a];
    }
    limits.gridColour = static_cast<uint32_t>(theSettings.color3DGrid);
    limits.limitsColour = static_cast<uint32_t>(theSettings.color3DLimits);
    limits.axesColour = static_cast<uint32_t>(theSettings.color3DAxes);
    return limits;
}

// Does not check group, which must be 0 to 2 to stay inside the arrays of nine; BuildGrid and
// BuildWorkAreaBox test it before calling.
PlaneRange GroupPlaneRange(const SceneLimits& limits, int group)
{
    const int a = group * 3, b = group * 3 + 1;
    PlaneRange r{limits.limitNeg[a], limits.limitPos[a], limits.limitNeg[b], limits.limitPos[b]};
    auto usable = [](double from, double to) { return std::isfinite(from) && std::isfinite(to) && from <= to; };
    // Tested before the origin is added, as the shift would hide the zeros. All four must be zero:
    // x 0 to 0 beside y 0 to 300 keeps its zero width. A pair that fails usable is replaced alone.
    if (r.xFrom == 0 && r.xTo == 0 && r.yFrom == 0 && r.yTo == 0) {
        r = {-501, 501, -501, 501};
    } else {
        if (!usable(r.xFrom, r.xTo))
            r.xFrom = -501, r.xTo = 501;
        if (!usable(r.yFrom, r.yTo))
            r.yFrom = -501, r.yTo = 501;
    }
    const double ox = FiniteOrZero(limits.origin[a]), oy = FiniteOrZero(limits.origin[b]);
    r.xFrom += ox;
    r.xTo += ox;
    r.yFrom += oy;
    r.yTo += oy;
    return r;
}

double GridStep(double extent)
{
    constexpr double kMaxColumnsPerSide = 400.0;
    // Rounded up to a multiple of 500: an extent of 300000 gives 300000 / 400 / 500 = 1.5, hence a
    // step of 1000 and 300 columns.
    if (extent > 200000.0)
        return std::ceil(extent / kMaxColumnsPerSide / 500.0) * 500.0;
    if (extent > 20000.0)
        return 500.0;
    if (extent > 2000.0)
        return 50.0;
    if (extent > 1000.0)
        return 20.0;
    return 10.0;
}

// Only columns parallel to y are built. They share their y start and spacing, so their dots line
// up in rows too; step is both column distance and dot spacing.
SegmentList BuildGrid(const SceneLimits& limits, int group)
{
    SegmentList list;
    if (group < 0 || group > 2)
        return list;
    const PlaneRange r = GroupPlaneRange(limits, group);
    const int c = group * 3 + 2;
    const double z = FiniteOrZero(limits.origin[c]) +
                     std::min(FiniteOrZero(limits.limitNeg[c]), FiniteOrZero(limits.limitPos[c]));
    const double step = GridStep(std::max(r.yTo - r.yFrom, r.xTo - r.xFrom));
    const uint32_t full = limits.gridColour;
    const uint32_t dim = ScaleArgb(full, 0.625f);
    const float s = static_cast<float>(step);
    const float zf = static_cast<float>(z);

    // Each column is split at y = 0. Where the range spans zero, the upward line already has the
    // dot at 0, so the downward one starts at -step. Its phase is 9 instead of 0 because its point
    // i = 9 lies ten steps below zero, which puts the dim dots on every tenth row on both sides.
    auto column = [&](double x, int counter) {
        const uint32_t base = counter % 10 == 0 ? dim : full;
        const float xf = static_cast<float>(x);
        if (r.yTo > 0)
            AddSegment(list, BuildDottedLine({xf, static_cast<float>(std::max(r.yFrom, 0.0)), zf},
                                             {xf, static_cast<float>(r.yTo), zf}, s, base, dim, 0));
        if (r.yFrom < -step)
            AddSegment(list, BuildDottedLine({xf, static_cast<float>(std::min(r.yTo, -step)), zf},
                                             {xf, static_cast<float>(r.yFrom), zf}, s, base, dim, 9));
    };
    int counter = 0;
    // The first column may sit on xTo itself, later ones must stay below it. For -501 to 501 the
    // step is 20 and x runs 0, 20 ... 500.
    for (double x = std::max(r.xFrom, 0.0); counter == 0 ? x <= r.xTo : x < r.xTo; x += step, ++counter)
        column(x, counter);
    if (r.xFrom < -step) {
        // Starts at 1 for x = -step, so the column ten steps left of zero has counter 10 and is
        // dim like its mirror image.
        counter = 1;
        for (double x = std::min(r.xTo, -step); x > r.xFrom; x -= step, ++counter)
            column(x, counter);
    }
    return list;
}

SegmentList BuildWorkAreaBox(const SceneLimits& limits, int group)
{
    SegmentList list;
    if (group < 0 || group > 2)
        return list;
    const PlaneRange r = GroupPlaneRange(limits, group);
    const int c = group * 3 + 2;
    const double z0 = FiniteOrZero(limits.origin[c]);
    const double neg = FiniteOrZero(limits.limitNeg[c]), pos = FiniteOrZero(limits.limitPos[c]);
    const float zLow = static_cast<float>(std::min(neg, pos) + z0), zHigh = static_cast<float>(std::max(neg, pos) + z0);
    const uint32_t full = limits.limitsColour;
    const uint32_t dim = ScaleArgb(full, 0.6666667f);
    const float xFrom = static_cast<float>(r.xFrom), xTo = static_cast<float>(r.xTo);
    const float yFrom = static_cast<float>(r.yFrom), yTo = static_cast<float>(r.yTo);
    AddRectangle(list, 2.5f, dim, full, xFrom, xTo, yFrom, yTo, static_cast<float>(z0));
    AddBox(list, 2.5f, full, xFrom, xTo, yFrom, yTo, zLow, zHigh);
    return list;
}

Mesh BuildTubeMesh(int segments, const Vec3f& base, float length, float baseRadius, float farRadius, int axis,
                   int capDirection)
{
    Mesh mesh;
    if (segments < 1)
        return mesh;
    const float angleStep = 6.2831855f / static_cast<float>(segments);
    const float cap = static_cast<float>(capDirection);
    const Vec3f axisDir{axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f};
    // A point about the axis: radial offsets (c, s) in the axis' own order.
    auto around = [axis](const Vec3f& at, float c, float s, float radius) {
        // All three cases turn the same way about their axis, clockwise seen from its positive
        // end, so one index order gives the same winding for each of them.
        switch (axis) {
        case 0: return Vec3f{at.x, at.y + s * radius, at.z + c * radius};
        case 1: return Vec3f{at.x + c * radius, at.y, at.z + s * radius};
        default: return Vec3f{at.x + s * radius, at.y + c * radius, at.z};
        }
    };
    const Vec3f farCentre{base.x + axisDir.x * length, base.y + axisDir.y * length, base.z + axisDir.z * length};
    auto vertex = [](const Vec3f& p, const Vec3f& n) { return LitVertex{p.x, p.y, p.z, n.x, n.y, n.z}; };
    // The surface normal of the frustum: length x radial - (far - base radius)
    // x axis, normalised. It is the radial direction on a cylinder, leans
    // along the axis on a cone and is +-axis on a flat ring; its sense is the
    // one the triangles' counter-clockwise winding gives, so lit and culled
    // faces agree. A disc (length 0, a cap direction) faces along that.
    const float rise = farRadius - baseRadius;
    float angle = 0.0f;
    for (int i = 0; i < segments; ++i, angle += angleStep) {
        const float c = std::cos(angle), s = std::sin(angle);
        const Vec3f radial = around({}, c, s, 1.0f);
        // A cone of length 4, base radius 3 and far radius 0 has rise -3: the vector is 4 x radial
        // + 3 x axis, its norm 5, the normal 0.8 radial + 0.6 axis.
        Vec3f normal{radial.x * length - axisDir.x * rise, radial.y * length - axisDir.y * rise,
                     radial.z * length - axisDir.z * rise};
        const float norm = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
        if (length == 0.0f && capDirection != 0)
            normal = Vec3f{axisDir.x * cap, axisDir.y * cap, axisDir.z * cap};
        else if (norm > 0.0f)
            normal = Vec3f{normal.x / norm, normal.y / norm, normal.z / norm};
        else
            normal = radial; // a zero-sized tube: any unit vector
        mesh.vertices.push_back(vertex(around(farCentre, c, s, farRadius), normal));
        mesh.vertices.push_back(vertex(around(base, c, s, baseRadius), normal));
    }
    for (int i = 0; i < segments; ++i) {
        const uint32_t f0 = static_cast<uint32_t>(2 * i), b0 = f0 + 1;
        // The last segment wraps to the first one's vertices, so the ring closes exactly although
        // angle has gathered rounding errors.
        const uint32_t f1 = static_cast<uint32_t>(2 * ((i + 1) % segments)), b1 = f1 + 1;
        mesh.indices.insert(mesh.indices.end(), {f0, f1, b0, f1, b1, b0});
    }
    return mesh;
}

std::vector<Mesh> BuildSolidParts(int segments, const Vec3f& base, float length, bool baseCap, float baseRadius,
                                  bool farCap, float farRadius, int axis)
{
    // A cap without a radius is left out, so the place of a part in this list is not fixed.
    std::vector<Mesh> parts;
    if (length != 0.0f || baseRadius > 0.0f || farRadius > 0.0f)
        parts.push_back(BuildTubeMesh(segments, base, length, baseRadius, farRadius, axis, 0));
    // A cap is a tube of length 0 with one radius 0. The base cap has its rim on the far ring, the
    // far cap on the base ring; this swap reverses the winding, so the triangles agree with the
    // normals along -1 and +1.
    if (baseCap && baseRadius > 0.0f)
        parts.push_back(BuildTubeMesh(segments, base, 0.0f, 0.0f, baseRadius, axis, -1));
    if (farCap && farRadius > 0.0f) {
        Vec3f end = base;
        (axis == 0 ? end.x : axis == 1 ? end.y : end.z) += length;
        parts.push_back(BuildTubeMesh(segments, end, 0.0f, farRadius, 0.0f, axis, 1));
    }
    return parts;
}

} // namespace Scene
