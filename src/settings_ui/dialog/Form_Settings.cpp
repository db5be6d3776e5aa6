/*
 * Shows the settings pages beside a list and edits a copy of the settings, which Accept checks and
 * completes when OK is pressed. A selection in the list leads to ShowPage, which keeps one page
 * alive at a time and destroys the old one. The kinematics parameters, shortcut rows and typed
 * password are held in the form's own members until Accept passes them on. Cancel skips Accept, so
 * those edits are dropped, while the page number has already gone into the running settings.
 */
#include "settings_ui/dialog/Form_Settings.h"

#include "kit/look/rules/ColorTables.h"
#include "kit/windows/MyDocumentWindow.h"
#include "commands/dispatch/Command.h"
#include "panels/base/PanelBase.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings_ui/registry/rules/PageOrder.h"
#include "settings_ui/pages/rules/PageOkChecks.h"

namespace {

juce::String PageName(const SettingsPageList* entry)
{
    return entry != nullptr ? TranslateWithDefault(entry->GetTreePath()) : juce::String();
}

} // namespace

Form_Settings::Form_Settings(SettingsData* settingsCopy, SettingsPageRegistry& pageRegistry, Command* commandTable)
    : settings(settingsCopy), pages(pageRegistry), command(commandTable != nullptr ? commandTable : theCommand.load())
{
    // With no command table the shortcut rows are not built, and SaveKeysFile later reports
    // success without writing.
    if (command != nullptr)
        shortcutRows = ShortcutRows::Build(command->Entries());
    kinematicsParams = KinematicsLists::Collect();

    pageList.setModel(this);
    pageList.setColour(juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    pageList.setRowHeight(kListRowHeight);
    addAndMakeVisible(pageList);
    addAndMakeVisible(pageViewport);

    const int row = SettingsPageOrder::ClampPageNumber(theSettings.settingsPageNumber, pages.GetCount());
    theSettings.settingsPageNumber = row;
    // Selecting the row calls selectedRowsChanged, which creates the first page.
    pageList.selectRow(row);

    okButton.setButtonText(TranslateWithDefault("OK"));
    cancelButton.setButtonText(TranslateWithDefault("Cancel"));
    okButton.addListener(this);
    cancelButton.addListener(this);
    addAndMakeVisible(okButton);
    addAndMakeVisible(cancelButton);
}

Form_Settings::~Form_Settings()
{
    okButton.removeListener(this);
    cancelButton.removeListener(this);
    // The viewport does not own the page, so it must let go of it before the page is destroyed;
    // the list then loses its model so that it cannot call back into a form being torn down.
    pageViewport.setViewedComponent(nullptr, false);
    currentPage.reset();
    pageList.setModel(nullptr);
}

void Form_Settings::GetKinematicsParams(int kinematicsId, std::vector<double>& out) const
{
    KinematicsLists::Get(kinematicsParams, kinematicsId, out);
}

void Form_Settings::SetKinematicsParams(int kinematicsId, const std::vector<double>& values)
{
    KinematicsLists::Set(kinematicsParams, kinematicsId, values);
}

void Form_Settings::ApplyKinematicsParams()
{
    KinematicsLists::Apply(kinematicsParams);
}

void Form_Settings::SetTypedPassword(const juce::String& typed)
{
    typedPassword = typed;
}

int Form_Settings::getNumRows()
{
    return pages.GetCount();
}

void Form_Settings::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    const SettingsPageList* entry = pages.GetEntry(rowNumber);
    if (entry == nullptr)
        return;
    const juce::Colour caption(paletteText.Active());
    if (rowIsSelected) {
        g.setColour(caption);
        g.fillRect(2, 2, width - 4, height - 4);
    }
    const SettingsPageOrder::ListRowText row = SettingsPageOrder::ListRow(PageName(entry));
    g.setColour(rowIsSelected ? juce::Colour(palettePanel.Active()) : caption);
    g.setFont(juce::Font(15.0f));
    g.drawText(row.text, row.x, 0, width - 2 - row.x, height, juce::Justification::centredLeft, true);
}

void Form_Settings::selectedRowsChanged(int lastRowSelected)
{
    ShowPage(lastRowSelected);
}

void Form_Settings::ShowPage(int row)
{
    const SettingsPageList* entry = pages.GetEntry(row);
    if (entry == nullptr)
        return;
    // Stored in the running settings so that it outlasts a Cancel, and in the copy so that
    // applying it does not bring back an older page number.
    theSettings.settingsPageNumber = row;
    settings->settingsPageNumber = row;
    pageViewport.setViewedComponent(nullptr, false);
    // Destroyed before its successor is created, so anything the old page still writes back on its
    // way out is there for the new one to read.
    currentPage.reset();
    currentPage = entry->CreatePage(this);
    currentRow = row;
    if (currentPage != nullptr) {
        currentPage->setName(entry->GetTreePath());
        pageViewport.setViewedComponent(currentPage.get(), false);
    }
    // selectRow calls back into this method; the comparison ends that round trip, since the row is
    // selected by then.
    if (pageList.getSelectedRow() != row)
        pageList.selectRow(row);
    pageList.scrollToEnsureRowIsOnscreen(row);
    resized();
}

