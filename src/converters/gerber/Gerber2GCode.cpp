/*
 * Turns a Gerber drawing into a G-code program: the bytes go to a reader that gathers flashes,
 * tracks and regions; from these the selected pad points, centre lines, isolation contours and
 * clearing rows are built, then mirrored, sorted and written. Points and rows live in the writer's
 * import layers, while contours stay integer polygons in outline layers of the same names and
 * become millimetre vertices only when read. The steps depend on each other: clearing rows are
 * made from unmirrored contours, and mirroring comes before sorting. Progress rests on two shared
 * values, base and phases, which the stages update.
 */
#include "converters/gerber/Gerber2GCode.h"

#include "hooks/MainFormHooks.h"
#include "converters/prepare/BoardMirror.h"
#include "converters/writer/ImportText.h"
#include "core/FileRead.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace {

// These names are the keys by which a layer and its outline polygons are found, and also the
// labels printed in the tool report.
const char* const kMarkPads = "MarkPads";
const char* const kDrillPads = "DrillPads";
const char* const kCenterline = "Centerline";
const char* const kIsolation = "Isolation";
const char* const kClearCopperClean = "ClearCopperClean";
const char* const kClearCopper = "ClearCopper";

constexpr juce::uint32 kProgressInterval = 100;  // ms between progress messages

// Whether a flash of this aperture kind gets a mark (or a drill point).
bool KindSelected(int type, bool circle, bool rectangle, bool oval, bool polygon, bool other)
{
    switch (type) {
    case GerberAperture::Circle: return circle;
    case GerberAperture::Rectangle: return rectangle;
    case GerberAperture::Oval: return oval;
    case GerberAperture::Polygon: return polygon;
    default: return other;
    }
}

// One single-vertex path per selected flash; a flash without aperture is
// reported instead.
void AddPadPoints(Gerber2GCode& converter, ImportLayer& layer, bool circle, bool rectangle, bool oval, bool polygon,
                  bool other)
{
    for (const auto& object : converter.reader.Objects()) {
        if (object->kind != GerberObject::Flash)
            continue;
        if (object->aperture == nullptr) {
            converter.Printf(";ERROR: Aperture");
            converter.FlushLine();
            continue;
        }
        if (!KindSelected(object->aperture->GetType(), circle, rectangle, oval, polygon, other))
            continue;
        for (const Vec3& point : object->points)
            layer.AddPath().AddPoint(&point, 0.0);
    }
}

// Follows the points of each track as they are, without the pen width or a tool offset, so the
// tool runs along the middle of the copper.
void AddCenterlines(Gerber2GCode& converter, ImportLayer& layer)
{
    for (const auto& object : converter.reader.Objects()) {
        if (object->kind != GerberObject::Track)
            continue;
        ImportPath& path = layer.AddPath();
        for (const Vec3& point : object->points)
            path.AddPoint(&point, 0.0);
    }
}

// Each pass outlines the whole copper anew at a larger offset, and all passes collect in one
// outline layer. The offsets grow by 80 % of the tool radius: a 0.2 mm tool with three passes
// gives 0.1, 0.18 and 0.26 mm.
bool IsolationPasses(Gerber2GCode& converter, const ImportGerberOptions& o)
{
    const int passes = std::max(1, o.CutModePasses);
    const double r = o.CutModeToolDiameter / 2;
    // With a diameter of 0 all passes would fall on the same contour; the substitute keeps them
    // 0.16 mm apart.
    const double step = r != 0.0 ? r : 0.2;
    for (int k = 0; k < passes; ++k) {
        if (!BuildGerberOutlines(converter, o.UsePolygons, o.UseTracks, o.UsePads, o.UsePadsWithHoles,
                                 r + std::fabs(step) * 0.8 * k, passes, kIsolation))
            return false;
        // Reading has filled the first phase, so the passes share the second: with two phases and
        // two passes, base becomes 0.75 and then 1.0.
        converter.base = (1.0 + static_cast<double>(k + 1) / passes) / converter.phases;
    }
    converter.base = 2.0 / converter.phases;
    return true;
}

