// The interpreter object: construction, preparation from another interpreter,
// destruction, the run-time reset and the machine positions.
#include "interpreter/Interp.h"

#include "interpreter/machine/MachineState.h"
#include "interpreter/reader/DialogRequest.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

using namespace Interpreter;
using interptest::NewInterp;

namespace {

// Copies the paths in search order so that a whole list can be compared at once, order included.
std::vector<juce::String> PathsOf(const IncludePathList& list)
{
    return {list.begin(), list.end()};
}

// Serves as a non-null callback value, so that a later null shows that Init cleared it.
bool DummyMotion(void*, const MotionCmd::Data*)
{
    return true;
}

// Installs a machine status for the test and removes it afterwards.
struct ScopedMachineState {
    // The global is a plain pointer and owns nothing; the object behind it belongs to the state
    // member and lives as long as this scope.
    ScopedMachineState() : state(std::make_unique<MachineState>()) { theMachineState = state.get(); }
    // The destructor body runs before the members are destroyed, so the global is already null
    // when the state is freed. It is set to null, not back to an earlier value, so these scopes
    // must not be nested.
    ~ScopedMachineState() { theMachineState = nullptr; }
    std::unique_ptr<MachineState> state;
};

} // namespace

// Fixes the state every other test here starts from. NaN marks numbers that are not set yet, such
// as the return value and the cycle's X. G codes are held times ten, so 800 is G80, with no canned
// cycle active.
TEST(Interp, ConstructsInitialisesAndDestroys)
{
    auto interp = NewInterp();
    EXPECT_EQ(interp->runtime.top, 0);
    EXPECT_STREQ(interp->runtime.frames[0].name.CStr(), "MAIN");
    EXPECT_EQ(interp->runtime.frames[0].lineCounter, 0);
    EXPECT_TRUE(std::isnan(interp->runtime.returnValue));
    EXPECT_EQ(interp->runtime.cycle.code, 800);
    EXPECT_TRUE(std::isnan(interp->runtime.cycle.X));
    EXPECT_EQ(interp->runtime.modal.motionMode, 800);
    EXPECT_TRUE(interp->runtime.outputOn);
    EXPECT_FALSE(interp->runtime.textIsNotProgram);
    EXPECT_EQ(interp->error.lineNumber, -1);
    EXPECT_TRUE(interp->GetErrorText().isEmpty());
    EXPECT_TRUE(std::isnan(interp->exec.chainStart.X));
    EXPECT_FALSE(interp->exec.HasPending());
    // The system parameters point back to the interpreter that holds them, so this pointer must
    // name the new object.
    EXPECT_EQ(interp->runtime.systemParams.owner, interp.get());
    EXPECT_EQ(interp->script.enableProgram, 1);
    EXPECT_EQ(interp->script.enableGCode, 1);
    EXPECT_EQ(interp->script.enableMisc, 1);
    EXPECT_EQ(interp->chordTolerance, 0.0);
    EXPECT_TRUE(interp->parameterFilePath.isEmpty());
}