juce::MouseCursor Form_Settings::getMouseCursorForRow(int)
{
    return juce::MouseCursor::PointingHandCursor;
}

void Form_Settings::paint(juce::Graphics& g)
{
    const juce::Rectangle<int> view = pageViewport.getBounds().withTrimmedRight(kScrollBarRoom);
    Panels::PaintPanelBackground(g, view);
    Panels::PaintPanelFrame(g, view);
    Panels::PaintPanelBackground(g, pageList.getBounds());
    Panels::PaintPanelFrame(g, pageList.getBounds());
}

void Form_Settings::resized()
{
    juce::Rectangle<int> area = getLocalBounds().reduced(2);
    juce::Rectangle<int> strip = area.removeFromBottom(kButtonStripHeight);
    const int listHeightBefore = pageList.getHeight();
    pageList.setBounds(area.removeFromLeft(kListWidth));
    // Before the list has its height it cannot place the row it was asked to
    // show; the page shown is brought into sight once it has one.
    if (pageList.getHeight() != listHeightBefore && currentRow >= 0)
        pageList.scrollToEnsureRowIsOnscreen(currentRow);
    area.removeFromLeft(3);
    pageViewport.setBounds(area);
    // Cancel is cut off first and takes the right edge, OK sits to its left; each 80 pixel slot
    // leaves a button 70 wide.
    cancelButton.setBounds(strip.removeFromRight(80).reduced(5));
    okButton.setBounds(strip.removeFromRight(80).reduced(5));
    LayOutCurrentPage();
}

// Called from resized, which ShowPage also runs, so a new page gets its bounds at once. The width
// is held at 0 while the viewport is narrower than the scroll bar room, as before the form has a
// size.
void Form_Settings::LayOutCurrentPage()
{
    if (currentPage == nullptr)
        return;
    // The page sets its own height in its layout.
    currentPage->setBounds(0, 0, std::max(0, pageViewport.getWidth() - kScrollBarRoom), pageViewport.getHeight());
}

// Steps that can refuse come before those with outside effects: the page's edits are handed back,
// the combined values checked and the verifier made before the keys file is written and the
// kinematics parameters applied. False keeps the dialog open.
bool Form_Settings::Accept()
{
    problem = {};
    // What the page shown keeps until it goes belongs to this OK.
    if (currentPage != nullptr)
        currentPage->HandBackEdits();
    // Values that cannot stand together keep the dialog open, nothing written.
    const PageOkChecks::Refusal refusal = PageOkChecks::FirstRefusal(*settings);
    if (refusal.Refused()) {
        const int row = pages.IndexOf(refusal.treePath);
        if (row >= 0 && row != currentRow)
            ShowPage(row);
        Report(refusal.message);
        return false;
    }
    // Without typed text the stored verifier stays. An empty text passes even if no verifier comes
    // back, and that result is stored; a non-empty text needs one.
    if (typedPassword.has_value()) {
        const juce::String verifier = MakePasswordVerifier(*typedPassword);
        if (typedPassword->isNotEmpty() && verifier.isEmpty()) {
            Report("The password could not be stored (no secure hash is available); nothing was changed.");
            return false;
        }
        SetSettingText(settings->password, verifier);
    }
    juce::String error;
    // A failure here does not stop the OK: the message box is asynchronous and the remaining steps
    // still run.
    if (!SaveKeysFile(*this, command, &error))
        Report("Keys.txt could not be written (" + error
               + "); the key bindings apply until the program ends and the old file stays.");
    ApplyKinematicsParams();
    return true;
}

void Form_Settings::buttonClicked(juce::Button* button)
{
    if (button == &okButton) {
        if (Accept())
            Close(MyDocumentWindow::kOk);
    } else if (button == &cancelButton) {
        Close(MyDocumentWindow::kCancel);
    }
}

void Form_Settings::Close(int closeResult)
{
    result = closeResult;
    // Outside a MyDocumentWindow the result is just recorded and nothing closes.
    if (auto* window = dynamic_cast<MyDocumentWindow*>(getParentComponent()))
        window->CloseWithResult(closeResult);
}

void Form_Settings::Report(const juce::String& text)
{
    problem = text;
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "Korvander Settings", text);
}

bool SaveKeysFile(Form_Settings& dialog, Command* command, juce::String* error)
{
    if (command == nullptr)
        return true;
    return command->SaveKeysFile(ShortcutRows::ToSavedRows(dialog.GetShortcutRows()), error);
}
