/*
 * Turns layers of paths into the lines of a program. WriteHeader comes first and sets plane,
 * distance mode and units; the layer methods then write the moves, and WriteFooter switches
 * spindle and coolant off and ends the script. The emitters MoveUp, MoveDown, MoveLine and MoveArc
 * share the last written position in current, held in output units, together with the last feed
 * and the switch states, so that unchanged words and codes can be left out. Text gathers in line
 * until FlushLine passes it to output. An open script is asked before a move and can take its
 * place.
 */
#include "converters/writer/ImportWriter.h"

#include "converters/script/ImportScript.h"
#include "converters/writer/ImportText.h"
#include "core/CodePage.h"
#include "core/NumberText.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

constexpr double kPositionTolerance = 1e-11; // a word is due when its axis moves more than this
constexpr double kHeightTolerance = 1e-5;    // retract and plunge heights
constexpr double kArcBulge = 1e-10;          // a bulge above this (magnitude) makes an arc
constexpr double kKnifeMinTurn = 0.01;       // degrees
constexpr double kRadToDeg = 57.29577951308232;
// The words of one move: its code, the nine axes and the feed.
constexpr size_t kMoveWordsSize = 4 + (kAxisCount + 1) * (2 + kNumberTextSize);

// Infinity counts as unknown too, so neither it nor NaN passes for a coordinate.
bool Known(double value)
{
    return std::isfinite(value);
}

// Unknown, or farther from value than tolerance.
bool Differs(double currentValue, double value, double tolerance)
{
    return !Known(currentValue) || std::fabs(currentValue - value) > tolerance;
}

AxisVector Scaled(const ImportVertex& vertex, double scale)
{
    AxisVector axes = vertex.Axes();
    if (scale != 1.0) // times 1 changes no value, not even NaN or -0
        axes.Scale(scale);
    return axes;
}

// Control characters of outside text would start new program lines.
// The text whole, as single-byte program text, control characters as blanks.
std::string CodePageLine(const juce::String& text)
{
    // A character takes at least one byte in UTF-8, so the UTF-8 size is room enough for
    // single-byte text. The string is then cut to the length really written.
    std::string bytes(text.getNumBytesAsUTF8() + 1, '\0');
    bytes.resize(static_cast<size_t>(StringToCodePage(text, bytes.data(), static_cast<int>(bytes.size()),
                                                      theCodePageEncoder)));
    // The comparison is made unsigned; as signed char, letters above 0x7f would be negative and
    // turn into blanks.
    for (char& c : bytes)
        if (static_cast<unsigned char>(c) < 0x20)
            c = ' ';
    return bytes;
}

} // namespace

ImportWriter::ImportWriter() : layerMap(101)
{
    // An unset position differs from every target, so the first known value of an axis is written.
    current.SetUnset();
    knifeAngle = kAxisUnset;
    Offset.Zero();
    inchOutput = theSettings.units == 1;
    // A tolerance that is NaN, infinite, zero or negative leaves the default in place.
    if (std::isfinite(theSettings.curveTolerance) && theSettings.curveTolerance > 0.0)
        CurveTolerance = theSettings.curveTolerance;
    ScriptFile = ImportScript::ProfileScriptFile();
}

ImportWriter::~ImportWriter()
{
    // The script was opened on this writer, so it ends while the members are still alive.
    EndScript();
}

void ImportWriter::Fail(const juce::String& reason)
{
    // The first reason is kept, since later failures often follow from it. An empty reason gets a
    // text, because an empty failure means that nothing has failed.
    if (failure.isEmpty())
        failure = reason.isNotEmpty() ? reason : juce::String("Import failed");
}

// ---- Layers

ImportLayer& ImportWriter::GetLayer(const juce::String& name)
{
    if (ImportLayer* existing = FindLayer(name))
        return *existing;
    // layerStore owns the layer and layerMap only points to it. The layer has its own allocation,
    // so the pointer survives growth of the vector.
    layerStore.push_back(std::make_unique<ImportLayer>());
    ImportLayer* layer = layerStore.back().get();
    layer->Name = name;
    layerMap.set(name, layer);
    return *layer;
}

ImportLayer* ImportWriter::FindLayer(const juce::String& name) const
{
    return layerMap.contains(name) ? layerMap[name] : nullptr;
}

std::vector<ImportLayer*> ImportWriter::Layers() const
{
    std::vector<ImportLayer*> layers;
    layers.reserve(layerStore.size());
    // The layers come in the order of the hash map, not in the order of their creation.
    for (juce::HashMap<juce::String, ImportLayer*>::Iterator it(layerMap); it.next();)
        layers.push_back(it.getValue());
    return layers;
}

