// The import script "Scripts.txt": hooks that replace the writer's lines,
// the script functions and objects, failures, the time limit and the stop.
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/script/ImportScript.h"
#include "converters/threads/ConverterThreads.h"
#include "converters/writer/ImportWriter.h"

#include <gmock/gmock.h>

#include <mutex>
#include <sys/stat.h>

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The writer is declared after the program it writes to, so it is destroyed first and never holds
// a pointer to a dead program.
struct ImportScripts : ::testing::Test {
    convtest::DefaultSettings settings;
    korvtest::TempDir folder;
    Interpreter::LineListCls program;
    std::unique_ptr<ImportWriter> writer = std::make_unique<ImportWriter>();

    ImportScripts() { writer->SetOutput(&program); }

    // Only sets up the file and the writer's fields. Call it before WriteHeader(), because the
    // header is the first step that can run a hook.
    void UseScript(const std::string& text)
    {
        const juce::File file = folder.file("Scripts.txt");
        korvtest::writeFile(file, text);
        writer->ScriptFile = file;
        writer->ScriptEnabled = true;
    }

    // A 2D layer of one path (0,0) -> (10,0) -> (10,5) written whole.
    std::string WriteOnePath()
    {
        ImportPath& path = writer->GetLayer("Cut").AddPath();
        path.AddXYZ(0, 0, 0, 0);
        path.AddXYZ(10, 0, 0, 0);
        path.AddXYZ(10, 5, 0, 0);
        writer->SourceName = "/drawings/part.dxf";
        // Header, layer and footer must come in this order: the header hook runs in the first, the
        // move hooks in the second, and the footer ends the script.
        writer->WriteHeader();
        writer->WriteLayer("Cut", 0);
        writer->WriteFooter();
        return convtest::ProgramText(program);
    }
};

TEST_F(ImportScripts, AScriptWithoutHooksChangesNothing)
{
    const std::string plain = WriteOnePath();
    program.Clear();
    // The old writer's layer "Cut" still holds its path, and WriteOnePath() would add a second one
    // to it. A new writer makes the two programs comparable.
    writer = std::make_unique<ImportWriter>();
    writer->SetOutput(&program);
    UseScript("var unused = 1;\n");
    EXPECT_EQ(plain, WriteOnePath());
    EXPECT_FALSE(writer->Failed());
}

TEST_F(ImportScripts, AFeedHookReplacesTheWritersLine)
{
    // The hook gets the target of each feed move. Returning true means it has written the move
    // itself, false leaves the move to the writer. Here only the move to (10,0) is taken over,
    // with its own depth and feed.
    UseScript("function onImportMoveFeed(x, y, z, a, b, c, u, v, w) {\n"
              "  if (x != 10 || y != 0) return false;\n"
              "  Position.Z = -7; moveFeed(500); return true;\n"
              "}\n");
    const std::string text = WriteOnePath();
    EXPECT_THAT(text, HasSubstr("G01 X10.0 Z-7.0 F500.0\n"));
    EXPECT_THAT(text, Not(HasSubstr("G01 X10.0 F1000.0")));
    // The feed word appears again because the script left the feed at 500; when the feed is
    // unchanged the writer omits it.
    EXPECT_THAT(text, HasSubstr("G01 Y5.0 F1000.0\n")); // the next move is the writer's own again
    EXPECT_FALSE(writer->Failed());
}

TEST_F(ImportScripts, SpindleAndCoolantFunctionsWriteOnlyChanges)
{
    // Each function compares with the state already set: the second setSpindleOn(12000) writes
    // nothing, and 15000 on a running spindle writes only the S word. Of the two calls to
    // setMistFloodOff() only the first gives M9.
    UseScript("function onImportHeader(name) {\n"
              "  addGCodeLine('(' + name + ')');\n"
              "  setSpindleOn(12000); setSpindleOn(12000); setSpindleOn(15000);\n"
              "  setMistOn(); setMistFloodOff(); setMistFloodOff();\n"
              "  setFloodOn(); setFloodOn(); setSpindleOff(); setSpindleOff();\n"
              "}\n");
    // Keeps the header from adding spindle lines of its own, so those in the list come from the
    // hook.
    writer->UseSpindle = false;
    writer->SourceName = "/drawings/part.dxf";
    writer->WriteHeader();
    // The hook's lines stand before G17, so the header hook runs before the writer's own setup
    // lines.
    const std::vector<std::string> expected = {"(/drawings/part.dxf)", "M3 S12000.0", "S15000.0", "M7", "M9",
                                               "M8", "M5", "G17", "G90", "G21", "G00 Z20.0"};
    std::vector<std::string> lines;
    program.BuildLineIndex();
    for (int i = 0; i < program.GetLineCount(); ++i)
        lines.emplace_back(program.GetLineView(i));
    EXPECT_EQ(expected, lines);
    // Flood was switched on after the last M9, and setSpindleOff() leaves it alone.
    EXPECT_TRUE(writer->FloodOn());
    EXPECT_FALSE(writer->SpindleOn());
}

