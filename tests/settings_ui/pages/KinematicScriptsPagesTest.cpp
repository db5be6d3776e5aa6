// The Kinematic page (the kinds, their panels, the values handed between
// panel and dialog, the live kinematics changed only through OK and the
// settings apply) and the Scripts page (its groups, one script chosen at a
// time, the files written before they open, xdg-open without a shell).
#include "MotionProgramPagesFixture.h"

#include "motion/lifecycle/Lifecycle.h"
#include "commands/scripts/BuiltInScripts.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/KinematicsItem.h"
#include "kit/windows/MyDocumentWindow.h"
#include "platform/ProcessSpawn.h"
#include "settings_ui/pages/Form_Settings_MotionKinematic.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsScripts.h"
#include "support/TestSupport.h"

#include <cstdlib>
#include <thread>

using namespace settingsuitest;
using namespace motionprogramtest;

namespace kinematic_scripts_pages_test {

// Differs from 1, the id of the trivial kind, so both can stand in the kind list together.
constexpr int kFakeId = 5;

// A kind with two parameters that remembers what it was given.
class FakeKinematics : public KinematicsBase {
public:
    int GetIdx() const override { return kFakeId; }
    void SetParameters(const std::vector<double>& values) override
    {
        parameters = values;
        // Counting the calls lets a test tell "not touched" from "given the same values again",
        // which comparing the parameters alone would miss.
        ++calls;
    }
    void GetParameters(std::vector<double>&) const override {}
    bool Forward(const double motor[9], double axis[9]) override
    {
        // Motor and axis positions are the same nine values, so the mapping is its own inverse.
        std::copy(motor, motor + 9, axis);
        return true;
    }
    bool Inverse(const double axis[9], double motor[9]) override
    {
        std::copy(axis, axis + 9, motor);
        return true;
    }
    bool Limits(std::intptr_t, std::intptr_t, std::intptr_t, std::intptr_t) override { return false; }

    std::vector<double> parameters;
    int calls = 0;
};

// A panel that shows what it was given and gives back what the test edited.
class FakePanel : public KinematicsBaseComp {
public:
    // The height of 44 is what the page test expects the panel holder to take over.
    FakePanel() { setSize(300, 44); }
    // Filling both lists means that an untouched panel gives back what it was given. A test then
    // writes to edited alone to act as the user typing, while shown keeps what the page handed in.
    void SetParameters(const std::vector<double>& values) override { shown = edited = values; }
    void GetParameters(std::vector<double>& values) override { values = edited; }
    std::vector<double> shown;
    std::vector<double> edited;
};

class KinematicPage : public SettingsUiFixture {
protected:
    void TearDown() override
    {
        // The installed kinematics is global and would leak into the next test. It is replaced
        // with nothing first, which retires it, and then the retired objects are collected.
        // Handles held by the test body are already gone when TearDown runs.
        InstallKinematics(nullptr);
        CollectRetiredKinematics();
        SettingsUiFixture::TearDown();
    }
    // Gives null when the page shows another kind's panel, and the tests use that as proof of a
    // swap. Call it again after a change of kind instead of keeping the old pointer, since the
    // page puts a different panel in place.
    static FakePanel* Panel(Form_Settings_MotionKinematic& page) { return dynamic_cast<FakePanel*>(page.GetPanel()); }
};

class ScriptsPage : public SettingsUiFixture {
protected:
    void SetUp() override
    {
        SettingsUiFixture::SetUp();
        // Built after the base set-up, because the dialog is made over copy and command, and
        // released before the base tear-down for the same reason.
        dialog = std::make_unique<Form_Settings>(&copy, noPages, command.get());
    }
    void TearDown() override
    {
        dialog.reset();
        SettingsUiFixture::TearDown();
    }
    std::unique_ptr<Form_Settings_ProgramOptionsScripts> MakePage()
    {
        auto page = std::make_unique<Form_Settings_ProgramOptionsScripts>(dialog.get());
        // Replaces the desktop opener, so files are noted in opened, in order, and no program is
        // started. The callback holds the fixture, which outlives the page.
        page->SetFileOpener([this](const juce::File& file) { opened.push_back(file); });
        return page;
    }
    static void Edit(Form_Settings_ProgramOptionsScripts& page, int group, int id)
    {
        // The choice is notified synchronously, so the page has handled it before the button is
        // clicked. The ids are command numbers, except in group 8, where they are M numbers: 3
        // means M3.
        page.groups[group].command.setSelectedId(id, juce::sendNotificationSync);
        page.groups[group].editScript.GetButton().triggerClick();
        korvtest::gui::DrainMessages();
    }
    juce::File Scripts() const { return profile.File("Scripts"); }

