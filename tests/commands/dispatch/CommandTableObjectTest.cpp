// The command object's table and bindings as the program builds them: the
// first start's "Keys.txt", reading existing, damaged and unreadable files,
// the lookups, and the order of construction and teardown.
#include "CommandFakes.h"

#include "hooks/CommandHooks.h"
#include "settings/Translator.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace commandtest;

namespace {

// Profile folder and rig for tests that construct the command themselves. The command must be
// declared after it, so that it is destroyed first. Each Make builds a new command over the same
// folder, which is how a second program start is played. No ports are set here, so these tests
// keep to the table and the bindings.
struct Profile {
    korvtest::TempDir dir;
    CommandRig rig;

    juce::File Keys() const { return dir.file("Keys.txt"); }
    void WriteKeys(const std::string& text) const { korvtest::writeFile(Keys(), text); }
    std::unique_ptr<Command> Make() { return std::make_unique<Command>(rig.Setup(dir.dir())); }
};

// Looks for a part of a line, so the wording around it may change; upper and lower case must
// match.
bool LogContains(const std::vector<juce::String>& lines, const juce::String& text)
{
    for (const juce::String& line : lines)
        if (line.contains(text))
            return true;
    return false;
}

} // namespace

TEST(CommandObject, TableOf1205Rows)
{
    Profile profile;
    const auto command = profile.Make();
    EXPECT_EQ(command->GetEntryCount(), 1205);
    // The valid ids are 0 to 1204; -1 and 1205 are the nearest ones outside, and both must give
    // null rather than a neighbouring row.
    EXPECT_EQ(command->GetEntry(-1), nullptr);
    EXPECT_EQ(command->GetEntry(1205), nullptr);
    ASSERT_NE(command->GetEntry(0), nullptr);
    EXPECT_EQ(command->GetEntry(0)->path, "/Not Implemented");
    EXPECT_EQ(command->GetEntry(1204)->path, "/Not Implemented");
    // A row's position is its id, which is what lets the tests and the lookups use GetEntry(id)
    // without a search.
    for (int id = 0; id < 1205; ++id)
        EXPECT_EQ(command->GetEntry(id)->id, id);
}

TEST(CommandObject, FullNamesFollowTheParents)
{
    Profile profile;
    const auto command = profile.Make();
    EXPECT_EQ(command->GetFullName(241, "/"), "Options/Override/Traverse/Increase");
    EXPECT_EQ(command->GetFullName(168, " > "), "Show > Show Grid");
    EXPECT_EQ(command->GetFullName(153, "/"), "Language/Update");
    EXPECT_EQ(command->GetFullName(2, "/"), "Close");
    EXPECT_EQ(command->GetFullName(1205, "/"), "");
    // The leading stars are not part of the shown name: "**Probe" comes out as "Probe" below its
    // parent.
    command->SetDisplayName(1022, "**Probe");
    EXPECT_EQ(command->GetFullName(1022, "/"), "User Defined/Probe");
    EXPECT_EQ(command->SetDisplayName(-4, "x"), nullptr);
    EXPECT_EQ(command->GetEntry(1)->menuLevel, 2);
    command->UpdateAllTexts();
    // The second pass is deliberate: a level that were added to instead of set anew would no
    // longer be 2 afterwards.
    command->UpdateAllTexts();
    EXPECT_EQ(command->GetEntry(1)->menuLevel, 2);
    EXPECT_EQ(command->GetEntry(167)->menuLevel, 1);
    EXPECT_EQ(command->GetEntry(1)->displayName, "File");
    EXPECT_TRUE(command->GetEntry(277)->displayName.isEmpty());
}