TEST(Interp, InitOfPrivateInterpreterCopiesSetupAndState)
{
    auto source = NewInterp();
    AddIncludePaths(source->setup.includePaths, "/a\n/b\n/c");
    // Each path is put in front of the earlier ones, so the list runs opposite to the text. A copy
    // made by adding the paths one by one in list order would turn it round again.
    ASSERT_EQ(PathsOf(source->setup.includePaths), (std::vector<juce::String>{"/c", "/b", "/a"}));
    CoordinateSystemEntry* g55 = source->setup.coordinateSystems.Get(2);
    g55->number = 2;
    g55->offsets.X = 12.5;
    g55->rotation = 30.0;
    source->setup.coordinateSystems.SetPath("/profile/CoordinateSystem.txt");
    source->setup.coordinateSystemsChanged = 1;
    source->setup.toolTable.Get(5)->number = 5;
    source->setup.toolTable.Get(5)->D = 6.0;
    source->setup.optionalBlock = 1;
    source->setup.saveOnEnd = 1;
    source->setup.runScripts = 1;
    source->setup.loopLimit = 10;
    source->setup.firstLine = 3;
    source->setup.lastLine = 9;
    source->setup.machineRun = true;
    // Two far apart indices, 0 and 5000, show that the copy reaches both ends of the range used
    // here.
    source->runtime.numbered[0] = 1.0;
    source->runtime.numbered[5000] = 5000.0;
    source->runtime.modal.units = 1;
    source->runtime.modal.workOffsets.Y = -4.0;
    source->runtime.systemParams.Set("_shared", 7.0);

    auto copy = std::make_unique<InterpCls>();
    // Set before Init and absent from the source, so the test can tell merging from replacing:
    // afterwards both "_own" and "_shared" must be found.
    copy->runtime.systemParams.Set("_own", 3.0);
    copy->chordTolerance = 0.25;
    copy->motionCallback = DummyMotion;
    // The arguments are the program text, the setup to copy and the run-time state to copy. Null
    // for the text means this interpreter has no program.
    ASSERT_EQ(copy->Init(nullptr, &source->setup, &source->runtime), 0);

    // The copy searches the folders in the machine interpreter's order.
    EXPECT_EQ(PathsOf(copy->setup.includePaths), (std::vector<juce::String>{"/c", "/b", "/a"}));
    const CoordinateSystemEntry* copied = copy->setup.coordinateSystems.Get(2);
    EXPECT_EQ(copied->number, 2);
    EXPECT_EQ(copied->offsets.X, 12.5);
    EXPECT_EQ(copied->rotation, 30.0);
    EXPECT_EQ(copy->setup.coordinateSystems.GetPath(), "/profile/CoordinateSystem.txt");
    // The source never filled entry 1, and its number of -1 marks it as unused in the copy too.
    EXPECT_EQ(copy->setup.coordinateSystems.Get(1)->number, -1);
    EXPECT_EQ(copy->setup.coordinateSystemsChanged, 1);
    EXPECT_EQ(copy->setup.toolTable.Get(5)->number, 5);
    EXPECT_EQ(copy->setup.toolTable.Get(5)->D, 6.0);
    EXPECT_EQ(copy->setup.optionalBlock, 1);
    EXPECT_EQ(copy->setup.saveOnEnd, 1);
    EXPECT_EQ(copy->setup.runScripts, 1);
    EXPECT_EQ(copy->setup.loopLimit, 10);
    EXPECT_EQ(copy->setup.firstLine, 3);
    EXPECT_EQ(copy->setup.lastLine, 9);
    EXPECT_TRUE(copy->setup.machineRun);
    EXPECT_EQ(copy->runtime.numbered[0], 1.0);
    EXPECT_EQ(copy->runtime.numbered[5000], 5000.0);
    EXPECT_EQ(copy->runtime.modal.units, 1);
    EXPECT_EQ(copy->runtime.modal.workOffsets.Y, -4.0);
    // The modal state a run starts from is taken from the copied state as well, so it must carry
    // the same work offset.
    EXPECT_EQ(copy->runtime.startModalState.workOffsets.Y, -4.0);
    EXPECT_EQ(copy->runtime.systemParams.Get("_shared"), 7.0);
    EXPECT_EQ(copy->runtime.systemParams.Get("_own"), 3.0);
    // Init clears the callbacks and keeps the chord tolerance.
    EXPECT_EQ(copy->motionCallback, nullptr);
    EXPECT_EQ(copy->chordTolerance, 0.25);
    EXPECT_STREQ(copy->runtime.frames[0].name.CStr(), "MAIN");
}