    std::unique_ptr<Form_Settings> dialog;
    std::vector<juce::File> opened;
};

} // namespace kinematic_scripts_pages_test

using namespace kinematic_scripts_pages_test;

// No KinematicsItemStore is alive in this test, so the list holds just the built-in kind.
TEST_F(KinematicPage, TheTrivialKindAlone)
{
    KORV_REQUIRE_DISPLAY();
    copy.motionKinematics = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotionKinematic page(&dialog);
    EXPECT_EQ(page.kind.captionLabel.getText(), "Kinematic:");
    EXPECT_EQ(page.kind.width, 280);
    ASSERT_EQ(page.kind.getNumItems(), 1);
    EXPECT_EQ(page.kind.getItemText(0), "Direct axis to motor mapping");
    EXPECT_EQ(page.kind.getSelectedId(), 1);
    auto* panel = dynamic_cast<Kinematics_TrivialComp*>(page.GetPanel());
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->message.getText(), "No configuration needed");
    EXPECT_EQ(panel->getParentComponent(), &page.panelHolder);
    page.setBounds(0, 0, 583, 400);
    // The holder takes its height from the panel inside it, not from the 400 given to the page.
    EXPECT_EQ(page.panelHolder.getBounds(), juce::Rectangle<int>(10, 115, 555, panel->getHeight()));
}

TEST_F(KinematicPage, AnUnknownKindShowsNoChoiceAndTheTrivialPanel)
{
    KORV_REQUIRE_DISPLAY();
    copy.motionKinematics = 77;
    Form_Settings dialog(&copy, noPages, command.get());
    {
        Form_Settings_MotionKinematic page(&dialog);
        // A combo box reports id 0 when nothing is selected. Kind 77 is not registered, so the
        // page falls back to the trivial panel without choosing its entry.
        EXPECT_EQ(page.kind.getSelectedId(), 0);
        EXPECT_NE(dynamic_cast<Kinematics_TrivialComp*>(page.GetPanel()), nullptr);
    }
    // Checked after the page is destroyed, so neither opening nor closing it may replace the
    // unknown number with 1.
    EXPECT_EQ(copy.motionKinematics, 77); // until the user chooses a kind
}

