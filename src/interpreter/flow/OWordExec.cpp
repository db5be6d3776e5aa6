// O-word execution: sub definitions passed over, calls and returns through
// the call frames (numbered programs of M98 and G65 included), and the
// control blocks if, do, while and repeat with break and continue. Lines are
// passed over by the skip name: the O-word up to which reading goes on.
#include "core/CodePage.h"
#include "core/TextUtils.h"
#include "interpreter/tables/CoordinateSystem.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/reader/LineReader.h"
#include "interpreter/exec/LineWords.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace Interpreter {

using namespace LineWords;

namespace {

constexpr const char* kExecOWordName = "Interpreter::LineExecCls::ExecOWord";

// The O-word kind of a numbered program called by M98 or G65; line execution
// sets it, the reader never does.
constexpr int kOWordNumberedCall = 5;

// #1..#30: the arguments of a call, saved around it.
constexpr int kCallParamCount = 30;
// A condition is true from this magnitude on.
constexpr double kTrueMagnitude = 1e-6;

constexpr const char* kNestedSub = "O-word 'sub' should not be nested '%s'";
constexpr const char* kTooManyLevels = "O-word 'call' has too many levels '%s'";

// G65 words and the parameters they become.
struct MacroWord {
    char letter;
    int parameter;
};
// Each target lies within #1..#30, the range Call saves, so a macro's arguments vanish again when
// it returns.
constexpr MacroWord kMacroWords[] = {
    {'A', 1},  {'B', 2},  {'C', 3},  {'I', 4},  {'J', 5},  {'K', 6},  {'D', 7},
    {'E', 8},  {'F', 9},  {'H', 11}, {'M', 13}, {'Q', 17}, {'R', 18}, {'S', 19},
    {'T', 20}, {'U', 21}, {'V', 22}, {'W', 23}, {'X', 24}, {'Y', 25}, {'Z', 26},
};

// O-word names match without regard to the case of a-z, over their whole
// length, as the records of the sub list do.
bool SameName(const char* a, const char* b)
{
    return CompareNoCase(a, b, kOWordNameSize) == 0;
}

// F, S, T and M are held in fields of their own, the other letters in the words array. Presence is
// not checked here; WriteMacroWords does that first.
double WordValue(const ParsedLine& line, char letter)
{
    switch (letter) {
    case 'F': return line.F.value;
    case 'S': return line.S.value;
    case 'T': return line.T.value;
    case 'M': return line.M.value;
    default: return line.words[WordOfLetter(letter)].value;
    }
}

// One O-word line being executed.
class OWordStep {
public:
    // name points into the line's own O-word name. Once ReturnFromFrame overwrites the line with a
    // saved one, name must not be used any more.
    explicit OWordStep(LineExecCls& executor)
        : exec(executor), interp(*executor.interp), runtime(interp.runtime), line(interp.parsedLine),
          name(line.oWordName.CStr())
    {
    }

    int Run();

private:
    int Fail(const char* format)
    {
        return interp.error.LogError(1, kExecOWordName, true, format, name);
    }
    int Advance()
    {
        runtime.NextLine();
        return 0;
    }
    bool Skipping() const { return !runtime.skipName.IsEmpty(); }
    bool IsTrue(double value) const { return std::fabs(value) > kTrueMagnitude; }
    // The pass that just ended is the last one loopLimit allows.
    bool LimitReached(const SubCls& record) const
    {
        // count holds the passes completed before the current one, hence the + 1. With loopLimit
        // 3, counts 0 and 1 allow another pass and count 2 does not, which makes three passes. A
        // limit of 0 or less means no limit.
        return interp.setup.loopLimit > 0 && record.count + 1 >= interp.setup.loopLimit;
    }
    SubCls* Record() { return runtime.subs.Find(name); }
    // Gives null both for a missing record and for one of another kind, so a closing word needs
    // just one test.
    SubCls* RecordOfKind(int kind)
    {
        SubCls* record = Record();
        return record != nullptr && record->kind == kind ? record : nullptr;
    }