TEST(Interp, InitWithOwnSetupAndRuntimeKeepsThem)
{
    auto interp = NewInterp();
    AddIncludePaths(interp->setup.includePaths, "/x\n/y");
    interp->setup.coordinateSystems.Get(7)->number = 7;
    interp->runtime.numbered[12] = 4.5;
    interp->runtime.modal.plane = 2;
    interp->runtime.systemParams.Set("_kept", 1.0);
    // Leaves control flow in the middle of a run: a nested frame, a pending skip name and a named
    // frame above the current one. Init has to undo these while it keeps the parameters and modal
    // values.
    interp->runtime.top = 3;
    interp->runtime.skipName.Assign("loop");
    interp->runtime.frames[5].name.Assign("sub");

    // Source and destination are the same objects here. Init must notice this, since clearing the
    // destination before copying would wipe out the data it is about to read.
    interp->Init(nullptr, &interp->setup, &interp->runtime);

    EXPECT_EQ(PathsOf(interp->setup.includePaths), (std::vector<juce::String>{"/y", "/x"}));
    EXPECT_EQ(interp->setup.coordinateSystems.Get(7)->number, 7);
    EXPECT_EQ(interp->runtime.numbered[12], 4.5);
    EXPECT_EQ(interp->runtime.modal.plane, 2);
    EXPECT_EQ(interp->runtime.systemParams.Get("_kept"), 1.0);
    // The control flow is reset all the same.
    EXPECT_EQ(interp->runtime.top, 0);
    EXPECT_TRUE(interp->runtime.skipName.IsEmpty());
    EXPECT_TRUE(interp->runtime.frames[5].name.IsEmpty());
}

TEST(Interp, InitWithoutRuntimeSourceResetsParametersAndModalState)
{
    auto interp = NewInterp();
    interp->runtime.numbered[1] = 9.0;
    interp->runtime.modal.plane = 1;
    interp->runtime.cycle.code = 810;
    // Zero makes the position known, so the NaN found after Init proves it was reset to unset and
    // did not merely stay that way.
    interp->runtime.machinePosition.Zero();
    interp->Init(nullptr, nullptr, nullptr);
    EXPECT_EQ(interp->runtime.numbered[1], 0.0);
    EXPECT_EQ(interp->runtime.modal.plane, 0);
    EXPECT_EQ(interp->runtime.cycle.code, 800);
    EXPECT_TRUE(std::isnan(interp->runtime.machinePosition.X));
}

TEST(Interp, RuntimeResetFreesControlFlowState)
{
    auto interp = NewInterp();
    RuntimeState& rt = interp->runtime;
    rt.readerState = 2;
    rt.linesRead = 40;
    rt.loopLimitHits = 2;
    rt.seekLineNumber = 20;
    rt.blockDepth = 3;
    rt.returnValue = 5.0;
    rt.frames[1].name.Assign("sub");
    rt.frames[1].lineCounter = 17;
    rt.frames[1].savedParams.Set(1, 2.0);
    rt.frames[1].locals.Set("depth", 4.0);
    rt.frames[1].modalSaved = true;
    rt.frames[1].savedModal.plane = 2;
    rt.subs.FindOrAdd("sub", 3, kSubSub, -1);
    rt.splinePoints.Add()->x = 1.0;
    // The test allocates this record but does not delete it. After the reset it only checks that
    // the pointer is null.
    rt.dialogRecord = new GCodeDialogRequest;
    rt.dialogRecord->fields.emplace_back();
    rt.dialogRecord->title.Assign("Setup");
    rt.numbered[3] = 1.0;

    // The false argument keeps the numbered parameters; the reset then covers reader state,
    // counters, frames, subs, spline points and the dialog record.
    rt.Reset(false);

    EXPECT_EQ(rt.readerState, 0);
    EXPECT_EQ(rt.linesRead, 0);
    EXPECT_EQ(rt.loopLimitHits, 0u);
    EXPECT_EQ(rt.seekLineNumber, 0);
    EXPECT_EQ(rt.blockDepth, 0);
    EXPECT_TRUE(std::isnan(rt.returnValue));
    EXPECT_TRUE(rt.frames[1].name.IsEmpty());
    EXPECT_EQ(rt.frames[1].lineCounter, 0);
    EXPECT_TRUE(rt.frames[1].savedParams.IsEmpty());
    EXPECT_EQ(rt.frames[1].locals.Count(), 0u);
    EXPECT_FALSE(rt.frames[1].modalSaved);
    EXPECT_EQ(rt.frames[1].savedModal.plane, 0);
    EXPECT_TRUE(rt.subs.IsEmpty());
    EXPECT_EQ(rt.splinePoints.count, 0);
    EXPECT_EQ(rt.dialogRecord, nullptr);
    EXPECT_EQ(rt.numbered[3], 1.0); // parameters stay without the flag
}

