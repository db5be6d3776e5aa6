/*
 * Turns the callbacks for the entities of a drawing into paths of vertices. Entities that come in
 * one call build a path and store it at once, while polylines and splines gather their data in
 * members until the end of the entity finishes them. Storing checks the ranges, maps to world
 * coordinates, counts the vertices and files the path under the block being defined or under a
 * layer. An insert inside a block is kept as data; outside one, the block is measured first and
 * then expanded recursively into copies. Stored paths and insert copies draw on one shared vertex
 * limit.
 */
#include "converters/dxf/Dxf2GCode.h"

#include "converters/writer/ImportText.h"
#include "core/Utf8.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <climits>
#include <cmath>

using DxfGeometry::Point3;
using DxfGeometry::Transform;

namespace {

bool InRange(double value)
{
    return std::isfinite(value) && std::fabs(value) <= Dxf2GCode::kMaxCoordinate;
}

// Bulges beyond this write straight segments (as the writer does).
constexpr double kStraightBulge = 1e-10;

// Every vertex, and the centre and radius of every arc, within
// +-kMaxCoordinate: a huge bulge is an arc of a huge radius, whose centre
// the program could not hold.
bool PathInRange(const ImportPath& path)
{
    const std::vector<ImportVertex>& v = path.Vertices;
    for (size_t k = 0; k < v.size(); ++k) {
        if (!InRange(v[k].X) || !InRange(v[k].Y) || !InRange(v[k].Z) || !std::isfinite(v[k].Bulge))
            return false;
        // The last vertex starts no segment, so its bulge only has to be finite. With a chord of
        // 2, a bulge of 2e-10 means a radius of about 2 / (4 * 2e-10) = 2.5e9, which is refused
        // although both end points are in range.
        if (k + 1 < v.size() && std::fabs(v[k].Bulge) > kStraightBulge) {
            const BulgeArc arc = BulgeToArc(v[k].X, v[k].Y, v[k + 1].X, v[k + 1].Y, v[k].Bulge);
            if (!InRange(arc.CenterX) || !InRange(arc.CenterY) || !InRange(arc.Radius))
                return false;
        }
    }
    return true;
}

// A 2D polyline lies in its object coordinate system; 3D polylines and
// meshes (flags 8, 16, 64) are in world coordinates.
bool IsPlanarPolyline(int flags)
{
    return (flags & (8 | 16 | 64)) == 0;
}

juce::String BlockName(const std::string& name)
{
    return "\"" + ImportText::ShownValue(name) + "\"";
}

} // namespace

juce::String DxfText(std::string_view bytes)
{
    // At most the first 1048576 bytes are converted, which bounds the work for an overlong name.
    return StringFromUtf8OrCp1252(bytes.data(), std::min<size_t>(bytes.size(), 1u << 20));
}

int DxfLayerToolNumber(const juce::String& name)
{
    // "Cut-12" gives -12, "T007" gives 7 and "Layer" gives 0. The scan runs backwards from the
    // end, so digits earlier in the name do not count.
    int end = name.length();
    int start = end;
    while (start > 0 && juce::CharacterFunctions::isDigit(name[start - 1]))
        --start;
    if (start == end)
        return 0;
    long long value = 0;
    for (int k = start; k < end; ++k) {
        value = value * 10 + (name[k] - '0');
        // Tested after each digit, so value stays far below the range of long long however many
        // digits follow. "9999999999" becomes INT_MAX, whose negative also fits an int.
        if (value > INT_MAX) {
            value = INT_MAX;
            break;
        }
    }
    const bool negative = start > 0 && name[start - 1] == '-';
    return static_cast<int>(negative ? -value : value);
}

Dxf2GCode::Dxf2GCode() = default;
Dxf2GCode::~Dxf2GCode() = default;

const DxfBlock* Dxf2GCode::FindBlock(const std::string& name) const
{
    // The records sit behind unique_ptr, so a returned pointer stays valid when the map grows and
    // rehashes.
    const auto found = blocks.find(name);
    return found == blocks.end() ? nullptr : found->second.get();
}

DxfBlock& Dxf2GCode::BlockRecord(const std::string& name)
{
    // Indexing the map creates an empty slot for a new name; it is filled right away, since
    // FindBlock would otherwise report a known name as null.
    std::unique_ptr<DxfBlock>& block = blocks[name];
    if (block == nullptr) {
        block = std::make_unique<DxfBlock>();
        block->name = name;
    }
    return *block;
}