    int Return();
    int ReturnFromFrame(SubCls& record, bool fromM99);
    int Definition();
    int Call();
    void WriteMacroWords();
    int If();
    int ElseIf();
    int Else();
    int EndIf();
    int Do();
    int While();
    int EndWhile();
    int Repeat();
    int EndRepeat();
    int BreakOrContinue(bool isBreak);

    SubCls& OpenBlock(int kind);
    int CloseBlock(SubCls& record);
    int EndLoop(SubCls& record, bool cutByLimit);
    int GoRoundAgain(SubCls& record);
    void CloseBlocksAbove(int depth);

    LineExecCls& exec;
    InterpCls& interp;
    RuntimeState& runtime;
    ParsedLine& line;
    const char* name;
};

// Decides in a fixed order: first whether the line is being passed over, then returns, then the
// state top == -1 (a definition is being passed over), and last the word itself. A handler can
// thus be reached while skipping only with the name that is being sought, and each decides whether
// that ends the skip.
int OWordStep::Run()
{
    if (line.reexecute != 0)
        return Fail("Unexpected");
    if (line.fromScript != 0)
        return Fail("O-word inside script is not allowed");

    const int type = line.oWordType;
    if (Skipping() && !SameName(name, runtime.skipName.CStr())) {
        if (runtime.top == -1 && type == kOWordSub)
            return Fail(kNestedSub);
        return Advance();
    }

    // Handled before the test for top == -1, because endsub is the word that ends a definition
    // being passed over.
    if (type == kOWordReturn || type == kOWordEndSub)
        return Return();
    if (runtime.top == -1) {
        // A sub calling itself, met while its definition is passed over.
        if (type == kOWordCall)
            return Advance();
        return Fail(kNestedSub);
    }

    switch (type) {
    case kOWordNone: return Advance(); // a call the reader ignored while skipping
    case kOWordSub:
    case kOWordBare: return Definition();
    case kOWordCall:
    case kOWordNumberedCall: return Call();
    case kOWordIf: return If();
    case kOWordElseIf: return ElseIf();
    case kOWordElse: return Else();
    case kOWordEndIf: return EndIf();
    case kOWordDo: return Do();
    case kOWordWhile: return While();
    case kOWordEndWhile: return EndWhile();
    case kOWordRepeat: return Repeat();
    case kOWordEndRepeat: return EndRepeat();
    case kOWordBreak: return BreakOrContinue(true);
    case kOWordContinue: return BreakOrContinue(false);
    default: return Fail("Unexpected");
    }
}

// ---------------------------------------------------------------------------
// Subs and calls

int OWordStep::Return()
{
    const bool isEndSub = line.oWordType == kOWordEndSub;
    const bool fromM99 = line.slots[kSlotProgramFlow] == 99;
    const char* const withoutSub = isEndSub ? "Unexpected O-word 'endsub' without 'sub' '%s'"
                                            : "Unexpected O-word 'return' without 'sub' '%s'";
    // A return inside a definition that is only passed over has no effect. Its endsub stops the
    // skipping and makes frame 0 current again.
    if (runtime.top == -1) {
        if (!isEndSub)
            return Advance();
        if (runtime.blockDepth != 0)
            return Fail("Unexpected");
        runtime.skipName.Clear();
        runtime.top = 0;
        return Advance();
    }
    if (runtime.top < 1 || runtime.top > kMaxFrameIndex)
        return Fail(withoutSub);
    // The name must be both a known record and the name of the current frame, so one sub cannot
    // end another.
    SubCls* const record = Record();
    if (record == nullptr || !SameName(name, runtime.frames[runtime.top].name.CStr()))
        return Fail(withoutSub);
    return ReturnFromFrame(*record, fromM99);
}

// Ends the current pass of a sub. A numbered program with repetitions left starts again in the
// same frame; otherwise the frame is dropped and the caller gets back its block depth and its
// #1..#30. A temporary sub also puts back the line it interrupted.
int OWordStep::ReturnFromFrame(SubCls& record, bool fromM99)
{
    CallFrame& frame = runtime.frames[runtime.top];
    // Tested before anything is changed, so that a refused return leaves the frame intact.
    if (frame.autoRestore && !frame.modalSaved)
        return Fail("Modal state can not be restored");
    // Read now, because a temporary sub replaces the line below.
    const double value = line.oWordValue;

    const bool temporary = record.kind == kSubTemporary;
    bool endsProgram = false;
    if (temporary) {
        const int flow = record.savedLine.slots[kSlotProgramFlow];
        endsProgram = flow == 2 || flow == 30;
        // The saved line must be copied, and the callback run, before Remove frees the record that
        // holds both. The record may not be touched after that.
        line.CopyFrom(record.savedLine);
        if (record.onReturn != nullptr)
            record.onReturn(&interp);
        runtime.subs.Remove(&record);
        // Marks the restored line as running again, so that a further temporary sub started from
        // it does not advance the program a second time.
        line.reexecute = 1;
    } else if (record.kind == kSubNumberedProgram) {
        // With L3, remaining goes 3, 2, 1, 0: the first two returns start another pass and the
        // third leaves. A plain O-word call starts at 0, drops to -1 and so leaves after one pass.
        --record.remaining;
        if (record.remaining > 0 && !LimitReached(record)) {
            ++record.count;
            // Blocks left open by the finished pass are closed first, or their opening words would
            // find an old record in the next one. #1..#30 are not restored between passes.
            CloseBlocksAbove(frame.blockDepthAtCall);
            runtime.skipName.Assign(name);
            runtime.seekLineNumber = record.seekLine;
            // The counter already names the next line to read, the definition line, so there is no
            // Advance here. The skip name leads reading to it and Definition ends the skip.
            frame.lineCounter = record.startLine;
            return 0;
        }
        // Repetitions are left at this point only when the loop limit stopped them.
        if (record.remaining > 0)
            ++runtime.loopLimitHits;
        int seek = 0;
        // M99 P makes the caller go on at that N number, if P is above 0, instead of just after
        // the call.
        if (fromM99 && line.words[kWordP].present != 0 && RoundedInt(line.words[kWordP].value, seek) && seek > 0)
            runtime.seekLineNumber = seek;
    }

    if (frame.autoRestore) {
        const ModalState saved = frame.savedModal;
        exec.RestoreModalState(saved); // a failure is recorded, the return goes on
    }
    // Kept aside because Clear sets the frame's own value to 0.
    const int depthAtCall = frame.blockDepthAtCall;
    frame.Clear();
    --runtime.top;
    CloseBlocksAbove(depthAtCall);

    CallFrame& caller = runtime.CurrentFrame();
    // Runs after top was lowered, so the values go back from the caller's frame that saved them.
    // The count is 31 because #0 takes the first place in numbered.
    caller.savedParams.ApplyTo(runtime.numbered, kCallParamCount + 1);
    caller.savedParams.Clear();

    // returnValue keeps a NaN, so a sub that gave no number can be told from one that gave 0; #0
    // and _returnvalue get 0.0 instead.
    runtime.returnValue = value;
    runtime.numbered[0] = std::isnan(value) ? 0.0 : value;
    runtime.systemParams.Set("_returnvalue", runtime.numbered[0]);

    // The rest of a line a temporary sub interrupted runs now, unless it
    // ends the program; a call line is done.
    if (temporary)
        return endsProgram ? -1 : 0;
    return Advance();
}

// In the main program a sub's definition is passed over up to its endsub, while a bare O-number
// line is simply stepped over. In a called frame the line with the frame's own name is where the
// body begins, so the skip set by Call ends there.
int OWordStep::Definition()
{
    if (runtime.top == 0) {
        if (Skipping())
            return Fail("Unexpected");
        if (runtime.blockDepth > 0)
            return Fail(kNestedSub);
        if (Record() == nullptr)
            return Fail("O-word with same name exists '%s'");
        if (line.oWordType == kOWordSub) {
            // top == -1 marks a definition being passed over. Return sets it back to 0 at the
            // matching endsub.
            runtime.top = -1;
            runtime.skipName.Assign(name);
        }
        return Advance();
    }
    if (!SameName(name, runtime.frames[runtime.top].name.CStr()))
        return Fail(kNestedSub);
    runtime.skipName.Clear(); // the called sub's own definition line
    return Advance();
}

// Enters a new frame at the sub's definition line with the skip name set, so that Definition
// starts the body. The caller's line number does not move; the final Advance of the return steps
// past the call.
int OWordStep::Call()
{
    if (Skipping())
        return Fail("Unexpected");
    if (runtime.top >= kMaxFrameIndex)
        return Fail(kTooManyLevels);

    CallFrame& caller = runtime.CurrentFrame();
    // Saved before the line's assignments are applied, so that the sub sees the new values and the
    // caller gets the old ones back.
    caller.savedParams.SetRange(1, runtime.numbered + 1, kCallParamCount);
    line.numberedAssignments.ApplyTo(runtime.numbered, kCallParamCount + 1);

    FileRead::Failure failure = FileRead::Failure::None;
    SubCls* const record = exec.LoadSubFile(name, line.oWordName.length, &failure);
    if (record == nullptr && failure != FileRead::Failure::None) {
        const juce::String reason = FileRead::Describe(failure, FileRead::kMaxProgramBytes);
        return interp.error.LogError(1, kExecOWordName, true, "O-word 'call' can not read the file of 'sub' '%s': %s",
                                     name, reason.toRawUTF8());
    }
    // The look-up finds records of every kind, so a block with this name is turned down here.
    if (record == nullptr || (record->kind != kSubSub && record->kind != kSubNumberedProgram))
        return Fail("O-word 'call' can not find 'sub' '%s'");

    const int depth = runtime.blockDepth;
    ++runtime.top;
    CallFrame& frame = runtime.frames[runtime.top];
    frame.Clear();
    frame.name.Assign(line.oWordName);
    frame.lineCounter = record->startLine;
    // A sub from a file runs in its record's own text, one defined in the program in the program's
    // text.
    frame.text = record->fromFile ? &record->text : interp.programText;
    frame.blockDepthAtCall = depth;
    runtime.skipName.Assign(line.oWordName);
    runtime.seekLineNumber = 0;
    // The record outlives the call, so what an earlier call left in its run fields must go.
    record->count = 0;
    record->done = false;
    record->continued = false;
    record->remaining = 0;
    record->seekLine = 0;

    if (line.oWordType == kOWordNumberedCall) {
        const bool macroCall = line.slots[kSlotMacroCall] == 650;
        if (macroCall) {
            record->remaining = 1;
            WriteMacroWords();
        } else if (record->kind == kSubNumberedProgram) {
            int repeats = 0;
            const WordSlot& L = line.words[kWordL];
            // A missing L, or one that does not round to a number above 0, gives one pass.
            record->remaining = L.present != 0 && RoundedInt(L.value, repeats) && repeats > 0 ? repeats : 1;
            int seek = 0;
            const WordSlot& Q = line.words[kWordQ];
            if (Q.present != 0 && RoundedInt(Q.value, seek)) {
                // Kept in the record as well, since every repeated pass has to seek the same N
                // number again.
                record->seekLine = seek;
                runtime.seekLineNumber = seek;
            }
        }
    }
    return 0; // the caller stays on the call line until the return
}

// A word that is not given leaves its parameter alone, so the macro then sees the value the caller
// had there.
void OWordStep::WriteMacroWords()
{
    for (const MacroWord& word : kMacroWords) {
        if (IsWordPresent(line, word.letter))
            runtime.numbered[word.parameter] = WordValue(line, word.letter);
    }
}

// ---------------------------------------------------------------------------
// Blocks

SubCls& OWordStep::OpenBlock(int kind)
{
    // Raised before the record is made, so the outermost block has level 1 and blockDepth equals
    // the level of the innermost open block.
    ++runtime.blockDepth;
    return *runtime.subs.FindOrAdd(name, runtime.GetLineNumber(), kind, runtime.blockDepth);
}

// Removes the records of every block opened deeper than depth.
void OWordStep::CloseBlocksAbove(int depth)
{
    // A block at level depth itself stays open. References to records of deeper blocks are dead
    // after this call.
    runtime.subs.RemoveFromLevel(depth + 1);
    runtime.blockDepth = depth;
}

// Closes a block with everything still open inside it. For a record of level 2, depth becomes 1
// and all records from level 2 on are freed, its own included.
int OWordStep::CloseBlock(SubCls& record)
{
    const int depth = record.level >= 1 ? record.level - 1 : runtime.blockDepth - 1;
    // Worked out beforehand, because the record may no longer exist after the next call.
    const bool removedWithInner = record.level >= depth + 1;
    CloseBlocksAbove(depth < 0 ? 0 : depth);
    if (!removedWithInner)
        runtime.subs.Remove(&record);
    return Advance();
}

int OWordStep::EndLoop(SubCls& record, bool cutByLimit)
{
    if (cutByLimit)
        ++runtime.loopLimitHits;
    // A false condition or a break has set the skip name to this loop; left set, it would make the
    // lines after the loop be passed over too.
    runtime.skipName.Clear();
    return CloseBlock(record);
}

int OWordStep::GoRoundAgain(SubCls& record)
{
    // A count above 0 also tells Do and While that their opening line is read again and not opened
    // twice.
    ++record.count;
    record.done = false;
    record.continued = false;
    runtime.skipName.Clear();
    // Blocks a continue left open inside the body start afresh next pass.
    CloseBlocksAbove(record.level);
    runtime.SetLineNumber(record.startLine - 1);
    return Advance(); // reads the opening line again
}

// A record is kept until endif, and its done flag says whether a branch was taken. When the
// condition is false, the skip name leads to the next word of the same name, which is the
// following elseif, else or endif.
int OWordStep::If()
{
    if (Record() != nullptr)
        return Fail("Unexpected O-word 'if' '%s'");
    // Checked before the block is opened, so that a refused line leaves no record behind.
    if (std::isnan(line.oWordValue))
        return Fail("O-word 'if' condition 'NAN' is no number '%s'");
    SubCls& record = OpenBlock(kSubIf);
    if (IsTrue(line.oWordValue)) {
        record.done = true;
        runtime.skipName.Clear();
    } else {
        runtime.skipName.Assign(name);
    }
    return Advance();
}

int OWordStep::ElseIf()
{
    SubCls* const record = RecordOfKind(kSubIf);
    if (record == nullptr)
        return Fail("Unexpected O-word 'elseif' without 'if' '%s'");
    // A condition that is consulted must be a number (NaN is neither true
    // nor false); one after a branch already taken is not looked at.
    if (!record->done && std::isnan(line.oWordValue))
        return Fail("O-word 'elseif' condition 'NAN' is no number '%s'");
    // Reached either by a skip from a false branch or by running off the end of the taken one. In
    // the second case done is set and the skip goes on towards endif.
    if (!record->done && IsTrue(line.oWordValue)) {
        runtime.skipName.Clear();
        record->done = true;
    } else {
        runtime.skipName.Assign(name);
    }
    return Advance();
}

int OWordStep::Else()
{
    SubCls* const record = RecordOfKind(kSubIf);
    if (record == nullptr)
        return Fail("Unexpected O-word 'else' without 'if' '%s'");
    // Marking the branch as taken makes a later elseif or else of the same name be passed over.
    if (record->done) {
        runtime.skipName.Assign(name);
    } else {
        runtime.skipName.Clear();
        record->done = true;
    }
    return Advance();
}

int OWordStep::EndIf()
{
    SubCls* const record = RecordOfKind(kSubIf);
    if (record == nullptr)
        return Fail("Unexpected O-word 'endif' without 'if' '%s'");
    runtime.skipName.Clear();
    // Freeing the record lets the same name open a new if, for example in the next pass of a loop
    // around it.
    return CloseBlock(*record);
}

int OWordStep::Do()
{
    SubCls* const record = Record();
    if (record == nullptr) {
        OpenBlock(kSubDo);
        return Advance();
    }
    // GoRoundAgain has raised the count before the line is read again, so a count of 0 means a
    // second do inside the open block.
    if (record->count == 0 || record->kind != kSubDo)
        return Fail("Unexpected O-word 'do' '%s'");
    return Advance();
}

// The word either heads a while loop or ends a do loop; the record under its name tells which.
// With no record it opens a loop. At the head a false condition skips to endwhile, and at the end
// of a do loop a true one goes back to the do line.
int OWordStep::While()
{
    SubCls* record = Record();
    if (record != nullptr && record->kind != kSubDo && !(record->kind == kSubWhile && record->count >= 1))
        return Fail("Unexpected O-word 'while' '%s'");
    // After a break in a do loop the condition no longer counts, so a NaN is let through in that
    // case alone.
    if ((record == nullptr || record->kind == kSubWhile || !record->done) && std::isnan(line.oWordValue))
        return Fail("O-word 'while' condition 'NAN' is no number '%s'");
    if (record == nullptr)
        record = &OpenBlock(kSubWhile);

    const bool holds = IsTrue(line.oWordValue);
    if (record->kind == kSubWhile) {
        if (holds) {
            record->done = false;
            runtime.skipName.Clear();
        } else {
            record->done = true;
            runtime.skipName.Assign(name);
        }
        return Advance();
    }
    // The end of a do loop.
    if (holds && !record->done && !LimitReached(*record))
        return GoRoundAgain(*record);
    // The loop counts as cut when the condition still held and no break was met, which leaves the
    // limit as the sole reason to stop.
    return EndLoop(*record, holds && !record->done);
}

int OWordStep::EndWhile()
{
    SubCls* const record = RecordOfKind(kSubWhile);
    if (record == nullptr)
        return Fail("Unexpected O-word 'endwhile' without 'while' '%s'");
    // Set by a false condition at the head or by a break; neither counts as a limit hit.
    if (record->done)
        return EndLoop(*record, false);
    // The limit is applied before the condition is looked at again, so a loop stopped here counts
    // as cut even if its condition would have become false.
    if (LimitReached(*record))
        return EndLoop(*record, true);
    return GoRoundAgain(*record);
}

int OWordStep::Repeat()
{
    SubCls* const record = Record();
    if (record == nullptr) {
        // A count is a number of passes, however large (the loop limit then
        // cuts it); a value that is no number counts nothing.
        const double count = line.oWordValue;
        if (std::isnan(count))
            return Fail("O-word 'repeat' count 'NAN' is no number '%s'");
        if (std::isinf(count))
            return Fail(count > 0 ? "O-word 'repeat' count 'INF' is no number '%s'"
                                  : "O-word 'repeat' count '-INF' is no number '%s'");
        SubCls& opened = OpenBlock(kSubRepeat);
        // Halves round away from zero: a count of 2.5 gives three passes.
        opened.remaining = std::round(count);
        return Advance();
    }
    if (record->kind != kSubRepeat)
        return Fail("Unexpected O-word 'repeat' '%s'");
    return Advance();
}

int OWordStep::EndRepeat()
{
    SubCls* const record = RecordOfKind(kSubRepeat);
    if (record == nullptr)
        return Fail("Unexpected O-word 'endrepeat' without 'repeat' '%s'");
    // Counts down at the end of each pass. For a count of 3, before is 3, 2 and then 1, and the
    // last value ends the loop after the third pass.
    const double before = record->remaining;
    record->remaining = before - 1.0;
    if (Skipping() || record->done || before < 2)
        return EndLoop(*record, false);
    if (LimitReached(*record))
        return EndLoop(*record, true);
    return GoRoundAgain(*record);
}

// Neither word jumps: both set the skip name, so reading passes over the rest of the body up to
// the loop's closing word. That word goes round again or ends the loop according to done.
int OWordStep::BreakOrContinue(bool isBreak)
{
    // A second break after a continue in the same pass is thus without effect, as is one in a body
    // that is skipped.
    if (Skipping())
        return Advance();
    SubCls* const record = Record();
    if (record == nullptr || (record->kind != kSubDo && record->kind != kSubWhile))
        return Fail("Unexpected O-word 'break' without 'do' or 'while' '%s'");
    runtime.skipName.Assign(name);
    if (isBreak)
        record->done = true;
    else
        record->continued = true;
    return Advance();
}

} // namespace

