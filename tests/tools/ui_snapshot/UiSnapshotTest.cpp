// tools/ui-snapshot run as a child process: every listed name gives a PNG of
// the asked size that shows something; bad arguments are refused.
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Starts the snapshot tool as a real child process and judges it by its exit code, its text and
// the PNG it leaves behind. RunTool makes one run and RunTools several side by side; both hand
// back a ToolRun, whose exit code stays -1 unless the child started and ended within the wait.
// ListedNames turns the tool's own listing into the names that two of the tests loop over, so
// those tests grow with the tool. The exit codes carry the verdict: 0 is success, 2 refused
// arguments and 4 covered buttons.
struct ToolRun {
    int exitCode = -1;
    juce::String output;
};

// Blocks until the child has closed its output, then waits up to two minutes for it to end. A
// child that cannot start gives -1 and no text; one that outlasts the wait gives -1 with the text
// it wrote.
ToolRun RunTool(const juce::StringArray& arguments)
{
    juce::StringArray command;
    command.add(KORV_UI_SNAPSHOT);
    command.addArray(arguments);
    juce::ChildProcess child;
    ToolRun run;
    if (!child.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return run;
    // Read before the wait: a child that writes more than the pipe holds would block until someone
    // reads, and so would not end.
    run.output = child.readAllProcessOutput();
    if (child.waitForProcessToFinish(120000))
        run.exitCode = static_cast<int>(child.getExitCode());
    return run;
}

// The tool run with each set of arguments, a few at a time; the runs in
// the order given.
std::vector<ToolRun> RunTools(const std::vector<juce::StringArray>& runs, int atOnce)
{
    // Sized up front so that each result lands at the index of its arguments, and a child that
    // could not start keeps the default -1 there.
    std::vector<ToolRun> results(runs.size());
    // Works in batches, each finished before the next starts: ten runs with atOnce 4 go as 0 to 3,
    // 4 to 7 and 8 to 9. atOnce must be at least 1, as the loop moves on by it.
    for (std::size_t first = 0; first < runs.size(); first += static_cast<std::size_t>(atOnce)) {
        const std::size_t end = std::min(runs.size(), first + static_cast<std::size_t>(atOnce));
        std::vector<std::unique_ptr<juce::ChildProcess>> children;
        for (std::size_t i = first; i < end; ++i) {
            juce::StringArray command;
            command.add(KORV_UI_SNAPSHOT);
            command.addArray(runs[i]);
            children.push_back(std::make_unique<juce::ChildProcess>());
            // A null entry marks a child that did not start and keeps its place, so that
            // children[i - first] below still belongs to runs[i].
            if (!children.back()->start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
                children.back().reset();
        }
        // The whole batch has been started before the first output is read, which is what lets the
        // runs overlap. A later child whose pipe fills up just waits for its turn.
        for (std::size_t i = first; i < end; ++i) {
            juce::ChildProcess* child = children[i - first].get();
            if (child == nullptr)
                continue;
            results[i].output = child->readAllProcessOutput();
            if (child->waitForProcessToFinish(120000))
                results[i].exitCode = static_cast<int>(child->getExitCode());
        }
    }
    return results;
}

juce::StringArray ListedNames()
{
    juce::StringArray names;
    // The name is the text before the first tab; a line without a tab is taken whole. The exit
    // code is not looked at here, ListsItsNames does that.
    for (const juce::String& line : juce::StringArray::fromLines(RunTool({"--list"}).output))
        if (line.isNotEmpty())
            names.add(line.upToFirstOccurrenceOf("\t", false, false));
    return names;
}

TEST(UiSnapshot, ListsItsNames)
{
    const ToolRun run = RunTool({"--list"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const juce::StringArray names = ListedNames();
    EXPECT_TRUE(names.contains("widgets"));
    EXPECT_TRUE(names.contains("colours"));
}

TEST(UiSnapshot, EveryNameDrawsAPicture)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir dir;
    for (const juce::String& name : ListedNames()) {
        const juce::File png = dir.file(name + ".png");
        const ToolRun run = RunTool({"--show", name, "--size", "700x500", png.getFullPathName()});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.output;
        const juce::Image image = juce::ImageFileFormat::loadFrom(png);
        ASSERT_TRUE(image.isValid()) << name;
        EXPECT_EQ(image.getWidth(), 700) << name;
        EXPECT_EQ(image.getHeight(), 500) << name;
        // A PNG of the right size can still be blank, so the picture must also have more than 20
        // colours as CountColours counts them.
        EXPECT_GT(korvtest::gui::CountColours(image, 50), 20) << name << " is (nearly) one flat colour";
    }
}

// The sweep over every window, dialog, panel and settings page the tool
// knows (a new one is swept as soon as it is listed): every showing,
// enabled button is what the window's hit test finds at its centre, so a
// click there reaches it. Each covered button is named with what covers it.
TEST(UiSnapshot, EveryShowingButtonOfEveryPageTakesAClickAtItsCentre)
{
    KORV_REQUIRE_DISPLAY();
    const juce::StringArray names = ListedNames();
    // Without a floor on the count, an empty listing would give no checks, no failures and a pass.
    ASSERT_GT(names.size(), 40);
    std::vector<juce::StringArray> checks;
    for (const juce::String& name : names)
        checks.push_back({"--show", name, "--check-buttons"});
    const std::vector<ToolRun> runs = RunTools(checks, 4);
    juce::StringArray failures;
    for (int i = 0; i < names.size(); ++i) {
        const juce::String& name = names[i];
        const ToolRun& run = runs[static_cast<std::size_t>(i)];
        if (run.exitCode == 0)
            continue;
        // Code 4 means the check ran and found covered buttons, named in the output. Any other
        // non-zero code, such as the -1 of a timeout, is a failure of the run itself and is
        // reported with its whole output.
        if (run.exitCode != 4) {
            failures.add(name + ": exit code " + juce::String(run.exitCode) + ": " + run.output);
            continue;
        }
        // The output holds stdout and stderr together, so lines without the covered mark are
        // passed over.
        for (const juce::String& line : juce::StringArray::fromLines(run.output)) {
            if (!line.startsWith("covered\t"))
                continue;
            failures.add(name + ": " + line.fromFirstOccurrenceOf("\t", false, false));
        }
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " covered:\n" << failures.joinIntoString("\n");
}

TEST(UiSnapshot, OwnSizeWithoutSizeAndTheProfileIsRead)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir dir;
    const juce::File png = dir.file("colours.png");
    const ToolRun plain = RunTool({"--show", "colours", png.getFullPathName()});
    ASSERT_EQ(plain.exitCode, 0) << plain.output;
    const juce::Image image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_GT(image.getWidth(), 500);

    // A profile whose custom colour is pure red: the custom column shows it.
    const juce::File profile = dir.file("Mill");
    ASSERT_TRUE(profile.createDirectory());
    korvtest::writeFile(profile.getChildFile("Settings.settings"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n"
                        "<displayColorCustom>0xffff0000</displayColorCustom>\n</Settings>\n");
    const juce::File red = dir.file("red.png");
    const ToolRun custom = RunTool({"--profile", profile.getFullPathName(), "--show", "colours", red.getFullPathName()});
    ASSERT_EQ(custom.exitCode, 0) << custom.output;
    const juce::Image redImage = juce::ImageFileFormat::loadFrom(red);
    // Both loops stop at the first match. An exact comparison works because PNG is lossless and
    // 0xffff0000 is opaque red in ARGB order. An image that failed to load has no pixels, so the
    // check below fails.
    bool sawRed = false;
    for (int y = 0; y < redImage.getHeight() && !sawRed; ++y)
        for (int x = 0; x < redImage.getWidth() && !sawRed; ++x)
            sawRed = redImage.getPixelAt(x, y) == juce::Colours::red;
    EXPECT_TRUE(sawRed);
}

// The main window and the settings dialog drawn over a profile: no file of
// it changes (bytes and times), none is added, and the private copy they
// were drawn over is gone afterwards.
TEST(UiSnapshot, TheProfileItReadsIsNeverWritten)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir dir;
    korvtest::TempDir temporary;
    const juce::File profile = dir.file("Mill");
    ASSERT_TRUE(profile.getChildFile("Scripts").createDirectory());
    korvtest::writeFile(profile.getChildFile("Settings.settings"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n<units>0</units>\n</Settings>\n");
    korvtest::writeFile(profile.getChildFile("Parameters.txt"), "_workoff_x 12\r\n");
    korvtest::writeFile(profile.getChildFile("Scripts/_Home.gcode"), "G28\r\n");
    // Months count from 0 here, so this is 2 January 2020. A date in the past gives away a rewrite
    // with the same bytes, because the time would jump to now.
    const juce::Time old(2020, 0, 2, 3, 4, 6);
    struct Seen {
        juce::String path;
        std::string bytes;
        juce::Time modified;
        bool operator==(const Seen& o) const { return path == o.path && bytes == o.bytes && modified == o.modified; }
    };
    // Sorted by path, since the order in which a directory is listed is not fixed. An added or
    // removed file changes the length and so breaks the equality too.
    const auto look = [&] {
        std::vector<Seen> seen;
        for (const juce::File& f : profile.findChildFiles(juce::File::findFiles, true, "*"))
            seen.push_back({f.getRelativePathFrom(profile), korvtest::readFile(f), f.getLastModificationTime()});
        std::sort(seen.begin(), seen.end(), [](const Seen& a, const Seen& b) { return a.path < b.path; });
        return seen;
    };
    for (const juce::File& f : profile.findChildFiles(juce::File::findFiles, true, "*"))
        ASSERT_TRUE(f.setLastModificationTime(old));
    const std::vector<Seen> before = look();
    // Guards the comparison: if the search found nothing, before and after would be equal whatever
    // the tool did.
    ASSERT_EQ(before.size(), 3u);

    // The children inherit this process's environment, so TMPDIR sends their private copies to a
    // directory of the test's own, where leftovers can be counted.
    const char* const previous = std::getenv("TMPDIR");
    // Copied to a string, because the pointer from getenv may no longer give the old value once
    // setenv has run.
    const std::string kept = previous != nullptr ? previous : "";
    ::setenv("TMPDIR", temporary.dir().getFullPathName().toRawUTF8(), 1);
    std::vector<ToolRun> runs;
    for (const char* name : {"main", "settings"})
        runs.push_back(RunTool({"--profile", profile.getFullPathName(), "--show", name,
                                dir.file(juce::String(name) + ".png").getFullPathName()}));
    runs.push_back(RunTool({"--show", "main", dir.file("plain.png").getFullPathName()}));
    if (previous != nullptr)
        ::setenv("TMPDIR", kept.c_str(), 1);
    else
        ::unsetenv("TMPDIR");

    for (const ToolRun& run : runs)
        EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(look() == before);
    EXPECT_EQ(temporary.dir().findChildFiles(juce::File::findFilesAndDirectories, false, "ui-snapshot-*").size(), 0);
}

TEST(UiSnapshot, BadArgumentsAreRefused)
{
    korvtest::TempDir dir;
    const juce::String out = dir.file("x.png").getFullPathName();
    const struct { juce::StringArray arguments; const char* why; } cases[] = {
        {{"--show", "no-such-window", out}, "unknown name"},
        {{"--size", "0x10", out}, "zero width"},
        {{"--size", "100", out}, "no height"},
        {{"--size", "99999x10", out}, "too wide"},
        {{"--profile", dir.file("missing").getFullPathName(), out}, "missing profile"},
        {{"--program", dir.file("missing.gcode").getFullPathName(), out}, "missing program"},
        {{"--show"}, "no name"},
        {{}, "no output"},
        {{"--frobnicate", out}, "unknown option"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.arguments);
        // Exactly 2, not just non-zero: a tool that did not start gives -1 and must not pass as a
        // refusal.
        EXPECT_EQ(run.exitCode, 2) << c.why << ": " << run.output;
        EXPECT_FALSE(dir.file("x.png").exists()) << c.why;
    }
}

} // namespace