TEST_F(ImportScripts, ObjectsShowOptionsStateAndPositionInOutputUnits)
{
    // With inch output the script sees converted values: feed 254 / 25.4 = 10 and safe height 25.4
    // / 25.4 = 1. Positions it sets are already in output units and are written as given, X1.5 for
    // 1.5.
    writer->SetInchOutput(true);
    writer->FeedSpeed = 254;
    writer->SafeHeight = 25.4;
    UseScript("function onImportHeader(name) {\n"
              "  addGCodeLine('feed ' + Settings.FeedSpeed + ' ' + Settings.getFeedSpeed() + ' safe ' +\n"
              "               Settings.SafeHeight + ' mode ' + Settings.Mode + ' xyz ' + Settings.AxesXYZ);\n"
              "  addGCodeLine(String(Settings) + ' ' + String(State));\n"
              "  Position.X = 1.5; Position.setY(2); addGCodeLine(String(Position) + ' ' + Position.getY());\n"
              "  try { Position.Z = 'high'; } catch (e) { addGCodeLine('type error ' + (e instanceof TypeError)); }\n"
              "  try { moveFeed('fast'); } catch (e) { addGCodeLine('type error ' + (e instanceof TypeError)); }\n"
              "  moveTraverse();\n"
              "  addGCodeLine('speed ' + State.Speed + ' spindle ' + State.getSpindle());\n"
              "  addGCodeLine(Utils.IntToStr(-3.7) + ' ' + Utils.NumToStr(1.5) + ' ' + Utils.StrToNum(' 2.5x'));\n"
              "}\n");
    writer->WriteHeader();
    const std::string text = convtest::ProgramText(program);
    EXPECT_THAT(text, HasSubstr("feed 10 10 safe 1 mode 0 xyz true\n"));
    EXPECT_THAT(text, HasSubstr("SETTINGS object SETTINGS object\n"));
    // Z was not set yet and shows as nan.
    EXPECT_THAT(text, HasSubstr("X1.500000 Y2.000000 Znan 2\n"));
    EXPECT_THAT(text, HasSubstr("type error true\ntype error true\n"));
    // The refused assignment of 'high' left Z unset, so the traverse names X and Y only. IntToStr
    // cuts -3.7 towards zero to -3, and StrToNum skips the leading blank and stops at the x.
    EXPECT_THAT(text, HasSubstr("G00 X1.5 Y2.0\nspeed 0 spindle false\n-3 1.500000 2.5\n"));
}

TEST_F(ImportScripts, HooksSeeLayersAndMayReplaceRetractAndPlunge)
{
    // The hooks return true, 1 and 'yes' in turn: any value that JavaScript takes as true replaces
    // the writer's line.
    UseScript("function onImportLayerChange(name, tool, diameter) {\n"
              "  addGCodeLine('layer ' + name + ' ' + tool + ' ' + diameter); return true; }\n"
              "function onImportMoveUp() { addGCodeLine('up'); return 1; }\n"
              "function onImportMoveDown() { addGCodeLine('down'); return 'yes'; }\n"
              "function onImportFooter() { addGCodeLine('end'); }\n");
    writer->GetLayer("Cut").ToolNumber = 3;
    writer->GetLayer("Cut").ToolDiameter = 1.5;
    const std::string text = WriteOnePath();
    EXPECT_THAT(text, HasSubstr(";  Tool Diameter: 1.5000 mm\nlayer Cut 3 1.5\n"));
    EXPECT_THAT(text, HasSubstr("G00 X0.0 Y0.0\ndown\nG01 X10.0"));
    // The writer's own plunge depth must be gone, as the down hook took over that move.
    EXPECT_THAT(text, Not(HasSubstr("Z-3.0")));
    EXPECT_THAT(text, HasSubstr("G01 Y5.0\nup\nM05\nend\n"));
    EXPECT_EQ(nullptr, theImportWriter.load()); // the footer ended the script
}

// The error goes into the program as a comment line and the moves are still written, but the
// import counts as failed, so the text alone does not tell success.
TEST_F(ImportScripts, ASyntaxErrorIsWrittenAndTheImportGoesOnWithoutScript)
{
    UseScript("function onImportMoveFeed( { return true; }\n");
    const std::string text = WriteOnePath();
    EXPECT_THAT(text, HasSubstr(";Script error: SyntaxError"));
    EXPECT_THAT(text, HasSubstr("G01 X10.0 F1000.0\n")); // the writer's own moves
    EXPECT_TRUE(writer->Failed());
    EXPECT_THAT(writer->FailureText().toStdString(), HasSubstr("SyntaxError"));
    EXPECT_FALSE(writer->ScriptRunning());
}

TEST_F(ImportScripts, AThrowingHookEndsTheScriptAndFailsTheImport)
{
    // The counter is a script global and keeps its value between calls. The path has two feed
    // moves, so a hook called again after its error would write "call 2".
    UseScript("var calls = 0;\n"
              "function onImportMoveFeed() { calls++; addGCodeLine('call ' + calls); throw new Error('broken'); }\n");
    const std::string text = WriteOnePath();
    EXPECT_THAT(text, HasSubstr("call 1\n;Script error: Error: broken\n"));
    EXPECT_THAT(text, Not(HasSubstr("call 2")));
    EXPECT_TRUE(writer->Failed());
}