void ImportWriter::BeginLayerIteration()
{
    // The iteration runs over a snapshot: a layer added after this call is not visited until the
    // next call.
    iteration = Layers();
    iterationIndex = 0;
}

ImportLayer* ImportWriter::NextLayer()
{
    return iterationIndex < iteration.size() ? iteration[iterationIndex++] : nullptr;
}

int ImportWriter::CountPaths() const
{
    int count = 0;
    for (const auto& layer : layerStore)
        count += layer->CountPaths();
    return count;
}

// ---- Line buffer

void ImportWriter::Printf(const char* format, ...)
{
    if (output == nullptr)
        return;
    // Most lines begin with a code of fixed text ("G01 ", " F"): no need to
    // format it.
    if (std::strchr(format, '%') == nullptr) {
        line += format;
        return;
    }
    va_list args;
    va_start(args, format);
    // The first vsnprintf uses up args, so a second formatting at full length needs its own copy.
    va_list again;
    va_copy(again, args);
    char text[kLineSize];
    const int written = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // vsnprintf returns the length without the terminating zero. A result equal to the buffer size
    // therefore already means a cut text and takes the second way.
    if (written > 0 && written < static_cast<int>(sizeof text)) {
        line.append(text, static_cast<size_t>(written));
    } else if (written > 0) {
        // Longer than the usual line: formatted again at its full length.
        const size_t at = line.size();
        // One extra byte takes the terminating zero that vsnprintf writes; the second resize
        // removes it from the line again.
        line.resize(at + static_cast<size_t>(written) + 1);
        std::vsnprintf(&line[at], static_cast<size_t>(written) + 1, format, again);
        line.resize(at + static_cast<size_t>(written));
    }
    va_end(again);
}

void ImportWriter::AppendNumber(double value)
{
    char number[kNumberTextSize];
    const int length = SPrintNumber(number, value);
    if (length > 0 && output != nullptr)
        line.append(number, static_cast<size_t>(length));
}

char ImportWriter::AxisLetter(char letter) const
{
    static const char kPlaneLetters[3][7] = {"XYZIJK", "ZXYKIJ", "YZXJKI"};
    switch (letter) {
    case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        return letter;
    case 'X': case 'Y': case 'Z': case 'I': case 'J': case 'K':
        // The XY plane writes the letters as they are.
        if (Plane != 1 && Plane != 2)
            return letter;
        break;
    default:
        return '?';
    }
    // The position in the XY row selects the letter in the row of the plane. With Plane 1, 'X' is
    // at 0 and gives 'Z', and 'I' is at 3 and gives 'K'.
    const char* const mapped = std::strchr(kPlaneLetters[0], letter);
    return kPlaneLetters[Plane][mapped - kPlaneLetters[0]];
}

// MoveLine takes its letters from here by axis index while the other emitters use AxisLetter, so
// the two tables must agree.
const char* ImportWriter::MoveLetters(int plane)
{
    // The machine letters of X to W for each plane (AxisLetter).
    static const char kLetters[3][kAxisCount + 1] = {"XYZABCUVW", "ZXYABCUVW", "YZXABCUVW"};
    return kLetters[plane == 1 || plane == 2 ? plane : 0];
}

void ImportWriter::AppendAxisLetter(char letter)
{
    AppendChar(AxisLetter(letter));
}

void ImportWriter::FlushLine()
{
    EndLine(line.data(), line.size());
    // The line is emptied even when nothing was stored, so its text cannot run into the next line.
    line.clear();
}

void ImportWriter::EndLine(const char* text, size_t length)
{
    // A line the interpreter would refuse fails the import instead: the
    // program is then not loaded at all rather than refused when it runs.
    if (output != nullptr && length > static_cast<size_t>(kMaxLineBytes))
        Fail("A program line of " + juce::String(static_cast<juce::int64>(length)) +
             " characters was written; a program line holds at most " + juce::String(kMaxLineBytes));
    else if (output != nullptr && output->AddLine(static_cast<int>(length), text) == 0)
        Fail("Out of memory while the program was written");
}

void ImportWriter::WriteLine(const juce::String& text)
{
    line += CodePageLine(text);
    FlushLine();
}