// Set, advance and read all go through the frame that top selects: with top 2, 10 is set, one step
// makes it 11, and frame 0 stays at 5. GetProgramLine looks at frame 0 whatever top is, and gives
// -1 while the text being run is not the program.
TEST(Interp, LineCountersWorkOnTheCurrentFrame)
{
    auto interp = NewInterp();
    RuntimeState& rt = interp->runtime;
    rt.frames[0].lineCounter = 5;
    rt.top = 2;
    rt.SetLineNumber(10);
    rt.NextLine();
    EXPECT_EQ(rt.GetLineNumber(), 11);
    EXPECT_EQ(rt.frames[2].lineCounter, 11);
    EXPECT_EQ(rt.GetProgramLine(), 5);
    rt.textIsNotProgram = true;
    EXPECT_EQ(rt.GetProgramLine(), -1);
    // Outside 0..100 frame 0 is used.
    rt.top = -1;
    // Top is -1, so the step goes to frame 0 and moves its counter from 5 to 6. Top 101 then reads
    // the same 6, so a bad index never reaches outside the frame array.
    rt.NextLine();
    EXPECT_EQ(rt.frames[0].lineCounter, 6);
    rt.top = 101;
    EXPECT_EQ(rt.GetLineNumber(), 6);
}

TEST(Interp, UpdateStatePositionsWithoutMachineGivesZeros)
{
    auto interp = NewInterp();
    interp->runtime.modal.workOffsets.X = 10.0;
    bool changed = false;
    ASSERT_EQ(interp->UpdateStatePositions(changed), 0);
    EXPECT_TRUE(changed); // from unset to zero
    EXPECT_EQ(interp->runtime.machinePosition.X, 0.0);
    EXPECT_EQ(interp->runtime.syncPosition.W, 0.0);
    // The work position is the machine position minus the work offset: 0 - 10 = -10.
    EXPECT_EQ(interp->runtime.workPosition.X, -10.0);
    // The flag reports a difference from the stored positions, not that they were written. The
    // second call computes the same zeros and so must set it back to false.
    ASSERT_EQ(interp->UpdateStatePositions(changed), 0);
    EXPECT_FALSE(changed);
}

