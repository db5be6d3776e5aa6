#include "app/shell/MainWindow.h"

#include "kit/windows/PaintBufferKeeper.h"
#include "kit/x11/MinimisedStateCache.h"

#include "hooks/MainFormHooks.h"
#include "motion/lifecycle/ExportGate.h"
#include "motion/lifecycle/Lifecycle.h"
#include "app/mainform/MainForm.h"
#include "app/menus/HeldModifierKeys.h"
#include "app/menus/MainWindowKeys.h"
#include "app/menus/XEventNudge.h"
#include "app/shell/MainMenus.h"
#include "app/shell/DisplayLoss.h"
#include "app/shell/Entry.h"
#include "app/shell/ShellWindowPort.h"
#include "app/shell/UiDescription.h"
#include "platform/Priority.h"
#include "platform/StartRecords.h"
#include "app/shell/rules/UiExpressions.h"
#include "app/toolbar/rules/ButtonFile.h"
#include "kit/windows/Displays.h"
#include "kit/windows/MyDocumentWindow.h"
#include "kit/windows/MyResizableBorder.h"
#include "kit/windows/Placeholder.h"
#include "kit/windows/ProgramIcon.h"
#include "commands/machine/MachineSide.h"
#include "commands/scripts/ScriptPorts.h"
#include "commands/text/ProgramText.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/reader/CodeDefs.h"
#include "interpreter/script/Script.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

#include <atomic>

namespace MainWindowState {
MainWindow* current = nullptr;
// From the end of the construction to the start of the teardown; read by
// host threads (GetIsReady), which never touch the window itself.
std::atomic<bool> ready{false};
} // namespace MainWindowState

MainWindow* GetMainWindow()
{
    return MainWindowState::current;
}

bool IsProgramReady()
{
    return theIsRunning.load() && theMainForm.load() != nullptr && MainWindowState::ready.load();
}

void LogTeardown(const juce::String& step)
{
    MainFormHooks::PostLog("Teardown: " + step);
}

MainWindow::MainWindow(bool hidden)
    : juce::DocumentWindow("Korvander", PaletteColour(paletteBackground), juce::DocumentWindow::allButtons, true),
      startHidden(hidden)
{
    MainWindowState::current = this;
    const juce::File profileFolder = GetProfileFolder();
    BuildWindow();
    PlaceWindow();
    BuildMachineAndCommands(profileFolder);
    BuildViews();
    BuildForm(profileFolder);
    PrepareMachine(profileFolder);
    FinishConstruction();
}

// The window, its menu bar, look-and-feel, title, icon and border.
void MainWindow::BuildWindow()
{
    // Before the 3D view's render thread starts: the cache takes its place
    // in front of the framework's X calls once.
    MinimisedStateCache::Install();
    setComponentID("main");
    menuBar = std::make_unique<juce::MenuBarComponent>(this);
    menuBar->setComponentID("menu");
    RaisePriorities();
    lookAndFeel = std::make_unique<MyLookAndFeel>();
    lookAndFeel->setUsingNativeAlertWindows(false);
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeel.get());
    setFocusContainerType(juce::Component::FocusContainerType::keyboardFocusContainer);
    setWantsKeyboardFocus(true);
    addKeyListener(this);
    setUsingNativeTitleBar(false);
    const juce::String description = GetSettingText(theSettings.description);
    if (description.isNotEmpty() && description != getName())
        setName(description);
    setIcon(TitleBarIcon());
    setTitleBarHeight(theSettings.displayMenuSize);
    setResizable(true, false);
    setResizeLimits(WindowPlacement::kMainMinWidth, WindowPlacement::kMainMinHeight, WindowPlacement::kMaxSide,
                    WindowPlacement::kMaxSide);
    // After the limits: the constrainer is the window's own from then on.
    border = std::make_unique<MyResizableBorder>(this, getConstrainer());
    MyResizableBorder::FitToWindow(*border, *this);
}

namespace {

void LogRefusal(const Platform::PriorityChange& change)
{
    if (change.note.isNotEmpty())
        MainFormHooks::PostLog(change.note);
}

} // namespace

// The process high, this thread normal within it; where the system refuses
// a raise, the log says so and the start goes on.
void MainWindow::RaisePriorities()
{
    LogRefusal(Platform::RaiseProcessPriority());
    LogRefusal(Platform::SetCurrentThreadPriority(Platform::ThreadPriority::normal));
}

// The message thread yields to the machine's threads from now on. Last:
// a thread inherits the level of the thread that starts it, so every thread
// the construction starts keeps the process's level; those the message
// thread starts later (the preview, the converters) run below normal too.
void MainWindow::LowerMessageThreadPriority()
{
    LogRefusal(Platform::SetCurrentThreadPriority(Platform::ThreadPriority::belowNormal));
    // The threads the framework started before the raise stayed where the
    // process started.
    Platform::LevelOtherThreads();
}

