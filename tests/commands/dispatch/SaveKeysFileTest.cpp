// Saving the shortcut page: what the file holds, what the table takes, the
// conflicts and the commands the page does not list, and a write that fails.
#include "CommandFixture.h"

#include "hooks/CommandHooks.h"
#include "support/LogCapture.h"

#include <unistd.h>

using namespace commandtest;

namespace {

class SaveKeys : public CommandFixture {
protected:
    juce::File Keys() const { return profile.file("Keys.txt"); }
    std::string KeysText() const { return korvtest::readFile(Keys()); }
};

constexpr int64_t kCtrl = int64_t(2) << 32;

} // namespace

TEST_F(SaveKeys, RowsInPageOrderThenTheUnlistedBindings)
{
    // The defaults are bound (first start); the page lists three commands.
    const std::vector<ShortcutRow> rows = {
        {"Machine/Home", 0, "home", 0},
        {"View/Top View", 0x10071, {}, 0},      // F2 instead of F1
        {"Machine/Start", 0, {}, 0x101},        // an input only
        {"Machine/Emergency Stop", 0, {}, 0},   // listed without binding: unbound
    };
    ASSERT_TRUE(command->SaveKeysFile(rows));
    const std::string text = KeysText();
    const std::string head = "Machine/Home=0/\"home\"\r\nView/Top View=65649\r\nMachine/Start=0/\"\"/101\r\n"
                             "View/Side View=65649\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("Machine/Emergency Stop"), std::string::npos);
    // Carried over: every default the page did not list, with the jog pins.
    EXPECT_NE(text.find("\r\nJog Axis X-=8590000165/\"\"/1001\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nJog Axis A+=0/\"\"/1008\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nMachine/Pause=8\r\n"), std::string::npos);

    EXPECT_EQ(command->FindCommandByMdiLine("/HOME"), 1006);
    EXPECT_EQ(command->FindCommandByKey(0x10071), 157); // the lower id of two with F2
    EXPECT_EQ(command->FindCommandByKey(27), 0);
    EXPECT_EQ(command->GetEntry(230)->pin, 0x101);
    EXPECT_EQ(command->GetEntry(1006)->shortcutText, "home");
    EXPECT_EQ(command->GetEntry(157)->shortcutText, "F2");
    EXPECT_TRUE(command->GetEntry(229)->shortcutText.isEmpty());

    // Read back by a new command object: the same bindings.
    const Command again(rig.Setup(profile.dir()));
    EXPECT_EQ(again.FindCommandByMdiLine("/home"), 1006);
    EXPECT_EQ(again.GetEntry(230)->pin, 0x101);
    EXPECT_EQ(again.GetEntry(1146)->pin, 0x1001);
    EXPECT_EQ(again.FindCommandByKey(27), 0);
}

TEST_F(SaveKeys, AConflictDropsOnlyThatBinding)
{
    ShortcutRow home{"Machine/Home", kCtrl + 'H', "home", 0x102};
    home.keyConflict = true;
    ShortcutRow start{"Machine/Start", kCtrl + 'S', "go", 0x101};
    start.pinConflict = true;
    ShortcutRow stop{"Machine/Stop", kCtrl + 'T', "halt", 0x103};
    stop.textConflict = true;
    ShortcutRow pause{"Machine/Pause", 8, {}, 0};
    pause.keyConflict = true; // nothing left: no line
    ASSERT_TRUE(command->SaveKeysFile({home, start, stop, pause}));
    const std::string text = KeysText();
    EXPECT_EQ(text.substr(0, text.find("View/Top View")),
              "Machine/Home=0/\"home\"/102\r\nMachine/Start=8589934675/\"go\"\r\nMachine/Stop=8589934676/\"\"/103\r\n");
    EXPECT_EQ(text.find("Machine/Pause"), std::string::npos);

    EXPECT_EQ(command->GetEntry(1006)->keyCode, 0);
    EXPECT_EQ(command->GetEntry(1006)->mdiText, "home");
    EXPECT_EQ(command->GetEntry(1006)->pin, 0x102);
    EXPECT_EQ(command->GetEntry(230)->pin, 0);
    EXPECT_EQ(command->GetEntry(230)->mdiText, "go");
    EXPECT_TRUE(command->GetEntry(231)->mdiText.isEmpty());
    EXPECT_EQ(command->GetEntry(231)->pin, 0x103);
    EXPECT_EQ(command->GetEntry(232)->keyCode, 0);
}

TEST_F(SaveKeys, TheEngineAndTheUiTickHearOfTheChange)
{
    const int generation = command->GetBindingsGeneration();
    rig.Take();
    ASSERT_TRUE(command->SaveKeysFile({{"Jog Axis X-", 0, {}, 0x1005}, {"Machine/Start", 0, {}, 0x104}}));
    EXPECT_EQ(rig.Take(), CallLog{"JogBindingsChanged()"});
    EXPECT_EQ(command->GetBindingsGeneration(), generation + 1);
    EXPECT_EQ(GetCommandInputPin(1146), 0x1005);
    EXPECT_EQ(GetCommandInputPin(1147), 0x1002); // carried over
    const std::vector<CommandEntry*> inputs = command->GetInputPinCommands();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0]->id, 230);
}

TEST_F(SaveKeys, TheFileIsReplacedNotRewrittenInPlace)
{
    const juce::File link = profile.file("Keys.link");
    ASSERT_EQ(::link(Keys().getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    const std::string old = KeysText();
    ASSERT_TRUE(command->SaveKeysFile({{"Machine/Home", 0, "home", 0}}));
    EXPECT_EQ(korvtest::readFile(link), old); // the old file's contents were never touched
    EXPECT_NE(KeysText(), old);
    for (const juce::File& file : profile.dir().findChildFiles(juce::File::findFiles, false, "*"))
        EXPECT_FALSE(file.getFileName().startsWithChar('.')) << "left behind: " << file.getFileName();
}

TEST_F(SaveKeys, AWriteThatFailsKeepsTheOldFileAndSaysSo)
{
    const std::string old = KeysText();
    CommandSetup setup = rig.Setup(profile.dir());
    setup.writeFile = [](const juce::File&, const std::string&, juce::String* error) {
        if (error != nullptr)
            *error = "No space left on device";
        return false;
    };
    Command failing(setup);
    korvtest::LogCapture log;
    juce::String error;
    EXPECT_FALSE(failing.SaveKeysFile({{"Machine/Home", 0, "home", 0}}, &error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(KeysText(), old);
    const std::vector<juce::String> lines = log.Collected();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().contains("could not be written (No space left on device)")) << lines.back();
    // The bindings of this run are the saved ones all the same.
    EXPECT_EQ(failing.FindCommandByMdiLine("/home"), 1006);

    // A profile folder that went away: the real writer fails and reports it.
    Command other(rig.Setup(profile.dir()));
    ASSERT_TRUE(profile.dir().deleteRecursively());
    EXPECT_FALSE(other.SaveKeysFile({}, &error));
    EXPECT_TRUE(error.contains("Folder does not exist")) << error;
}

TEST_F(SaveKeys, AliasesKeepNoQuotesOrLineEnds)
{
    ASSERT_TRUE(command->SaveKeysFile({{"Machine/Home", 0, "ho\"me\r\nX=1", 0}}));
    EXPECT_EQ(KeysText().substr(0, KeysText().find("\r\n")), "Machine/Home=0/\"homeX=1\"");
    EXPECT_EQ(command->GetEntry(1006)->mdiText, "homeX=1");
}