TEST(Interp, UpdateStatePositionsTakesValidMachinePositions)
{
    ScopedMachineState machine;
    // Axes 0 to 8 get the values 1 to 9, so each axis can be told apart: Z at index 2 is 3 and W
    // at index 8 is 9.
    for (int axis = 0; axis < kAxisCount; ++axis)
        machine.state->machine[axis] = axis + 1.0;
    auto interp = NewInterp();
    bool changed = false;

    // Not asked for machine positions: zeros.
    interp->UpdateStatePositions(changed);
    EXPECT_EQ(interp->runtime.machinePosition.Z, 0.0);

    // Asked, but the status is not valid: zeros.
    interp->setup.machinePositions = 1;
    interp->UpdateStatePositions(changed);
    // The earlier call already stored zeros, so falling back to zeros again is no change.
    EXPECT_FALSE(changed);
    EXPECT_EQ(interp->runtime.machinePosition.Z, 0.0);

    // Both conditions now hold, the request in the setup and a valid status, and only then are the
    // machine's values taken. No work offset is set, so work X equals machine X.
    machine.state->isvalid = true;
    interp->UpdateStatePositions(changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ(interp->runtime.machinePosition.Z, 3.0);
    EXPECT_EQ(interp->runtime.syncPosition.W, 9.0);
    EXPECT_EQ(interp->runtime.workPosition.X, 1.0);
}

TEST(Interp, AddIncludePathsSplitsCutsAndPrepends)
{
    IncludePathList list;
    const juce::String longPath = juce::String::repeatedString("p", 300);
    AddIncludePaths(list, "/one\n\n" + longPath + "\n/two");
    const auto paths = PathsOf(list);
    // Four lines go in but the empty one adds no entry. The 300-character path is kept, shortened
    // to 259 characters, and the last line ends up first.
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/two");
    EXPECT_EQ(paths[1].length(), 259);
    EXPECT_EQ(paths[2], "/one");

    // Only the first 13000 characters are taken.
    IncludePathList cut;
    // The lengths are chosen to hit the limit exactly: "/first" and its line break take 7
    // characters, the run of letters 12992 and the next line break 1, together 13000. "/beyond"
    // starts right after the limit and must be missing.
    AddIncludePaths(cut, "/first\n" + juce::String::repeatedString("a", 12992) + "\n/beyond");
    const auto cutPaths = PathsOf(cut);
    ASSERT_EQ(cutPaths.size(), 2u);
    EXPECT_EQ(cutPaths[0].length(), 259);
    EXPECT_EQ(cutPaths[1], "/first");
}

TEST(Interp, FindNameNoCaseMovesTheHitToTheHead)
{
    TextListNode* list = nullptr;
    TextListAppendCopy(&list, "first");
    TextListAppendCopy(&list, "Second");
    TextListAppendCopy(&list, "third");
    // The match ignores case but returns the text as stored. The node is relinked to the head,
    // turning first, Second, third into Second, first, third, which is why the function takes the
    // address of the list pointer.
    const char* found = FindNameNoCase(&list, "SECOND");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found, "Second");
    EXPECT_STREQ(list->text, "Second");
    EXPECT_STREQ(list->next->text, "first");
    EXPECT_STREQ(list->next->next->text, "third");
    // A name that is not in the list and a null name both give null.
    EXPECT_EQ(FindNameNoCase(&list, "fourth"), nullptr);
    EXPECT_EQ(FindNameNoCase(&list, nullptr), nullptr);
    // The list is made of raw nodes with no owner, so it has to be freed by hand.
    TextListFree(&list);
}

TEST(OwnedString, FormatHoldsTheWholeText)
{
    OwnedString s;
    // The first argument is only a size hint. The result needs 19 characters, far more than 4, and
    // must still arrive whole.
    s.Format(4, "%s-%d", "longer than four", 42);
    EXPECT_STREQ(s.CStr(), "longer than four-42");
    EXPECT_EQ(s.length, 19);
    s.Format(100, "%d", 7);
    EXPECT_STREQ(s.CStr(), "7");
    EXPECT_EQ(s.length, 1);
    // A null format empties the string, and CStr still gives a readable empty text.
    s.Format(8, nullptr);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.CStr(), "");

    OwnedString other;
    // The length is passed because the text has a zero byte inside, where strlen would stop at 3.
    // Comparing 8 bytes afterwards also covers the terminator behind the 7 copied ones.
    other.Assign("abc\0def", 7);
    s.Assign(other);
    EXPECT_EQ(s.length, 7);
    EXPECT_EQ(std::memcmp(s.text, "abc\0def", 8), 0);
}

