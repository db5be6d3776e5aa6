#pragma once
// One complete G-code interpreter: error record, setup, run-time state
// (call frames, control flow, parameters, modal state, positions), the parsed
// line, reader, executor, script context, program transformation and the
// output callbacks.
//
// theInterp drives the machine. Every other user (preview, exporters, syntax
// check) builds a private instance for one pass and prepares it with Init
// from theInterp's setup and run-time state. The object is large (fixed
// arrays: 101 call frames, 5001 numbered parameters, 300 coordinate systems,
// 301 tools, a few hundred kilobytes): build private instances on the heap
// (std::make_unique<Interpreter::InterpCls>()), not on a thread's stack.
//
// An interpreter is used by one thread at a time; other threads read its
// modal state, parameters and positions without a lock.
#include <atomic>

#include "core/AxisVector.h"
#include "core/ExprEval.h"
#include "core/TextUtils.h"
#include "interpreter/flow/CallFrame.h"
#include "interpreter/tables/CoordinateSystem.h"
#include "interpreter/exec/CycleState.h"
#include "interpreter/InterpError.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/LineList.h"
#include "interpreter/reader/LineReader.h"
#include "interpreter/exec/ModalState.h"
#include "interpreter/params/NamedParams.h"
#include "interpreter/OwnedString.h"
#include "interpreter/reader/ParsedLine.h"
#include "interpreter/script/Script.h"
#include "interpreter/exec/SplinePoints.h"
#include "interpreter/tables/ToolTable.h"
#include "interpreter/exec/Transformation.h"
#include "interpreter/exec/Utils.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>

struct GCodeDialogRequest;

namespace MotionCmd {
class Data;
}

namespace Interpreter {

inline constexpr int kNumberedParamCount = 5001;    // #0..#5000
inline constexpr int kMaxNumberedParam = kNumberedParamCount - 1;
inline constexpr int kMaxIncludePathsText = 13000;  // characters AddIncludePaths takes

// Receives each finished motion record in program order; false refuses it
// and stops the run with code 2.
using MotionCallback = bool (*)(void* user, const MotionCmd::Data* record);
// Receives tool-path end points: program line, nine machine-axis values,
// kind (2 rapid, 3 line, 4 arc chord, 5 synchronised, 6 probe) and the feed
// per minute; false stops the run with code 2.
using SegmentCallback = bool (*)(void* user, int line, const double position[kAxisCount], int kind, double feed);
struct ArcSegmenter;
// Receives an arc of the tool path whole, in place of its chords: the
// segmenter, prepared, yields the chord end points (kind 4) that the segment
// callback would otherwise get one by one, so that the receiver can walk them
// where it likes; same user as the segment callback; false stops the run
// with code 2.
using ArcChordsCallback = bool (*)(void* user, int line, const ArcSegmenter& chords, double feed);

// Folders searched for sub files and M-code scripts, in list order.
using IncludePathList = std::forward_list<juce::String>;

// Splits text (at most 13000 characters) at "\n" and adds each non-empty
// piece, cut to 259 characters, at the head of the list.
void AddIncludePaths(IncludePathList& list, const juce::String& text);

// In a list of names, the node whose name equals name over 512 characters
// ignoring the case of a-z: it is moved to the head and its name returned;
// null when there is none.
const char* FindNameNoCase(TextListNode** list, const char* name);

// What a private interpreter copies from theInterp.
struct InterpSetup {
    InterpSetup();
    ~InterpSetup();
    InterpSetup(const InterpSetup&) = delete;
    InterpSetup& operator=(const InterpSetup&) = delete;

    IncludePathList includePaths;
    CoordinateSystemTable coordinateSystems;
    uint8_t coordinateSystemsChanged; // cleared when "CoordinateSystem.txt" is saved at program end
    ToolTable toolTable;
    uint8_t toolTableChanged;         // as coordinateSystemsChanged, for "ToolTable.txt"
    uint8_t optionalBlock;            // a line beginning with '/' is executed, else skipped
    uint8_t saveOnEnd;                // program end writes changed tables and "Parameters.txt"
    uint8_t machinePositions;         // positions are taken from the machine status
    uint8_t showDialogs;              // "dlg," dialogs are shown, else their defaults taken
    uint8_t commentCommands;          // comment commands become Comment records
    uint8_t runScripts;               // script lines run, else are discarded
    uint8_t endOfTextIsError;         // running out of lines is "Unexpected end of file"
    int loopLimit;                    // most passes of a loop or repeated program; 0 none
    int firstLine;                    // 0-based program lines bounding a partial run; 0 not set
    int lastLine;
    bool machineRun;                  // a run of theInterp for the machine

    // The eight flag bytes, loopLimit, firstLine, lastLine and machineRun.
    void CopyOptionsFrom(const InterpSetup& source);
    // A whole-program run of a private interpreter, off the machine: nothing
    // saved at its end, dialogs take their defaults, running out of text ends
    // the program, no line range. The caller then chooses positions, comment
    // commands, scripts and the loop limit.
    void PrepareOffMachineRun();
};

// Call frames, control-flow state, parameters, modal state and positions.
struct RuntimeState {
    explicit RuntimeState(InterpCls* owner);
    ~RuntimeState();
    RuntimeState(const RuntimeState&) = delete;
    RuntimeState& operator=(const RuntimeState&) = delete;

