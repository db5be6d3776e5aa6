/*
 * Turns the layers held by an import writer into the lines of a program. The options are validated
 * and the pass heights worked out first, so a refusal there leaves the program as it was. Then the
 * writer gets its output and settings, the paths are prepared and checked, and the number of moves
 * is bounded before the header goes out. The pass loop replaces the cut height copied from the
 * options.
 */
#include "converters/dxf/CadProgram.h"

#include "converters/options/ImportOptions.h"
#include "converters/writer/ImportWriter.h"

#include <algorithm>

void ApplyCadOptions(ImportWriter& w, const ImportCADOptions& o)
{
    w.SourceName = o.FileName;
    w.ScriptEnabled = o.ScriptEnabled;
    w.Mode = o.Mode;
    w.Plane = o.Plane;
    w.Extents = o.Extents;
    w.TabEnabled = o.TabEnabled;
    w.TabDistance = o.TabDistance;
    w.TabSize = o.TabSize;
    w.TangKnifeEnabled = o.TangKnifeEnabled;
    w.FeedSpeed = o.FeedSpeed;
    w.PlungeSpeed = o.PlungeSpeed;
    w.UseToolChange = o.UseToolChange;
    w.UseToolChangePause = o.UseToolChangePause;
    w.UseSpindle = o.UseSpindle;
    w.SpindleSpeed = o.SpindleSpeed;
    w.UseFlood = o.UseFlood;
    w.UseMist = o.UseMist;
    w.BottomOffSpindle = o.BottomOffSpindle;
    w.BottomOffFlood = o.BottomOffFlood;
    w.BottomOffMist = o.BottomOffMist;
    w.BottomOffDelay = o.BottomOffDelay;
    w.BottomOffPause = o.BottomOffPause;
    w.TopOffSpindle = o.TopOffSpindle;
    w.TopOffFlood = o.TopOffFlood;
    w.TopOffMist = o.TopOffMist;
    w.TopOffDelay = o.TopOffDelay;
    w.TopOffPause = o.TopOffPause;
    w.TopOnSpindle = o.TopOnSpindle;
    w.TopOnFlood = o.TopOnFlood;
    w.TopOnMist = o.TopOnMist;
    w.TopOnDelay = o.TopOnDelay;
    w.TopOnPause = o.TopOnPause;
    w.BottomOnSpindle = o.BottomOnSpindle;
    w.BottomOnFlood = o.BottomOnFlood;
    w.BottomOnMist = o.BottomOnMist;
    w.BottomOnDelay = o.BottomOnDelay;
    w.BottomOnPause = o.BottomOnPause;
    w.SafeHeightEnabled = o.SafeHeightEnabled;
    w.SafeHeight = o.SafeHeight;
    w.StartHeight = o.StartHeight;
    w.CutHeight = o.CutHeight;
    // WriteCadProgram switches UVW on after this call when the options ask for it; calling this
    // again later would turn those axes off.
    w.AxesXYZ = true;
    w.AxesABC = false;
    w.AxesUVW = false;
    w.Scale = o.EffectiveScale();
}

namespace {

// Ascending tool number, equal numbers by name.
std::vector<ImportLayer*> SortedLayers(ImportWriter& writer)
{
    std::vector<ImportLayer*> layers;
    writer.BeginLayerIteration();
    while (ImportLayer* layer = writer.NextLayer())
        layers.push_back(layer);
    // Tools 2 "B", 1 "Z" and 2 "A" come out as 1 "Z", 2 "A", 2 "B". Layers equal in both keys keep
    // the writer's order.
    std::stable_sort(layers.begin(), layers.end(), [](const ImportLayer* a, const ImportLayer* b) {
        if (a->ToolNumber != b->ToolNumber)
            return a->ToolNumber < b->ToolNumber;
        return a->Name.compare(b->Name) < 0;
    });
    return layers;
}

} // namespace

bool WriteCadProgram(ImportWriter& writer, const ImportCADOptions& o, Interpreter::LineListCls& program,
                     juce::String& error)
{
    if (!o.Validate(error))
        return false;
    std::vector<double> passes;
    if (!o.DepthPasses(passes, error))
        return false;
    writer.SetOutput(&program);
    writer.WriteLine("%");
    ApplyCadOptions(writer, o);
    // UVW output cuts the arcs even when InterpolateArcs is off. This comes before the copy below,
    // so that the copy sees the vertices that replaced the arcs.
    if (o.InterpolateArcs || o.UseUVW)
        writer.LinearizeArcs();
    if (o.UseUVW) {
        writer.AxesUVW = true;
        writer.CopyXYZToUVW();
    }
    if (!writer.PreparePaths()) {
        error = writer.FailureText();
        return false;
    }
    if (!writer.CheckLayerNames(error))
        return false;
    if (writer.CountPaths() == 0) {
        error = "The drawing has no path to cut: the program would hold no move";
        return false;
    }
    // Every pass and loop writes every vertex again: a program beyond this
    // many moves is refused rather than written.
    constexpr double kMaxMoves = 1e8;
    double vertices = 0.0;
    for (const ImportLayer* layer : writer.Layers())
        for (const auto& path : layer->Paths)
            vertices += static_cast<double>(path->Vertices.size());
    // 2000000 vertices, 10 passes and 6 loops give 120000000 and are refused; 5 loops give exactly
    // 100000000 and pass. In double the product cannot overflow as an integer could.
    if (vertices * static_cast<double>(passes.size()) * std::max(o.Loops, 1) > kMaxMoves) {
        error = "The program would have more than 100000000 moves: fewer depth passes or loops are needed";
        return false;
    }
    writer.WriteHeader();
    const int loops = std::max(o.Loops, 1);
    for (const double height : passes) {
        writer.StartHeight = o.StartHeight;
        writer.CutHeight = height;
        const std::vector<ImportLayer*> layers = SortedLayers(writer);
        // Two layers A and B with 2 loops give A B A B at one height before the next height
        // starts. Loops are numbered from 1, or 0 when nothing is repeated.
        for (int loop = 1; loop <= loops; ++loop)
            for (ImportLayer* layer : layers)
                writer.WriteLayer(layer->Name, o.Loops < 2 ? 0 : loop);
    }
    writer.WriteFooter();
    writer.WriteLine("%");
    if (writer.Failed()) {
        error = writer.FailureText();
        return false;
    }
    return true;
}
