// Line execution: the parsed line's control-flow parts (partial runs,
// O-words, skipping and seeking, assignments, calls, script lines, comment
// commands), then its modal groups in one fixed order, each code turned into
// a command record for the dispatcher.
#include "core/NumberText.h"
#include "interpreter/reader/CodeDefs.h"
#include "interpreter/Interp.h"
#include "interpreter/InterpHooks.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/LineWords.h"
#include "interpreter/params/SystemParams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

namespace Interpreter {

using namespace LineWords;

namespace {

// The place name that Fail, PassOn and the polar word check hand to the error log; CheckGCode and
// CheckMCode use their own.
constexpr const char* kExecLineName = "Interpreter::LineExecCls::ExecLine";
constexpr double kUnset = kAxisUnset;

// The O-word kind of a numbered program called by M98 or G65; the reader
// never produces it.
constexpr int kOWordNumberedCall = 5;

// Comment commands the motion engine performs, by their record sub-type 1..11.
struct CommentCommand {
    // Matched as a prefix, comma included, so "msg," does not also take "msgdlg,". The two
    // keywords without a comma match any text that begins with them.
    const char* keyword;
    // When false, the record carries an empty text, whatever follows the keyword.
    bool keepsText;
};
// The position sets the sub-type, index plus one: "msg," is 1 and "execwait," is 11. A new entry
// in the middle would renumber those after it.
constexpr CommentCommand kCommentCommands[] = {
    {"msg,", true},       {"msgdlg,", true},   {"print,", true},      {"log,", true},
    {"logopen,", true},   {"logappend,", true}, {"logclose", false},  {"probeopen,", true},
    {"probeclose", true}, {"exec,", true},     {"execwait,", true},
};

// Case counts, so the keywords are found only in lower case. A text shorter than the prefix does
// not match.
bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The comma-separated fields of a comment command's arguments.
std::vector<std::string> SplitFields(const char* text)
{
    std::vector<std::string> fields;
    std::string field;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c == ',') {
            fields.push_back(field);
            field.clear();
        } else {
            field.push_back(*c);
        }
    }
    // The last field has no comma behind it. This also means the result holds at least one field,
    // even for an empty text, so callers may read fields[0] without a check; "5," gives "5" and
    // "".
    fields.push_back(field);
    return fields;
}

// A field read as a decimal integer, as strtol reads it; clamped far outside
// the parameter range so that sums cannot overflow.
long long FieldInteger(const std::string& field)
{
    // Reading stops at the first character that is not part of an integer: "2.7" gives 2, an empty
    // field gives 0.
    const long long value = std::strtoll(field.c_str(), nullptr, 10);
    constexpr long long limit = 1000000000LL;
    return value > limit ? limit : (value < -limit ? -limit : value);
}

} // namespace

// ---------------------------------------------------------------------------
// Small helpers

int LineExecCls::Fail(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char message[kErrorTextSize];
    // A message longer than the buffer is cut to fit; a failed format leaves it empty.
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);
    // Passed through "%s" because the finished message can hold program text, and a percent sign
    // in it must not be read as a format again.
    return interp->error.LogError(1, kExecLineName, true, "%s", message);
}

// Only positive codes are errors and get logged here. Zero and negative codes go through
// unchanged, so the -1 of ExecProgramEnd reaches the caller without being reported as a failure.
int LineExecCls::PassOn(int code)
{
    if (code > 0)
        return interp->error.LogError(code, kExecLineName, false, nullptr);
    return code;
}

int LineExecCls::Emit(const CmdData& cmd)
{
    return PassOn(ExecCmd(cmd));
}

// Script lines do not come from the program text, so they leave its line counter alone. A line
// marked for re-execution leaves it too, but only once, as the mark is cleared here.
int LineExecCls::EndLine()
{
    ParsedLine& line = interp->parsedLine;
    if (line.fromScript == 0 && line.reexecute == 0)
        interp->runtime.NextLine();
    line.reexecute = 0;
    return 0;
}

// ---------------------------------------------------------------------------
// The line