bool ClearCopper(Gerber2GCode& converter, const ImportGerberOptions& o)
{
    // Both layers must exist before the work below, because the fill layer is dereferenced without
    // a test when the rows are added.
    converter.GetLayer(kClearCopperClean);
    converter.GetLayer(kClearCopper);
    // The offset is half the sum of the cutting tool's radius and the clearing tool's diameter:
    // tools of 0.2 and 1.0 mm give (0.1 + 1.0) / 2 = 0.55 mm.
    if (!BuildGerberOutlines(converter, o.UsePolygons, o.UseTracks, o.UsePads, o.UsePadsWithHoles,
                             (o.CutModeToolDiameter / 2 + o.ClearCopperToolDiameter) / 2, 1, kClearCopper))
        return false;
    converter.base = 3.0 / converter.phases;

    const size_t count = converter.CountOutlines(kClearCopper);
    // No contour means nothing to clear around, which counts as success and leaves the fill layer
    // empty.
    if (count == 0)
        return true;
    std::vector<GerberPointList> outlines;
    outlines.reserve(count);
    std::vector<ImportVertex> path;
    for (size_t i = 0; i < count; ++i) {
        // OutlinePath appends, so the buffer is emptied for each contour while its memory is used
        // again.
        path.clear();
        converter.OutlinePath(kClearCopper, i, path);
        GerberPointList points;
        points.reserve(path.size());
        for (const ImportVertex& v : path)
            points.push_back(Vec3{v.X, v.Y, 0.0});
        outlines.push_back(std::move(points));
    }
    const GerberClearingResult rows = GerberClearCopperRows(
        outlines, o.ClearCopperToolDiameter, o.ClearCopperBorder,
        [&converter](double fraction) { converter.PostProgress(fraction); });
    // Tested before the first row is added, so a refused clearing leaves no partial fill in the
    // layer.
    if (rows.tooManyRows) {
        converter.Printf(";ERROR: ClearCopper: more than %ld rows", kGerberMaxClearRows);
        converter.FlushLine();
        return false;
    }
    ImportLayer& fill = *converter.FindLayer(kClearCopperClean);
    for (const GerberPointList& row : rows.paths) {
        ImportPath& path = fill.AddPath();
        // The rows are flat: they give X and Y and leave Z unset.
        for (const Vec3& p : row)
            path.AddXYZ(p.x, p.y, kAxisUnset, 0.0);
    }
    converter.base = 1.0;
    return true;
}

void SetWriterOptions(Gerber2GCode& w, const ImportGerberOptions& o)
{
    w.SourceName = o.FileName;
    w.ScriptEnabled = o.ScriptEnabled;
    w.Mode = 0;
    w.Plane = 0;
    w.AxesXYZ = true;
    w.AxesABC = false;
    w.AxesUVW = false;
    w.Scale = 1.0;
    w.FeedSpeed = o.FeedSpeed;
    w.PlungeSpeed = o.PlungeSpeed;
    w.UseToolChange = o.UseToolChange;
    w.UseToolChangePause = false;
    w.UseSpindle = o.UseSpindle;
    w.SpindleSpeed = o.SpindleSpeed;
    w.UseFlood = o.UseFlood;
    w.UseMist = o.UseMist;
    w.SafeHeightEnabled = true;
    w.SafeHeight = o.SafeHeight;
    w.StartHeight = o.StartHeight;
    // This height and the pause flag above hold while the header is written; WriteProgram then
    // sets both anew for the layers that follow.
    w.CutHeight = o.StartHeight;
}

// A layer's content may sit in its own paths or in the outline polygons of the same name, so both
// are asked. A layer that was never made counts as empty.
bool HasPaths(const Gerber2GCode& converter, const char* name)
{
    const ImportLayer* layer = converter.FindLayer(name);
    return layer != nullptr && (!layer->Paths.empty() || converter.CountOutlines(name) > 0);
}