bool ImportWriter::CheckLayerNames(juce::String& error) const
{
    for (const auto& layer : layerStore) {
        // WriteLayer writes nothing for a layer without paths, so the length of its name does not
        // matter.
        if (layer->CountPaths() == 0)
            continue;
        // The length is taken after conversion, as WriteLayerComment writes the name in that form;
        // the UTF-8 length can be greater.
        const size_t bytes = CodePageLine(layer->Name).size();
        if (bytes > static_cast<size_t>(kMaxLayerNameBytes)) {
            error = "The layer name \"" + ImportText::ShownValue(layer->Name.toStdString()) + "\" has " +
                    juce::String(static_cast<juce::int64>(bytes)) + " characters; a program line holds a layer name of at most " +
                    juce::String(kMaxLayerNameBytes);
            return false;
        }
    }
    return true;
}

// ---- Helpers of the emitters

AxisVector ImportWriter::TargetToOutput(const AxisVector& target) const
{
    AxisVector out = target;
    if (inchOutput)
        out.MmToInch();
    return out;
}

void ImportWriter::AppendFeedIfChanged(double feed)
{
    // Plunges and cuts share lastFeed. With plunge 300 and feed 1200, the plunge line gets F300,
    // the first cut after it F1200 and the following cuts no F word.
    if (feed != lastFeed) {
        Printf(" F");
        AppendNumber(feed);
        lastFeed = feed;
    }
}

void ImportWriter::WriteSpindleStart()
{
    Printf("M03");
    // A speed of zero or one already written gives a plain M03 without an S word.
    if (SpindleSpeed > 0.0 && SpindleSpeed != lastSpindleSpeed) {
        Printf(" S");
        AppendNumber(SpindleSpeed);
        lastSpindleSpeed = SpindleSpeed;
    }
    FlushLine();
    spindleOn = true;
}

void ImportWriter::WriteSwitch(bool& state, bool newState, const char* code)
{
    if (state == newState)
        return;
    Append(code);
    FlushLine();
    state = newState;
}

void ImportWriter::WriteCoolantOff(const char* code)
{
    if (!floodOn && !mistOn)
        return;
    Append(code);
    FlushLine();
    // M09 stops flood and mist together, so both flags are cleared even when only one was to be
    // switched off. A later request then writes M07 or M08 again.
    floodOn = mistOn = false;
}

void ImportWriter::WriteEventActions(bool switchOff, bool spindle, bool flood, bool mist, double delay, bool pause)
{
    // A false spindle, flood or mist means "leave alone", not "switch off"; switchOff alone gives
    // the direction. The switching comes before the dwell and the dwell before the pause.
    if (switchOff) {
        if (spindle)
            WriteSwitch(spindleOn, false, "M05");
        if ((flood && floodOn) || (mist && mistOn))
            WriteCoolantOff("M09");
    } else {
        if (spindle && !spindleOn)
            WriteSpindleStart();
        if (flood)
            WriteSwitch(floodOn, true, "M08");
        if (mist)
            WriteSwitch(mistOn, true, "M07");
    }
    if (delay > 0.0) {
        Printf("G04 P");
        AppendNumber(delay);
        FlushLine();
    }
    if (pause) {
        Printf("M00");
        FlushLine();
    }
}

void ImportWriter::SpindleAndCoolantOn()
{
    if (UseFlood)
        WriteSwitch(floodOn, true, "M08");
    if (UseMist)
        WriteSwitch(mistOn, true, "M07");
    if (UseSpindle && !spindleOn)
        WriteSpindleStart();
}

void ImportWriter::SpindleAndCoolantOff()
{
    // The Use options are not asked here, because event actions may have switched something on
    // that those options leave out.
    WriteSwitch(spindleOn, false, "M05");
    WriteCoolantOff("M09");
}

void ImportWriter::CancelToolOffset()
{
    // An offsetTool of 0 or less means that no offset is active, so calling this twice writes one
    // G49.
    if (offsetTool > 0) {
        Printf("G49");
        FlushLine();
        offsetTool = -1;
    }
}

// ---- Output

void ImportWriter::WriteHeader()
{
    // A script left from an earlier run must not receive the calls of this one.
    EndScript();
    if (ScriptEnabled) {
        script = ImportScript::Open(*this, ScriptFile);
        if (script != nullptr) {
            script->CallHeader(SourceName);
            // Called for its side effect: a script that failed in its header is closed here, and
            // the program is written without it.
            EndScriptAfterFailure(false);
        }
    }

    Append(Plane == 1 ? "G18" : (Plane == 2 ? "G19" : "G17"));
    FlushLine();
    Printf("G90");
    FlushLine();
    Append(inchOutput ? "G20" : "G21");
    FlushLine();

    firstLayer = true;
    // The first traverse states X and Y whatever current holds.
    forceXY = true;
    if (SafeHeightEnabled)
        MoveUp();
    // With tool changes the spindle has to wait until LayerChange has put the tool in.
    if (!UseToolChange)
        SpindleAndCoolantOn();
}