int LineExecCls::ExecLine()
{
    // The order of the steps matters, and each can finish the line. Ending through EndLine moves
    // the program on; a plain return leaves the line counter where it is, for a line that must be
    // read again or that a script has taken over.
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;

    // While a block is being skipped its lines are not executed, so their words are not checked
    // either. Otherwise the check comes before any assignment or code takes effect.
    if (runtime.skipName.IsEmpty()) {
        if (const int result = CheckLineWords())
            return result;
    }

    bool lineDone = false;
    if (const int result = ExecPartialRun(lineDone))
        return result;
    // Returns without EndLine, so the counter stays and the same line comes round again after the
    // start-up sub.
    if (lineDone)
        return 0;

    // Stands before the skip and seek tests so that O-word lines still reach ExecOWord while a
    // block is skipped or a line number is sought; every other line is passed over there.
    if (line.oWordType != 0)
        return PassOn(ExecOWord());

    if (!runtime.skipName.IsEmpty()) {
        if (line.fromScript != 0)
            return Fail("O-word inside script is not allowed");
        return EndLine();
    }

    // Lines are passed over until one has the wanted N number. That line clears the search and
    // then runs as usual.
    if (runtime.seekLineNumber > 0) {
        if (line.N.present == 0 || line.N.value != runtime.seekLineNumber)
            return EndLine();
        runtime.seekLineNumber = 0;
    }

    // Assignments take effect before the line's calls, scripts, comment commands and codes.
    if (const int result = ExecAssignments())
        return result;

    if (line.fromScript == 0) {
        bool called = false;
        const int result = ExecMacroCalls(called);
        if (called)
            return result;
    }

    // A script line ends in ExecScriptText; codes on the same line are not executed.
    if (!line.scriptText.IsEmpty() || line.scriptComplete != 0)
        return ExecScriptText();

    // A comment command does not end the line: with result 0 the codes beside it still run, after
    // the comment.
    if (const int result = ExecCommentCommand())
        return result;

    if (line.itemCount == 0)
        return EndLine();

    // Script lines bypassed ExecMacroCalls above, so M98, M99 and G65 are still in their slots
    // here and have to be refused before the groups run.
    if (line.fromScript != 0) {
        const int stopCode = line.slots[kSlotProgramFlow];
        if (stopCode == 98 || stopCode == 99 || line.slots[kSlotMacroCall] == 650)
            return Fail("Macro inside script is not allowed");
    }

    bool handedOver = false;
    const int result = ExecModalGroups(handedOver);
    // The -1 of a program end leaves here as well, before the hand-over test, although
    // ExecProgramFlow also sets handedOver for it.
    if (result != 0)
        return result;
    // A script now stands in for a code of the line. The line is not ended, because codes after
    // that one may still wait in their slots.
    if (handedOver)
        return PassOn(TakeScriptStartError());

    if (const int completion = CheckCompletion())
        return completion;
    return EndLine();
}

// ---------------------------------------------------------------------------
// Word checks