// ";  Isolation   : Tool: 3; Dia: 0.2000 mm" per layer with paths.
void WriteToolReport(Gerber2GCode& converter)
{
    const bool inches = theSettings.units == 1;
    // The fill layer is not listed: its rows exist only together with kClearCopper contours, and
    // BuildLayers gives both the same tool.
    for (const char* name : {kMarkPads, kDrillPads, kCenterline, kIsolation, kClearCopper}) {
        if (!HasPaths(converter, name))
            continue;
        const ImportLayer& layer = *converter.FindLayer(name);
        converter.Printf(";  %-12s: Tool: %d", name, layer.ToolNumber);
        if (layer.ToolDiameter > 0.0) {
            char number[64];
            // Diameters are held in millimetres and converted only for display: 0.254 mm is
            // printed as 0.0100 in.
            std::snprintf(number, sizeof number, "%.4f", inches ? layer.ToolDiameter / 25.4 : layer.ToolDiameter);
            // snprintf follows the C locale, which may write a decimal comma.
            for (char* c = number; *c != '\0'; ++c)
                if (*c == ',')
                    *c = '.';
            converter.Printf("; Dia: %s %s", number, inches ? "in" : "mm");
        }
        converter.FlushLine();
    }
}

void SortLayers(Gerber2GCode& converter, const ImportGerberOptions& o)
{
    const double d = o.ClearCopperToolDiameter;
    for (ImportLayer* layer : converter.Layers()) {
        if (layer->Name == kClearCopperClean)
            // Fill rows of one area follow each other into one zig-zag path.
            layer->SortPaths(true, true, 0.0, 1.4 * d, 0.0, 0.4 * d);
        else
            layer->SortPaths(true, false, 0.0, 0.0, 0.0, 0.0);
    }
    // The contours of these two are kept as polygons outside the import layers, where SortPaths
    // does not reach them.
    for (const char* name : {kIsolation, kClearCopper})
        converter.SortOutlines(name);
}

// Writes the program of the layers; false, with the reason, when the
// options make nothing of the copper (no move would be written).
bool WriteProgram(Gerber2GCode& converter, const ImportGerberOptions& o, juce::String& error)
{
    MainForm_Progress_CB(0.99);
    SetWriterOptions(converter, o);
    if (o.Mirror) {
        MirrorBoard(converter, o.PCBSizeX); // the drill import's reference too
        // The contours are not part of the layers' paths and need a mirroring of their own, about
        // the width derived from the same board size so that both stay aligned. It must come
        // before SortLayers, which orders by the final coordinates.
        converter.MirrorOutlines(BoardMirrorWidth(o.PCBSizeX));
    }
    SortLayers(converter, o);
    // Asked before the report and the header, so a refused import leaves an error line instead of
    // a program without moves.
    if (converter.CountPaths() == 0 && converter.CountOutlines(kIsolation) == 0 &&
        converter.CountOutlines(kClearCopper) == 0) {
        error = "The import options make nothing of the board: no pad marks, drill points, centre lines, "
                "isolation contours or copper clearing of the copper the file draws";
        converter.Printf(";ERROR: %s", error.toRawUTF8());
        converter.FlushLine();
        return false;
    }
    WriteToolReport(converter);
    converter.WriteHeader();
    // Height and pause are writer state that applies to the layers written next, so they are set
    // again before each group. The program's order is pad marks, drill points, copper clearing,
    // centre lines, isolation.
    converter.CutHeight = o.MarkPadsCutHeight;
    converter.UseToolChangePause = o.MarkPadsPause;
    converter.WriteDrillLayer(kMarkPads);
    converter.CutHeight = o.DrillPadsCutHeight;
    converter.UseToolChangePause = o.DrillPadsPause;
    converter.WriteDrillLayer(kDrillPads);
    converter.CutHeight = o.ClearCopperCutHeight;
    converter.UseToolChangePause = o.ClearCopperPause;
    // Only the contour around the cleared area is optional; the fill rows are written either way.
    if (o.ClearCopperOutline)
        converter.WriteOutlineLayer(kClearCopper, 0);
    converter.WriteLayer(kClearCopperClean, 0);
    converter.CutHeight = o.CutModeCutHeight;
    converter.UseToolChangePause = o.CutModePause;
    converter.WriteLayer(kCenterline, 0);
    converter.WriteOutlineLayer(kIsolation, 0);
    converter.WriteFooter();
    return true;
}