void ImportWriter::WriteLayer(const juce::String& layerName, int loopNumber)
{
    ImportLayer* layer = FindLayer(layerName);
    // Tested before LayerChange, so a missing or empty layer causes no tool change and no comment.
    if (layer == nullptr || layer->Paths.empty())
        return;
    LayerChange(*layer, loopNumber);
    for (const auto& pathPointer : layer->Paths)
        WritePath(pathPointer->Vertices);
}

void ImportWriter::WriteLayerPaths(const ImportLayer& layer, size_t count, const PathSource& pathAt, int loopNumber)
{
    if (count == 0)
        return;
    LayerChange(layer, loopNumber);
    // One vector is reused for all paths, so only the path being written is held in memory. It is
    // emptied before each call, which lets pathAt simply append.
    std::vector<ImportVertex> vertices;
    for (size_t i = 0; i < count; ++i) {
        vertices.clear();
        pathAt(i, vertices);
        WritePath(vertices);
    }
}

void ImportWriter::WritePath(const std::vector<ImportVertex>& v)
{
    // From here a path goes through a traverse to its first vertex, a plunge, its segments and a
    // retract. A path of one vertex has no segments and becomes a plunge at that point.
    if (v.empty())
        return;
    const bool knife = TangKnifeEnabled && Mode == 0;
    // 3D output without a safe height still lifts before each traverse.
    const bool lift3D = !SafeHeightEnabled && Mode == 1;
    AxisVector target = Scaled(v[0], Scale);
    if (lift3D)
        RetractBeforeTraverse3D(target);
    if (SafeHeightEnabled || lift3D) {
        // The traverse keeps the present height, and the path's own Z is reached by MoveDown
        // afterwards. current is in output units and target is not yet converted, hence
        // FromOutput.
        target.Z = FromOutput(current.Z);
        if (lift3D && AxesUVW)
            target.W = FromOutput(current.W);
    }
    MoveLine(true, target);

    if (SafeHeightEnabled || Mode == 0 || lift3D) {
        AxisVector down = target;
        // target.Z now holds the traverse height, so the depth is taken from the vertex again. In
        // mode 0 MoveDown uses CutHeight instead.
        if (Mode == 1)
            down.Z = v[0].Z * Scale;
        // The knife gets its first direction before the plunge, while it is still up.
        if (knife && v.size() >= 2)
            TangentKnifeRotate(v[0], v[1], true);
        MoveDown(&down);
        // RetractBeforeTraverse3D may have lifted W along with Z. It returns to the vertex's own W
        // at plunge speed before the cut begins.
        if (lift3D && AxesUVW && Known(v[0].W)) {
            const double w = ToOutput(v[0].W * Scale);
            if (Differs(current.W, w, kPositionTolerance)) {
                Printf("G01 W");
                AppendNumber(w);
                AppendFeedIfChanged(ToOutput(PlungeSpeed));
                FlushLine();
                current.W = w;
            }
        }
    }

    // The loop stops one short of the end because each step needs an end point; the last vertex's
    // bulge is thus never read.
    for (size_t k = 0; k + 1 < v.size(); ++k) {
        const AxisVector end = Scaled(v[k + 1], Scale);
        if (std::fabs(v[k].Bulge) > kArcBulge) {
            const double sx = v[k].X * Scale;
            const double sy = v[k].Y * Scale;
            // The bulge is a ratio and does not change with the scale, so only the points are
            // scaled.
            const BulgeArc arc = BulgeToArc(sx, sy, end.X, end.Y, v[k].Bulge);
            const double i = arc.CenterX - sx;
            const double j = arc.CenterY - sy;
            // Equal end points give a chord of 0 and a centre on the start, so i and j are both 0.
            // Such an arc has no radius and goes on to be written as a line.
            if (!(i == 0.0 && j == 0.0)) {
                if (knife && k > 0)
                    TangentKnifeRotate(v[k], v[k + 1], false);
                MoveArc(v[k].Bulge > 0.0, end, i, j, arc.Angle);
                continue;
            }
        }
        if (knife && k > 0)
            TangentKnifeRotate(v[k], v[k + 1], false);
        MoveLine(false, end);
    }

    // In mode 1 without a safe height the tool stays down here; the next path lifts it before its
    // traverse if there is one to make.
    if (SafeHeightEnabled || Mode == 0)
        MoveUp();
}