int LineExecCls::CheckLineWords()
{
    // Each code claims the words it uses in one shared count. A word claimed twice is a conflict
    // between codes, and a word claimed by none is reported as unused, so nothing on a line is
    // silently ignored.
    ParsedLine& line = interp->parsedLine;
    // A line that read no item, as most lines of loops and assignments,
    // holds no code and no word.
    if (line.itemCount == 0)
        return 0;
    // Zeroed counter by counter, unrolled: a block fill becomes a string
    // instruction that costs more to start than the stores.
    WordUseCounts used;
#pragma GCC unroll 28
    for (int32_t& count : used.counts)
        count = 0;

    // Most slots of a line are empty: only the taken ones are checked, and
    // none on a line without codes (an O-word line).
    if (line.HasSlotCode()) {
        // G and M codes mark the same counts, so a clash between a G code and an M code is found
        // too.
        for (int slot = 0; slot < kGSlotCount; ++slot) {
            if (line.slots[slot] == kSlotEmpty)
                continue;
            if (const int result = CheckGCode(line.slots[slot], used))
                return PassOn(result);
        }
        for (int slot = kMSlotFirst; slot < kSlotCount; ++slot) {
            if (line.slots[slot] == kSlotEmpty)
                continue;
            if (const int result = CheckMCode(line.slots[slot], used))
                return PassOn(result);
        }
    }

    // The rest is about words, which O-word lines and many others do not have.
    if (!line.HasValueWord())
        return 0;

    // A line of axis words that no code took moves in the modal motion mode.
    if (used.counts[WordUseCounts::kAxisUses] == 0 && (HasAxisWord(line) || HasPolarWord(line))) {
        // The modal motion is written into the slot as if the line had named it, so the later
        // checks and ExecMotion see an ordinary motion code.
        int& motion = line.slots[kSlotMotion];
        if (motion == kMotionModeNone) {
            if (const int result = CheckGCode(motion, used))
                return PassOn(result);
        } else if (motion != kSlotEmpty) {
            // The line names a motion code, yet that code took none of the axis words present.
            return Fail("Unexpected");
        } else {
            const int modalMotion = interp->runtime.modal.motionMode;
            // Codes are held times 10, so with no motion mode in force a line such as "X5" gets 10
            // and moves as G1. A modal 0, which is G0, is kept.
            motion = (modalMotion == kMotionModeNone || modalMotion < 0) ? 10 : modalMotion;
            if (const int result = CheckGCode(motion, used))
                return PassOn(result);
        }
    }

    if (const char unused = line.FindUnusedWord(used)) {
        const char letter[2] = {unused, '\0'};
        return Fail(kUnusedWordMessage, letter);
    }

    if (HasPolarWord(line)) {
        // Indexed by the modal plane as ExecSimpleModes sets it: 0 for G17, 1 for G19, 2 for G18.
        // In plane 1, for instance, Y and Z are refused beside polar words while X may stand.
        static const WordIndex planeWords[3][2] = {{kWordX, kWordY}, {kWordY, kWordZ}, {kWordZ, kWordX}};
        const int plane = interp->runtime.modal.plane;
        if (plane >= 0 && plane <= 2) {
            for (const WordIndex word : planeWords[plane]) {
                if (line.words[word].present != 0) {
                    const char letter[2] = {WordLetter(word), '\0'};
                    interp->error.SetMessage("Polar coordinates and %s word not allowed", letter);
                    return interp->error.LogError(1, kExecLineName, false, nullptr);
                }
            }
        }
    }
    return 0;
}

int LineExecCls::CheckGCode(int code, WordUseCounts& used)
{
    constexpr const char* name = "Interpreter::LineExecCls::CheckGCode";
    if (code == kSlotEmpty)
        return 0;
    // The row gives the words the code may use and those it must have. A code without a row is an
    // error here, unlike in CheckMCode, where it means a user code.
    const GCodeDef* const row = FindGCodeDef(code);
    if (row == nullptr)
        return interp->error.LogError(1, name, true, "Unexpected");
    // The tapping and threading cycles take no words, so a line written for
    // them would otherwise fail on its first word with a message that does
    // not say why.
    if (code == 740 || code == 760 || code == 840)
        return interp->error.LogError(1, name, true, "Not implemented in this version");
    ParsedLine& line = interp->parsedLine;
    if (line.MarkWordsUsed(row->words, used) != 0)
        return interp->error.LogError(1, name, true, "Commands that use same words are not allowed");
    // The missing letter comes back, or '*' when the row asks for an axis word rather than one
    // certain letter; the message then says AXIS.
    if (const char missing = line.HasRequiredWords(row->required)) {
        char codeText[16];
        FormatGCode(code, codeText);
        const char letter[2] = {missing, '\0'};
        return interp->error.LogError(1, name, true, kRequiredWordMessage, codeText,
                                      missing == '*' ? "AXIS" : letter);
    }
    return 0;
}

int LineExecCls::CheckMCode(int code, WordUseCounts& used)
{
    constexpr const char* name = "Interpreter::LineExecCls::CheckMCode";
    if (code == kSlotEmpty)
        return 0;
    ParsedLine& line = interp->parsedLine;
    const MCodeDef* const row = FindMCodeDef(code);
    if (row == nullptr) {
        // User M codes take P, Q and R as the script's arguments.
        if (line.MarkWordsUsed("PQR", used) != 0)
            return interp->error.LogError(1, name, true, "Commands that use same words are not allowed");
        return 0;
    }
    const char repeated = line.MarkWordsUsed(row->words, used);
    // A repeated claim counts only if the line really holds that word. M codes that could take the
    // same letter may therefore share a line as long as the letter is not written.
    if (repeated != 0 && IsWordPresent(line, repeated))
        return interp->error.LogError(1, name, true, "Commands that use same words are not allowed");
    if (const char missing = line.HasRequiredWords(row->required)) {
        char codeText[16];
        std::snprintf(codeText, sizeof codeText, "M%d", code);
        const char letter[2] = {missing, '\0'};
        return interp->error.LogError(1, name, true, kRequiredWordMessage, codeText,
                                      missing == '*' ? "AXIS" : letter);
    }
    return 0;
}