    // Clears the control-flow state: reader state, frames (line counters 0),
    // counters, skip name, seek number, return value, block depth, subs,
    // spline points and the dialog record. withParameters also zeroes the
    // numbered parameters, initialises the modal state, resets the cycle and
    // sets the three positions unset.
    void Reset(bool withParameters);

    // Frame top, or frame 0 when top is outside 0..100. Inline: every line
    // asks several times.
    CallFrame& CurrentFrame() { return frames[top >= 0 && top <= kMaxFrameIndex ? top : 0]; }
    const CallFrame& CurrentFrame() const { return frames[top >= 0 && top <= kMaxFrameIndex ? top : 0]; }
    // The current frame's line counter, and its changes.
    int GetLineNumber() const;
    void NextLine() { ++CurrentFrame().lineCounter; }
    void SetLineNumber(int line);
    // -1 when the text is not a program, else frame 0's line counter: the
    // line every command and motion record carries.
    int GetProgramLine() const;

    // Frees the dialog record.
    void FreeDialogRecord();

    int readerState;            // 0 before the first content line, 1 reading, 2 in a script block
    int top;                    // 0 main program, 1..100 called subs, -1 passing over a sub definition
    CallFrame frames[kFrameCount];
    // Lines read by ProcessLine in this run: the run's thread counts them,
    // the window reads them for the progress.
    class LineCount {
    public:
        LineCount(int n = 0) : value(n) {}
        LineCount& operator=(int n)
        {
            value.store(n, std::memory_order_relaxed);
            return *this;
        }
        // Only the run's own thread counts.
        LineCount& operator++()
        {
            value.store(value.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            return *this;
        }
        operator int() const { return value.load(std::memory_order_relaxed); }

    private:
        std::atomic<int> value;
    };
    LineCount linesRead;
    unsigned loopLimitHits;     // loops cut off by loopLimit in this run
    OwnedString skipName;       // O-word up to which lines are skipped; empty when none
    int seekLineNumber;         // N number up to which lines are skipped; 0 none
    double returnValue;         // value of the last return/endsub; NaN when none
    int blockDepth;             // nesting of open if, do, while and repeat blocks
    SubList subs;
    SplinePoints splinePoints;
    GCodeDialogRequest* dialogRecord; // owned; null when no dialog is pending
    bool dialogAccepted;
    bool outputOn;              // false while lines outside firstLine..lastLine run without output
    ModalState startModalState; // saved when the run was prepared and when output stops
    bool textIsNotProgram;      // an MDI line or command text: records carry line -1
    int motionCount;            // motion commands emitted since the run began
    double numbered[kNumberedParamCount];
    NamedParamMap systemParams; // names beginning with '_', bound to the interpreter
    ModalState modal;
    CycleState cycle;
    AxisVector machinePosition; // current machine position
    AxisVector syncPosition;    // the copy work coordinates are computed from
    AxisVector workPosition;    // syncPosition in work coordinates
};

class InterpCls {
public:
    // An empty interpreter: no error, empty setup and tables, 101 empty
    // frames, empty runtime, null callbacks, chordTolerance 0, empty
    // parameter file path, and the expression set-up.
    InterpCls();
    ~InterpCls();
    InterpCls(const InterpCls&) = delete;
    InterpCls& operator=(const InterpCls&) = delete;

    // Prepares a run over text (may be null). Clears the callbacks, the error,
    // the parsed line and the script context. A setup source other than the
    // own setup is copied (include paths in the same order, tables, options);
    // a runtime source resets the control flow and, when it is another
    // interpreter's, copies its numbered parameters, system parameters and
    // modal state; no runtime source resets everything with the parameters.
    // Frame 0 becomes "MAIN" at line 0 over text. Returns 0.
    int Init(LineListCls* text, const InterpSetup* setupSource, const RuntimeState* runtimeSource);

    // Takes the current position from the machine status (when the setup
    // asks for machine positions and the status is valid; else zeros) and
    // recomputes the sync and work positions. changed tells whether the
    // machine position moved.
    int UpdateStatePositions(bool& changed);

    // The last error for display: the message and, when the line is known,
    // "\n\nLine (" + line counted from 1 + "):\n" + the line text; empty
    // without a message. Inside a sub the line is the sub's own ("Line (4) in
    // sub 'edge'", with its file when it has one), and "\nCalled from " and
    // the calling lines follow, the main program's last.
    juce::String GetErrorText() const;

    // Reads "Parameters.txt" into the system map and remembers the path for
    // SaveParameters: -1 when the file cannot be opened, else 0.
    int LoadParameters(const juce::String& path);
    // The same for the bytes of such a file.
    void ReadParameters(const void* data, std::size_t size);
    // Writes "Parameters.txt" to the remembered path: the G92 offsets, the two
    // home positions, then every other persistent system parameter. False
    // when no path is remembered or the file cannot be written.
    bool SaveParameters();
    // The text SaveParameters writes.
    std::string ParametersText();

