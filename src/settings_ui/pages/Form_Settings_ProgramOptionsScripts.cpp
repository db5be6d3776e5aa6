/*
 * Offers groups of scripts, each with a choice box and an edit button, and opens the file of the
 * chosen script. The constructor fills the boxes from the group rules and, for machine commands,
 * from the command table. A choice in one box clears the others, and a button click leads to
 * EditScript, which turns the selected id into a prepared file and hands it to openFile.
 */
#include "settings_ui/pages/Form_Settings_ProgramOptionsScripts.h"

#include "commands/dispatch/Command.h"
#include "settings/Profile.h"
#include "settings_ui/dialog/Form_Settings.h"

#include "platform/DesktopOpen.h"

namespace scripts_page {

juce::String DisplayName(Command* table, int id)
{
    using namespace ScriptsPageRules;
    // A missing table or an unknown id gives an empty name instead of a failure, so the heading
    // can still be built.
    const CommandEntry* entry = table != nullptr ? table->GetEntry(id) : nullptr;
    return entry != nullptr ? entry->displayName : juce::String();
}

// The desktop's program for the file; nothing to wait for or to report.
void OpenWithDesktop(const juce::File& file)
{
    using namespace ScriptsPageRules;
    std::string error;
    Platform::OpenWithDesktop(file.getFullPathName().toStdString(), error);
}

} // namespace scripts_page

// theCommand is read once here; the page keeps that pointer, which may be null, for its lifetime.
Form_Settings_ProgramOptionsScripts::Form_Settings_ProgramOptionsScripts(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath), table(theCommand.load()), openFile(&scripts_page::OpenWithDesktop)
{
    using namespace ScriptsPageRules;
    using scripts_page::DisplayName;
    const std::vector<ScriptsPageRules::Group>& rules = Groups();
    for (int g = 0; g < kGroupCount; ++g) {
        // The group index is shared by the rules and the widgets, so Groups() must hold at least
        // kGroupCount entries.
        const ScriptsPageRules::Group& rule = rules[static_cast<size_t>(g)];
        Group& group = groups[g];

        // A heading id of 0 marks a group that is not named after a command.
        juce::String heading = rule.headingId == 0 ? Text("M-Code") : DisplayName(table, rule.headingId);
        if (rule.secondHeadingId != 0)
            heading << " & " << DisplayName(table, rule.secondHeadingId);
        group.heading.SetText(heading);
        addAndMakeVisible(group.heading);

        group.command.captionLabel.setText(Caption("Command"), juce::dontSendNotification);
        group.command.width = kChoiceWidth;
        group.command.addItem("---", kNoScriptId);
        for (int id : rule.items) {
            // In the M code group the id is the code's number itself, so 6 is listed as "M6";
            // elsewhere it is a key into the command table.
            if (g == kMCodeGroup)
                group.command.addItem("M" + juce::String(id), id);
            else if (table != nullptr)
                group.command.addItem(table->GetFullName(id, "/"), id); // an empty name is not added
        }
        group.command.SetSelectedId(kNoScriptId);
        group.command.listener = this;
        addAndMakeVisible(group.command);

        group.editScript.SetButtonText(Text("Edit Script"));
        group.editScript.width = kButtonWidth;
        group.editScript.height = kButtonHeight;
        group.editScript.leftOffset = kButtonLeftOffset;
        group.editScript.spaceAbove = kButtonSpaceAbove;
        group.editScript.listener = this;
        addAndMakeVisible(group.editScript);

        // Separators stand between groups, so the last group gets none.
        if (g + 1 < kGroupCount)
            addAndMakeVisible(group.separator);
    }
}

Form_Settings_ProgramOptionsScripts::~Form_Settings_ProgramOptionsScripts() = default;

void Form_Settings_ProgramOptionsScripts::myValueChanged(MyBaseComp* sender, int value)
{
    using namespace ScriptsPageRules;
    // Going back to "---" leaves the other boxes as they are.
    if (value == kNoScriptId)
        return;
    // At most one box shows a script.
    for (Group& group : groups)
        if (sender != &group.command)
            group.command.SetSelectedId(kNoScriptId);
}

void Form_Settings_ProgramOptionsScripts::myButtonClicked(MyBaseComp* sender)
{
    using namespace ScriptsPageRules;
    for (int g = 0; g < kGroupCount; ++g)
        if (sender == &groups[g].editScript)
            EditScript(g);
}

void Form_Settings_ProgramOptionsScripts::EditScript(int g)
{
    using namespace ScriptsPageRules;
    const int id = groups[g].command.getSelectedId();
    // An id of 0 or less ends the click before any file is prepared.
    if (id <= 0)
        return;
    const juce::File profile = GetProfileFolder();
    juce::File file;
    if (g == kMCodeGroup) {
        file = PrepareMScript(profile, id);
    } else {
        // The entry is looked up again at the click, and without one there is no script to
        // prepare.
        const CommandEntry* entry = table != nullptr ? table->GetEntry(id) : nullptr;
        if (entry == nullptr)
            return;
        file = PrepareCommandScript(profile, *entry);
    }
    // The file is checked after the preparation, so nothing is opened if none came into being. The
    // second test matters because calling an empty std::function throws.
    if (file.existsAsFile() && openFile)
        openFile(file);
}