// Takes an M code and its words off the line, so that the rest of the line can go on without them.
// Clearing the words matters as much as the slot: a later code would otherwise find them still
// present.
int LineExecCls::ClearUsedWords(int code)
{
    if (code == kSlotEmpty)
        return 0;
    ParsedLine& line = interp->parsedLine;
    const MCodeDef* const row = FindMCodeDef(code);
    if (row == nullptr) {
        ConsumeLetters(line, "PQR");
        // A code without a row sits in the user slot; leaving it there would
        // run its script again when the line continues after the script.
        if (line.slots[kUserMSlot] == code)
            line.slots[kUserMSlot] = kSlotEmpty;
        return 0;
    }
    ConsumeLetters(line, row->words);
    // The row's group is counted from the first M slot. The slot is emptied only if it still holds
    // this very code, so another code of the same group is not lost.
    const int slot = kMSlotFirst + row->group;
    if (slot >= kMSlotFirst && slot < kSlotCount && line.slots[slot] == code)
        line.slots[slot] = kSlotEmpty;
    return 0;
}

int LineExecCls::CheckCompletion()
{
    const ParsedLine& line = interp->parsedLine;
    // Executed codes leave their slots: mostly none is left to look at.
    if (!line.HasSlotCode())
        return 0;
    // Executed codes empty their slots, so whatever is still here was taken by no group.
    for (int slot = kSlotFirstMachineGroup; slot < kSlotCount; ++slot) {
        if (line.slots[slot] != kSlotEmpty) {
            char codeText[16];
            std::snprintf(codeText, sizeof codeText, "M%d", line.slots[slot]);
            return Fail("Unknown M-code '%s'", codeText);
        }
    }
    // Starts at 1 because ExecModalGroups has already refused leftovers in slot 0, with G53 as the
    // one code allowed to remain there.
    for (int slot = 1; slot < kGSlotCount; ++slot) {
        if (line.slots[slot] != kSlotEmpty) {
            char codeText[16];
            FormatGCode(line.slots[slot], codeText);
            return Fail("Unknown G-code '%s'", codeText);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Partial runs

int LineExecCls::ExecPartialRun(bool& lineDone)
{
    RuntimeState& runtime = interp->runtime;
    InterpSetup& setup = interp->setup;
    // Counted in the main program's frame, so while a sub runs the line is that of the main
    // program, and the limits of a partial run never refer to lines of a sub.
    const int mainLine = runtime.frames[0].lineCounter;

    // Output goes off at the start of a run that begins further down, or once the main program is
    // past the last line. With firstLine 20, lines before 20 only build up state; with lastLine
    // 50, output stops at 51. ExecProgramEnd later takes up the state saved here.
    if (runtime.outputOn && (setup.firstLine > 0 || (setup.lastLine > 0 && mainLine > setup.lastLine))) {
        // Pending motion is flushed while output is still on. Its result is looked at only after
        // the switch is done, so a failure does not leave the state half changed.
        const int result = MotionCmd_FlushPending(false);
        runtime.outputOn = false;
        runtime.startModalState = runtime.modal;
        if (result != 0)
            return PassOn(result);
    }

    // Past this point output is off and the first line is reached. During an ordinary run, or
    // before that line, there is nothing to do.
    if (runtime.outputOn || setup.firstLine <= 0 || mainLine < setup.firstLine)
        return 0;

    // The first line of a partial run: bring the machine into the state the
    // skipped lines reached, then read this line again.
    ParsedLine& line = interp->parsedLine;
    // The codes just read must not run yet, as the start-up sub comes first. Clearing firstLine
    // makes this block run once per partial run.
    line.Reset();
    line.reexecute = 1;
    setup.firstLine = 0;

    // Both are copied before the steps below overwrite them. The modal state then goes back to
    // what it was when output stopped, since the mode changes of the skipped lines were not sent
    // out; RestoreModalState works from there to the reached state with output on again.
    const ModalState reached = runtime.modal;
    const AxisVector reachedPosition = runtime.machinePosition;
    runtime.modal = runtime.startModalState;
    runtime.outputOn = true;
    if (const int result = Cmd_Program_Begin())
        return PassOn(result);
    RestoreModalState(reached); // a failure is recorded, the run goes on
    // The tool selection is copied directly, after the restore, so that it matches what the
    // skipped lines selected whatever the restore left there.
    runtime.modal.selectedTool = reached.selectedTool;
    runtime.modal.selectedToolDiameter = reached.selectedToolDiameter;
    runtime.modal.selectedToolOffsets = reached.selectedToolOffsets;

    lineDone = true;
    return StartPartialRunSub(reachedPosition);
}

int LineExecCls::StartPartialRunSub(const AxisVector& position)
{
    // Builds a temporary sub that runs before the waiting line: the machine start script, a move
    // to the position the skipped lines reached, then G09. Without a script, the sub holds just
    // the last two.
    SubCls* const sub = BeginTempSub();
    if (sub == nullptr)
        return Fail("Unexpected");
    LineListCls& text = sub->text;
    text.AddLineF("O<%s>sub", sub->name);
    const juce::String script = Hooks::ReadScriptFile(Hooks::kMachineStartCommand);
    if (script.isNotEmpty()) {
        juce::StringArray lines;
        lines.addLines(script);
        for (const juce::String& scriptLine : lines)
            text.AddString(scriptLine);
    }
    // The restore has already run, so the units are those in which this text will be read; value 1
    // is what G20 sets.
    const std::string move = MachineMoveLine(position, interp->runtime.modal.units == 1);
    text.AddLine(static_cast<int>(move.size()), move.c_str());
    text.AddLineF("G09");
    text.AddLineF("O<%s>endsub", sub->name);
    // Comes last, as the index has to cover every line added above.
    text.BuildLineIndex();
    return 0;
}

// ---------------------------------------------------------------------------
// Assignments, calls, scripts and comments

int LineExecCls::ExecAssignments()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    // Numbered parameters are stored before named ones. If a named write then fails, the writes
    // before it stay in force.
    line.numberedAssignments.ApplyTo(runtime.numbered, kNumberedParamCount);
    for (const auto& [name, param] : line.namedAssignments.GetEntries()) {
        // A leading underscore marks a system parameter. Other names are locals of the current
        // frame, so a sub does not change those of its caller.
        if (name.empty() || name[0] != '_') {
            runtime.CurrentFrame().locals.Set(name, param.value);
            continue;
        }
        // A write the parameter does not take must not pass for done.
        const int result = WriteSystemParamInProgramUnits(*interp, name, param.value);
        if (result == kParamReadOnly)
            return Fail("Parameter is read-only '%s'", name.c_str());
        if (result == kParamValueRefused) {
            char value[kNumberTextSize];
            // A value that SPrintNumber cannot write is shown as "nan", so the message still has a
            // text.
            if (SPrintNumber(value, param.value) <= 0)
                std::snprintf(value, sizeof value, "nan");
            return Fail("Value %s is not valid for parameter '%s'", value, name.c_str());
        }
        if (result != kParamWritten)
            return PassOn(result);
    }
    return 0;
}

int LineExecCls::ExecMacroCalls(bool& called)
{
    ParsedLine& line = interp->parsedLine;
    const int flowCode = line.slots[kSlotProgramFlow];
    // M98 and G65 are rewritten as an O-word call and M99 as an O-word return, so that ExecOWord
    // handles every kind of call.
    const bool numberedCall = flowCode == 98 || line.slots[kSlotMacroCall] == 650;
    if (numberedCall) {
        // Set before anything can fail, because ExecLine looks at the result only when called is
        // true.
        called = true;
        int program = 0;
        // P gives the program number and must be present and round to an int; P1000 calls the
        // program named "1000".
        if (line.words[kWordP].present == 0 || !RoundedInt(line.words[kWordP].value, program))
            return Fail("Unexpected");
        line.oWordType = kOWordNumberedCall;
        line.oWordName.Format(16, "%d", program);
        line.oWordValue = kUnset;
        return PassOn(ExecOWord());
    }
    if (flowCode == 99) {
        called = true;
        line.oWordType = kOWordReturn;
        // M99 names no program, so the return takes the name of the frame it is leaving.
        line.oWordName.Assign(interp->runtime.CurrentFrame().name);
        line.oWordValue = kUnset;
        return PassOn(ExecOWord());
    }
    return 0;
}

int LineExecCls::ExecScriptText()
{
    ParsedLine& line = interp->parsedLine;
    if (line.fromScript != 0)
        return Fail("Script inside script is not allowed");
    ScriptCls& script = interp->script;
    // The source grows line by line over several program lines and runs only when the line that
    // completes the script arrives.
    if (!line.scriptText.IsEmpty())
        script.source.AddLine(line.scriptText.length, line.scriptText.text);
    // With scripts switched off, the text is dropped along with any earlier output, so nothing is
    // left over to be read as program lines.
    if (interp->setup.runScripts == 0) {
        script.output.Clear();
        script.readIndex = 0;
        script.source.Clear();
    } else if (line.scriptComplete != 0) {
        script.source.BuildLineIndex();
        std::string errorText;
        if (!RunScriptBlock(errorText))
            return Fail("Script error: %s", errorText.c_str());
    }
    return EndLine();
}

int LineExecCls::ExecCommentCommand()
{
    ParsedLine& line = interp->parsedLine;
    // Only comments in parentheses can be commands; other comments are plain text.
    if (line.commentInParens == 0 || line.comment.IsEmpty())
        return 0;
    const char* const text = line.comment.CStr();
    if (StartsWith(text, "name,") || StartsWith(text, "dlg,"))
        return Fail("Unexpected");

    for (int i = 0; i < static_cast<int>(std::size(kCommentCommands)); ++i) {
        const CommentCommand& command = kCommentCommands[i];
        if (!StartsWith(text, command.keyword))
            continue;
        // With comment commands switched off the text is a plain comment, and the line goes on to
        // its codes. The array comments below do not depend on this setting.
        if (interp->setup.commentCommands == 0)
            return 0;
        MotionCmd::Data record;
        record.type = MotionCmd::Comment;
        record.line = interp->runtime.GetProgramLine();
        // "print,hello" becomes kind 3 with the text "hello".
        record.comment.commentKind = i + 1;
        record.comment.SetText(command.keepsText ? text + std::strlen(command.keyword) : "");
        return PassOn(MotionCmd_Process(record));
    }

    // The offsets 6 and 7 are the lengths of "array," and "arrchr,", and must change with them.
    if (StartsWith(text, "array,"))
        StoreArrayComment(text + 6);
    else if (StartsWith(text, "arrchr,"))
        StoreCharacterComment(text + 7);
    return 0;
}

// The base parameter holds the count and the values follow it: "array,100,5,7" stores 5 in 101, 7
// in 102 and 2 in 100. Values are integers, and an empty field stores 0. With a base but no values
// nothing is written, not even a count.
void LineExecCls::StoreArrayComment(const char* arguments)
{
    ParsedLine& line = interp->parsedLine;
    double* const numbered = interp->runtime.numbered;
    const std::vector<std::string> fields = SplitFields(arguments);
    const long long base = FieldInteger(fields[0]);
    for (std::size_t k = 1; k < fields.size(); ++k) {
        const long long index = base + static_cast<long long>(k);
        if (base <= 0 || index > kMaxNumberedParam)
            break;
        const double value = static_cast<double>(FieldInteger(fields[k]));
        numbered[index] = value;
        // The count is written with each value, so it stays right when the loop stops at the end
        // of the parameter range.
        numbered[base] = static_cast<double>(k);
        // The line's own assignments were applied before its comment, so adding the values here
        // does not replace the direct writes above.
        line.numberedAssignments.Set(static_cast<int>(index), value);
        line.numberedAssignments.Set(static_cast<int>(base), static_cast<double>(k));
    }
}

void LineExecCls::StoreCharacterComment(const char* arguments)
{
    double* const numbered = interp->runtime.numbered;
    const std::vector<std::string> fields = SplitFields(arguments);
    const long long base = FieldInteger(fields[0]);
    // The base must leave room for at least one character after it.
    if (base < 1 || base > kMaxNumberedParam - 1 || fields.size() < 2)
        return;
    // A comma ends the characters. "arrchr,50,AB" stores 65 in 51, 66 in 52 and the count 2 in 50;
    // an empty text writes nothing.
    const std::string& characters = fields[1];
    for (std::size_t k = 1; k <= characters.size(); ++k) {
        const long long index = base + static_cast<long long>(k);
        if (index > kMaxNumberedParam)
            break;
        // Read as unsigned, so that bytes above 127 give 128 to 255 and not negative numbers.
        numbered[index] = static_cast<double>(static_cast<unsigned char>(characters[k - 1]));
        numbered[base] = static_cast<double>(k);
    }
}

} // namespace Interpreter