ImportLayer& Dxf2GCode::UseLayer(const juce::String& name)
{
    ImportLayer& layer = writer.GetLayer(name);
    // A positive tool number already on the layer is kept. Zero or less counts as not set and is
    // derived from the name again, which for "Cut-12" yields the same -12 each time.
    if (layer.ToolNumber <= 0) {
        layer.ToolNumber = DxfLayerToolNumber(name);
        layer.ToolDiameter = 0.0;
    }
    return layer;
}

Dxf2GCode::Target Dxf2GCode::CurrentTarget()
{
    Target target;
    target.block = currentBlock;
    // Taken when the entity begins: polylines and splines are stored some callbacks later and use
    // this saved copy instead of the state at that time.
    target.layer = DxfText(getAttributes().getLayer());
    target.line = entityLine;
    return target;
}

void Dxf2GCode::LeftOut(const juce::String& what, int line)
{
    AddLeftOut(line >= 0 ? line : entityLine, what);
}

Point3 Dxf2GCode::Extrusion()
{
    const double* d = getExtrusion()->getDirection();
    return {d[0], d[1], d[2]};
}

double Dxf2GCode::Tolerance() const
{
    return writer.CurveTolerance;
}

void Dxf2GCode::Store(ImportPath&& path, const Target& target, const Transform& toWorld, const char* entity)
{
    if (path.IsEmpty())
        return;
    if (!PathInRange(path)) {
        LeftOut(juce::String(entity) + " with a coordinate or an arc beyond +-1e9 skipped");
        return;
    }
    // The path is checked again after the transform, which can move it out of range or add
    // vertices by cutting arcs into chords. The unsigned subtraction needs vertexCount not to
    // exceed vertexLimit, so the limit has to be set before paths are stored.
    if (!DxfGeometry::TransformPath(path, toWorld, Tolerance(), vertexLimit - vertexCount) || !PathInRange(path) ||
        vertexCount + path.Vertices.size() > vertexLimit) {
        LeftOut(juce::String(entity) + " skipped: out of range, or the drawing would have more than " +
                   juce::String(static_cast<juce::int64>(vertexLimit)) + " vertices", target.line);
        return;
    }
    // Paths inside a block definition count too, apart from their copies: a block of 100 vertices
    // inserted 3 times uses 400 of the limit.
    vertexCount += path.Vertices.size();
    path.Mark = 0;
    // The entity's own layer is dropped for a path in a block; its copies go to the layer of the
    // outermost insert.
    if (!target.block.empty()) {
        BlockRecord(target.block).paths.push_back(std::move(path));
        return;
    }
    UseLayer(target.layer).AddPath() = std::move(path);
}

void Dxf2GCode::StoreOcs(ImportPath&& path, const char* entity)
{
    // For the direction 0, 0, -1 the object X axis points along world -X, so an arc centre at 5, 2
    // lands at -5, 2.
    const Point3 n = Extrusion();
    Store(std::move(path), CurrentTarget(), Transform::ObjectToWorld(n.x, n.y, n.z), entity);
}

// ---- Blocks

void Dxf2GCode::addBlock(const DL_BlockData& data)
{
    if (entityRefused)
        return;
    currentBlock = data.name;
    // A second definition of the same name keeps the first base point and adds its entities to the
    // same record.
    if (FindBlock(data.name) == nullptr) {
        DxfBlock& block = BlockRecord(data.name);
        block.baseX = data.bpx;
        block.baseY = data.bpy;
        block.baseZ = data.bpz;
    }
    // Measured sizes may include this block, which is about to gain paths or inserts.
    blockSizes.clear();
}

void Dxf2GCode::endBlock()
{
    currentBlock.clear();
}

// ---- Simple entities

void Dxf2GCode::addPoint(const DL_PointData& data)
{
    if (entityRefused)
        return;
    ImportPath path;
    path.AddXYZ(data.x, data.y, data.z, 0.0);
    Store(std::move(path), CurrentTarget(), Transform::Identity(), "POINT");
}

void Dxf2GCode::addLine(const DL_LineData& data)
{
    if (entityRefused)
        return;
    ImportPath path;
    path.AddXYZ(data.x1, data.y1, data.z1, 0.0);
    path.AddXYZ(data.x2, data.y2, data.z2, 0.0);
    Store(std::move(path), CurrentTarget(), Transform::Identity(), "LINE");
}