// Runs one O-word line. 0 lets reading go on, -1 ends the program after a temporary sub that held
// up an M2 or M30, and other values come from a logged error.
int LineExecCls::ExecOWord()
{
    return OWordStep(*this).Run();
}

// ---------------------------------------------------------------------------
// Sub files

bool LineExecCls::FindSubFile(const char* name, int length, juce::String& path, const char* extension)
{
    path.clear();
    if (name == nullptr || length < 0)
        return false;
    const juce::String wideName = StringFromCodePage(name, length);
    auto opens = [](const juce::String& candidate) {
        // A longer path would be cut into the name of another file when kept.
        if (candidate.length() >= kPathSize)
            return false;
        // A folder holds no lines, and a FIFO or device is no sub file.
        std::error_code error;
        // The overload with an error code answers false for a missing or unreachable file instead
        // of throwing.
        return std::filesystem::is_regular_file(std::filesystem::u8path(candidate.toStdString()), error);
    };
    for (const juce::String& folder : interp->setup.includePaths) {
        if (folder.isEmpty())
            continue;
        const juce::String base = folder + "/" + wideName;
        if (extension != nullptr) {
            const juce::String candidate = base + "." + juce::String(extension);
            if (opens(candidate)) {
                path = candidate;
                return true;
            }
            continue;
        }
        for (const juce::String& candidate : {base, base + ".sub"}) {
            if (opens(candidate)) {
                path = candidate;
                return true;
            }
        }
    }
    return false;
}

// A registered record wins over a file, so a sub file is read once and used again while its record
// exists. A null result with failure still None means that no usable sub was found; otherwise
// failure tells why reading went wrong.
SubCls* LineExecCls::LoadSubFile(const char* name, int length, FileRead::Failure* failure)
{
    if (failure != nullptr)
        *failure = FileRead::Failure::None;
    SubList& subs = interp->runtime.subs;
    // The kind is not looked at here, so the caller has to check it.
    if (SubCls* const registered = subs.Find(name))
        return registered;
    juce::String path;
    if (!FindSubFile(name, length, path, nullptr))
        return nullptr;
    SubCls* const record = subs.FindOrAdd(name, 0, kSubSub, -1);
    record->text.Clear();
    record->text.LoadFile(path, failure);
    // An empty or unreadable file would end the whole program as if normally.
    if (record->text.BuildLineIndex() <= 0) {
        subs.Remove(record);
        return nullptr;
    }
    // Set only after the text proved usable, since FindOrAdd clears it and Call chooses the text
    // to run by it.
    record->fromFile = true;
    return record;
}

} // namespace Interpreter