TEST(ParamList, SetMovesToHeadAndApplyToRespectsBounds)
{
    ParamList list;
    list.Set(1, 10.0);
    list.Set(2, 20.0);
    list.Set(1, 11.0);
    list.Set(7, 70.0);
    std::vector<int> order;
    for (const auto& entry : list)
        order.push_back(entry.number);
    // Setting 1 and 2 gives 2, 1; setting 1 again moves it forward to 1, 2; adding 7 gives 7, 1,
    // 2. Updating a number must not leave a second entry for it.
    EXPECT_EQ(order, (std::vector<int>{7, 1, 2}));
    // The -1 values show which elements were written. With size 5, only numbers 1 to 4 may reach
    // the array.
    double values[5] = {-1, -1, -1, -1, -1};
    list.Set(0, 99.0);
    list.ApplyTo(values, 5);
    EXPECT_EQ(values[0], -1.0); // number 0 is not written
    EXPECT_EQ(values[1], 11.0);
    EXPECT_EQ(values[2], 20.0);
    EXPECT_EQ(values[4], -1.0); // 7 is beyond the array

    ParamList copy;
    copy.CopyFrom(list);
    ASSERT_NE(copy.Find(7), nullptr);
    EXPECT_EQ(*copy.Find(7), 70.0);
}

TEST(ParamList, SetRangeActsAsSetOneByOne)
{
    const double values[3] = {1.5, 2.5, 3.5};
    // Lists number and value pairs from head to tail, so a comparison checks order, values and
    // missing duplicates together.
    auto entries = [](const ParamList& list) {
        std::vector<std::pair<int, double>> out;
        for (const auto& entry : list)
            out.emplace_back(entry.number, entry.value);
        return out;
    };

    ParamList empty;
    empty.SetRange(4, values, 3);
    // The range covers numbers 4, 5 and 6 in rising order, each put at the head, so the last one
    // set comes first.
    EXPECT_EQ(entries(empty), (std::vector<std::pair<int, double>>{{6, 3.5}, {5, 2.5}, {4, 1.5}}));

    // An entry of the range is updated and becomes newer than the others.
    ParamList used;
    used.Set(5, 9.0);
    used.Set(40, 4.0);
    used.SetRange(4, values, 3);
    // Entry 5 changes from 9.0 to 2.5 and moves ahead of 40. There is still one entry for 5, and
    // 40 keeps its value at the tail.
    EXPECT_EQ(entries(used), (std::vector<std::pair<int, double>>{{6, 3.5}, {5, 2.5}, {4, 1.5}, {40, 4.0}}));

    used.Clear();
    EXPECT_TRUE(used.IsEmpty());
    // A cleared list must take new entries without bringing back any old ones.
    used.Set(2, 1.0);
    EXPECT_EQ(entries(used), (std::vector<std::pair<int, double>>{{2, 1.0}}));
}

TEST(OwnedString, ClearedTextTakesNewTextsOfAnyLength)
{
    OwnedString s;
    s.Assign("a longer name");
    s.Clear();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.CStr(), "");

    s.Assign("short");
    EXPECT_EQ(s.length, 5);
    EXPECT_STREQ(s.CStr(), "short");
    // A piece of its own text: the bytes overlap the buffer they go to.
    s.Assign(s.text + 2, 3);
    // "short" from offset 2 with length 3 is "ort". Emptying or freeing the buffer before the
    // bytes are moved would lose the source.
    EXPECT_EQ(s.length, 3);
    EXPECT_STREQ(s.CStr(), "ort");
    s.Assign("a text longer than any before it");
    EXPECT_EQ(s.length, 32);
    EXPECT_STREQ(s.CStr(), "a text longer than any before it");
    s.Assign("", 0);
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_STREQ(s.CStr(), "");

    OwnedString copy;
    copy.Assign(s);
    EXPECT_TRUE(copy.IsEmpty());
    // Free drops the buffer and leaves text null, yet CStr still returns an empty string, so
    // callers need no null check on it.
    s.Free();
    EXPECT_EQ(s.text, nullptr);
    EXPECT_STREQ(s.CStr(), "");
}

