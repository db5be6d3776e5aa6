#pragma once
// "Set/Program Options:Scripts": opens the profile's script file of a
// machine command or of an M code in the desktop's program for it. A file
// that is missing or empty first gets the built-in text, so the user edits
// a working copy (rules/ScriptsPageRules.h). The page reads and writes no
// settings: the files are written at once, whatever ends the dialog.
//
// The file opens through xdg-open started from an argument vector, never
// through a shell, so a profile path holding "$(...)" or quotes runs
// nothing.
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/ScriptsPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

#include <functional>

class Command;
class Form_Settings;

class Form_Settings_ProgramOptionsScripts : public Form_SettingsBase, public MyBaseComp::Listener {
public:
    static constexpr const char* kTreePath = "Set/Program Options:Scripts";

    using OpenFile = std::function<void(const juce::File& file)>;

    // With theCommand's table and the live settings' profile folder.
    explicit Form_Settings_ProgramOptionsScripts(Form_Settings* dialog);
    ~Form_Settings_ProgramOptionsScripts() override;

    void myValueChanged(MyBaseComp* sender, int value) override;
    void myButtonClicked(MyBaseComp* sender) override;

    // What opens a prepared file; the desktop's program (xdg-open) unless set.
    void SetFileOpener(OpenFile opener) { openFile = std::move(opener); }

    struct Group {
        MyLabel heading;
        MyComboBox command;
        MyButton editScript;
        MySeparatorH separator;
    };
    Group groups[ScriptsPageRules::kGroupCount];

private:
    void EditScript(int group);

    Command* table;
    OpenFile openFile;
};
