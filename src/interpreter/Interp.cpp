/*
 * Prepares an interpreter for a run, keeps its run-time state and turns its error record into
 * display text. Init clears what the last run left, copies setup and parameters from another
 * interpreter if asked, and places frame 0 at the start of the program. UpdateStatePositions then
 * derives the sync and work positions from the machine status or from zeros. After a failure,
 * GetErrorText joins the message, the failing line and the chain of calling lines. Callbacks must
 * be set after Init, because Init clears them.
 */
#include "interpreter/Interp.h"

#include "interpreter/machine/MachineState.h"
#include "core/CodePage.h"
#include "core/Utf8.h"
#include "interpreter/reader/DialogRequest.h"

#include <cstddef>
#include <cstring>
#include <limits>

Interpreter::InterpCls theInterp;

namespace Interpreter {

namespace {

// NaN compares unequal even to itself, so an unset value has to be tested with an isnan check, not
// with ==.
constexpr double kUnset = std::numeric_limits<double>::quiet_NaN();
// Far below the spacing of doubles at ordinary coordinates (about 2e-16 near 1), so in practice
// any change counts as a move.
constexpr double kPositionTolerance = 1e-100;

// Calls listed one by one in an error text before the rest are left out.
constexpr int kListedCalls = 4;

// Program bytes in an error text: UTF-8 when they are valid UTF-8, as
// editors of today save programs (their comments read so too), otherwise
// Windows-1252.
juce::String ProgramBytesText(const char* bytes, std::size_t size)
{
    return StringFromUtf8OrCp1252(bytes, size);
}

// "line (8) in sub 'down' of /path/down.sub"; text run in front of a line
// is named by its file, or as inserted commands.
juce::String ErrorPlaceText(const ErrorPlace& place)
{
    // place.line is printed as it stands and so must already count from 1, unlike
    // error.lineNumber, to which GetErrorText adds 1.
    juce::String text = "line (" + juce::String(place.line) + ")";
    if (place.mainProgram)
        return text;
    if (!place.subName.empty())
        text << " in sub '" << ProgramBytesText(place.subName.data(), place.subName.size()) << "'";
    if (place.file.isNotEmpty())
        text << " of " << place.file;
    else if (place.subName.empty())
        text << " of the inserted commands";
    return text;
}

// The calling lines from the innermost to the main program's, repeated
// places (a sub calling itself) counted once.
juce::String ErrorCallsText(const ErrorCls& error)
{
    juce::StringArray calls;
    juce::String previous;
    int repeats = 0;
    // Adds the finished group of equal places. With repeats still 0, before the first place, it
    // adds nothing; a group of three ends in " (3 times)".
    auto flush = [&] {
        if (repeats > 0)
            calls.add(repeats > 1 ? previous + " (" + juce::String(repeats) + " times)" : previous);
    };
    // Starts at 1 because places[0] is the failing line itself, which GetErrorText prints
    // separately.
    for (std::size_t i = 1; i < error.places.size(); ++i) {
        const juce::String place = ErrorPlaceText(error.places[i]);
        if (place == previous) {
            ++repeats;
            continue;
        }
        flush();
        previous = place;
        repeats = 1;
    }
    // The loop flushes a group only when a different place follows, so the last group is still
    // open here.
    flush();
    // Five calls are listed in full, since "..." in place of a single one would save nothing. Of
    // seven, the first four, "..." and the seventh remain.
    if (calls.size() > kListedCalls + 1) {
        // Copied before the removal, which takes the main program's entry away too. The count
        // given to removeRange is larger than what is left, and JUCE clips it.
        const juce::String last = calls[calls.size() - 1];
        calls.removeRange(kListedCalls, calls.size());
        calls.add("...");
        calls.add(last);
    }
    return calls.joinIntoString(", from ");
}

} // namespace

// ---------------------------------------------------------------------------
// Include paths and name lists

void AddIncludePaths(IncludePathList& list, const juce::String& text)
{
    // Each piece goes to the head, so later pieces are searched first: "A\nB" added to a list
    // holding C gives B, A, C.
    juce::StringArray pieces;
    pieces.addTokens(text.substring(0, kMaxIncludePathsText), "\n", "");
    for (const juce::String& piece : pieces) {
        if (piece.isNotEmpty())
            list.push_front(piece.substring(0, kPathSize - 1));
    }
}

const char* FindNameNoCase(TextListNode** list, const char* name)
{
    if (list == nullptr || name == nullptr)
        return nullptr;
    TextListNode* previous = nullptr;
    for (TextListNode* node = *list; node != nullptr; previous = node, node = node->next) {
        if (CompareNoCase(node->text, name, 512) != 0)
            continue;
        // A match that is already the head needs no relinking. Otherwise the node is unlinked
        // before its next pointer is overwritten, or the rest of the list would be lost: finding C
        // in A, B, C gives C, A, B.
        if (previous != nullptr) {
            previous->next = node->next;
            node->next = *list;
            *list = node;
        }
        // Points into the node's own text, so it is valid only as long as the node lives.
        return node->text;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Setup

InterpSetup::InterpSetup()
    : coordinateSystemsChanged(0), toolTableChanged(0), optionalBlock(0), saveOnEnd(0),
      machinePositions(0), showDialogs(0), commentCommands(0), runScripts(0), endOfTextIsError(0), loopLimit(0),
      firstLine(0), lastLine(0), machineRun(false)
{
}

InterpSetup::~InterpSetup() = default;

// Call this after Init when Init copies another setup, because that copy overwrites these options.
void InterpSetup::PrepareOffMachineRun()
{
    saveOnEnd = 0;
    showDialogs = 0;
    endOfTextIsError = 0;
    firstLine = 0;
    lastLine = 0;
    machineRun = false;
}

// A new option must be added here too, or private interpreters keep their own value.
// coordinateSystemsChanged is left out because CopySetupFrom copies it along with its table.
void InterpSetup::CopyOptionsFrom(const InterpSetup& source)
{
    toolTableChanged = source.toolTableChanged;
    optionalBlock = source.optionalBlock;
    saveOnEnd = source.saveOnEnd;
    machinePositions = source.machinePositions;
    showDialogs = source.showDialogs;
    commentCommands = source.commentCommands;
    runScripts = source.runScripts;
    endOfTextIsError = source.endOfTextIsError;
    loopLimit = source.loopLimit;
    firstLine = source.firstLine;
    lastLine = source.lastLine;
    machineRun = source.machineRun;
}

// ---------------------------------------------------------------------------
// Run-time state

RuntimeState::RuntimeState(InterpCls* owner)
    : readerState(0), top(0), linesRead(0), loopLimitHits(0), seekLineNumber(0), returnValue(kUnset),
      blockDepth(0), dialogRecord(nullptr), dialogAccepted(false), outputOn(true), textIsNotProgram(false),
      motionCount(0), numbered{}, systemParams(owner)
{
    startModalState.Init();
    modal.Init();
    cycle.Reset();
    machinePosition.SetUnset();
    syncPosition.SetUnset();
    workPosition.SetUnset();
}

RuntimeState::~RuntimeState()
{
    FreeDialogRecord();
}

void RuntimeState::FreeDialogRecord()
{
    FreeControlRecord(dialogRecord);
    // Nulled so that a later Reset or the destructor does not delete the same record twice.
    dialogRecord = nullptr;
}

void RuntimeState::Reset(bool withParameters)
{
    readerState = 0;
    top = 0;
    for (CallFrame& frame : frames)
        frame.Clear();
    linesRead = 0;
    loopLimitHits = 0;
    skipName.Free();
    seekLineNumber = 0;
    returnValue = kUnset;
    blockDepth = 0;
    subs.Clear();
    splinePoints.Clear();
    FreeDialogRecord();
    // Stopping here keeps numbered parameters, modal state, cycle and positions for a run that
    // continues from them. The named system parameters stay in both cases.
    if (!withParameters)
        return;
    for (double& value : numbered)
        value = 0.0;
    modal.Init();
    cycle.Reset();
    machinePosition.SetUnset();
    syncPosition.SetUnset();
    workPosition.SetUnset();
}

int RuntimeState::GetLineNumber() const
{
    return CurrentFrame().lineCounter;
}

void RuntimeState::SetLineNumber(int line)
{
    CurrentFrame().lineCounter = line;
}

int RuntimeState::GetProgramLine() const
{
    // Reads frame 0 even while a sub runs, so commands from a sub carry the main program's line.
    return textIsNotProgram ? -1 : frames[0].lineCounter;
}

// ---------------------------------------------------------------------------
// The interpreter

InterpCls::InterpCls()
    : error(this), utils(this), runtime(this), reader(this), exec(this),
      script(this, /*Program*/ true, /*GCode*/ true, /*Misc*/ true), programText(nullptr), segmentUser(nullptr),
      segmentCallback(nullptr), arcChordsCallback(nullptr), chordTolerance(0.0),
      motionUser(nullptr), motionCallback(nullptr)
{
    // The expression keeps the addresses of this object and of its two lists, so an interpreter
    // must stay where it was built.
    SetUpExpression();
}

InterpCls::~InterpCls() = default;

int InterpCls::Init(LineListCls* text, const InterpSetup* setupSource, const RuntimeState* runtimeSource)
{
    motionCallback = nullptr;
    motionUser = nullptr;
    segmentCallback = nullptr;
    arcChordsCallback = nullptr;
    segmentUser = nullptr;
    programText = text;

    error.Clear();
    parsedLine.Reset();
    script.CreateContext();

    // The own setup must be skipped: CopySetupFrom clears the include paths before reading the
    // source, so a self-copy would lose them.
    if (setupSource != nullptr && setupSource != &setup)
        CopySetupFrom(*setupSource);

    if (runtimeSource == nullptr) {
        runtime.Reset(true);
    } else {
        runtime.Reset(false);
        // Given its own run-time state, the interpreter keeps its parameters and modal state
        // untouched. From another one, the cycle and the positions are not copied.
        if (runtimeSource != &runtime) {
            std::memcpy(runtime.numbered, runtimeSource->numbered, sizeof runtime.numbered);
            runtime.systemParams.CopyFrom(runtimeSource->systemParams);
            runtime.modal = runtimeSource->modal;
        }
    }

    // Has to follow the reset, which clears all frames.
    CallFrame& mainFrame = runtime.frames[0];
    mainFrame.name.Assign("MAIN");
    mainFrame.lineCounter = 0;
    mainFrame.text = programText;
    runtime.textIsNotProgram = false;
    runtime.outputOn = true;
    // Taken last, so that it holds the modal state copied or initialised above.
    runtime.startModalState = runtime.modal;
    return 0;
}

void InterpCls::CopySetupFrom(const InterpSetup& source)
{
    // In the source's order, so that a private interpreter finds the same
    // sub file and M-code script as the machine's.
    setup.includePaths.clear();
    // Tracks the tail, so each path is appended; push_front would reverse the search order.
    auto last = setup.includePaths.before_begin();
    for (const juce::String& path : source.includePaths) {
        if (path.isNotEmpty())
            last = setup.includePaths.insert_after(last, path.substring(0, kPathSize - 1));
    }
    setup.coordinateSystems.Clear();
    setup.coordinateSystems.CopyFrom(source.coordinateSystems);
    setup.coordinateSystemsChanged = source.coordinateSystemsChanged;
    setup.toolTable.Clear();
    setup.toolTable.CopyFrom(source.toolTable);
    setup.CopyOptionsFrom(source);
}

int InterpCls::UpdateStatePositions(bool& changed)
{
    AxisVector position;
    // Zeros remain the position when the setup does not ask for machine positions or the status is
    // missing or invalid.
    position.Zero();
    const MachineState* const state = theMachineState;
    if (setup.machinePositions != 0 && state != nullptr && state->isvalid) {
        for (int axis = 0; axis < kAxisCount; ++axis)
            *position.AxisPtr(axis) = state->machine[axis];
    }
    // Compared before the next line overwrites the old position.
    changed = !runtime.machinePosition.IsEqual(position, kPositionTolerance);
    runtime.machinePosition = position;
    runtime.syncPosition = position;
    const int result = utils.ToWork(runtime.syncPosition, runtime.workPosition, true);
    // The machine and sync positions have already been replaced when this error is returned.
    if (result != 0)
        return error.LogError(result, "Interpreter::InterpCls::UpdateStatePositions", false, nullptr);
    return 0;
}

juce::String InterpCls::GetErrorText() const
{
    if (error.message[0] == '\0')
        return {};
    // The message may quote names and values from the line.
    juce::String text = ProgramBytesText(error.message, kErrorTextSize);
    if (error.lineText[0] == '\0')
        return text;
    const juce::String lineText = ProgramBytesText(error.lineText, kErrorTextSize);
    // Without recorded places the line is in the main program and counts from 0: lineNumber 7
    // reads "Line (8)".
    if (error.places.empty()) {
        text << "\n\nLine (" << juce::String(error.lineNumber + 1) << "):\n" << lineText;
        return text;
    }
    // Inside a sub: its own line and text, then the calls that led there.
    const juce::String where = ErrorPlaceText(error.places.front());
    // Only the first letter is raised, because the same text stands in mid-sentence in the list of
    // calls: "line (4) in sub 'edge'" becomes "Line (4) in sub 'edge'".
    text << "\n\n" << where.substring(0, 1).toUpperCase() << where.substring(1) << ":\n" << lineText
         << "\nCalled from " << ErrorCallsText(error);
    return text;
}

} // namespace Interpreter