TEST_F(KinematicPage, ValuesGoBetweenPanelAndDialogAndReachTheMachineOnlyThroughOk)
{
    KORV_REQUIRE_DISPLAY();
    // The kind stays registered while this object lives. It must exist and hold its values before
    // the dialog is built, because the dialog takes its parameter lists at that moment.
    KinematicsItemStore<FakeKinematics> five(kFakeId, "Five", "Five axes", {"a", "b"});
    five.SetPanelFactory([] { return std::make_unique<FakePanel>(); });
    five.SetParamValue(0, 1);
    five.SetParamValue(1, 2);
    {
        auto live = std::make_unique<FakeKinematics>();
        live->SetParameters({1, 2});
        InstallKinematics(std::move(live));
    }
    // Holding this reference keeps the first object alive after another is installed, so liveFake
    // can still be read at the end of the test.
    const KinematicsRef live = AcquireKinematics();
    auto* liveFake = static_cast<FakeKinematics*>(live.get());
    // Taken after the installation, so that later comparisons count just the calls made from here
    // on.
    const int liveCalls = liveFake->calls;

    copy.motionKinematics = kFakeId;
    Form_Settings dialog(&copy, noPages, command.get());
    std::vector<double> list;
    {
        Form_Settings_MotionKinematic page(&dialog);
        ASSERT_EQ(page.kind.getNumItems(), 2);
        EXPECT_EQ(page.kind.getItemText(1), "Five axes");
        FakePanel* panel = Panel(page);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->shown, (std::vector<double>{1, 2}));
        page.setBounds(0, 0, 583, 400);
        EXPECT_EQ(page.panelHolder.getHeight(), 44);

        panel->edited = {3, 4};
        // The page must read the outgoing panel before it discards it. The values 3 and 4 land in
        // the dialog's list for id 5, although the selected kind is now 1.
        page.kind.setSelectedId(1, juce::sendNotificationSync); // another kind: the values go to the dialog
        EXPECT_EQ(copy.motionKinematics, 1);
        dialog.GetKinematicsParams(kFakeId, list);
        EXPECT_EQ(list, (std::vector<double>{3, 4}));
        // The trivial panel is showing now, so the cast to the fake one fails.
        EXPECT_EQ(Panel(page), nullptr);

        page.kind.setSelectedId(kFakeId, juce::sendNotificationSync); // and back: shown again
        EXPECT_EQ(copy.motionKinematics, kFakeId);
        ASSERT_NE(Panel(page), nullptr);
        // The dialog's list wins over the registry here: the registry still holds 1 and 2, and
        // reading it would lose the user's edit.
        EXPECT_EQ(Panel(page)->shown, (std::vector<double>{3, 4}));
        Panel(page)->edited = {6, 7};
    } // another page selected: the values go to the dialog
    // No kind was changed after 6 and 7 were entered, so it was the destruction of the page that
    // passed them on.
    dialog.GetKinematicsParams(kFakeId, list);
    EXPECT_EQ(list, (std::vector<double>{6, 7}));

    // Nothing has reached the registry or the running kinematics yet.
    EXPECT_EQ(five.GetParamValues(), (std::vector<double>{1, 2}));
    // Compares the objects themselves: even a new one with equal parameters would fail.
    EXPECT_EQ(AcquireKinematics(), live);
    EXPECT_EQ(liveFake->calls, liveCalls);
    EXPECT_EQ(liveFake->parameters, (std::vector<double>{1, 2}));

    // A second dialog that ends with Cancel changes nothing either.
    {
        // Each dialog has its own lists. This one is dropped without Accept, so 9 and 9 vanish
        // with it, while the first dialog still holds 6 and 7 for the OK below.
        Form_Settings cancelled(&copy, noPages, command.get());
        Form_Settings_MotionKinematic page(&cancelled);
        Panel(page)->edited = {9, 9};
    }
    EXPECT_EQ(five.GetParamValues(), (std::vector<double>{1, 2}));

    // OK hands the lists to the registry; the running object is still not touched.
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(five.GetParamValues(), (std::vector<double>{6, 7}));
    EXPECT_EQ(liveFake->calls, liveCalls);

    // The settings apply installs a new object with them; the old one stays
    // as it was for whoever still holds it.
    theSettings.motionKinematics = kFakeId;
    // The call takes no argument and knows nothing of the dialog or its copy, so the kind has to
    // be in theSettings beforehand. The parameters come from the registry, which OK has just
    // filled.
    AppLifecycle::ApplyKinematicsSettings();
    const KinematicsRef applied = AcquireKinematics();
    ASSERT_NE(applied, nullptr);
    EXPECT_NE(applied, live);
    EXPECT_EQ(static_cast<FakeKinematics*>(applied.get())->parameters, (std::vector<double>{6, 7}));
    EXPECT_EQ(liveFake->parameters, (std::vector<double>{1, 2}));
}

TEST_F(KinematicPage, AKindTheDialogHoldsNoListForGetsNoValues)
{
    KORV_REQUIRE_DISPLAY();
    copy.motionKinematics = kFakeId;
    // The order is the point of this test: the dialog takes its lists before kind 5 is registered,
    // so it has none for it, while the page built later does find the kind.
    Form_Settings dialog(&copy, noPages, command.get()); // made before the kind exists
    KinematicsItemStore<FakeKinematics> five(kFakeId, "Five", "Five axes", {"a", "b"});
    five.SetPanelFactory([] { return std::make_unique<FakePanel>(); });
    // An 8 in the registry would show in the panel if the page fell back to it. The expected empty
    // list proves that it asks just the dialog.
    five.SetParamValue(0, 8);
    Form_Settings_MotionKinematic page(&dialog);
    ASSERT_NE(Panel(page), nullptr);
    EXPECT_TRUE(Panel(page)->shown.empty());
}