// Makes the layers the options ask for and fills them.
bool BuildLayers(Gerber2GCode& converter, const ImportGerberOptions& o)
{
    // The mark and drill layers are made even when no flash is selected; HasPaths then keeps them
    // out of the tool report.
    ImportLayer& marks = converter.GetLayer(kMarkPads);
    marks.ToolNumber = o.MarkPadsToolNumber;
    AddPadPoints(converter, marks, o.MarkPadsCircle, o.MarkPadsRectangle, o.MarkPadsOval, o.MarkPadsPolygon,
                 o.MarkPadsOther);
    ImportLayer& drills = converter.GetLayer(kDrillPads);
    drills.ToolNumber = o.DrillPadsToolNumber;
    AddPadPoints(converter, drills, o.DrillPadsCircle, o.DrillPadsRectangle, o.DrillPadsOval, o.DrillPadsPolygon,
                 o.DrillPadsOther);
    if (o.CutModeCenterline) {
        ImportLayer& centre = converter.GetLayer(kCenterline);
        centre.ToolNumber = o.CutModeToolNumber;
        centre.ToolDiameter = o.CutModeToolDiameter;
        if (o.UseTracks)
            AddCenterlines(converter, centre);
    }
    if (o.CutModeIsolation) {
        ImportLayer& isolation = converter.GetLayer(kIsolation);
        isolation.ToolNumber = o.CutModeToolNumber;
        isolation.ToolDiameter = o.CutModeToolDiameter;
        if (!IsolationPasses(converter, o))
            return false;
    }
    if (o.ClearCopperEnabled) {
        // Rows and contour of the clearing are cut with the same tool, so both layers get the same
        // number and diameter.
        for (const char* name : {kClearCopperClean, kClearCopper}) {
            ImportLayer& layer = converter.GetLayer(name);
            layer.ToolNumber = o.ClearCopperToolNumber;
            layer.ToolDiameter = o.ClearCopperToolDiameter;
        }
        if (!ClearCopper(converter, o))
            return false;
    }
    return true;
}

// Feeds the file's bytes to the reader; false when it stopped at an error.
bool ReadFile(Gerber2GCode& converter, const juce::MemoryBlock& bytes)
{
    constexpr size_t kChunk = 64 * 1024;
    GerberBlockFeeder feeder(converter.reader);
    const char* data = static_cast<const char*>(bytes.getData());
    const size_t size = bytes.getSize();
    for (size_t at = 0; at < size; at += kChunk) {
        // Stops at the first chunk the reader refuses; Finish is then not called, and the caller
        // takes the reason from the reader's first error.
        if (!feeder.Feed(std::string_view(data + at, std::min(kChunk, size - at))))
            return false;
        // An empty file never enters the loop, so size is not 0 here. A file of 100 KiB goes in as
        // 64 and 36 KiB and reports 0.64, then 1.
        converter.PostProgress(static_cast<double>(std::min(size, at + kChunk)) / static_cast<double>(size));
    }
    return feeder.Finish();
}

// The area polygons enclose (integer units squared): holes, turning the
// other way, count against it. A standard pad is one polygon of either turn.
double NetArea(const ClipperLib::Paths& polygons)
{
    double area = 0.0;
    for (const ClipperLib::Path& polygon : polygons)
        area += ClipperLib::Area(polygon);
    // The sign is dropped only after summing, so that holes still subtract: a square of 100 with a
    // hole of 16 turning the other way gives 84, and with both turns swapped -84 becomes 84 as
    // well.
    return std::fabs(area);
}

// Tells which objects add copper: dark ones whose shape encloses area. A
// flash or a track of an aperture of size 0, a region of fewer than three
// corners (or all on one line) add none, nor does a clear object. The
// shapes of flashes and pens are made once for each aperture.
class CopperTest {
public:
    explicit CopperTest(double curveTolerance) : tolerance(curveTolerance) {}