void ImportWriter::WriteDrillLayer(const juce::String& layerName)
{
    ImportLayer* layer = FindLayer(layerName);
    if (layer == nullptr || layer->Paths.empty())
        return;
    LayerChange(*layer, 0);
    // Each vertex is a hole of its own, whichever path it belongs to, and bulges play no part.
    for (const auto& path : layer->Paths)
        for (const ImportVertex& vertex : path->Vertices) {
            AxisVector target = Scaled(vertex, Scale);
            if (SafeHeightEnabled)
                target.Z = FromOutput(current.Z);
            MoveLine(true, target);
            MoveDown(&target);
            MoveUp();
        }
}

void ImportWriter::WriteFooter()
{
    SpindleAndCoolantOff();
    CancelToolOffset();
    // The hook runs after spindle, coolant and tool offset are off, and needs the script still
    // open.
    ScriptHook("onImportFooter");
    EndScript();
}

void ImportWriter::LayerChange(const ImportLayer& layer, int loopNumber)
{
    // WriteHeader has already lifted the tool for the first layer. For later ones it leaves the
    // work before a tool change or pause.
    if (!firstLayer && SafeHeightEnabled)
        MoveUp();
    firstLayer = false;
    // Layers that follow each other with the same numbered tool run on without a break: for tools
    // 1, 1, 2 the second layer gets no comment, script call or pause. Tool 0 never matches.
    // currentTool is set further down only when UseToolChange is on.
    if (currentTool > 0 && currentTool == layer.ToolNumber)
        return;
    if (UseToolChange) {
        SpindleAndCoolantOff();
        CancelToolOffset();
    }
    WriteLayerComment(layer, loopNumber);
    if (script != nullptr)
        EndScriptAfterFailure(script->CallLayerChange(layer.Name, layer.ToolNumber, layer.ToolDiameter));
    if (UseToolChangePause) {
        Printf("M00");
        FlushLine();
    }
    if (UseToolChange) {
        const int tool = layer.ToolNumber;
        // Tool 0 does not identify a tool, so its change is written each time.
        if (tool == 0 || tool != currentTool) {
            Printf("T%d M06", tool);
            FlushLine();
            currentTool = tool;
        }
        // The length offset has the number of the tool; tool 0 gets none.
        if (tool > 0 && tool != offsetTool) {
            CancelToolOffset();
            Printf("G43 H%d", currentTool);
            FlushLine();
            offsetTool = currentTool;
        }
        // Spindle and coolant start again only with the new tool in place and its offset active.
        SpindleAndCoolantOn();
    }
    // The next move states X and Y even if they are unchanged, so the layer starts from a position
    // written out in full.
    forceXY = true;
}

void ImportWriter::WriteLayerComment(const ImportLayer& layer, int loopNumber)
{
    // "%.4f" with '.' whatever the locale.
    auto fixed = [this](const char* label, double value, const char* unit) {
        char number[kNumberTextSize];
        std::snprintf(number, sizeof number, "%.4f", value);
        // snprintf follows the locale and may write 1,5000, which becomes 1.5000 here.
        for (char* c = number; *c != '\0'; ++c)
            if (*c == ',')
                *c = '.';
        Printf(";  %s: %s%s%s", label, number, unit[0] != '\0' ? " " : "", unit);
        FlushLine();
    };
    if (loopNumber > 0) {
        Printf(";  Loop: %d", loopNumber);
        FlushLine();
    }
    // CodePageLine turns a line break in the name into a blank. Without that, the rest of the name
    // would stand outside the comment as a program line.
    line += ";  Layer: " + CodePageLine(layer.Name);
    FlushLine();
    fixed("Feed Speed", ToOutput(FeedSpeed), "");
    fixed("Plunge Speed", ToOutput(PlungeSpeed), "");
    if (SafeHeightEnabled)
        fixed("Safe Height", ToOutput(SafeHeight), "");
    if (Mode == 0) {
        fixed("Start Height", ToOutput(StartHeight), "");
        fixed("Cut Height", ToOutput(CutHeight), "");
    }
    if (layer.ToolNumber > 0) {
        Printf(";  Tool Number: %d", layer.ToolNumber);
        FlushLine();
    }
    if (layer.ToolDiameter > 0.0)
        fixed("Tool Diameter", ToOutput(layer.ToolDiameter), inchOutput ? "in" : "mm");
}

// ---- Emitters