TEST_F(ScriptsPage, TheGroupsTheirItemsAndOneChoiceAtATime)
{
    KORV_REQUIRE_DISPLAY();
    auto page = MakePage();
    // The heading comes from the command table, here entry 276, and the next line pins the text
    // that this gives.
    EXPECT_EQ(page->groups[0].heading.getText(), command->GetEntry(276)->displayName);
    EXPECT_EQ(page->groups[0].heading.getText(), "Tools");
    EXPECT_EQ(page->groups[7].heading.getText(), "Home & Measure");
    EXPECT_EQ(page->groups[8].heading.getText(), "M-Code");
    EXPECT_EQ(page->groups[1].command.captionLabel.getText(), "Command:");
    // One "---" entry for no choice, then 19 commands. Item texts are read by position, while
    // selections are made by id.
    EXPECT_EQ(page->groups[1].command.getNumItems(), 1 + 19);
    EXPECT_EQ(page->groups[1].command.getItemText(0), "---");
    EXPECT_EQ(page->groups[1].command.getItemText(1), command->GetFullName(882, "/"));
    EXPECT_EQ(page->groups[8].command.getItemText(1), "M2");
    EXPECT_EQ(page->groups[8].command.getItemId(8), 9);
    EXPECT_EQ(page->groups[3].editScript.GetButton().getButtonText(), "Edit Script");
    // The negative space lifts the button from the row below onto the line of its combo box.
    EXPECT_EQ(page->groups[3].editScript.spaceAbove, -34);
    for (const auto& group : page->groups)
        EXPECT_EQ(group.command.getSelectedId(), -1);

    // These two choices are planted without notification, so the page does not react and three
    // groups can hold a choice at once. The third one is notified, and its handler must then reset
    // both of the others to -1, the id of "---".
    page->groups[4].command.setSelectedId(946, juce::dontSendNotification);
    page->groups[8].command.setSelectedId(3, juce::dontSendNotification);
    page->groups[1].command.setSelectedId(882, juce::sendNotificationSync); // Move/To Zero
    for (int g = 0; g < 9; ++g)
        EXPECT_EQ(page->groups[g].command.getSelectedId(), g == 1 ? 882 : -1) << g;

    // The button sits on its choice's line, right of it.
    page->setBounds(0, 0, 583, 400);
    EXPECT_EQ(page->groups[1].editScript.getX(), 370);
    EXPECT_EQ(page->groups[1].editScript.getY(), page->groups[1].command.getY() - 1);
}

TEST_F(ScriptsPage, EditScriptWritesTheDefaultOnceAndOpensTheFile)
{
    KORV_REQUIRE_DISPLAY();
    auto page = MakePage();
    Edit(*page, 8, 3);
    const juce::File m3 = Scripts().getChildFile("M3.gcode");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], m3);
    // Line endings are normalised, so the comparison is about the text and not about how the file
    // was written.
    EXPECT_EQ(m3.loadFileAsString().replace("\r\n", "\n"), BuiltInScripts::DefaultMScriptText(3));
    // Stands for the user's own edit. The second click finds a file that is not empty and must
    // open it without writing the default again.
    ASSERT_TRUE(m3.replaceWithText("M3 (mine)"));
    page->groups[8].editScript.GetButton().triggerClick();
    korvtest::gui::DrainMessages();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], m3);
    EXPECT_EQ(m3.loadFileAsString(), "M3 (mine)"); // never rewritten

    // M7 has no default text: an empty file, opened, and written again while empty.
    Edit(*page, 8, 7);
    const juce::File m7 = Scripts().getChildFile("M7.gcode");
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[2], m7);
    EXPECT_EQ(m7.getSize(), 0);
    // An empty file takes the path that writes the default again. With no text for M7 it stays
    // empty, and the click must still open it.
    page->groups[8].editScript.GetButton().triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(opened.size(), 4u);
}

TEST_F(ScriptsPage, AnEmptyHomeScriptGetsTheBuiltInTextAndNothingSelectedDoesNothing)
{
    KORV_REQUIRE_DISPLAY();
    const SettingsData before = copy;
    auto page = MakePage();
    // Every group is still at "---". A click must neither open a file nor create the Scripts
    // folder.
    for (int g = 0; g < 9; ++g) {
        page->groups[g].editScript.GetButton().triggerClick();
        korvtest::gui::DrainMessages();
    }
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(Scripts().exists());

    const juce::File home = Scripts().getChildFile("_Home.gcode");
    ASSERT_TRUE(Scripts().createDirectory());
    // The script exists but has no content. It is treated like a missing one, so the built-in text
    // is written into it before it opens.
    ASSERT_TRUE(home.create());
    Edit(*page, 7, 1006);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], home);
    EXPECT_EQ(home.loadFileAsString().replace("\r\n", "\n"), BuiltInScripts::CommandText(1006));

    Edit(*page, 1, 882);
    ASSERT_EQ(opened.size(), 2u);
    // The file name is made from the full command name: "Move/To Zero" gets a leading underscore,
    // the slash becomes a dot and the space an underscore.
    EXPECT_EQ(opened[1], Scripts().getChildFile("_Move.To_Zero.gcode"));
    // Nothing is stored in the settings copy.
    EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0);
}