void Dxf2GCode::addArc(const DL_ArcData& data)
{
    if (entityRefused)
        return;
    // The centre is not tested here: it reaches the vertices of the path, which Store checks.
    if (!InRange(data.radius) || !std::isfinite(data.angle1) || !std::isfinite(data.angle2)) {
        LeftOut("ARC with a radius or an angle out of range skipped");
        return;
    }
    ImportPath path;
    DxfGeometry::ArcPath(path, data.cx, data.cy, data.cz, data.radius, data.angle1, data.angle2);
    StoreOcs(std::move(path), "ARC");
}

void Dxf2GCode::addCircle(const DL_CircleData& data)
{
    if (entityRefused)
        return;
    ImportPath path;
    DxfGeometry::CirclePath(path, data.cx, data.cy, data.cz, data.radius);
    StoreOcs(std::move(path), "CIRCLE");
}

void Dxf2GCode::addEllipse(const DL_EllipseData& data)
{
    if (entityRefused)
        return;
    DxfGeometry::EllipseData e;
    e.center = {data.cx, data.cy, data.cz};
    e.majorAxis = {data.mx, data.my, data.mz};
    // The centre and the major axis are already in world coordinates. The extrusion serves just as
    // the normal of the ellipse's plane, so the points are stored with the identity transform.
    e.normal = Extrusion();
    e.ratio = data.ratio;
    e.startParameter = data.angle1;
    e.endParameter = data.angle2;
    // Written as a negated comparison, the ratio test refuses whatever does not compare as at most
    // 1e6. The centre is left to Store, which sees it through the sampled points.
    if (!InRange(data.mx) || !InRange(data.my) || !InRange(data.mz) || !std::isfinite(data.ratio) ||
        !(std::fabs(data.ratio) <= 1e6) || !std::isfinite(data.angle1) || !std::isfinite(data.angle2)) {
        LeftOut("ELLIPSE with an axis, ratio or parameter out of range skipped");
        return;
    }
    std::vector<Point3> points;
    if (!DxfGeometry::EllipsePoints(e, Tolerance(), points)) {
        LeftOut("ELLIPSE skipped: it needs more than " + juce::String(DxfGeometry::kMaxCurveSamples) +
                   " points at the curve tolerance");
        return;
    }
    ImportPath path;
    for (const Point3& p : points)
        path.AddXYZ(p.x, p.y, p.z, 0.0);
    Store(std::move(path), CurrentTarget(), Transform::Identity(), "ELLIPSE");
}

// ---- Polylines

void Dxf2GCode::addPolyline(const DL_PolylineData& data)
{
    if (polylineInProgress)
        FinishPolyline(); // a new polyline before the end of the last one: kept open
    if (entityRefused)
        return;
    polylineInProgress = true;
    polylineFlags = data.flags;
    // Elevation, extrusion and target are saved here because the path is mapped and stored after
    // further callbacks, when the current attributes may be those of something else.
    polylineElevation = getExtrusion()->getElevation();
    polylineExtrusion = Extrusion();
    polylineTarget = CurrentTarget();
    polyline = ImportPath();
}

void Dxf2GCode::addVertex(const DL_VertexData& data)
{
    if (!polylineInProgress || entityRefused)
        return;
    // A vertex with z 0 takes the elevation: with elevation 5, z 0 becomes 5 while z 2 stays 2.
    const double z = data.z == 0.0 ? polylineElevation : data.z;
    // Tested before the vertex is added, so the buffer cannot outgrow the limit. With a limit of
    // 10 and 7 stored, the fourth vertex drops the whole polyline; the cleared flag then makes
    // later vertices and endEntity pass over it.
    if (vertexCount + polyline.Vertices.size() >= vertexLimit) {
        polylineInProgress = false;
        polyline = ImportPath();
        LeftOut("POLYLINE skipped: the drawing would have more than " +
                    juce::String(static_cast<juce::int64>(vertexLimit)) + " vertices",
                polylineTarget.line);
        return;
    }
    polyline.AddXYZ(data.x, data.y, z, data.bulge);
}

void Dxf2GCode::FinishPolyline()
{
    polylineInProgress = false;
    // The member is moved out and then set to a fresh path, as a moved-from object should not be
    // relied on to be empty.
    ImportPath path = std::move(polyline);
    polyline = ImportPath();
    const Transform toWorld = IsPlanarPolyline(polylineFlags)
                                  ? Transform::ObjectToWorld(polylineExtrusion.x, polylineExtrusion.y, polylineExtrusion.z)
                                  : Transform::Identity();
    Store(std::move(path), polylineTarget, toWorld, "POLYLINE");
}

