#pragma once
// The settings dialog: the content of the "Korvander Settings" window. It
// edits a private copy of the settings record (owned by the main form,
// which applies it after OK and frees it in every case) through the
// registered pages, listed on the left in the order of their keys, with the
// selected page in a scrolling viewport on the right.
//
// Besides the copy it keeps what the pages edit that is no part of the
// record: the command bindings (the Shortcuts page), the parameter values of
// every kinematics kind (the Kinematics page) and a settings password typed
// on the General page (made into its verifier only on OK, so that typing
// does not hash on every key).
//
// OK: the typed password into the copy as its verifier, "Keys.txt" written
// and the command table re-bound (a failed write is reported), the
// kinematics parameters into the registry, then the window closed with 2.
// Cancel closes with 1, the window's close button with 0; neither touches
// the file, the table or the kinematics. Only the row of the page shown is
// written to the live record (remembered even when cancelled).
//
// Message thread only.
#include "settings_ui/dialog/rules/KinematicsLists.h"
#include "settings_ui/dialog/rules/ShortcutRows.h"
#include "settings_ui/registry/Form_SettingsBase.h"
#include "settings_ui/registry/SettingsPageHost.h"
#include "settings_ui/registry/SettingsPageList.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class Command;

class Form_Settings : public juce::Component,
                      public juce::ListBoxModel,
                      public juce::Button::Listener,
                      public SettingsPageHost {
public:
    using ShortcutRow = SettingsShortcutRow;

    static constexpr int kListWidth = 170;
    static constexpr int kListRowHeight = 22;
    static constexpr int kButtonStripHeight = 35;
    static constexpr int kScrollBarRoom = 20;

    // Over the copy, listing the pages of the registry and the commands of
    // the command table (theCommand unless one is given; none: no rows).
    explicit Form_Settings(SettingsData* settingsCopy,
                           SettingsPageRegistry& pages = SettingsPageList::GetPages(),
                           Command* command = nullptr);
    ~Form_Settings() override;

    SettingsData& GetSettingsCopy() override { return *settings; }
    SettingsShortcutRows& GetShortcutRows() { return shortcutRows; }
    const KinematicsParamLists& GetKinematicsLists() const { return kinematicsParams; }

    void GetKinematicsParams(int kinematicsId, std::vector<double>& out) const;
    void SetKinematicsParams(int kinematicsId, const std::vector<double>& values);
    void ApplyKinematicsParams();

    // The General page's password field: what was typed last (empty clears
    // the password on OK). Nothing typed: the stored password stays.
    void SetTypedPassword(const juce::String& typed);
    bool HasTypedPassword() const { return typedPassword.has_value(); }

    // Shows the page of row (nothing for a row outside the list).
    void ShowPage(int row);
    Form_SettingsBase* GetCurrentPage() const { return currentPage.get(); }
    int GetCurrentRow() const { return currentRow; }
    int GetResult() const { return result; }
    juce::ListBox& GetPageList() { return pageList; }
    juce::Viewport& GetViewport() { return pageViewport; }
    juce::TextButton& GetOkButton() { return okButton; }
    juce::TextButton& GetCancelButton() { return cancelButton; }
    // The last problem OK reported ("" when none).
    const juce::String& GetProblem() const { return problem; }

    // OK's steps without closing: false (nothing written, the dialog stays)
    // when the copy holds values that cannot stand together (the page that
    // edits them is shown and the refusal reported) or the typed password
    // cannot be stored.
    bool Accept();

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void selectedRowsChanged(int lastRowSelected) override;
    juce::MouseCursor getMouseCursorForRow(int row) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;

private:
    void Close(int closeResult);
    void Report(const juce::String& text);
    void LayOutCurrentPage();

    int result = 0;
    juce::Viewport pageViewport;
    juce::ListBox pageList;
    std::unique_ptr<Form_SettingsBase> currentPage;
    juce::TextButton okButton;
    juce::TextButton cancelButton;
    SettingsData* settings;
    SettingsShortcutRows shortcutRows;
    KinematicsParamLists kinematicsParams;

    SettingsPageRegistry& pages;
    Command* command;
    int currentRow = -1;
    std::optional<juce::String> typedPassword;
    juce::String problem;
};

// Writes "Keys.txt" from the dialog's rows and re-binds the command table
// (through Command::SaveKeysFile); false with the reason when the file could
// not be written (the table still takes the bindings for this run).
bool SaveKeysFile(Form_Settings& dialog, Command* command, juce::String* error);
