/*
 * Shows a modal file chooser built from JUCE's file browser, a file type box and three buttons.
 * RunModal makes the window on the stack and runs its modal loop; the content inside ends that
 * loop with a result of 1 or 0, and the chosen file is read from the browser before the window is
 * destroyed. Choosing a type swaps the browser's filter, and changes of filter, selection or
 * folder pass through selectionChanged, which updates the buttons. Confirm may keep the window
 * open when the choice is invalid or an overwrite is declined.
 */
#include "commands/operations/gui/FileChooserWindow.h"

#include <memory>

namespace FileChooserWindow {

namespace {

constexpr int kButtonHeight = 26;
constexpr int kTypeRowHeight = 24;
constexpr int kDefaultWidth = 600;
constexpr int kDefaultHeight = 520;

int BrowserFlags(bool save)
{
    using Browser = juce::FileBrowserComponent;
    // Neither mode sets canSelectDirectories, so a folder is not a valid choice and can only be
    // opened.
    return save ? Browser::saveMode | Browser::canSelectFiles : Browser::openMode | Browser::canSelectFiles;
}

// The chooser copies this state, since a normal window could open behind one that is always on top
// and block the program unseen.
bool AnyWindowAlwaysOnTop()
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (const juce::Component* window = desktop.getComponent(i))
            if (window->isVisible() && window->isAlwaysOnTop())
                return true;
    return false;
}

// The browser, the type row and the buttons; the window around it ends its
// modal loop with 1 (chosen) or 0.
class ChooserContent final : public juce::Component, private juce::FileBrowserListener {
public:
    explicit ChooserContent(const Options& options)
        : Component(options.title),
          browser(BrowserFlags(options.save), options.initialFile, nullptr, nullptr),
          okButton(browser.getActionVerb()),
          cancelButton(juce::translate("Cancel")),
          newFolderButton(juce::translate("New Folder"))
    {
        for (const FileKind::FilterEntry& type : options.types) {
            const juce::String patterns = type.patterns.isEmpty() ? "*" : type.patterns.joinIntoString(";");
            // An entry without patterns matches every file. The second "*" is the folder pattern,
            // which keeps all folders visible whatever the type.
            filters.push_back(std::make_unique<juce::WildcardFileFilter>(patterns, "*", type.description));
            // The size after the push gives ids from 1, as a combo box reserves id 0 for no
            // selection. Item index and filter index stay equal: the first type has id 1, index 0
            // and filters[0].
            typeBox.addItem(TypeText(type), static_cast<int>(filters.size()));
        }
        addAndMakeVisible(browser);
        typeLabel.setText(juce::translate("Files of type:"), juce::dontSendNotification);
        typeLabel.setJustificationType(juce::Justification::centredRight);
        addAndMakeVisible(typeLabel);
        typeBox.setComponentID("filesOfType");
        typeBox.onChange = [this] { UseType(typeBox.getSelectedItemIndex()); };
        addAndMakeVisible(typeBox);
        addAndMakeVisible(okButton);
        okButton.addShortcut(juce::KeyPress(juce::KeyPress::returnKey));
        okButton.onClick = [this] { Confirm(); };
        addAndMakeVisible(cancelButton);
        cancelButton.addShortcut(juce::KeyPress(juce::KeyPress::escapeKey));
        cancelButton.onClick = [this] { Finish(0); };
        // Added hidden; selectionChanged shows it in save mode when the current root is a folder.
        addChildComponent(newFolderButton);
        newFolderButton.onClick = [this] { CreateFolder(); };
        browser.addListener(this);
        // The box is set without a notification, so UseType is called directly to apply the first
        // filter and set the buttons' first state.
        typeBox.setSelectedItemIndex(0, juce::dontSendNotification);
        UseType(0);
    }

    ~ChooserContent() override { browser.removeListener(this); }

    juce::File Chosen() const { return browser.getSelectedFile(0); }

    void paint(juce::Graphics& g) override { header.draw(g, getLocalBounds().reduced(6).removeFromTop(HeaderHeight()).toFloat()); }

    void resized() override
    {
        // The header is laid out first because HeaderHeight, used below and in paint, reads the
        // height from it. The 12 pixels match paint's margin of 6 on both sides.
        header.createLayout(getLookAndFeel().createFileChooserHeaderText(getName(), {}),
                            static_cast<float>(getWidth()) - 12.0f);
        juce::Rectangle<int> area = getLocalBounds();
        area.removeFromTop(HeaderHeight() + 10);
        // Strips are cut from the bottom up and the browser gets the rest. The button strip is 26
        // + 20 = 46 pixels high, and its margins of 10 leave 26; the type row is 24 + 4 = 28, less
        // 4 at the top.
        juce::Rectangle<int> buttons = area.removeFromBottom(kButtonHeight + 20).reduced(16, 10);
        juce::Rectangle<int> typeRow = area.removeFromBottom(kTypeRowHeight + 4).withTrimmedTop(4).reduced(8, 0);
        browser.setBounds(area);
        // The type box lines up with the browser's file name box (its label
        // "file:" takes the first 50 pixels).
        typeLabel.setBounds(typeRow.removeFromLeft(110));
        typeBox.setBounds(typeRow.withTrimmedLeft(4));
        okButton.changeWidthToFitText(kButtonHeight);
        okButton.setBounds(buttons.removeFromRight(okButton.getWidth() + 16));
        buttons.removeFromRight(16);
        cancelButton.changeWidthToFitText(kButtonHeight);
        cancelButton.setBounds(buttons.removeFromRight(cancelButton.getWidth()));
        newFolderButton.changeWidthToFitText(kButtonHeight);
        newFolderButton.setBounds(buttons.removeFromLeft(newFolderButton.getWidth()));
    }

private:
    int HeaderHeight() const { return juce::roundToInt(header.getHeight()); }