    bool AddsCopper(const GerberObject& object)
    {
        if (object.clear)
            return false;
        switch (object.kind) {
        case GerberObject::Flash:
            // The null test must come first, since the aperture is dereferenced when its shape is
            // made. Where the flash lies does not change the area, so one answer per aperture
            // serves all its flashes.
            return object.aperture != nullptr && object.points.size() == 1 &&
                   Known(pads, object.aperture, [&] {
                       return NetArea(GerberPadShape(*object.aperture, 0.0, tolerance)) > 0.0;
                   });
        case GerberObject::Track:
            return object.aperture != nullptr && !object.points.empty() && Known(pens, object.aperture, [&] {
                       GerberPointList pen;
                       return object.aperture->GetStrokeOutline(pen, tolerance) &&
                              NetArea({GerberToPath(pen, 0.0, 0.0)}) > 0.0;
                   });
        // A region has no aperture to remember an answer by, so its polygons are made anew for
        // each object.
        case GerberObject::Region: {
            if (object.points.size() < 3)
                return false;
            ClipperLib::Paths polygons;
            GetRegionPolygons(object, 0.0, tolerance, polygons);
            return NetArea(polygons) > 0.0;
        }
        default: return false;
        }
    }

private:
    template <typename Make>
    static bool Known(std::map<const GerberAperture*, bool>& cache, const GerberAperture* aperture, Make make)
    {
        // The key is the aperture's address, so a test must not outlive the reader's apertures;
        // DrawsSomething keeps its own only for the length of one call.
        const auto found = cache.find(aperture);
        if (found != cache.end())
            return found->second;
        return cache[aperture] = make();
    }

    double tolerance;
    // Two caches, because one aperture may enclose area as a pad and yet give no stroke outline as
    // a pen.
    std::map<const GerberAperture*, bool> pads, pens;
};

// A file read without error must still be a drawing: one whose blocks are
// mostly no Gerber codes, or whose objects add no copper, is no copper
// layer (an empty or truncated file, a macro never closed, text of another
// kind, only clear objects or apertures of size 0). False, with the
// reason, for those.
bool DrawsSomething(const GerberReader& reader, juce::String& error)
{
    const size_t blocks = reader.BlocksRead(), unknown = reader.UnknownBlocks();
    // Both conditions must hold: the minimum keeps a few odd blocks in a short file from
    // condemning it, and the share must exceed half. Once the minimum is reached, 6 unknown of 11
    // is refused and 5 of 10 is not.
    if (unknown >= kGerberMinUnknownBlocks && unknown * 2 > blocks) {
        error = "The file is mostly not Gerber: " + juce::String(static_cast<juce::int64>(unknown)) + " of its " +
                juce::String(static_cast<juce::int64>(blocks)) + " blocks are no Gerber code";
        return false;
    }
    const GerberObjectList& objects = reader.Objects();
    if (objects.empty()) {
        error = blocks == 0 ? juce::String("The Gerber file is empty")
                            : "The Gerber file draws nothing: it has no flash, track or region";
        return false;
    }
    CopperTest test(reader.CurveTolerance());
    size_t clear = 0;
    for (const auto& object : objects) {
        // The first object that adds copper settles it, so the clear count is complete only when
        // none does, which is when the message uses it.
        if (test.AddsCopper(*object))
            return true;
        clear += object->clear ? 1 : 0;
    }
    // Picks the word to fit the number: three objects, one of them clear, read as "3 objects, 1 is
    // clear (LPC) and 2 have no area".
    const auto count = [](size_t n, const char* one, const char* many) {
        return juce::String(static_cast<juce::int64>(n)) + " " + (n == 1 ? one : many);
    };
    error = "The Gerber file draws no copper: of its " + count(objects.size(), "object", "objects") + ", " +
            count(clear, "is", "are") + " clear (LPC) and " + count(objects.size() - clear, "has", "have") +
            " no area (an aperture of size 0, or a region whose corners enclose nothing)";
    return false;
}

} // namespace

// Both callbacks hold this object's address, so it must stay where it was built while the reader
// is in use. Comments found in the drawing are printed straight into the output during reading,
// which is why ConvertGerber sets the output before it feeds the first byte.
Gerber2GCode::Gerber2GCode()
    : reader(
          [this](const std::string& comment) {
              Printf("%s", comment.c_str());
              FlushLine();
          },
          theSettings.curveTolerance, [this](const std::string& leftOut) { AddMessage(leftOut.c_str()); })
{
}

void Gerber2GCode::PostProgress(double fraction, double limit)
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    // The unsigned difference stays right when the millisecond counter wraps round to 0. The flag
    // lets the very first message through, whatever the counter shows.
    if (progressPosted && now - lastProgress <= kProgressInterval)
        return;
    progressPosted = true;
    lastProgress = now;
    // The fraction covers one phase: with base 0.25 and four phases, 0.5 is posted as 0.375.
    MainForm_Progress_CB(std::min(limit, base + fraction / phases));
}