TEST(CommandObject, FirstStartWritesTheDefaultKeysFile)
{
    Profile profile;
    const auto command = profile.Make();
    // The whole file is compared with the stored one, so a change to a default binding, the row
    // order or a line ending needs the data file updated too.
    const std::string expected = korvtest::readFile(korvtest::dataDir().getChildFile("commands/Keys.default.txt"));
    EXPECT_EQ(korvtest::readFile(profile.Keys()), expected);

    EXPECT_EQ(command->FindCommandByKey(0x10070), 157);
    EXPECT_EQ(command->FindCommandByKey(27), 229);
    // The number is larger than 32 bits can hold, so a key value cut down to an int on its way
    // through the table would fail here.
    EXPECT_EQ(command->GetKeyOfCommand(1146), 8590000165LL);
    EXPECT_EQ(command->GetEntry(229)->shortcutText, "Escape");
    // The jog pins are bound in memory, though the file has none.
    EXPECT_EQ(command->GetEntry(1146)->pin, 0x1001);
    // Checks the far end of a run: 1146 + 7 = 1153, and 0x1001 + 7 = 0x1008.
    EXPECT_EQ(command->GetEntry(1153)->pin, 0x1008);
    EXPECT_EQ(command->GetEntry(1179)->pin, 0x2008);
    EXPECT_EQ(GetCommandInputPin(1146), 0x1001);
    EXPECT_EQ(GetCommandInputPin(1179), 0x2008);
    EXPECT_EQ(GetCommandInputPin(230), 0);
    // A row with a pin alone is not in the binding list.
    EXPECT_EQ(command->GetKeyOfCommand(1152), 0);
    for (const CommandEntry* entry : command->GetBindings().Entries())
        EXPECT_NE(entry->id, 1152);

    // The second start reads the file back: the pins are gone.
    const auto again = profile.Make();
    EXPECT_EQ(again->GetEntry(1146)->pin, 0);
    // The key survives the round trip through the file, unlike the pins.
    EXPECT_EQ(again->FindCommandByKey(0x10070), 157);
}

TEST(CommandObject, ReadsTheBindingsOfAnExistingFile)
{
    Profile profile;
    // A value is the key, then optionally the MDI text in quotes, then the pin. The lines also
    // cover a key used twice, a path with a leading slash, a value that is not a number and a path
    // that matches no command.
    profile.WriteKeys("Machine/Start=0/\"\"/101\r\nMachine/Home=0/\"HOME\"\r\nView/Show/Show Grid=70\r\n"
                      "View/Show/Show Axes Lines=70\r\n/Machine/Tools/Active=65\r\nFile/Close=abc\r\n"
                      "No/Such/Command=66\r\n");
    // Must exist before Make, because the file is read while the command is being constructed.
    korvtest::LogCapture log;
    const auto command = profile.Make();
    // The pin is read as hexadecimal: the text 101 becomes 0x101, which is 257.
    EXPECT_EQ(command->GetEntry(230)->pin, 0x101);
    EXPECT_EQ(command->GetKeyOfCommand(230), 0);
    for (const CommandEntry* entry : command->GetBindings().Entries())
        EXPECT_NE(entry->id, 230);
    // The file says HOME and the lookup says home, so case does not count; the two slashes in
    // front do, as the next check shows.
    EXPECT_EQ(command->FindCommandByMdiLine("//home"), 1006);
    EXPECT_EQ(command->FindCommandByMdiLine("home"), 0);
    EXPECT_EQ(command->FindCommandByKey(70), 168); // the lower of two ids with the same key
    // Key 0 means unbound. Start and Home were both read with key 0, and neither may be found by
    // it.
    EXPECT_EQ(command->FindCommandByKey(0), 0);
    // The line with the leading slash binds nothing, so 65 finds no command and row 277 keeps key
    // 0.
    EXPECT_EQ(command->FindCommandByKey(65), 0);
    EXPECT_EQ(command->GetEntry(277)->keyCode, 0);
    EXPECT_EQ(command->GetEntry(2)->keyCode, 0);
    // Not one default: the file was there.
    EXPECT_EQ(command->FindCommandByKey(27), 0);
    EXPECT_EQ(command->GetEntry(1146)->pin, 0);
    EXPECT_TRUE(LogContains(log.Collected(), "name no command")) << "unknown paths are logged";

    const std::vector<CommandEntry*> inputs = command->GetInputPinCommands();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->id, 230);
    // A key event: JUCE on Linux reports the F key as 'f'.
    EXPECT_EQ(command->FindCommandByJuceKey('f', 0), 168);
    // The binding has no modifiers, so the same key with modifier value 2 must not match.
    EXPECT_EQ(command->FindCommandByJuceKey('f', 2), 0);
}