TEST(SubList, FindIgnoresCaseAndFindOrAddResetsRunFields)
{
    SubList subs;
    SubCls* a = subs.FindOrAdd("Outer", 4, kSubSub, -1);
    SubCls* b = subs.FindOrAdd("outer#loop", 9, kSubWhile, 1);
    // Gives the record leftovers of an earlier run, which the second FindOrAdd must clear.
    b->count = 5;
    b->done = true;
    b->savedLine.slots[0] = 10;
    EXPECT_EQ(subs.Find("OUTER"), a);
    // The first record is at the front after the lookup, even though the other was added later.
    EXPECT_EQ(subs.GetRecords().front().get(), a);
    EXPECT_EQ(subs.Find(nullptr), nullptr);

    // A name differing only in case finds the existing record, so the pointer stays the same.
    // Start line and level take the new values 12 and 2, while count, done and the saved line go
    // back to their defaults.
    SubCls* again = subs.FindOrAdd("OUTER#LOOP", 12, kSubWhile, 2);
    EXPECT_EQ(again, b);
    EXPECT_EQ(b->startLine, 12);
    EXPECT_EQ(b->level, 2);
    EXPECT_EQ(b->count, 0);
    EXPECT_FALSE(b->done);
    EXPECT_EQ(b->savedLine.slots[0], -1);

    subs.FindOrAdd("inner", 1, kSubIf, 3);
    // Removes records at level 2 and above and returns how many: the loop at level 2 and "inner"
    // at level 3. "Outer" at level -1 stays.
    EXPECT_EQ(subs.RemoveFromLevel(2), 2);
    EXPECT_EQ(subs.Find("outer#loop"), nullptr);
    EXPECT_EQ(subs.Find("outer"), a);
    // Pointer a must not be used after this call, as its record has left the list.
    subs.Remove(a);
    EXPECT_TRUE(subs.IsEmpty());
}

TEST(SubList, OverLongNameIsCutToTheRecordBuffer)
{
    SubList subs;
    const std::string name(2000, 'n');
    SubCls* record = subs.FindOrAdd(name.c_str(), 0, kSubSub, -1);
    EXPECT_EQ(std::strlen(record->name), 511u);
    // The searched name is cut to the same 511 characters as the stored one, so the full 2000
    // still match. A name of 510 does not, so this is no prefix match. Long names that agree in
    // their first 511 characters share one record.
    EXPECT_EQ(subs.Find(name.c_str()), record);
    EXPECT_EQ(subs.Find(name.substr(0, 511).c_str()), record);
    EXPECT_EQ(subs.Find(name.substr(0, 510).c_str()), nullptr);
}

TEST(ParsedLine, ResetAndDeepCopy)
{
    ParsedLine line;
    line.slots[1] = 10;
    line.words[kWordX] = {1, 5.0};
    line.N = {1, 20};
    line.F = {1, 300.0};
    line.numberedAssignments.Set(3, 1.5);
    line.namedAssignments.Set("depth", 2.0);
    line.comment.Assign("a|b");
    line.scriptText.Assign("var x;");
    line.oWordName.Assign("100");
    line.oWordValue = 3.0;
    line.text = "G1 X5";
    line.pos = 5;
    line.commandCount = 4;
    line.reexecute = 1;

    ParsedLine copy;
    // A value of its own that differs from the source's 4, so the test can see that CopyFrom
    // leaves commandCount alone.
    copy.commandCount = 9;
    copy.CopyFrom(line);
    EXPECT_EQ(copy.slots[1], 10);
    EXPECT_EQ(copy.words[kWordX].value, 5.0);
    EXPECT_EQ(copy.N.value, 20);
    EXPECT_EQ(copy.F.value, 300.0);
    EXPECT_EQ(*copy.numberedAssignments.Find(3), 1.5);
    EXPECT_EQ(copy.namedAssignments.Get("depth"), 2.0);
    EXPECT_STREQ(copy.comment.CStr(), "a|b");
    // The copy must own a separate buffer; a shared one would change or vanish when the source
    // line is reset.
    EXPECT_NE(copy.comment.text, line.comment.text);
    EXPECT_STREQ(copy.scriptText.CStr(), "var x;");
    EXPECT_STREQ(copy.oWordName.CStr(), "100");
    EXPECT_EQ(copy.oWordValue, 3.0);
    // The text pointer, read position and reexecute mark belong to the reading of one particular
    // line and are not carried over.
    EXPECT_EQ(copy.text, nullptr);
    EXPECT_EQ(copy.pos, 0);
    EXPECT_EQ(copy.commandCount, 9);
    EXPECT_EQ(copy.reexecute, 0);

    line.Reset();
    // Empty code slots hold -1, not 0, because 0 is a real code (G0). An O word value without a
    // number is NaN for the same reason.
    EXPECT_EQ(line.slots[1], -1);
    EXPECT_EQ(line.words[kWordX].present, 0);
    EXPECT_EQ(line.words[kWordX].value, 0.0);
    EXPECT_TRUE(line.numberedAssignments.IsEmpty());
    EXPECT_EQ(line.namedAssignments.Count(), 0u);
    EXPECT_TRUE(line.comment.IsEmpty());
    EXPECT_TRUE(std::isnan(line.oWordValue));
    EXPECT_EQ(line.commandCount, 0);
    EXPECT_EQ(line.reexecute, 0);
}