// Makes the contours of the selected copper, grown by offset, and adds them to the named outline
// layer. No objects or no passes is a success that adds nothing; a failure writes an error line to
// the output and leaves the contours gathered so far as they were.
bool BuildGerberOutlines(Gerber2GCode& converter, bool usePolygons, bool useTracks, bool usePads,
                         bool usePadsWithHoles, double offset, int passes, const juce::String& layerName)
{
    const GerberObjectList& objects = converter.reader.Objects();
    if (objects.empty() || passes < 1)
        return true;
    GerberCopperSelection selection;
    selection.usePolygons = usePolygons;
    selection.useTracks = useTracks;
    selection.usePads = usePads;
    selection.usePadsWithHoles = usePadsWithHoles;
    // Tracks that would keep the union busy for a minute or more are refused
    // with a reason of their own.
    if (GerberTrackWork(objects, selection, converter.reader.CurveTolerance()) > kGerberMaxTrackWork) {
        converter.Printf(";ERROR: Outline too complex; offset %g", offset);
        converter.FlushLine();
        return false;
    }
    ClipperLib::Paths copper;
    // A single pass fills only its share of the phase, hence the division by passes; the caller
    // moves base on between passes.
    const bool built = BuildGerberCopper(
        objects, converter.reader.Repeats(), selection, offset, converter.reader.CurveTolerance(), copper,
        [&converter, passes](double fraction) { converter.PostProgress(fraction / passes, 0.99); });
    if (!built) {
        converter.Printf(";ERROR: Outline; offset %g", offset);
        converter.FlushLine();
        return false;
    }
    // The polygons are kept as they are until they are written: each a
    // closed path of the layer.
    converter.GetLayer(layerName);
    ClipperLib::Paths& outlines = converter.OutlinePolygons(layerName);
    // The first pass hands its polygons over by a swap; later passes go behind them, moving each
    // point list instead of copying it.
    if (outlines.empty()) {
        outlines.swap(copper);
    } else {
        outlines.reserve(outlines.size() + copper.size());
        for (ClipperLib::Path& polygon : copper)
            outlines.push_back(std::move(polygon));
    }
    return true;
}

// Finds the polygons of a layer or adds an empty entry for it. The reference points into a vector
// element and is invalid once another outline layer is added.
ClipperLib::Paths& Gerber2GCode::OutlinePolygons(const juce::String& layerName)
{
    if (OutlineLayer* layer = FindOutlineLayer(layerName))
        return layer->polygons;
    outlineLayers.push_back(OutlineLayer{layerName, {}, {}});
    return outlineLayers.back().polygons;
}

Gerber2GCode::OutlineLayer* Gerber2GCode::FindOutlineLayer(const juce::String& layerName)
{
    for (OutlineLayer& layer : outlineLayers)
        if (layer.name == layerName)
            return &layer;
    return nullptr;
}

const Gerber2GCode::OutlineLayer* Gerber2GCode::FindOutlineLayer(const juce::String& layerName) const
{
    for (const OutlineLayer& layer : outlineLayers)
        if (layer.name == layerName)
            return &layer;
    return nullptr;
}

// Only notes the width; the polygons stay as they are and PolygonPath mirrors each vertex it hands
// out. Call it after the clearing rows are made: they are built from these contours and get
// mirrored with the layers, so they would otherwise be turned twice.
void Gerber2GCode::MirrorOutlines(double width)
{
    outlinesMirrored = true;
    outlineMirrorWidth = width;
}

size_t Gerber2GCode::CountOutlines(const juce::String& layerName) const
{
    const OutlineLayer* layer = FindOutlineLayer(layerName);
    if (layer == nullptr)
        return 0;
    // An empty order means the layer is not sorted yet, so the polygons count as they lie.
    return layer->order.empty() ? layer->polygons.size() : layer->order.size();
}