// The stored placement (kept on a display that is there), else 0.6 of the
// work area of the display the window is on, centred.
void MainWindow::PlaceWindow()
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(getScreenBounds());
    if (display == nullptr)
        display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const KitRect workArea = display != nullptr ? ShellDisplays::FromJuce(display->userArea) : KitRect{0, 0, 1024, 768};
    const KitRect bounds = WindowPlacement::MainWindowBounds(ShellDisplays::UserAreas(), theSettings.displayX,
                                                             theSettings.displayY, theSettings.displayW,
                                                             theSettings.displayH, workArea);
    setBounds(ShellDisplays::ToJuce(bounds));
}

// The machine side in its order, then the command object.
void MainWindow::BuildMachineAndCommands(const juce::File&)
{
    AppLifecycle::CreateSingletons();
    theCommand = new Command(CommandSetup::FromProgram());
    if (const auto& make = ShellParts::Get().makeOperations)
        operations = make(*theCommand.load());
    if (operations == nullptr)
        theCommand.load()->RebuildKeyBindings();
}

// The preview loader, the listing and the 3D view, from the parts.
void MainWindow::BuildViews()
{
    ShellParts::Parts& parts = ShellParts::Get();
    if (parts.makePreviewLoader)
        previewLoader = parts.makePreviewLoader();
    if (parts.makeListing)
        listing = parts.makeListing();
    if (listing != nullptr) {
        listingComponent = &listing->GetComponent();
    } else {
        auto placeholder = std::make_unique<Placeholder>("Program listing");
        if (parts.describeListing)
            placeholder->ShowDetail(parts.describeListing);
        listingPlaceholder = std::move(placeholder);
        listingComponent = listingPlaceholder.get();
    }
    if (parts.makeView)
        view = parts.makeView();
    if (view != nullptr) {
        viewComponent = &view->GetComponent();
    } else {
        auto placeholder = std::make_unique<Placeholder>("3D view");
        if (parts.describeView)
            placeholder->ShowDetail(parts.describeView);
        viewPlaceholder = std::move(placeholder);
        viewComponent = viewPlaceholder.get();
    }
    if (parts.makeUiRefresh)
        uiRefresh = parts.makeUiRefresh();
}

// The main form as the window's content, and the command layer's ports.
void MainWindow::BuildForm(const juce::File& profileFolder)
{
    theToolbarExpressions.clear();
    Command* command = theCommand.load();
    form = std::make_unique<MainForm>(this, command, profileFolder, viewComponent, listingComponent);
    form->SetViewPanel(view.get());
    theMainForm = form.get();
    setContentNonOwned(form.get(), false);
    form->setOutline(0);
    form->setIndent(-1);

    windowPort = std::make_unique<ShellWindowPort>(*this);
    CommandPorts ports;
    ports.window = windowPort.get();
    ports.preview = previewLoader.get();
    ports.view = view != nullptr ? view->GetPort() : nullptr;
    ports.listing = listing != nullptr ? listing->GetPort() : nullptr;
    ports.machine = &TheMachineSide();
    ports.operations = operations.get();
    command->SetPorts(ports);
    if (CommandEntry* cw = command->GetEntry(265))
        cw->ticked = true;
    if (CommandEntry* ccw = command->GetEntry(266))
        ccw->ticked = false;
}

// The controller, the interpreter and the profile's files.
void MainWindow::PrepareMachine(const juce::File& profileFolder)
{
    AppLifecycle::ConnectConfiguredController();
    BuildCodeIndex();
    const juce::String tables = AppLifecycle::PrepareMachineInterpreter(profileFolder);
    if (tables.isNotEmpty())
        MainFormHooks::PostLog(tables);
    if (!Interpreter::RunKinematicsScript(profileFolder.getChildFile("Kinematics.txt")))
        MainFormHooks::ShowAlert(2, {}, "ERROR: Kinematics failed to initialize!", nullptr);
    const juce::String expressions = UiExpressions::Load(profileFolder.getChildFile(UiExpressions::kFileName));
    if (expressions.isNotEmpty())
        MainFormHooks::PostLog(juce::String(UiExpressions::kFileName) + ": " + expressions);
}