void ImportWriter::MoveUp()
{
    const double safe = ToOutput(SafeHeight);
    const double start = ToOutput(StartHeight);
    const double feed = ToOutput(FeedSpeed);
    // The script is asked only when there is a height to move. If the hook returns true it has
    // done the move, and nothing below is written, event actions included.
    if (Differs(current.Z, safe, kHeightTolerance) && ScriptHook("onImportMoveUp"))
        return;
    // An unknown height means that no plunge has been made yet, so there is nothing to switch off
    // at the bottom.
    if (Known(current.Z))
        WriteEventActions(true, BottomOffSpindle, BottomOffFlood, BottomOffMist, BottomOffDelay, BottomOffPause);
    if (Mode == 0) {
        if (!SafeHeightEnabled) {
            // With a safe height the tool leaves the material at feed speed and goes on in rapid:
            // cut -2, start 1 and safe 10 give G01 Z1, then G00 Z10. From the start height itself
            // only the G00 is needed.
            RetractToStartHeight2D();
        } else if (Known(current.Z) && Differs(current.Z, safe, kHeightTolerance) &&
                   Differs(current.Z, start, kHeightTolerance)) {
            Printf("G01 ");
            AppendAxisLetter('Z');
            AppendNumber(start);
            AppendFeedIfChanged(feed);
            FlushLine();
            current.Z = start;
        }
    }
    if (SafeHeightEnabled && Differs(current.Z, safe, kHeightTolerance)) {
        Printf("G00 ");
        AppendAxisLetter('Z');
        AppendNumber(safe);
        FlushLine();
        current.Z = safe;
    }
    // These actions run even when the tool was already up and no move was written.
    WriteEventActions(true, TopOffSpindle, TopOffFlood, TopOffMist, TopOffDelay, TopOffPause);
}

void ImportWriter::RetractToStartHeight2D()
{
    // Without a safe height the traverse to the next path (or across a tab)
    // would run at cutting depth: the tool rises at least to the start height.
    const double start = ToOutput(StartHeight);
    // Only a tool below the start height is moved. With start 1, a tool at -2 rises to 1 while one
    // at 5 stays there.
    if (!Known(current.Z) || current.Z >= start - kHeightTolerance)
        return;
    Printf("G01 ");
    AppendAxisLetter('Z');
    AppendNumber(start);
    AppendFeedIfChanged(ToOutput(FeedSpeed));
    FlushLine();
    current.Z = start;
}

void ImportWriter::RetractBeforeTraverse3D(const AxisVector& nextStart)
{
    const AxisVector next = TargetToOutput(nextStart);
    // An unknown coordinate on either side counts as a traverse, so the tool is lifted when in
    // doubt.
    if (Known(current.X) && Known(current.Y) && Known(next.X) && Known(next.Y) &&
        !Differs(current.X, next.X, kPositionTolerance) && !Differs(current.Y, next.Y, kPositionTolerance))
        return; // no traverse follows
    // The height is the greatest of the safe height, the present Z and the next start, so Z is
    // never lowered here. Safe 5, present -3 and next start 8 give 8.
    double height = ToOutput(SafeHeight);
    if (Known(current.Z))
        height = std::max(height, current.Z);
    if (Known(next.Z))
        height = std::max(height, next.Z);
    const bool liftZ = Differs(current.Z, height, kHeightTolerance);
    const bool liftW = AxesUVW && Differs(current.W, height, kHeightTolerance);
    if (!liftZ && !liftW)
        return;
    Printf("G00");
    if (liftZ) {
        Append(" ");
        AppendAxisLetter('Z');
        AppendNumber(height);
        current.Z = height;
    }
    // W goes into the same line as Z, so both rise in one move.
    if (liftW) {
        Printf(" W");
        AppendNumber(height);
        current.W = height;
    }
    FlushLine();
}

void ImportWriter::MoveDown(const AxisVector* target)
{
    double depth = ToOutput(CutHeight);
    // In mode 1 the depth is that of the vertex. Without a target, or with an unset Z, it stays
    // unknown and no plunge is written.
    if (Mode == 1)
        depth = target != nullptr ? ToOutput(target->Z) : kAxisUnset;
    const double start = ToOutput(StartHeight);
    const double plunge = ToOutput(PlungeSpeed);
    // An unknown depth cannot be compared with the present height, so the script is asked in that
    // case too.
    if ((!Known(depth) || Differs(current.Z, depth, kHeightTolerance)) && ScriptHook("onImportMoveDown"))
        return;
    // The top actions come before the descent and the bottom actions after it, the reverse of
    // MoveUp.
    WriteEventActions(false, TopOnSpindle, TopOnFlood, TopOnMist, TopOnDelay, TopOnPause);
    // Rapid goes no deeper than the start height, and the rest is done at plunge speed: start 1
    // and cut -2 give G00 Z1, then G01 Z-2.
    if (Mode == 0 && Differs(current.Z, start, kHeightTolerance)) {
        Printf("G00 ");
        AppendAxisLetter('Z');
        AppendNumber(start);
        FlushLine();
        current.Z = start;
    }
    if (Known(depth) && Differs(current.Z, depth, kHeightTolerance)) {
        Printf("G01 ");
        AppendAxisLetter('Z');
        AppendNumber(depth);
        AppendFeedIfChanged(plunge);
        FlushLine();
        current.Z = depth;
    }
    WriteEventActions(false, BottomOnSpindle, BottomOnFlood, BottomOnMist, BottomOnDelay, BottomOnPause);
}

