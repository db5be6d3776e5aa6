#pragma once
// ImportWriter: the G-code output stage shared by the drawing importers.
//
// A converter fills the writer with named layers of paths (ImportGeometry.h),
// sets the options below, prepares the paths and then calls, in this order,
// WriteHeader, one WriteLayer or WriteDrillLayer per layer, depth pass and
// loop, and WriteFooter. Every G-code line goes through a 511-character line
// buffer into the attached output program. The caller writes the "%" lines
// that open and close the program.
//
// Units: vertices, heights and speeds are given in millimetres (vertices
// after multiplication by Scale). When the output is in inches (the "units"
// setting when the writer was built, or SetInchOutput), X, Y, Z, U, V, W, I,
// J, the heights and F values are divided by 25.4 as they are written; A, B,
// C, the knife angle, S values and dwell times are written as they are.
//
// When ScriptEnabled, WriteHeader loads the profile's import script
// "Scripts.txt" and each move and layer change is first offered to its hook
// (ImportScript.h), which may replace the writer's own lines.
//
// A writer is used by the one thread that built it.
#include "converters/writer/ImportGeometry.h"
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Interpreter {
class LineListCls;
}
class ImportScript;

class ImportWriter {
public:
    static constexpr int kLineSize = 512; // line buffer, terminator included
    // The most bytes of a program line: what the interpreter reads.
    static constexpr int kMaxLineBytes = kLineSize - 1;
    // The most bytes of a layer name: its comment line ";  Layer: " and the
    // name must fit a program line.
    static constexpr int kMaxLayerNameBytes = kMaxLineBytes - 10;

    ImportWriter();
    virtual ~ImportWriter();
    ImportWriter(const ImportWriter&) = delete;
    ImportWriter& operator=(const ImportWriter&) = delete;

    // ---- Options (defaults as listed)
    juce::String SourceName;        // handed to the script's onImportHeader: the import file's path
    bool ScriptEnabled = false;
    int Mode = 0;                   // 0 2D: cut at the height options; 1 3D: paths follow their own Z
    int Plane = 0;                  // 0 XY (G17), 1 ZX (G18), 2 YZ (G19)
    bool AxesXYZ = true, AxesABC = false, AxesUVW = false; // axis groups line moves may write
    double Scale = 1.0;             // factor on all nine coordinates of every vertex
    int Extents = 0;                // alignment 0 none, 1 to 5 (PreparePaths)
    AxisVector Offset{};            // the shift computed by the alignment
    bool TabEnabled = false;
    double TabDistance = 0.0, TabSize = 0.0;
    bool TangKnifeEnabled = false;  // turn C along the cut direction
    double FeedSpeed = 1000.0, PlungeSpeed = 100.0;
    bool SafeHeightEnabled = true;
    double SafeHeight = 20.0;
    double StartHeight = 0.0, CutHeight = -3.0;
    bool UseToolChange = false, UseToolChangePause = false;
    bool UseSpindle = true;
    double SpindleSpeed = -1.0;     // written only when positive
    bool UseFlood = false, UseMist = false;
    // Event actions: BottomOff at depth before lifting, TopOff after lifting,
    // TopOn before plunging, BottomOn after plunging.
    bool BottomOffSpindle = false, BottomOffFlood = false, BottomOffMist = false;
    double BottomOffDelay = 0.0;
    bool BottomOffPause = false;
    bool TopOffSpindle = false, TopOffFlood = false, TopOffMist = false;
    double TopOffDelay = 0.0;
    bool TopOffPause = false;
    bool TopOnSpindle = false, TopOnFlood = false, TopOnMist = false;
    double TopOnDelay = 0.0;
    bool TopOnPause = false;
    bool BottomOnSpindle = false, BottomOnFlood = false, BottomOnMist = false;
    double BottomOnDelay = 0.0;
    bool BottomOnPause = false;
    // The chord tolerance of LinearizeArcs (the "curveTolerance" setting
    // when the writer was built).
    double CurveTolerance = 0.05;
    // The import script run when ScriptEnabled: "Scripts.txt" of the profile
    // in theSettings when the writer was built.
    juce::File ScriptFile;
    // Longest single call into the script (its load or one hook).
    int ScriptTimeoutMs = 10000;