TEST(CommandObject, AnUnreadableFileGivesTheDefaultsAndStaysAsItIs)
{
    Profile profile;
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end: 18 characters of text, 3 control bytes and 7 more make 28.
    const std::string damaged("View/Top View=70\r\n\x00\x00\x7f binary", 28);
    profile.WriteKeys(damaged);
    korvtest::LogCapture log;
    const auto command = profile.Make();
    EXPECT_EQ(command->FindCommandByKey(27), 229);
    EXPECT_EQ(command->FindCommandByKey(0x10070), 157);
    // The defaults live in memory; starting must not write them over a file the user may still
    // want to rescue.
    EXPECT_EQ(korvtest::readFile(profile.Keys()), damaged);
    EXPECT_TRUE(LogContains(log.Collected(), "Keys.txt could not be read (Not a text file)"));

    // Saving the shortcut page keeps the unreadable file beside the new one.
    ASSERT_TRUE(command->SaveKeysFile({{"Machine/Home", 0, "home", 0}}));
    EXPECT_EQ(korvtest::readFile(profile.dir.file("Keys.unreadable.txt")), damaged);
    // Compares the first 21 characters, exactly the length of the expected line, and leaves what
    // follows open.
    EXPECT_EQ(korvtest::readFile(profile.Keys()).substr(0, 21), "Machine/Home=0/\"home\"");
}

TEST(CommandObject, AHugeFileGivesTheDefaults)
{
    Profile profile;
    // Ten bytes above the limit. The size check further down shows that the file was not replaced
    // by the defaults.
    profile.WriteKeys(std::string(kMaxKeysFileBytes + 10, '='));
    korvtest::LogCapture log;
    const auto command = profile.Make();
    EXPECT_EQ(command->FindCommandByKey(27), 229);
    EXPECT_EQ(profile.Keys().getSize(), kMaxKeysFileBytes + 10);
    EXPECT_TRUE(LogContains(log.Collected(), "too large"));
}

TEST(CommandObject, AFileThatCannotBeCreatedLeavesEverythingUnbound)
{
    Profile profile;
    korvtest::LogCapture log;
    // The folder is not created, so no file can be written into it. Unlike with an unreadable
    // file, the defaults are then not used in memory either: key 27 finds nothing.
    CommandSetup setup = profile.rig.Setup(profile.dir.file("no such folder"));
    const Command command(setup);
    EXPECT_EQ(command.FindCommandByKey(27), 0);
    EXPECT_TRUE(command.GetBindings().Entries().empty());
    EXPECT_TRUE(LogContains(log.Collected(), "could not be created"));
}

TEST(CommandObject, TheTextChannelStartsLastAndStopsFirst)
{
    // Writes its life cycle into events, which is declared before the command and so still exists
    // when the destructor adds "deleted".
    struct Channel : CommandTextChannel {
        std::vector<std::string>& events;
        explicit Channel(std::vector<std::string>& e) : events(e) {}
        void Start() override { events.push_back("start"); }
        void Stop(int timeoutMs) override { events.push_back("stop " + std::to_string(timeoutMs)); }
        ~Channel() override { events.push_back("deleted"); }
    };
    std::vector<std::string> events;
    Profile profile;
    CommandSetup setup = profile.rig.Setup(profile.dir.dir());
    setup.makeTextChannel = [&] {
        events.push_back("created");
        return std::make_unique<Channel>(events);
    };
    {
        Command command(setup);
        EXPECT_EQ(command.GetEntryCount(), 1205);
        // Both entries are there as soon as the constructor returns, so the channel is made and
        // started inside it.
        EXPECT_EQ(events, (std::vector<std::string>{"created", "start"}));
    }
    // The inner scope has destroyed the command by now: the channel was first stopped, with a
    // timeout of 500 ms, and then deleted.
    EXPECT_EQ(events, (std::vector<std::string>{"created", "start", "stop 500", "deleted"}));
}

TEST(CommandObject, TheLanguageFileWriterSeesTheMenuEntries)
{
    Profile profile;
    korvtest::TempDir languages;
    Translator translator(languages.dir());
    // The command must exist before the file is written. Nothing here passes it to the translator,
    // so the writer has to find the menu entries by itself.
    const auto command = profile.Make();
    ASSERT_TRUE(translator.WriteLanguageFile());
    const std::string text = korvtest::readFile(languages.file("ENG.txt"));
    EXPECT_NE(text.find("Machine/Emergency Stop=Emergency Stop"), std::string::npos) << text.substr(0, 400);
}