void ImportWriter::MoveLine(bool traverse, const AxisVector& target)
{
    // Without inch output the target is written as it is: no copy per move.
    AxisVector converted;
    if (inchOutput)
        converted = TargetToOutput(target);
    const AxisVector& t = inchOutput ? converted : target;
    const double feed = ToOutput(FeedSpeed);
    if (script != nullptr && ScriptMove(traverse ? "onImportMoveTraverse" : "onImportMoveFeed", t))
        return;

    const double values[kAxisCount] = {t.X, t.Y, t.Z, t.A, t.B, t.C, t.U, t.V, t.W};
    // Pointers in the order of values let one index both compare and update an axis.
    double* const written[kAxisCount] = {&current.X, &current.Y, &current.Z, &current.A, &current.B,
                                          &current.C, &current.U, &current.V, &current.W};
    bool due[kAxisCount] = {};
    bool anyDue = false;
    const bool groupWritten[3] = {AxesXYZ, AxesABC, AxesUVW};
    for (int group = 0; group < 3; ++group) {
        // Groups the options leave out write nothing.
        if (!groupWritten[group])
            continue;
        for (int axis = 3 * group; axis < 3 * group + 3; ++axis) {
            const double value = values[axis];
            if (!Known(value))
                continue; // a word without a number would be no move at all
            const bool moves = Differs(*written[axis], value, kPositionTolerance);
            // Z and W are written here in mode 1 only; in mode 0 the height belongs to MoveUp and
            // MoveDown. X, Y, U and V can be forced, the rotary axes go by change alone. From X10
            // Y5 to X10 Y7 gives just Y7.
            switch (axis) {
            case 0: case 1: due[axis] = moves || forceXY; break;
            case 2: due[axis] = Mode == 1 && moves; break;
            case 3: case 4: case 5: due[axis] = moves; break;
            case 6: case 7: due[axis] = moves || forceXY; break;
            default: due[axis] = Mode == 1 && moves; break;
            }
            anyDue = anyDue || due[axis];
        }
    }
    // Without a due axis no code is written. lastFeed is not touched either, so a new feed still
    // appears with the next real move.
    if (!anyDue) {
        forceXY = false;
        return;
    }
    // The words go to the line at once: a move is most of a program's lines.
    const char* const letters = MoveLetters(Plane);
    // Room for the code, nine axes and the feed, each with blank, letter and number. No
    // terminating zero is relied on; the length is the distance from words to at.
    char words[kMoveWordsSize];
    char* at = words;
    std::memcpy(at, traverse ? "G00" : "G01", 3);
    at += 3;
    auto word = [&](char letter, double value) {
        *at++ = ' ';
        *at++ = letter;
        at += SPrintNumber(at, static_cast<size_t>(words + sizeof words - at), value);
    };
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!due[axis])
            continue;
        word(letters[axis], values[axis]);
        *written[axis] = values[axis];
    }
    // A traverse carries no F word and leaves lastFeed alone, so a changed feed waits for the next
    // cut.
    if (!traverse && feed != lastFeed) {
        word('F', feed);
        lastFeed = feed;
    }
    if (output != nullptr) {
        // A move alone on its line goes to the program without the line
        // buffer.
        if (line.empty()) {
            EndLine(words, static_cast<size_t>(at - words));
        } else {
            // Text already waiting in the buffer comes first and shares the line with the move.
            line.append(words, static_cast<size_t>(at - words));
            FlushLine();
        }
    } else {
        FlushLine();
    }
    // Forcing holds for one move; later moves again leave out unchanged X and Y.
    forceXY = false;
}