// ---- Splines

void Dxf2GCode::addSpline(const DL_SplineData& data)
{
    if (entityRefused)
        return;
    splineInProgress = true;
    // The degree is unsigned; clamping keeps a huge one from turning negative in the cast, so that
    // CheckBSpline still sees it as too high.
    splineDegree = data.degree > static_cast<unsigned>(INT_MAX) ? INT_MAX : static_cast<int>(data.degree);
    splineStartTangent = {data.tangentStartX, data.tangentStartY, data.tangentStartZ};
    splineEndTangent = {data.tangentEndX, data.tangentEndY, data.tangentEndZ};
    splineTarget = CurrentTarget();
    knots.clear();
    controlPoints.clear();
    fitPoints.clear();
}

void Dxf2GCode::addKnot(const DL_KnotData& data)
{
    if (splineInProgress && !entityRefused)
        knots.push_back(data.k);
}

void Dxf2GCode::addControlPoint(const DL_ControlPointData& data)
{
    if (splineInProgress && !entityRefused)
        controlPoints.push_back({data.x, data.y, data.z, data.w});
}

void Dxf2GCode::addFitPoint(const DL_FitPointData& data)
{
    // Fit points are ignored unless the reader found their number stated in the entity.
    if (splineInProgress && !entityRefused && fitPointsStated)
        fitPoints.push_back({data.x, data.y, data.z});
}

void Dxf2GCode::FinishSpline()
{
    splineInProgress = false;
    for (const DxfGeometry::ControlPoint& c : controlPoints)
        if (!InRange(c.x) || !InRange(c.y) || !InRange(c.z)) {
            LeftOut("SPLINE with a coordinate beyond +-1e9 skipped");
            return;
        }
    for (const Point3& p : fitPoints)
        if (!InRange(p.x) || !InRange(p.y) || !InRange(p.z)) {
            LeftOut("SPLINE with a coordinate beyond +-1e9 skipped");
            return;
        }
    std::vector<Point3> points;
    // Control points take precedence: when there are any, the fit points and tangents are not used
    // for the curve.
    if (!controlPoints.empty()) {
        juce::String reason;
        if (!DxfGeometry::CheckBSpline(splineDegree, controlPoints, knots, reason)) {
            LeftOut("SPLINE skipped: " + reason);
            return;
        }
        const double count = DxfGeometry::BSplineSampleCount(controlPoints);
        // Compared as a double before the cast to int, because casting a value too large for int
        // is undefined. The negated form also refuses NaN.
        if (!(count <= DxfGeometry::kMaxCurveSamples)) {
            LeftOut("SPLINE skipped: it needs more than " + juce::String(DxfGeometry::kMaxCurveSamples) + " points");
            return;
        }
        DxfGeometry::EvaluateBSpline(static_cast<int>(count), points, controlPoints, knots, splineDegree);
    } else {
        // Fit points only: a curve through them.
        double length = 0.0;
        for (size_t k = 1; k < fitPoints.size(); ++k)
            length += std::hypot(fitPoints[k].x - fitPoints[k - 1].x, fitPoints[k].y - fitPoints[k - 1].y,
                                 fitPoints[k].z - fitPoints[k - 1].z);
        // Two samples per unit of length, but at least two per fit point. Points 0, 0 and 3, 4 are
        // 5 apart and get 10 samples; two points 0.5 apart would get 1 and are raised to 4.
        const double count = std::max(std::round(2.0 * length), 2.0 * static_cast<double>(fitPoints.size()));
        if (!(count <= DxfGeometry::kMaxCurveSamples)) {
            LeftOut("SPLINE skipped: it needs more than " + juce::String(DxfGeometry::kMaxCurveSamples) + " points");
            return;
        }
        if (!DxfGeometry::FitPointCurve(fitPoints, splineStartTangent, splineEndTangent, static_cast<int>(count),
                                        points)) {
            LeftOut("SPLINE without control points and fewer than two fit points skipped");
            return;
        }
    }
    ImportPath path;
    for (const Point3& p : points)
        path.AddXYZ(p.x, p.y, p.z, 0.0);
    Store(std::move(path), splineTarget, Transform::Identity(), "SPLINE");
}

