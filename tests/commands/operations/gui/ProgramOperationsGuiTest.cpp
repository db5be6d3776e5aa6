/*
 * Checks how filter texts become file patterns, and works a real chooser dialog from inside its
 * own modal loop. Choose does not return until the dialog closes, so the test posts a Probe call
 * first and then opens the dialog. Probe runs within that loop, calls itself again by timer until
 * the window and its file list are ready, and finally cancels. What it reads goes into a Seen
 * owned by the test, which is compared after Choose has returned.
 */
#include "commands/operations/gui/ProgramOperationsGui.h"

#include "commands/files/FileKinds.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(ChooserPatterns, TheFirstEntryOfEachKind)
{
    // Only the patterns come back, without the description of the kind. A bare pattern passes
    // through unchanged, and an empty text gives "*" so that the chooser still lists files.
    EXPECT_EQ(juce::String("*"), ChooserPatterns(FileKind::FilterText(FileKind::Any)));
    EXPECT_EQ(juce::String("*.nc;*.tap;*.cnc;*.iso;*.gcode;*.ncf;*.txt"),
              ChooserPatterns(FileKind::FilterText(FileKind::GCode)));
    EXPECT_EQ(juce::String("*.settings"), ChooserPatterns(FileKind::FilterText(FileKind::Settings)));
    EXPECT_EQ(juce::String("*"), ChooserPatterns("*"));
    EXPECT_EQ(juce::String("*"), ChooserPatterns(""));
}

} // namespace

namespace {

// The chooser window that shows now, found by its name.
juce::Component* ShownChooser(const juce::String& title)
{
    juce::Desktop& desktop = juce::Desktop::getInstance();
    // Goes through the top-level windows and compares names with the dialog's title. Null is the
    // normal answer while the dialog is not open yet.
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (juce::Component* window = desktop.getComponent(i))
            if (window->isShowing() && window->getName() == title)
                return window;
    return nullptr;
}

template <typename T>
T* FindChild(juce::Component& root, const std::function<bool(T&)>& accept = {})
{
    // Searches depth first and tests a child before its descendants; the root itself is not
    // tested. An empty accept takes the first component of the type.
    for (juce::Component* child : root.getChildren()) {
        if (auto* typed = dynamic_cast<T*>(child))
            if (!accept || accept(*typed))
                return typed;
        if (T* found = FindChild<T>(*child, accept))
            return found;
    }
    return nullptr;
}

int ListedFiles(juce::Component& window)
{
    auto* browser = FindChild<juce::FileBrowserComponent>(window);
    // The cast gives null if the browser shows something other than a list. The result is then -1,
    // which keeps "no list" apart from 0 rows in an empty one.
    auto* list = browser != nullptr ? dynamic_cast<juce::ListBox*>(browser->getDisplayComponent()) : nullptr;
    return list != nullptr && list->getModel() != nullptr ? list->getModel()->getNumRows() : -1;
}

// What the probe saw of the chooser while its modal loop ran.
struct Seen {
    juce::StringArray types;
    juce::String chosenType;
    // The -1 also tells Probe how far it has come: a repeated call skips the steps whose results
    // are already here.
    int listedFirst = -1; // files the first type lists
    int listedAll = -1;   // files "All Files" lists
    bool done = false;
};

// Polls (inside the chooser's modal loop) until the window and its list
// are there, reads them, switches to "All Files", then cancels; bounded.
void Probe(Seen& seen, juce::String title, int expectedFirst, uint32_t deadline)
{
    // Returning to the message loop between two looks lets the dialog open and fill its list;
    // waiting in place would block both. The plain values are copied into the timer, only the
    // results go by reference.
    const auto again = [&seen, title, expectedFirst, deadline] {
        juce::Timer::callAfterDelay(20, [&seen, title, expectedFirst, deadline] {
            Probe(seen, title, expectedFirst, deadline);
        });
    };
    juce::Component* window = ShownChooser(title);
    // Past the deadline the waits for the list are skipped, so an open dialog is still cancelled
    // and the test fails on its numbers.
    const bool late = juce::Time::getMillisecondCounter() > deadline;
    if (window == nullptr) {
        if (!late)
            again();
        return;
    }
    auto* types = FindChild<juce::ComboBox>(*window, [](juce::ComboBox& box) {
        return box.getComponentID() == "filesOfType";
    });
    if (types == nullptr)
        return window->exitModalState(0);
    // Read once, before the type is switched below, so chosenType is what the dialog offered at
    // first.
    if (seen.types.isEmpty()) {
        for (int i = 0; i < types->getNumItems(); ++i)
            seen.types.add(types->getItemText(i));
        seen.chosenType = types->getText();
    }
    if (seen.listedFirst < 0) {
        if (ListedFiles(*window) != expectedFirst && !late)
            return again();
        seen.listedFirst = ListedFiles(*window);
        // The last entry is "All Files". The synchronous notification makes the dialog react
        // before this call returns.
        types->setSelectedItemIndex(types->getNumItems() - 1, juce::sendNotificationSync);
    }
    // More rows than before is the sign that the new filter has taken effect, for example 4 after
    // 2.
    if (ListedFiles(*window) <= seen.listedFirst && !late)
        return again();
    seen.listedAll = ListedFiles(*window);
    seen.done = true;
    auto* cancel = FindChild<juce::TextButton>(*window, [](juce::TextButton& b) { return b.getButtonText() == "Cancel"; });
    if (cancel != nullptr)
        cancel->triggerClick();
    else
        window->exitModalState(0);
}

TEST(JuceFileChooser, TheFrameworksChooserOffersTheKindsTypesInOrder)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir folder;
    for (const char* name : {"a.nc", "b.txt", "c.dxf", "d.settings"})
        ASSERT_TRUE(folder.dir().getChildFile(name).replaceWithText("x"));
    // Of the four files a.nc and b.txt match the G-code patterns, which gives 2, and d.settings
    // alone matches the settings. The file c.dxf shows up only under "All Files", which lists 4.
    const struct {
        int kind;
        bool save;
        juce::StringArray types;
        int listedFirst;
    } cases[] = {
        {FileKind::GCode, false, {"G-Code Files", "All Files"}, 2},
        {FileKind::Settings, true, {"Settings Files", "All Files"}, 1},
    };
    for (const auto& c : cases) {
        JuceFileChooser chooser;
        FileChooserPort::Request request;
        request.save = c.save;
        request.title = c.save ? "Save" : "Open";
        request.initialFile = folder.dir();
        request.filterText = FileKind::FilterText(c.kind);
        // No platform chooser on the test's display: the framework's own.
        request.native = !juce::FileChooser::isPlatformDialogAvailable();
        Seen seen;
        // Posted before Choose, since nothing after that call runs while the dialog is open. The
        // deadline is set when the message is delivered, not when it is posted.
        juce::MessageManager::callAsync([&seen, title = request.title, listed = c.listedFirst] {
            Probe(seen, title, listed, juce::Time::getMillisecondCounter() + 20000);
        });
        const juce::URL answer = chooser.Choose(request);
        korvtest::gui::PumpUntil([&] { return seen.done; }, 1000);
        EXPECT_TRUE(seen.done) << c.kind;
        EXPECT_EQ(seen.types, c.types) << c.kind;
        EXPECT_EQ(seen.chosenType, c.types[0]) << c.kind;
        EXPECT_EQ(seen.listedFirst, c.listedFirst) << c.kind;
        EXPECT_EQ(seen.listedAll, 4) << c.kind;
        EXPECT_TRUE(answer.isEmpty()) << c.kind; // cancelled
    }
}

} // namespace