void ImportWriter::MoveArc(bool counterClockwise, const AxisVector& target, double i, double j, double sweep)
{
    const AxisVector t = TargetToOutput(target);
    const double oi = ToOutput(i);
    // i and j run from the start of the arc to its centre. They are distances, not positions.
    const double oj = ToOutput(j);
    const double feed = ToOutput(FeedSpeed);
    if (script != nullptr) {
        const double values[5] = {t.X, t.Y, t.Z, oi, oj};
        if (ScriptMove("onImportMoveArc", t, values, 5))
            return;
    }
    Append(counterClockwise ? "G03" : "G02");
    Append(" ");
    // Unlike in MoveLine, X and Y are written even when they equal the present position.
    AppendAxisLetter('X');
    AppendNumber(t.X);
    current.X = t.X;
    Append(" ");
    AppendAxisLetter('Y');
    AppendNumber(t.Y);
    current.Y = t.Y;
    // A change of Z in mode 1 makes the arc a helix.
    if (Mode == 1 && Known(t.Z) && Differs(current.Z, t.Z, kPositionTolerance)) {
        Append(" ");
        AppendAxisLetter('Z');
        AppendNumber(t.Z);
        current.Z = t.Z;
    }
    // A zero offset is left out. WritePath passes no arc with both offsets zero, so at least one
    // word remains.
    if (oi != 0.0) {
        Append(" ");
        AppendAxisLetter('I');
        AppendNumber(oi);
    }
    if (oj != 0.0) {
        Append(" ");
        AppendAxisLetter('J');
        AppendNumber(oj);
    }
    if (TangKnifeEnabled && Mode == 0) {
        // The knife follows the tangent, so its angle grows by the signed sweep: a
        // counter-clockwise quarter from 0 gives C90. The angle is not brought back below 360,
        // which would make the axis unwind.
        knifeAngle = (Known(knifeAngle) ? knifeAngle : 0.0) + sweep * kRadToDeg;
        Printf(" C");
        // Only the text is rounded. knifeAngle keeps its full value, so rounding errors do not add
        // up over many arcs.
        AppendNumber(std::round(knifeAngle * 100.0) / 100.0);
    }
    AppendFeedIfChanged(feed);
    FlushLine();
}

void ImportWriter::TangentKnifeRotate(const ImportVertex& from, const ImportVertex& to, bool firstOfPath)
{
    if (!TangKnifeEnabled || Mode != 0)
        return;
    double direction;
    if (std::fabs(from.Bulge) > kArcBulge) {
        const BulgeArc arc = BulgeToArc(from.X * Scale, from.Y * Scale, to.X * Scale, to.Y * Scale, from.Bulge);
        // An arc needs the tangent at its start, not the direction of its chord.
        direction = arc.StartDirection * kRadToDeg;
    } else {
        const double dx = (to.X - from.X) * Scale;
        const double dy = (to.Y - from.Y) * Scale;
        // A segment without length or with an unknown end has no direction, so the knife stays as
        // it is.
        if (!Known(dx) || !Known(dy) || (std::fabs(dx) <= kPositionTolerance && std::fabs(dy) <= kPositionTolerance))
            return;
        direction = AngleOfXY(dx, dy) * kRadToDeg;
    }
    if (!Known(direction))
        return;
    const double knife = Known(knifeAngle) ? knifeAngle : 0.0;
    // Takes the shorter way round. fmod keeps the sign of the difference, so both ends need
    // correcting: direction 350 with the knife at 10 gives 340, then -20, and the knife goes to
    // -10. A half turn comes out as -180.
    double turn = std::fmod(direction - knife, 360.0);
    if (turn >= 180.0)
        turn -= 360.0;
    else if (turn < -180.0)
        turn += 360.0;
    // A skipped turn is not added to knifeAngle, so small turns in one direction build up until
    // they exceed the limit together.
    if (std::fabs(turn) < kKnifeMinTurn)
        return;
    // Inside a path the knife is in the material and must be lifted to turn. At the start of a
    // path it has not plunged yet.
    if (!firstOfPath)
        MoveUp();
    knifeAngle = knife + turn;
    Printf("G00 C");
    AppendNumber(std::round(knifeAngle * 100.0) / 100.0);
    FlushLine();
    // No target is needed, since this method runs in mode 0 only and the depth is CutHeight.
    if (!firstOfPath)
        MoveDown(nullptr);
}

// ---- Script

void ImportWriter::EndScript()
{
    script.reset();
}

bool ImportWriter::EndScriptAfterFailure(bool result)
{
    // After a failure the script is closed and its answer replaced by false, so the caller writes
    // the move itself. Later hooks then find no script and are skipped.
    if (script != nullptr && script->Failed()) {
        EndScript();
        return false;
    }
    return result;
}

bool ImportWriter::ScriptHook(const char* hook)
{
    // The script is tested first, so without one the answer is false and the caller writes its own
    // lines.
    return script != nullptr && EndScriptAfterFailure(script->CallHook(hook));
}

bool ImportWriter::ScriptMove(const char* hook, const AxisVector& target, const double* values, int count)
{
    // values can be left out, as MoveLine does; MoveArc passes X, Y, Z and the two centre offsets.
    return script != nullptr && EndScriptAfterFailure(script->CallMove(hook, target, values, count));
}
