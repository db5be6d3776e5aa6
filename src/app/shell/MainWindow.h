#pragma once
// The program's only top-level window. Its constructor builds every
// long-lived object of the program in a fixed order and its destructor saves
// what must survive and deletes them again in a fixed order (each step of
// the teardown is logged as "Teardown: ..."). Between the two it carries the
// menu bar on its own title bar and the main form as its content, keeps its
// placement in the settings and turns its close button into a quit request.
//
// Order of construction: the window, its look-and-feel, title, icon, border
// and placement; the machine side (controller list, kinematics, machine
// state, motion engine); the command object with its operations (which
// write the default M-code scripts, load the user-defined ones and rebuild
// the key bindings); the preview loader, the
// listing and the 3D view (from the parts, placeholders without them); the
// main form; the controller connection; the interpreter and the profile's
// files ("Usb.txt", "Kinematics.txt", "Expressions.txt"); the window shown;
// panels, command states, timers; last the text control channel.
// The teardown: the text control channel, the timers, the placement, the
// parameters, the program, then the 3D view, the listing, the main form,
// the preview loader, the operations and the command object, and the
// machine side.
#include "kit/look/MyLookAndFeel.h"
#include "kit/windows/MyResizableBorder.h"
#include "parts/ShellParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MainForm;
class MainWindowKeys;
class XEventQueueWatch;
class PointerPollCalm;
class PaintBufferKeeper;
class ShellWindowPort;

class MainWindow : public juce::DocumentWindow,
                   public juce::MenuBarModel,
                   public juce::KeyListener,
                   public TitleBarMenuHost {
public:
    // hidden: the window is built but not shown (a hidden start).
    explicit MainWindow(bool hidden = false);
    ~MainWindow() override;

    // From the end of the construction to the destruction.
    bool IsReady() const { return ready; }

    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex(int topLevelMenuIndex, const juce::String& menuName) override;
    void menuItemSelected(int menuItemID, int topLevelMenuIndex) override;

    bool keyPressed(const juce::KeyPress& key, juce::Component* originator) override;
    bool keyStateChanged(bool isKeyDown, juce::Component* originator) override;
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;

    void focusGained(FocusChangeType cause) override;
    void focusLost(FocusChangeType cause) override;
    void focusOfChildComponentChanged(FocusChangeType cause) override;
    void activeWindowStatusChanged() override;

    // Runs a menu item's or a key's command (enabled ones only) and writes it
    // into the MDI history; false when it did not run. flags:
    // CommandFlags::kMenuOrButton for a menu item, 0 for a key.
    bool ExecuteCommand(int id, int flags = 0);
    // The keys and the keyboard jog; null outside the window's completed life.
    MainWindowKeys* GetKeys() { return keys.get(); }

    int GetTitleBarMenuRight() const override;

    // What the close button and the quit command ask for; by default the
    // running application's systemRequestedQuit.
    void SetQuitRequest(std::function<void()> request) { quitRequest = std::move(request); }
    void RequestQuit();

    // The end after the X display went: the text channel and the timers
    // stopped, the parameters saved, the program closed and the machine
    // side deleted in the teardown's order; the window's own parts stay
    // (releasing them needs the display), so the process ends after this.
    void TearDownWithoutDisplay();
    // What ends the process when the display goes during the teardown
    // itself: saves what is left to save and returns the exit code.
    std::function<int()> FinishWithoutDisplay;

    MainForm* GetForm() const { return form.get(); }
    juce::MenuBarComponent& GetMenuBar() { return *menuBar; }
    MyResizableBorder& GetBorder() { return *border; }
    juce::Component& GetViewComponent() { return *viewComponent; }
    juce::Component& GetListingComponent() { return *listingComponent; }
    ShellParts::LeftColumnPanels& GetLeftColumn();

private:
    void BuildWindow();
    void PlaceWindow();
    void RaisePriorities();
    void LowerMessageThreadPriority();
    void BuildMachineAndCommands(const juce::File& profileFolder);
    void BuildViews();
    void BuildForm(const juce::File& profileFolder);
    void PrepareMachine(const juce::File& profileFolder);
    void FinishConstruction();
    void StorePlacement();
    void StopInputsAndTimers();
    void CloseProgram();
    void DeleteMachineSide();
    void TearDown();

    bool ready = false;
    bool tornDown = false;
    bool startHidden = false;
    std::unique_ptr<MyLookAndFeel> lookAndFeel;
    std::unique_ptr<juce::MenuBarComponent> menuBar;
    std::unique_ptr<MyResizableBorder> border;
    std::function<void()> quitRequest;

    std::unique_ptr<PreviewPort> previewLoader;
    std::unique_ptr<ShellParts::ListingPanel> listing;
    std::unique_ptr<ShellParts::ViewPanel> view;
    std::unique_ptr<juce::Component> listingPlaceholder;
    std::unique_ptr<juce::Component> viewPlaceholder;
    juce::Component* listingComponent = nullptr;
    juce::Component* viewComponent = nullptr;
    std::unique_ptr<CommandOperations> operations;
    std::unique_ptr<ShellParts::UiRefresh> uiRefresh;
    std::unique_ptr<CommandTextChannel> textChannel;
    std::unique_ptr<ShellWindowPort> windowPort;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<MainWindowKeys> keys;
    std::unique_ptr<XEventQueueWatch> eventQueueWatch;
    std::unique_ptr<PointerPollCalm> pointerPollCalm;
    std::unique_ptr<PaintBufferKeeper> paintBufferKeeper;
};

// The main window while it exists (message thread).
MainWindow* GetMainWindow();

// The ready test of the exported GetIsReady: the program runs, the main
// form exists and its window has finished its construction.
bool IsProgramReady();

// One line of the teardown, to the log (and with it to standard error).
void LogTeardown(const juce::String& step);