void Dxf2GCode::endEntity()
{
    if (polylineInProgress) {
        if ((polylineFlags & 1) != 0 && !polyline.IsEmpty()) {
            // The closing copy of the first vertex; the bulge stored on the
            // vertex before it describes the closing segment.
            ImportVertex first = polyline.Vertices.front();
            // A square of 4 vertices becomes 5. The bulge copied along with the first vertex has
            // no effect, since no segment starts at the last one.
            polyline.AddVertexCopy(first);
        }
        FinishPolyline();
    } else if (splineInProgress) {
        FinishSpline();
    }
}

// ---- Inserts

Transform Dxf2GCode::CopyTransform(const DL_InsertData& data, const Point3& extrusion, const DxfBlock& block,
                                   int column, int row) const
{
    // The array runs along the insert's rotated axes.
    const Transform rotation = Transform::RotationZ(data.angle);
    // Turned by a quarter, column 2 at a spacing of 10 moves from 20, 0 to 0, 20. The offset stays
    // outside the scaling below, so the insert's scale does not stretch the spacing.
    const Point3 offset = rotation.Apply(column * data.colSp, row * data.rowSp, 0.0);
    // The product applies from right to left: base point to the origin, scale, rotate, move, then
    // object to world. With base 1, 1, scale 2 and insertion point 10, 0, the block point 2, 1
    // goes to 1, 0, then 2, 0, then 12, 0.
    return Transform::ObjectToWorld(extrusion.x, extrusion.y, extrusion.z) *
           Transform::Translation(data.ipx + offset.x, data.ipy + offset.y, data.ipz + offset.z) * rotation *
           Transform::Scaling(data.sx, data.sy, data.sz) *
           Transform::Translation(-block.baseX, -block.baseY, -block.baseZ);
}

namespace {

double CopyCount(const DL_InsertData& data)
{
    // Counts below 1 mean one copy, as in ExpandInsert; the two have to agree or the estimate
    // would not match the expansion. The product is formed in double to avoid int overflow.
    return static_cast<double>(std::max(data.cols, 1)) * static_cast<double>(std::max(data.rows, 1));
}

} // namespace

Dxf2GCode::BlockSize Dxf2GCode::MeasureBlock(const std::string& name, int depth)
{
    BlockSize size;
    const DxfBlock* block = FindBlock(name);
    if (block == nullptr)
        return size;
    // countStack holds the names on the current path from the outermost block. Meeting one again
    // is a cycle, and stopping here is what ends the recursion for it.
    if (std::find(countStack.begin(), countStack.end(), name) != countStack.end()) {
        size.insertsItself = true;
        return size;
    }
    const auto memo = blockSizes.find(name);
    if (memo != blockSizes.end())
        return memo->second;
    if (depth > kMaxInsertDepth) {
        size.tooDeep = true; // not kept: the same block may fit on a shorter path
        return size;
    }
    countStack.push_back(name);
    for (const ImportPath& path : block->paths)
        size.vertices += static_cast<double>(path.Vertices.size());
    for (const DxfBlock::Insert& insert : block->inserts) {
        if (FindBlock(insert.name) == nullptr)
            continue;
        const BlockSize inner = MeasureBlock(insert.name, depth + 1);
        // Both flags travel up to the callers. The loop then stops early, which leaves vertices
        // and levels incomplete, so they must not be used when a flag is set.
        size.insertsItself = size.insertsItself || inner.insertsItself;
        size.tooDeep = size.tooDeep || inner.tooDeep;
        if (size.insertsItself || size.tooDeep)
            break;
        // A block without inserts has level 0; if A inserts B and B inserts C, then C has 0, B has
        // 1 and A has 2.
        size.levels = std::max(size.levels, inner.levels + 1);
        // 100 own vertices plus a 2 by 3 array of a 10-vertex block make 160. The cap of one above
        // the limit keeps nested arrays from growing without bound and still exceeds any budget.
        size.vertices =
            std::min(size.vertices + inner.vertices * CopyCount(insert.data), static_cast<double>(vertexLimit) + 1.0);
    }
    countStack.pop_back();
    if (!size.tooDeep)
        blockSizes[name] = size;
    return size;
}