void Gerber2GCode::PolygonPath(const ClipperLib::Path& polygon, bool reversed, std::vector<ImportVertex>& vertices) const
{
    // The values a path of the layer would hold: millimetres, then mirrored.
    auto add = [&](const ClipperLib::IntPoint& p) {
        ImportVertex vertex;
        vertex.X = p.X / kGerberIntScale;
        // With a board width of 100, an X of 30 becomes 70.
        if (outlinesMirrored)
            vertex.X = outlineMirrorWidth - vertex.X;
        vertex.Y = p.Y / kGerberIntScale;
        vertex.Bulge = 0.0;
        vertices.push_back(vertex);
    };
    vertices.reserve(vertices.size() + polygon.size() + 1);
    for (const ClipperLib::IntPoint& p : polygon)
        add(p);
    // Repeats the first corner so that the path closes: a square of four corners gives five
    // vertices. Two points, or a polygon that already ends where it began, get none.
    if (polygon.size() > 2 && !(polygon.back() == polygon.front()))
        add(polygon.front());
    // Turns the whole vector and not just the vertices added here, so a reversed polygon needs an
    // empty vector to start with.
    if (reversed)
        std::reverse(vertices.begin(), vertices.end()); // every bulge is 0
}

// Works out the cutting order without touching the polygons: only the two ends of each path are
// computed, and the result is a list of indices that CountOutlines and OutlinePath follow from
// then on.
void Gerber2GCode::SortOutlines(const juce::String& layerName)
{
    OutlineLayer* layer = FindOutlineLayer(layerName);
    if (layer == nullptr || layer->polygons.empty())
        return;
    std::vector<ImportPathEnds> ends(layer->polygons.size());
    std::vector<ImportVertex> path;
    for (size_t i = 0; i < layer->polygons.size(); ++i) {
        const ClipperLib::Path& polygon = layer->polygons[i];
        if (polygon.empty())
            continue;
        // The first vertex and the last one of the path (the first again
        // when the polygon is closed by it).
        path.clear();
        // A path of just these two points gets the same scaling and mirroring as the full one, and
        // two points are too few to be closed.
        PolygonPath(ClipperLib::Path{polygon.front(), polygon.back()}, false, path);
        const ImportVertex& first = path.front();
        // Must follow the closing rule of PolygonPath, otherwise the order would be worked out
        // from ends the written path does not have.
        const ImportVertex& last = polygon.size() > 2 && !(polygon.back() == polygon.front()) ? path.front() : path.back();
        ends[i] = ImportPathEnds{first.X, first.Y, first.Z, last.X, last.Y, last.Z, false};
    }
    layer->order = ImportPathOrder(ends, true);
    // Every outline is taken: with no empty polygon the order holds them all.
    if (layer->order.empty())
        layer->polygons.clear();
}

// Appends contour i, which must be below CountOutlines, as millimetre vertices. Before sorting, i
// is the polygon's own index; afterwards it is the place in the sorted order.
void Gerber2GCode::OutlinePath(const juce::String& layerName, size_t i, std::vector<ImportVertex>& vertices) const
{
    const OutlineLayer* layer = FindOutlineLayer(layerName);
    if (layer == nullptr)
        return;
    if (layer->order.empty()) {
        PolygonPath(layer->polygons[i], false, vertices);
        return;
    }
    // One number carries both the polygon's index and a flag bit for cutting it backwards, so the
    // flag is masked out before indexing.
    const size_t entry = layer->order[i];
    PolygonPath(layer->polygons[entry & ~kImportPathReversed], (entry & kImportPathReversed) != 0, vertices);
}

void Gerber2GCode::WriteOutlineLayer(const juce::String& layerName, int loopNumber)
{
    const ImportLayer* layer = FindLayer(layerName);
    if (layer == nullptr)
        return;
    // The vertices are made contour by contour through the callback, so the layer is never held a
    // second time as a full set of paths.
    WriteLayerPaths(*layer, CountOutlines(layerName),
                    [this, &layerName](size_t i, std::vector<ImportVertex>& vertices) {
                        OutlinePath(layerName, i, vertices);
                    },
                    loopNumber);
}

void Gerber2GCode::MoveOutlinesToLayers()
{
    for (OutlineLayer& outline : outlineLayers) {
        ImportLayer& layer = GetLayer(outline.name);
        // Goes through OutlinePath, so the copied paths already have the sorted order, direction
        // and mirroring.
        for (size_t i = 0; i < CountOutlines(outline.name); ++i)
            OutlinePath(outline.name, i, layer.AddPath().Vertices);
        // Emptied once copied, so that the same contours are not counted or written twice.
        outline.polygons.clear();
        outline.order.clear();
    }
}