    void UseType(int index)
    {
        // The box reports index -1 when nothing is selected; the filter then stays as it was.
        if (index < 0 || index >= static_cast<int>(filters.size()))
            return;
        browser.setFileFilter(filters[static_cast<size_t>(index)].get());
        selectionChanged();
    }

    void Finish(int result)
    {
        // The modal state belongs to the window and not to this content, so it is ended on the
        // top-level component.
        if (juce::Component* window = getTopLevelComponent())
            window->exitModalState(result);
    }

    void Confirm()
    {
        // The selection is tested again here, whatever state the button was last given.
        if (!browser.currentFileIsValid())
            return;
        const juce::File file = Chosen();
        if (browser.isSaveMode() && file.exists()) {
            // With no callback given, the box runs its own modal loop and returns the answer.
            // Declining leaves the chooser open for another name.
            const bool replace = juce::AlertWindow::showOkCancelBox(
                juce::MessageBoxIconType::WarningIcon, juce::translate("File already exists"),
                juce::translate("There's already a file called: FLNM").replace("FLNM", file.getFullPathName())
                    + "\n\n" + juce::translate("Are you sure you want to overwrite it?"),
                juce::translate("Overwrite"), juce::translate("Cancel"), this, nullptr);
            if (!replace)
                return;
        }
        Finish(1);
    }

    void CreateFolder()
    {
        const juce::File parent = browser.getRoot();
        if (!parent.isDirectory())
            return;
        juce::AlertWindow ask(juce::translate("New Folder"), juce::translate("Please enter the name for the folder"),
                              juce::MessageBoxIconType::NoIcon, this);
        ask.addTextEditor("Folder Name", {}, {}, false);
        ask.addButton(juce::translate("Create Folder"), 1, juce::KeyPress(juce::KeyPress::returnKey));
        ask.addButton(juce::translate("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
        if (ask.runModalLoop() == 0)
            return;
        // Characters not allowed in file names are removed, which can leave an empty name; nothing
        // is created then.
        const juce::String name = juce::File::createLegalFileName(ask.getTextEditorContents("Folder Name"));
        if (name.isEmpty())
            return;
        if (!parent.getChildFile(name).createDirectory())
            juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, juce::translate("New Folder"),
                                                   juce::translate("Couldn't create the folder!"));
        // Refreshed so that the new folder shows in the list; after a failure this does no more
        // than read the folder again.
        browser.refresh();
    }

    // juce::FileBrowserListener
    void selectionChanged() override
    {
        okButton.setEnabled(browser.currentFileIsValid());
        newFolderButton.setVisible(browser.isSaveMode() && browser.getRoot().isDirectory());
    }
    void fileClicked(const juce::File&, const juce::MouseEvent&) override {}
    void fileDoubleClicked(const juce::File&) override
    {
        // The button's state is brought up to date before the click, because a disabled button
        // ignores triggerClick. A double click thus takes the same path through Confirm as the
        // button.
        selectionChanged();
        okButton.triggerClick();
    }
    void browserRootChanged(const juce::File&) override { selectionChanged(); }

    // The filters outlive the browser, which only points at the chosen one.
    std::vector<std::unique_ptr<juce::WildcardFileFilter>> filters;
    // Declared after filters, so it is destroyed before them, and before okButton, whose
    // constructor takes its text from getActionVerb.
    juce::FileBrowserComponent browser;
    juce::Label typeLabel;
    juce::ComboBox typeBox;
    juce::TextButton okButton, cancelButton, newFolderButton;
    juce::TextLayout header;
};

class ChooserWindow final : public juce::ResizableWindow {
public:
    explicit ChooserWindow(const Options& options)
        : ResizableWindow(options.title, juce::Colours::white, true), content(options)
    {
        setBackgroundColour(content.findColour(juce::AlertWindow::backgroundColourId));
        // The window does not own the content, which is a member, and does not take its size from
        // it; RunModal sets the size.
        setContentNonOwned(&content, false);
        setResizable(true, true);
        setResizeLimits(300, 300, 1200, 1000);
        setAlwaysOnTop(AnyWindowAlwaysOnTop());
    }
    // Detaches the content while it still exists, since members are destroyed before the base
    // window.
    ~ChooserWindow() override { clearContentComponent(); }

    juce::File Chosen() const { return content.Chosen(); }

    void userTriedToCloseWindow() override { exitModalState(0); }

private:
    ChooserContent content;
};

} // namespace

juce::String TypeText(const FileKind::FilterEntry& entry)
{
    return entry.description.isNotEmpty() ? entry.description : entry.patterns.joinIntoString(";");
}

juce::File RunModal(const Options& options)
{
    Options shown = options;
    // The copy is made so that an entry can be added here: with no types the box would be empty
    // and no filter would be set.
    if (shown.types.empty())
        shown.types.push_back({"All Files", juce::StringArray("*")});
    ChooserWindow window(shown);
    window.centreWithSize(kDefaultWidth, kDefaultHeight);
    window.setVisible(true);
    const int result = window.runModalLoop();
    window.setVisible(false);
    // The file is read while the window is still alive; hiding it does not clear the browser's
    // selection.
    return result != 0 ? window.Chosen() : juce::File();
}

} // namespace FileChooserWindow