TEST_F(ScriptsPage, AProfilePathWithShellCharactersRunsNothing)
{
    KORV_REQUIRE_DISPLAY();
    // A profile whose name a shell would expand, quote and run.
    const juce::String name = "Te$(touch pwned)st \"q\" 'x' `touch pwned2`;";
    // The page finds its Scripts folder through the live profile name, so changing it sends the
    // script into the folder created next.
    SetSettingText(theSettings.profileName, name);
    const juce::File folder = profile.Folder().getParentDirectory().getChildFile(name);
    ASSERT_TRUE(folder.createDirectory());

    // xdg-open is a fake that writes its arguments, one a line.
    korvtest::TempDir bin;
    korvtest::TempDir out;
    const juce::File record = out.file("args.txt");
    const juce::File script = bin.file("xdg-open");
    // The arguments go to a ".part" file that is then renamed, so the record appears complete and
    // the wait below cannot read half of it. mv needs its full path because PATH will hold just
    // the fake's folder.
    ASSERT_TRUE(script.replaceWithText("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \""
                                           + record.getFullPathName() + ".part\"\n/bin/mv \""
                                           + record.getFullPathName() + ".part\" \"" + record.getFullPathName()
                                           + "\"\n",
                                       false, false, "\n"));
    ASSERT_TRUE(script.setExecutePermission(true));
    const char* old = std::getenv("PATH");
    // Copied into a string at once, since the pointer from getenv may not survive the setenv that
    // follows.
    const std::string savedPath = old != nullptr ? old : "";
    ::setenv("PATH", bin.dir().getFullPathName().toRawUTF8(), 1);

    const juce::File workingFolder = juce::File::getCurrentWorkingDirectory();
    {
        // Built directly and not through MakePage, which would put the recording opener in place
        // of the one under test.
        Form_Settings_ProgramOptionsScripts page(dialog.get()); // the desktop opener
        Edit(page, 8, 4);
    }
    // The opener does not wait for the program it starts, so the test polls for the record for
    // about five seconds at most.
    for (int i = 0; i < 1000 && !record.existsAsFile(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::setenv("PATH", savedPath.c_str(), 1);
    // Finished children have to be reaped before the count can fall to zero. Waiting for that
    // keeps the fake from still running when its temporary folders are deleted.
    for (int i = 0; i < 1000 && Platform::DetachedProcessCount() > 0; ++i) {
        Platform::ReapDetachedProcesses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    const juce::File m4 = folder.getChildFile("Scripts/M4.gcode");
    EXPECT_TRUE(m4.existsAsFile());
    // The fake writes one line per argument, so a single line equal to the path shows that spaces,
    // quotes and the semicolon did not split it.
    EXPECT_EQ(record.loadFileAsString(), m4.getFullPathName() + "\n"); // one argument, as it is
    // Had a shell expanded the name, touch would have left its file in the working folder of that
    // process. The likely ones are searched for both forms of command substitution.
    for (const juce::File& where : {workingFolder, folder, folder.getChildFile("Scripts"), bin.dir()}) {
        EXPECT_FALSE(where.getChildFile("pwned").exists()) << where.getFullPathName();
        EXPECT_FALSE(where.getChildFile("pwned2").exists()) << where.getFullPathName();
    }
}

// OK pressed while the Kinematics page shows: the panel's edits are in the
// lists OK hands to the registry (the page goes only after OK).
TEST_F(KinematicPage, OkWhileThePageIsShownTakesThePanelsEdits)
{
    KORV_REQUIRE_DISPLAY();
    KinematicsItemStore<FakeKinematics> five(kFakeId, "Five", "Five axes", {"a", "b"});
    five.SetPanelFactory([] { return std::make_unique<FakePanel>(); });
    five.SetParamValue(0, 1);
    five.SetParamValue(1, 2);
    // A registry with a single page makes ShowPage(0) open the Kinematic page. It is declared
    // before the page entry that refers to it and the dialog, so it is destroyed after them.
    SettingsPageRegistry pages;
    SettingsPageListStore<Form_Settings_MotionKinematic> kinematic(pages, Form_Settings_MotionKinematic::kTreePath,
                                                                   "203");
    copy.motionKinematics = kFakeId;
    Form_Settings dialog(&copy, pages, command.get());
    dialog.ShowPage(0);
    auto* page = dynamic_cast<Form_Settings_MotionKinematic*>(dialog.GetCurrentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(Panel(*page), nullptr);
    Panel(*page)->edited = {3, 4};

    // Uses the real button, not Accept, so the route from the click through the visible page into
    // the registry is covered. The page is not destroyed on this route, so its edits must be
    // fetched explicitly.
    dialog.GetOkButton().triggerClick();
    korvtest::gui::DrainMessages();

    EXPECT_EQ(dialog.GetResult(), MyDocumentWindow::kOk);
    EXPECT_EQ(five.GetParamValues(), (std::vector<double>{3, 4}));
    // The page and its panel are still there, showing the values.
    EXPECT_EQ(dialog.GetCurrentPage(), page);
    EXPECT_EQ(Panel(*page)->edited, (std::vector<double>{3, 4}));
}