    // Prepares the state for the system named parameters (positions from the
    // machine, move count, canned cycle, feed and spindle speed from the
    // settings, the active system's and tool's offsets) and registers every
    // name of SystemParamDefs() that is not registered yet; names loaded from
    // "Parameters.txt" take their ids and hand their values to their targets,
    // other loaded names become plain values. The work position is then
    // computed with the offsets as they now stand. Returns 0.
    int RegisterSystemParams();

    // ---- Run cycle: Init, ScanLine until non-zero, Reset, program begin,
    // ProcessLine until non-zero, program end.

    // One step of the pre-pass that registers the subs of frame 0's text:
    // -1 when the text has no lines or every line was scanned, else the
    // reader's result (0: go on).
    int ScanLine();
    // Prepares execution after the pre-pass: frames cleared, frame 0 "MAIN"
    // at line 0 over the program text, no skip name, no return value. The
    // subs, parameters and modal state stay. Returns 0.
    int Reset();
    // Reads and executes the next line (script output first, then the
    // current frame's text): 0 go on, -1 end of the program, 1 error,
    // 2 stopped, or a code passed on.
    int ProcessLine();
    // The whole cycle without a machine to wait for, over the text given to
    // Init: pre-pass, then (when it got through) reset, program begin, every
    // line, program end. The result that ended it: -1 normal end, 1 error,
    // 2 stopped, or a code passed on.
    int RunToEnd();

    // What CheckGCode checks.
    enum CheckKind : int {
        kCheckText = 0,   // one line of text (an MDI line): errors report line 1
        kCheckFile = 1,   // the file at path
        kCheckMemory = 2, // the memory block
    };
    // Runs a text in a private interpreter prepared from theInterp, without
    // output, and returns the error text: empty when the text is valid,
    // "Program is empty", "Unable to open file", the interpreter's error text
    // or "Unknown error!".
    static juce::String CheckGCode(int kind, const juce::String& text, const juce::String& path,
                                   const void* data, std::size_t size);

    // The expression value-list resolver: names beginning with '_' from the
    // system map, others from frame 0's locals.
    static bool ResolveVariable(void* userData, const std::string& name, double* value);

    // The expression functions that reach this interpreter's parameters:
    // param(n), paramset(n, v), named(x) and namedset(name, v) (ExprBridge.cpp).
    class param_FunctionFactory;
    class paramset_FunctionFactory;
    class named_FunctionFactory;
    class namedset_FunctionFactory;
    class param_FunctionNode;
    class paramset_FunctionNode;
    class named_FunctionNode;
    class namedset_FunctionNode;

    ErrorCls error;
    UtilsCls utils;
    InterpSetup setup;
    RuntimeState runtime;
    ParsedLine parsedLine;   // errorCode is the interpreter's current error code
    LineReaderCls reader;
    LineExecCls exec;
    ScriptCls script;
    Transformation transformation;
    LineListCls* programText;       // the text of the run, read by frame 0; not owned
    void* segmentUser;
    SegmentCallback segmentCallback; // previews and exporters; null for the machine
    ArcChordsCallback arcChordsCallback; // with segmentCallback, the arcs whole; null: their chords one by one
    double chordTolerance;           // arc chord tolerance; not above 0: the display resolution
    void* motionUser;
    MotionCallback motionCallback;
    juce::String parameterFilePath;  // "Parameters.txt"; at most 259 characters
    ExprEval::Expression expression;      // evaluates expression text against this interpreter
    ExprEval::ValueList valueList;        // its variables, resolved by ResolveVariable
    ExprEval::FunctionList functionList;  // the default functions and those reaching the parameters

private:
    void CopySetupFrom(const InterpSetup& source);
    void SetUpExpression();
    // Line `line` of text into the reader's buffer, as FetchReaderLine; a
    // refused line is recorded as an error of function and its code returned.
    int FetchLine(const LineListCls& text, int line, char (&buffer)[kLineTextSize], const char* function);
};

// The bytes of a text line as the reader takes them: a UTF-8 byte-order mark
// before the first line of a text skipped, at most 511 bytes copied into
// buffer and terminated. Null when the line can be read; otherwise the
// message that refuses it: "Line too long" beyond 511 bytes, "Invalid
// character" for anything but blanks behind a NUL.
const char* FetchReaderLine(std::string_view bytes, bool firstLine, char (&buffer)[kLineTextSize]);

} // namespace Interpreter

// The interpreter that drives the machine; constructed before the
// application starts, destroyed at unload.
extern Interpreter::InterpCls theInterp;

// Evaluates an expression text (UTF-8) with theInterp's expression, whose
// functions and names reach its parameters; the parsed tree is deleted
// afterwards. False, with out untouched, when the text does not parse or
// evaluate. For the message thread only: the expression object is not shared.
bool EvaluateInterpExpressionText(const juce::String& text, double& out);
// The same with another interpreter's expression.
bool EvaluateInterpExpressionText(Interpreter::InterpCls& interp, const juce::String& text, double& out);