// Shown, ready, panels, command states, timers; last the text channel.
void MainWindow::FinishConstruction()
{
    // A hidden start never maps the window (it would flash up otherwise).
    setVisible(!startHidden);
    setOpaque(true);
    addKeyListener(this);
    juce::Component::addAndMakeVisible(*menuBar);
    menuBar->toBack();
    resized();
    keys = std::make_unique<MainWindowKeys>(MainWindowKeys::ProgramPort(*this));
    // Ctrl+Alt on a script command opens its file, Ctrl on a user-defined
    // script loads it as the program: read from the keyboard when they run.
    SetHeldModifierKeysSource(&ReadHeldModifierKeys);
    eventQueueWatch = std::make_unique<XEventQueueWatch>(*this);
    paintBufferKeeper = std::make_unique<PaintBufferKeeper>(*this);
    ready = true;
    MainWindowState::ready = true;
    if (theSettings.displayState == 1)
        setFullScreen(true);

    GetLeftColumn().RebuildStateTabs();
    form->SetPositionPanelVisible(theSettings.displayPanelPos != 0);
    form->Set3DPanelVisible(theSettings.displayPanel3D != 0);
    form->SetGCodePanelVisible(theSettings.displayPanelGCode != 0);
    theCommand.load()->RefreshAll();
    TheMachineSide().JogBindingsChanged();
    if (uiRefresh != nullptr)
        uiRefresh->MarkDirty();
    if (listing != nullptr)
        listing->LoadMdiHistory();
    if (uiRefresh != nullptr)
        uiRefresh->Start(theSettings.displayRefresh);
    if (view != nullptr)
        view->StartTimer(theSettings.display3DRefresh);

    // Only now may other processes reach the program.
    SetWindowDescriber([](const juce::String& filter) { return UiDescription::Describe(filter); });
    if (const auto& make = ShellParts::Get().makeTextChannel)
        textChannel = make();
    if (textChannel != nullptr)
        textChannel->Start();
    LowerMessageThreadPriority();
}

MainWindow::~MainWindow()
{
    TearDown();
    if (MainWindowState::current == this)
        MainWindowState::current = nullptr;
}

// The steps of the teardown before the window's own parts go; with
// keepPlacement the placement is stored and the content detached.
void MainWindow::StopInputsAndTimers()
{
    MainWindowState::ready = false;
    SetHeldModifierKeysSource(nullptr);
    paintBufferKeeper.reset();
    if (keys != nullptr) {
        keys->StopJog();
        keys.reset();
    }
    if (textChannel != nullptr) {
        textChannel->Stop(500);
        textChannel.reset();
        LogTeardown("text control channel stopped");
    }
    SetWindowDescriber({});
    if (view != nullptr)
        view->StopTimer();
    if (uiRefresh != nullptr) {
        uiRefresh->Stop();
        uiRefresh->Clear();
    }
    LogTeardown("timers stopped");
}

void MainWindow::CloseProgram()
{
    if (theInterp.setup.saveOnEnd != 0 && theInterp.SaveParameters())
        LogTeardown("parameters saved");
    theInterp.runtime.linesRead = 0;
    {
        // The preview thread may be reading the program: it stops first.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (write.Granted())
            theProgram.Clear();
        else
            LogTeardown("the program was left as it was: " + write.Refusal());
    }
    if (previewLoader != nullptr)
        previewLoader->ClearPreview();
    if (listing != nullptr)
        listing->SaveMdiHistory();
    LogTeardown("program closed");
}

void MainWindow::DeleteMachineSide()
{
    AppLifecycle::DeleteSingletons();
    LogTeardown("machine side deleted: motion engine, machine state with its controller, kinematics, controller list, HID devices");
}

void MainWindow::TearDownWithoutDisplay()
{
    if (tornDown)
        return;
    tornDown = true;
    StopInputsAndTimers();
    CloseProgram();
    // No exported call of the host is inside the command object or the
    // machine side while they go; the window's parts stay (releasing the
    // 3D view's context and the windows needs the display).
    ExportGate::CloseAndDrain(ExportGate::kDrainTimeoutMs);
    DeleteMachineSide();
}

void MainWindow::TearDown()
{
    if (tornDown)
        return;
    tornDown = true;
    StopInputsAndTimers();
    // The display going during the teardown: what needs no display is done,
    // and the process ends (releasing the window's parts would need it).
    bool programClosed = false;
    const auto endWhenDisplayLost = [&] {
        if (!DisplayLoss::Lost())
            return;
        if (!programClosed)
            CloseProgram();
        ExportGate::CloseAndDrain(ExportGate::kDrainTimeoutMs);
        DeleteMachineSide();
        DisplayLoss::EndProcess(FinishWithoutDisplay ? FinishWithoutDisplay() : Entry::kExitDisplayLost);
    };
    endWhenDisplayLost();

    StorePlacement();
    clearContentComponent();
    CloseProgram();
    programClosed = true;
    endWhenDisplayLost();

    if (Command* command = theCommand.load())
        command->SetPorts({});
    view.reset();
    viewPlaceholder.reset();
    LogTeardown("3D view deleted");
    listing.reset();
    listingPlaceholder.reset();
    LogTeardown("listing deleted");
    theMainForm = nullptr;
    form.reset();
    windowPort.reset();
    LogTeardown("main form deleted");
    previewLoader.reset();
    LogTeardown("preview loader deleted");
    // The operations work on the command object: they go first. No
    // exported call of the host is inside the command object (nor, from
    // here on, inside the machine side) while it goes.
    operations.reset();
    ExportGate::CloseAndDrain(ExportGate::kDrainTimeoutMs);
    delete theCommand.exchange(nullptr);
    uiRefresh.reset();
    LogTeardown("command layer deleted");
    DeleteMachineSide();

    removeKeyListener(this);
    menuBar.reset();
    border.reset();
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    lookAndFeel.reset();
}