    // ---- Output program
    // Where finished lines go; none (null) discards every line.
    void SetOutput(Interpreter::LineListCls* program) { output = program; }
    Interpreter::LineListCls* GetOutput() const { return output; }
    void SetInchOutput(bool inches) { inchOutput = inches; }
    bool InchOutput() const { return inchOutput; }

    // ---- Layers
    // The layer of that name, created empty (tool 0, diameter 0) when new.
    ImportLayer& GetLayer(const juce::String& name);
    // The layer of that name, or null.
    ImportLayer* FindLayer(const juce::String& name) const;
    // A walk over the layers in the order of the layer map's slots (the
    // framework's string hash), newest first within a slot.
    void BeginLayerIteration();
    ImportLayer* NextLayer();
    // Every layer in that order.
    std::vector<ImportLayer*> Layers() const;
    int CountPaths() const;

    // ---- Line buffer
    // Appends printf-formatted text; what does not fit in 511 characters is
    // cut off. Nothing without an output program.
    void Printf(const char* format, ...)
#if defined(__GNUC__)
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Appends the number as "%.6f" with '.' and trailing zeros cut to one
    // decimal; NaN appends nothing.
    void AppendNumber(double value);
    // Appends text as it stands (no format), under the same rule as Printf.
    void Append(const char* text)
    {
        if (output != nullptr)
            line += text;
    }
    void AppendChar(char c)
    {
        if (output != nullptr)
            line += c;
    }
    // Appends the machine letter of a drawing axis: A, B, C, U, V, W as
    // they are, X Y Z and I J K through Plane; any other letter "?".
    void AppendAxisLetter(char letter);
    char AxisLetter(char letter) const;
    // Ends the line: appends it to the output program and empties the buffer.
    // A line longer than kMaxLineBytes is not written and fails the writer.
    void FlushLine();
    // Writes text as one line (line ends become blanks); as FlushLine.
    void WriteLine(const juce::String& text);
    // False, with the reason in error, when the name of a layer that holds
    // paths is too long for its comment line.
    bool CheckLayerNames(juce::String& error) const;

    // ---- Output, in calling order
    void WriteHeader();
    void WriteLayer(const juce::String& layerName, int loopNumber);
    // Writes the layer as WriteLayer would if it held `count` paths, each
    // handed over only when it is written: pathAt(i, vertices) fills the
    // empty vertex list with path i. A converter with many paths keeps them
    // in a smaller form of its own until then.
    using PathSource = std::function<void(size_t, std::vector<ImportVertex>&)>;
    void WriteLayerPaths(const ImportLayer& layer, size_t count, const PathSource& pathAt, int loopNumber);
    void WriteDrillLayer(const juce::String& layerName);
    void WriteFooter();

    // ---- Emitters; a target is nine millimetre coordinates, already scaled.
    void MoveUp();
    // target null: the plunge goes to CutHeight (2D) or stays (3D without Z).
    void MoveDown(const AxisVector* target);
    void MoveLine(bool traverse, const AxisVector& target);
    void MoveArc(bool counterClockwise, const AxisVector& target, double i, double j, double sweep);
    void TangentKnifeRotate(const ImportVertex& from, const ImportVertex& to, bool firstOfPath);
    void LayerChange(const ImportLayer& layer, int loopNumber);
    void WriteLayerComment(const ImportLayer& layer, int loopNumber);
    void SpindleAndCoolantOn();
    void SpindleAndCoolantOff();
    void CancelToolOffset();