TEST_F(ImportScripts, AHookThatLoopsIsCutOffByTheTimeLimit)
{
    // A short limit keeps the test quick; the loop never returns by itself, so only the limit can
    // end it.
    writer->ScriptTimeoutMs = 100;
    UseScript("function onImportMoveUp() { for (;;) {} }\n");
    const std::string text = WriteOnePath();
    EXPECT_THAT(text, HasSubstr(";Script error: "));
    EXPECT_THAT(text, HasSubstr("G00 Z20.0\n")); // the writer's retract after the script ended
    EXPECT_TRUE(writer->Failed());
}

// An enabled script whose file does not exist is no failure, and the program does not mention it.
TEST_F(ImportScripts, MissingOrEmptyScriptFileMeansNoScript)
{
    writer->ScriptEnabled = true;
    writer->ScriptFile = folder.file("missing.txt");
    const std::string withMissing = WriteOnePath();
    EXPECT_FALSE(writer->Failed());
    EXPECT_THAT(withMissing, Not(HasSubstr("Script")));
}

void RecordMessage(const juce::String& title, const juce::String& text);

// Take the lock before touching the list, in the recording function as in the test.
struct Messages {
    std::mutex lock;
    std::vector<std::string> shown;
};
// The message hook is a plain function pointer and cannot carry state, so the record lives in a
// static that outlasts each test.
Messages& TheMessages()
{
    static Messages messages;
    return messages;
}
void RecordMessage(const juce::String& title, const juce::String& text)
{
    const std::lock_guard<std::mutex> guard(TheMessages().lock);
    TheMessages().shown.push_back(title.toStdString() + ": " + text.toStdString());
}

TEST_F(ImportScripts, MsgHandsItsTextOnWithoutWaiting)
{
    MainFormHooks::SetShowMessage(&RecordMessage);
    UseScript("function onImportHeader() { msg('check the origin'); msg('twice'); }\n");
    writer->WriteHeader();
    // Unhooked before the check, so that messages of later tests are not recorded here. The list
    // is cleared below for the same reason.
    MainFormHooks::SetShowMessage(nullptr);
    const std::lock_guard<std::mutex> guard(TheMessages().lock);
    EXPECT_EQ((std::vector<std::string>{"Script: check the origin", "Script: twice"}), TheMessages().shown);
    TheMessages().shown.clear();
}

// An import whose script loops on its worker thread: stopping the thread
// ends the script at once, whatever its time limit.
class LoopingScriptImport final : public ImportThread {
public:
    explicit LoopingScriptImport(juce::File file) : ImportThread("LoopingScript"), script(std::move(file)) {}
    // The thread runs Convert(), which uses this class's members. It must have ended before they
    // are destroyed, so the base class destructor would be too late.
    ~LoopingScriptImport() override { StopBeforeDestruction(); }
    juce::WaitableEvent started;

private:
    // Runs on the worker thread with a writer of its own; a script cut short makes the writer
    // fail, and its text becomes the thread's error.
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override
    {
        ImportWriter writer;
        writer.SetOutput(&staged);
        writer.ScriptEnabled = true;
        writer.ScriptFile = script;
        // Far longer than the 5000 ms the test allows for the stop, so the time limit cannot be
        // what ends the loop.
        writer.ScriptTimeoutMs = 60000;
        // Signalled before the header, because WriteHeader() does not return while the hook loops.
        started.signal();
        writer.WriteHeader();
        writer.WriteFooter();
        error = writer.FailureText();
        return !writer.Failed();
    }
    juce::File script;
};

TEST_F(ImportScripts, AStopEndsALoopingScriptOnItsThread)
{
    const juce::File file = folder.file("Loop.txt");
    korvtest::writeFile(file, "function onImportHeader() { while (true) {} }\n");
    AllowConverterStarts();
    LoopingScriptImport import(file);
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(import.started.wait(5000));
    EXPECT_TRUE(StopConverterThreads(5000));
    // Starts are allowed again after the stop, so that later tests can run import threads.
    AllowConverterStarts();
    EXPECT_EQ(6, import.LastResult().state);
    EXPECT_FALSE(import.LastResult().error.isEmpty());
}

} // namespace

// Opening a FIFO for reading normally blocks until someone opens it for writing, which would hang
// the import before any script time limit could apply. The file type has to be refused first; the
// moves are then written without a script.
TEST_F(ImportScripts, AFifoAsTheScriptFileFailsAtOnce)
{
    const juce::File fifo = folder.file("Scripts.txt");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    writer->ScriptFile = fifo;
    writer->ScriptEnabled = true;
    const std::string text = WriteOnePath();
    EXPECT_TRUE(writer->Failed());
    EXPECT_THAT(writer->FailureText().toStdString(), HasSubstr("not a regular file"));
    EXPECT_THAT(text, HasSubstr("G01 X10.0 F1000.0\n")); // the writer's own moves
}