bool Dxf2GCode::ExpandInsert(const DL_InsertData& data, const Point3& extrusion, const Transform& outer, int depth,
                             std::vector<ImportPath>& out, size_t& budget)
{
    const DxfBlock* block = FindBlock(data.name);
    // Measured whole before the expansion began (addInsert), so the memo
    // holds every block reached here.
    const auto size = blockSizes.find(data.name);
    // A block that draws nothing is left at once; a 30000 by 30000 array of it would otherwise
    // take 900 million turns for no path.
    if (block == nullptr || size == blockSizes.end() || size->second.vertices <= 0.0)
        return true;
    if (depth > kMaxInsertDepth)
        return false;
    const int columns = std::max(data.cols, 1), rows = std::max(data.rows, 1);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // The outer transform is applied last, so nested geometry passes through its parent
            // block's coordinates on the way to the world.
            const Transform transform = outer * CopyTransform(data, extrusion, *block, column, row);
            for (const ImportPath& source : block->paths) {
                ImportPath copy = source;
                // Returning false gives up the whole insert. The copies made so far are in the
                // caller's local list, so no layer has received a part of it.
                if (!DxfGeometry::TransformPath(copy, transform, Tolerance(), budget) || copy.Vertices.size() > budget)
                    return false;
                // An out-of-range copy is dropped alone: it uses no budget and the remaining paths
                // go on.
                if (!PathInRange(copy)) {
                    LeftOut("a copy of block " + BlockName(data.name) + " beyond +-1e9 skipped");
                    continue;
                }
                budget -= copy.Vertices.size();
                out.push_back(std::move(copy));
            }
            for (const DxfBlock::Insert& inner : block->inserts)
                if (!ExpandInsert(inner.data, inner.extrusion, transform, depth + 1, out, budget))
                    return false;
        }
    }
    return true;
}

void Dxf2GCode::addInsert(const DL_InsertData& data)
{
    if (entityRefused)
        return;
    const Point3 extrusion = Extrusion();
    if (!InRange(data.ipx) || !InRange(data.ipy) || !InRange(data.ipz) || !InRange(data.sx) || !InRange(data.sy) ||
        !InRange(data.sz) || !std::isfinite(data.angle) || !InRange(data.colSp) || !InRange(data.rowSp)) {
        LeftOut("INSERT of block " + BlockName(data.name) + " with a value out of range skipped");
        return;
    }
    // The named block need not be defined yet, since it is looked up when the enclosing block is
    // measured and expanded.
    if (!currentBlock.empty()) {
        // Kept with the block being defined; drawn wherever that block is inserted.
        DxfBlock::Insert insert;
        insert.name = data.name;
        insert.data = data;
        insert.extrusion = extrusion;
        BlockRecord(currentBlock).inserts.push_back(insert);
        blockSizes.clear();
        return;
    }
    if (FindBlock(data.name) == nullptr) {
        LeftOut("INSERT of the undefined block " + BlockName(data.name) + " skipped");
        return;
    }
    countStack.clear();
    const BlockSize size = MeasureBlock(data.name, 0);
    if (size.insertsItself) {
        LeftOut("INSERT of block " + BlockName(data.name) + " skipped: the block inserts itself");
        return;
    }
    // Both tests are needed. A size from the memo returns before the depth test, so a block 20
    // levels deep reached at depth 15 sets no tooDeep flag, yet brings the outer block to 35
    // levels.
    if (size.tooDeep || size.levels > kMaxInsertDepth) {
        LeftOut("INSERT of block " + BlockName(data.name) + " skipped: its inserts nest deeper than " +
                juce::String(kMaxInsertDepth) + " levels");
        return;
    }
    const double perCopy = size.vertices;
    size_t budget = vertexLimit - vertexCount;
    std::vector<ImportPath> copies;
    // The estimate refuses large arrays before anything is copied: 100 vertices in a 300 by 200
    // array need 6000000. It can be too low, as a scale that differs in X and Y adds chord
    // vertices, so ExpandInsert watches the budget as well.
    if (perCopy * CopyCount(data) > static_cast<double>(budget) ||
        !ExpandInsert(data, extrusion, Transform::Identity(), 0, copies, budget)) {
        LeftOut("INSERT of block " + BlockName(data.name) + " skipped: the drawing would have more than " +
                   juce::String(static_cast<juce::int64>(vertexLimit)) + " vertices");
        return;
    }
    // Reached after the whole expansion has succeeded; the layers and vertexCount change from here
    // on.
    ImportLayer& layer = UseLayer(DxfText(getAttributes().getLayer()));
    for (ImportPath& copy : copies) {
        vertexCount += copy.Vertices.size();
        copy.Mark = 0;
        layer.AddPath() = std::move(copy);
    }
}