    // ---- Failure of the conversion
    // Set by a script that failed (load error, throwing hook, time limit or
    // stop) or by a path preparation that was refused; the first reason is
    // kept. The writer goes on writing; the converter reports the failure.
    bool Failed() const { return failure.isNotEmpty(); }
    const juce::String& FailureText() const { return failure; }
    void Fail(const juce::String& reason);

    // ---- Path preparation (PathPreparation.cpp)
    // Alignment by Extents, ordering with reversal, joining and (2D) tabs.
    // False when a step was refused (FailureText tells why).
    bool PreparePaths();
    void LinearizeArcs();
    void CopyXYZToUVW();
    void MirrorX(double width);
    void GetExtents(AxisVector& minimum, AxisVector& maximum) const;
    void SortPaths(bool allowReverse);

    // ---- Output state, read by the script bindings and the tests
    const AxisVector& CurrentPosition() const { return current; }
    double KnifeAngle() const { return knifeAngle; }
    double LastFeed() const { return lastFeed; }
    bool SpindleOn() const { return spindleOn; }
    double LastSpindleSpeed() const { return lastSpindleSpeed; }
    bool FloodOn() const { return floodOn; }
    bool MistOn() const { return mistOn; }
    int CurrentTool() const { return currentTool; }
    bool ScriptRunning() const { return script != nullptr; }

private:
    friend class ImportScript;
    friend struct ImportScriptBindings;

    // One path of a layer: the traverse to its start, the plunge, its moves
    // and the lift.
    void WritePath(const std::vector<ImportVertex>& vertices);
    double ToOutput(double millimetres) const { return inchOutput ? millimetres / 25.4 : millimetres; }
    double FromOutput(double value) const { return inchOutput ? value * 25.4 : value; }
    AxisVector TargetToOutput(const AxisVector& target) const;
    // " F" and the feed when it differs from the last one written.
    void AppendFeedIfChanged(double feed);
    // "M03", and " S" with the speed when it is positive and new.
    void WriteSpindleStart();
    void WriteEventActions(bool spindleOff, bool spindle, bool flood, bool mist, double delay, bool pause);
    // Writes code as a line of its own and sets state to newState, unless
    // state already holds it.
    void WriteSwitch(bool& state, bool newState, const char* code);
    // "M09" (or code) and both coolants off, when either is on.
    void WriteCoolantOff(const char* code);
    // 3D output without a safe height: lifts on the mapped Z (and W) axis
    // before a traverse, so that no rapid move runs through the work.
    void RetractBeforeTraverse3D(const AxisVector& nextStart);
    void RetractToStartHeight2D();
    void EndScript();
    // The script hooks; false (and nothing called) without a script. A call
    // that failed ends the script.
    bool ScriptHook(const char* hook);
    bool ScriptMove(const char* hook, const AxisVector& target, const double* values = nullptr, int count = 0);
    bool EndScriptAfterFailure(bool result);
    // Appends a finished line of that text to the output program (FlushLine).
    void EndLine(const char* text, size_t length);
    // The letters MoveLine writes for the axes X to W in that plane.
    static const char* MoveLetters(int plane);

    Interpreter::LineListCls* output = nullptr;
    bool inchOutput = false;
    std::string line; // the line being written, kept whole however long

    AxisVector current;             // last written position per axis, output units; NaN unknown
    double knifeAngle;              // degrees; NaN unknown
    double lastFeed = 0.0;
    bool spindleOn = false;
    double lastSpindleSpeed = 0.0;
    bool floodOn = false, mistOn = false;
    int currentTool = -1;
    int offsetTool = -1;
    bool firstLayer = true;
    bool forceXY = true;

    // The layer map: the framework's hash map (101 slots, doubled as it
    // fills) gives the layer order; the layers are owned by layerStore.
    juce::HashMap<juce::String, ImportLayer*> layerMap;
    std::vector<std::unique_ptr<ImportLayer>> layerStore;
    std::vector<ImportLayer*> iteration;
    size_t iterationIndex = 0;

    std::unique_ptr<ImportScript> script;
    juce::String failure;
};