bool ConvertGerber(Gerber2GCode& converter, const ImportGerberOptions& o, Interpreter::LineListCls& program,
                   juce::String& error)
{
    // Options out of their ranges (a record not loaded from the settings)
    // are refused before anything is read, as for the other imports.
    if (!o.Validate(error))
        return false;
    const juce::File file(o.FileName.substring(0, Interpreter::LineListCls::pathCapacity - 1));
    // The file is read as bytes, whatever the length of its lines; only a
    // regular file is read (a FIFO or a device reports a size of 0, which
    // is no empty drawing).
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, kGerberMaxFileBytes, bytes, &failure)) {
        error = (failure == FileRead::Failure::NotRegular ? "not a regular file: "
                 : failure == FileRead::Failure::TooLarge ? "file larger than " +
                                                                juce::String(kGerberMaxFileBytes / (1024 * 1024)) +
                                                                " MB: "
                                                          : "cannot read ") +
                o.FileName;
        return false;
    }

    const std::string_view text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    if (ImportText::LooksBinary(text)) {
        error = "The file is not a Gerber file: it holds binary data";
        return false;
    }
    // Reading is one phase, isolation a second, and clearing two more, its contours and its rows.
    // Clearing without isolation still counts four, because ClearCopper sets base to 3 / 4 after
    // its contours.
    converter.phases = o.ClearCopperEnabled ? 4.0 : o.CutModeIsolation ? 2.0 : 1.0;
    converter.base = 0.0;
    MainForm_Progress_CB(0.0);
    converter.reader.Reset();
    converter.reader.SetCurveTolerance(theSettings.curveTolerance);
    converter.SetOutput(&program);
    // Prints a single percent sign. Failures before this point leave the output untouched; later
    // ones still reach the closing sign below.
    converter.Printf("%%");
    converter.FlushLine();

    bool ok = ReadFile(converter, bytes);
    converter.base = 1.0 / converter.phases;
    if (!ok) {
        // The reader words its error as a program comment, so the leading semicolon is removed for
        // the message.
        error = juce::String(converter.reader.FirstError().c_str()).trimCharactersAtStart(";");
    } else if (!DrawsSomething(converter.reader, error)) {
        ok = false;
        converter.Printf(";ERROR: %s", error.toRawUTF8());
        converter.FlushLine();
    } else {
        ok = BuildLayers(converter, o);
        // The layers hold all that is written: the objects are not needed
        // any more, and their memory is free for the program.
        converter.reader.Clear();
        // WriteProgram states its own reason, whereas BuildLayers only returns false after an
        // error line has gone to the output, hence the general text here.
        if (ok)
            ok = WriteProgram(converter, o, error);
        else
            error = "the copper outlines could not be made";
    }
    // Also frees the objects on the branches that failed before any layer was built.
    converter.reader.Clear();
    converter.Printf("%%");
    converter.FlushLine();
    MainForm_Progress_CB(0.0);
    // Asked last, because the closing line can fail as well. An earlier reason is kept, since this
    // is looked at only when all else succeeded.
    if (ok && converter.Failed()) {
        error = converter.FailureText();
        ok = false;
    }
    return ok;
}

bool Gerber2GCodeThread::Convert(Interpreter::LineListCls& staged, juce::String& error)
{
    // A new converter for each run starts without outline layers, mirroring or progress from the
    // run before.
    Gerber2GCode converter;
    const bool ok = ConvertGerber(converter, options, staged, error);
    // Posted on failure too, as the messages may tell what was left out; the source path is set
    // only on success.
    PostMessages(converter.Messages());
    if (ok)
        SetSourcePath(options.FileName);
    return ok;
}

Gerber2GCodeThread& TheGerber2GCodeThread()
{
    static Gerber2GCodeThread thread;
    return thread;
}

bool StartGerber2GCode(const ImportGerberOptions& options)
{
    Gerber2GCodeThread& thread = TheGerber2GCodeThread();
    // The options are copied inside the callback, so StartImportThread decides whether and when
    // the thread's own set is replaced.
    return StartImportThread(thread, [&] { thread.options.CopyFrom(options); });
}