TEST(Interp, ExpressionResolvesNamesThroughTheParameters)
{
    auto interp = NewInterp();
    interp->runtime.systemParams.Set("_Depth", 2.0);
    interp->runtime.frames[0].locals.Set("width", 5.0);
    interp->expression.Parse("_depth * 10 + width + PI * 0");
    // "_depth" comes from the system parameters, where its case does not matter, and "width" from
    // the locals of the current frame: 2 * 10 + 5 + PI * 0 = 25.
    EXPECT_EQ(interp->expression.Evaluate(), 25.0);
    interp->expression.Parse("_nosuchname");
    EXPECT_TRUE(std::isnan(interp->expression.Evaluate()));
    interp->expression.Clear();

    double value = 1.0;
    // Without an interpreter the lookup reports failure and leaves value untouched. With one, even
    // an unknown name of 2000 characters counts as resolved, with NaN as its value.
    EXPECT_FALSE(InterpCls::ResolveVariable(nullptr, "_depth", &value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(InterpCls::ResolveVariable(interp.get(), std::string(2000, '_'), &value));
    EXPECT_TRUE(std::isnan(value));
}

TEST(Interp, InitRenewsTheScriptContext)
{
    auto interp = NewInterp();
    interp->script.output.AddLine(5, "G0 X1");
    // The index is built after the line is added, so that the count of 1 proves there was output
    // for Init to discard.
    interp->script.output.BuildLineIndex();
    interp->script.readIndex = 1;
    interp->script.outputReady = 1;
    ASSERT_EQ(interp->script.output.GetLineCount(), 1);
    // Passing the interpreter's own setup and state keeps those, but the script output, its read
    // index and its ready mark start afresh.
    interp->Init(nullptr, &interp->setup, &interp->runtime);
    EXPECT_EQ(interp->script.output.GetLineCount(), 0);
    EXPECT_EQ(interp->script.readIndex, 0);
    EXPECT_EQ(interp->script.outputReady, 0);
}

TEST(Interp, FrameZeroReadsTheProgramText)
{
    LineListCls program;
    const char text[] = "G0 X1\nG1 X2\n";
    // The size leaves out the terminating zero, which is not part of the program text.
    ASSERT_GT(program.SetText(text, sizeof text - 1), 0);
    program.BuildLineIndex();
    auto interp = std::make_unique<InterpCls>();
    interp->Init(&program, nullptr, nullptr);
    // The interpreter and frame 0 both point at the caller's list and do not copy it. The list
    // must therefore outlive the interpreter, which declaring it first ensures here.
    EXPECT_EQ(interp->programText, &program);
    EXPECT_EQ(interp->runtime.frames[0].text, &program);
    EXPECT_EQ(interp->runtime.frames[0].text->GetLineCount(), 2);
}