// displayState and the normal bounds, while the window is complete and shown.
void MainWindow::StorePlacement()
{
    if (!ready || !isShowing() || form == nullptr || !form->isShowing())
        return;
    if (isFullScreen()) {
        theSettings.displayState = 1;
        return;
    }
    const juce::Rectangle<int> bounds = getBounds();
    theSettings.displayX = bounds.getX();
    theSettings.displayY = bounds.getY();
    theSettings.displayW = bounds.getWidth();
    theSettings.displayH = bounds.getHeight();
    theSettings.displayState = 0;
}

void MainWindow::resized()
{
    juce::DocumentWindow::resized();
    if (border != nullptr)
        MyResizableBorder::FitToWindow(*border, *this);
    if (menuBar != nullptr && lookAndFeel != nullptr) {
        int width = 0;
        const juce::StringArray names = getMenuBarNames();
        for (int i = 0; i < names.size(); ++i)
            width += lookAndFeel->getMenuBarItemWidth(*menuBar, i, names[i]);
        const int m = lookAndFeel->getDefaultMenuBarHeight();
        const int t = std::min(getTitleBarHeight(), getHeight() - 4);
        menuBar->setBounds(40, (t - m) / 2 + 1, width, m);
    }
    if (!isMinimised())
        StorePlacement();
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();
    if (!isMinimised())
        StorePlacement();
}

int MainWindow::GetTitleBarMenuRight() const
{
    return menuBar != nullptr ? menuBar->getRight() : 0;
}

void MainWindow::closeButtonPressed()
{
    RequestQuit();
}

void MainWindow::RequestQuit()
{
    if (quitRequest) {
        quitRequest();
        return;
    }
    if (juce::JUCEApplicationBase* app = juce::JUCEApplicationBase::getInstance())
        app->systemRequestedQuit();
}

ShellParts::LeftColumnPanels& MainWindow::GetLeftColumn()
{
    return form->GetLayout().Left().Panels();
}

juce::StringArray MainWindow::getMenuBarNames()
{
    return {TranslateWithDefault("File"), TranslateWithDefault("View"), TranslateWithDefault("Program"),
            TranslateWithDefault("Machine"), TranslateWithDefault("Help")};
}

juce::PopupMenu MainWindow::getMenuForIndex(int topLevelMenuIndex, const juce::String&)
{
    Command* command = theCommand.load();
    if (command == nullptr || form == nullptr || form->IsBusy())
        return {};
    if (const auto& build = ShellParts::Get().buildMenu)
        return build(topLevelMenuIndex);
    return MainMenus::Build(*command, topLevelMenuIndex);
}

void MainWindow::menuItemSelected(int menuItemID, int)
{
    ExecuteCommand(menuItemID, CommandFlags::kMenuOrButton);
}

bool MainWindow::ExecuteCommand(int id, int flags)
{
    if (keys != nullptr)
        return keys->ExecuteCommand(id, flags);
    Command* command = theCommand.load();
    return command != nullptr && command->ExecuteIfEnabled(id, nullptr, flags);
}

bool MainWindow::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (const auto& handle = ShellParts::Get().keyPressed)
        return handle(key);
    if (keys != nullptr)
        return keys->KeyPressed(key);
    if (Command* command = theCommand.load())
        MainMenus::RunKey(*command, key);
    return true;
}

bool MainWindow::keyStateChanged(bool, juce::Component*)
{
    if (const auto& changed = ShellParts::Get().keysChanged)
        changed();
    else if (keys != nullptr)
        keys->KeysChanged();
    return true;
}

void MainWindow::modifierKeysChanged(const juce::ModifierKeys&)
{
    if (const auto& changed = ShellParts::Get().keysChanged)
        changed();
    else if (keys != nullptr)
        keys->KeysChanged();
}

// A jog the keys run stops when the keyboard focus leaves the window.
void MainWindow::focusGained(FocusChangeType)
{
    if (keys != nullptr)
        keys->FocusChanged();
}

void MainWindow::focusLost(FocusChangeType)
{
    if (keys != nullptr)
        keys->FocusChanged();
}

void MainWindow::focusOfChildComponentChanged(FocusChangeType)
{
    if (keys != nullptr)
        keys->FocusChanged();
}

void MainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();
    KeepTitleBarEnabled(*this);
    if (keys != nullptr)
        keys->FocusChanged();
}
