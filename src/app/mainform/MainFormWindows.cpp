// The floating windows of the main form: the settings window, the editor,
// the camera and log windows, one program dialog and the controller's
// network parameters. Their contents come from the parts (placeholders
// without them); the editor, camera and log windows remember their size and
// centre when they close.
#include "app/mainform/MainForm.h"
#include "app/mainform/rules/MainFormRules.h"

#include "hooks/MainFormHooks.h"
#include "kit/windows/Displays.h"
#include "kit/windows/MyDocumentWindow.h"
#include "kit/windows/Placeholder.h"
#include "parts/ShellParts.h"
#include "script/ScriptFunctions.h"
#include "commands/dispatch/Command.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"

namespace MainFormWindowParts {

// The log window's content until the log window of its own part exists:
// the lines, read-only.
class DefaultLogView : public juce::TextEditor, public ShellParts::LogView {
public:
    // The lines are joined first and set in one call, with false so that no text-change message
    // goes out. The caret then moves to the end so that the newest line is in view.
    explicit DefaultLogView(const juce::StringArray& lines)
    {
        setMultiLine(true, false);
        setReadOnly(true);
        setScrollbarsShown(true);
        setCaretVisible(false);
        setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        juce::String text;
        for (const juce::String& line : lines)
            text << line << "\n";
        setText(text, false);
        moveCaretToEnd();
        setSize(542, 480);
    }
    // The caret may stand anywhere after a click or a selection, and insertTextAtCaret writes
    // there. Moving it to the end first keeps the lines in order and drops a selection that the
    // insert would otherwise replace.
    void AddText(const juce::String& text) override
    {
        moveCaretToEnd();
        insertTextAtCaret(text + "\n");
    }
    void ClearText() override { clear(); }
};

// Never returns null: an empty factory and a factory that returns null both end in the
// placeholder. The width and height go to the placeholder only; a made component brings its own
// size.
std::unique_ptr<juce::Component> MakeOr(const std::function<std::unique_ptr<juce::Component>()>& make,
                                        const juce::String& name, int width, int height)
{
    std::unique_ptr<juce::Component> content = make ? make() : nullptr;
    if (content == nullptr)
        content = std::make_unique<Placeholder>(name, width, height);
    return content;
}

// The window centred on a stored centre (both 0 or more), kept on a display.
void CentreOn(MyDocumentWindow& window, int centreX, int centreY)
{
    // One negative coordinate is enough to leave the window where it already is.
    if (centreX < 0 || centreY < 0)
        return;
    const WindowPlacement::Size size{window.getWidth(), window.getHeight()};
    window.setBounds(ShellDisplays::ToJuce(
        WindowPlacement::CentredOnStoredPoint(ShellDisplays::UserAreas(), size, centreX, centreY)));
}

// A closed window's size and centre into the four settings.
void StoreGeometry(juce::Component& window, int32_t& w, int32_t& h, int32_t& x, int32_t& y)
{
    const juce::Rectangle<int> bounds = window.getScreenBounds();
    w = bounds.getWidth();
    h = bounds.getHeight();
    // The centre is stored, not the corner, because CentreOn takes a centre. The division drops
    // the half: x = 100 with a width of 543 gives 100 + 271 = 371.
    x = bounds.getX() + bounds.getWidth() / 2;
    y = bounds.getY() + bounds.getHeight() / 2;
}

// Picks the height in steps from the primary display's usable area. The comparisons are strict:
// 1040 gives 750, but exactly 1000 gives 600 and exactly 480 gives 400. Without a display the
// height counts as 0, which also gives 400.
int SettingsWindowHeight()
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const int height = display != nullptr ? display->userArea.getHeight() : 0;
    if (height > 1000)
        return 750;
    if (height > 600)
        return 600;
    if (height > 480)
        return 480;
    return 400;
}

} // namespace MainFormWindowParts

// Shared by all the windows here. The caller keeps the returned raw pointer in a member, and the
// listener added here is what lets componentBeingDeleted reset that member when the window goes. A
// window opened without it would leave a dangling pointer.
MyDocumentWindow* MainForm::OpenWindow(juce::Component* content, bool alwaysOnTop, bool resizable, int width,
                                       int height, bool dialog, const juce::String& title)
{
    auto* window = new MyDocumentWindow(content, alwaysOnTop, resizable, width, height, dialog);
    window->setName(title);
    window->addComponentListener(this);
    window->setVisible(true);
    return window;
}

void MainForm::ShowSettings()
{
    if (settingsWindow != nullptr)
        return;
    const auto open = [this] {
        // Tested again because open may run long after the first test, from the password prompt's
        // callback.
        if (settingsWindow != nullptr)
            return;
        // Set before the copy is made, so that the copy carries it too. From here on the password
        // is not asked for while the flag stays set.
        theSettings.passwordEntered = 1;
        // The settings page works on this copy, not on theSettings. It has to outlive this
        // function, so it is a plain pointer that the modal callback below takes charge of.
        auto* copy = new SettingsData(theSettings);
        const int height = MainFormWindowParts::SettingsWindowHeight();
        const auto& make = ShellParts::Get().makeSettings;
        std::unique_ptr<juce::Component> content = make ? make(*copy) : nullptr;
        if (content == nullptr)
            content = std::make_unique<Placeholder>("Settings", 780, height);
        settingsWindow = OpenWindow(content.release(), false, true, 780, height, false, "Korvander Settings");
        settingsWindow->setResizeLimits(780, 400, 10000, 10000);
        juce::Component::SafePointer<MainForm> form(this);
        // The callback frees the copy on both paths: through OnSettingsClosed while the form
        // lives, directly when it is gone. The last argument, false, means that ending the modal
        // state does not itself delete the window.
        settingsWindow->enterModalState(true, juce::ModalCallbackFunction::create([form, copy](int result) {
            if (form != nullptr)
                form->OnSettingsClosed(result, copy);
            else
                delete copy;
        }), false);
    };
    // No prompt when the password was entered before or when none is set.
    if (theSettings.passwordEntered != 0 || GetSettingText(theSettings.password).isEmpty()) {
        open();
        return;
    }
    auto* prompt = new juce::AlertWindow("Password Required", "Please enter your password to access settings.",
                                         juce::MessageBoxIconType::QuestionIcon);
    prompt->addTextEditor("password", {}, "Password:", true);
    prompt->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    prompt->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    juce::Component::SafePointer<juce::AlertWindow> safePrompt(prompt);
    // The prompt is deleted by JUCE after this callback, so its text can still be read here.
    // Cancel gives 0 and opens nothing; a wrong password also just ends the prompt, without a
    // message.
    prompt->enterModalState(true, juce::ModalCallbackFunction::create([safePrompt, open](int result) {
        const juce::String typed = safePrompt != nullptr ? safePrompt->getTextEditorContents("password") : juce::String();
        if (result == 1 && CheckSettingsPassword(typed))
            open();
    }), true);
}

// The result is handed on untested, so applySettings is called for every way of closing and has to
// tell them apart itself. The copy is deleted right after, so applySettings must not keep a
// reference to it.
void MainForm::OnSettingsClosed(int result, SettingsData* copy)
{
    if (const auto& apply = ShellParts::Get().applySettings)
        apply(result, *copy);
    delete copy;
}

void MainForm::ShowEditor()
{
    // Remembered before the window is created, because editorWindow is set in both cases by the
    // time the text is loaded.
    const bool wasOpen = editorWindow != nullptr;
    if (wasOpen) {
        editorWindow->toFront(true);
    } else {
        std::unique_ptr<juce::Component> content = MainFormWindowParts::MakeOr(
            ShellParts::Get().makeEditor, "G-code editor", theSettings.displayEditW, theSettings.displayEditH);
        editorWindow = OpenWindow(content.release(), true, true, theSettings.displayEditW, theSettings.displayEditH,
                                  false, "Korvander G-Code Editor");
        MainFormWindowParts::CentreOn(*editorWindow, theSettings.displayEditX, theSettings.displayEditY);
    }
    // Unsaved edits are never thrown away by opening the editor again.
    if (auto* view = dynamic_cast<ShellParts::ProgramTextView*>(editorWindow->GetContent())) {
        // Only a window that was already open can hold edits worth keeping; a new view loads at
        // once. An open but unmodified view is loaded again, which brings it up to date. Content
        // that is not a ProgramTextView gives a null cast and is left alone.
        if (wasOpen && view->IsModified())
            PostLog("The editor keeps its unsaved changes; the program was not loaded into it again.");
        else
            view->LoadProgramText();
    }
}

void MainForm::ShowCamera()
{
    if (cameraWindow != nullptr)
        return;
    // The limited size is written back to the settings, so that the content and the window are
    // made with the same numbers. A stored width of 2000 becomes 1032, and 0 becomes 388.
    theSettings.displayCamW = juce::jlimit(388, 1032, static_cast<int>(theSettings.displayCamW));
    theSettings.displayCamH = juce::jlimit(308, 644, static_cast<int>(theSettings.displayCamH));
    std::unique_ptr<juce::Component> content = MainFormWindowParts::MakeOr(
        ShellParts::Get().makeCamera, "Camera", theSettings.displayCamW, theSettings.displayCamH);
    cameraWindow = OpenWindow(content.release(), true, true, theSettings.displayCamW, theSettings.displayCamH, false,
                              "Korvander Camera");
    MainFormWindowParts::CentreOn(*cameraWindow, theSettings.displayCamX, theSettings.displayCamY);
    // The same limits as the clamp above, so resizing keeps to the range that the next opening
    // accepts. A change to one needs the same change to the other.
    cameraWindow->setResizeLimits(388, 308, 1032, 644);
}

void MainForm::ShowLog()
{
    if (logWindow != nullptr) {
        // Asking for the log while it is open posts an empty line instead of opening a second
        // window.
        PostLog({});
        return;
    }
    // A snapshot of the lines so far, which the new view starts with.
    const juce::StringArray lines = logLines.ToArray();
    const auto& make = ShellParts::Get().makeLog;
    juce::Component::SafePointer<MainForm> form(this);
    // The view clears through the form, so that the form's own log is cleared as well. The safe
    // pointer turns a late call into nothing when the form is gone.
    const auto clearLog = [form] {
        if (form != nullptr)
            form->ClearLog();
    };
    std::unique_ptr<juce::Component> content = make ? make(lines, clearLog) : nullptr;
    if (content == nullptr)
        content = std::make_unique<MainFormWindowParts::DefaultLogView>(lines);
    logWindow = OpenWindow(content.release(), true, true, theSettings.displayLogW, theSettings.displayLogH, false,
                           "Korvander Log");
    MainFormWindowParts::CentreOn(*logWindow, theSettings.displayLogX, theSettings.displayLogY);
}

void MainForm::ShowProgramDialog(int kind)
{
    // One program dialog at a time: a second request is ignored, even for another kind.
    if (programDialogWindow != nullptr || kind < 0 || kind > 7)
        return;
    const auto& make = ShellParts::Get().makeProgramDialog;
    juce::Component::SafePointer<MainForm> form(this);
    // The content is made before its window, so the window cannot be captured here. It is looked
    // up in the form when the dialog closes, and a call after the window has gone does nothing.
    const auto close = [form](int result) {
        if (form != nullptr && form->programDialogWindow != nullptr)
            form->programDialogWindow->CloseWithResult(result);
    };
    std::unique_ptr<juce::Component> content = make ? make(kind, close) : nullptr;
    if (content == nullptr)
        content = std::make_unique<Placeholder>("Program dialog", 360, 240);
    // Kinds 6 and 7 are modal whatever the settings say, 0 to 4 follow the option, and 5 is never
    // modal, since the operator has to jog while it is open.
    const bool modal = kind == 6 || kind == 7 || (kind <= 4 && theSettings.displayDialogOptionModal != 0);
    // The name is read before release() empties the pointer in the next call.
    const juce::String title = "Korvander " + content->getName();
    // Only the tool table stays above the other windows.
    programDialogWindow = OpenWindow(content.release(), kind == 7, false, 0, 0, true, title);
    // Window and kind are both set before the command states and toolbar buttons are refreshed, so
    // that the refresh finds the new dialog in place.
    programDialogKind = kind;
    if (command != nullptr)
        command->UpdateStates(0, 0);
    RefreshToolbarButtons();
    if (modal)
        programDialogWindow->enterModalState(true, nullptr, false);
}

bool MainForm::IsBusyWithProgramDialog() const
{
    return MainFormRules::ProgramDialogMakesBusy(GetProgramDialogKind());
}

// onClosed is kept until the window is deleted and is then called from the message queue. A call
// while the window is already open returns at once and does not keep its onClosed.
void MainForm::ShowControllerParameters(std::function<void()> onClosed)
{
    if (controllerWindow != nullptr)
        return;
    std::unique_ptr<juce::Component> content = MainFormWindowParts::MakeOr(
        ShellParts::Get().makeControllerParameters, "Controller network parameters", 420, 300);
    const juce::String title = "Korvander " + content->getName();
    // Neither always on top nor a remembered dialog: it is centred on the
    // screen at its own size.
    controllerWindow = OpenWindow(content.release(), false, false, 0, 0, false, title);
    controllerWindowClosed = std::move(onClosed);
    controllerWindow->enterModalState(true, nullptr, false);
}

// The one place where the window pointers are reset, whichever way a window was closed. JUCE calls
// this from the Component destructor, when the derived window parts are already destroyed, so only
// the address and plain Component functions such as the screen bounds may be used.
void MainForm::componentBeingDeleted(juce::Component& component)
{
    if (&component == settingsWindow) {
        settingsWindow = nullptr;
    } else if (&component == editorWindow) {
        MainFormWindowParts::StoreGeometry(component, theSettings.displayEditW, theSettings.displayEditH,
                                           theSettings.displayEditX, theSettings.displayEditY);
        editorWindow = nullptr;
    } else if (&component == cameraWindow) {
        MainFormWindowParts::StoreGeometry(component, theSettings.displayCamW, theSettings.displayCamH,
                                           theSettings.displayCamX, theSettings.displayCamY);
        cameraWindow = nullptr;
    } else if (&component == logWindow) {
        MainFormWindowParts::StoreGeometry(component, theSettings.displayLogW, theSettings.displayLogH,
                                           theSettings.displayLogX, theSettings.displayLogY);
        logWindow = nullptr;
    } else if (&component == programDialogWindow) {
        // Reset before the refresh, so that the commands and buttons are worked out without the
        // dialog.
        programDialogWindow = nullptr;
        if (command != nullptr)
            command->UpdateStates(0, 0);
        RefreshToolbarButtons();
    } else if (&component == controllerWindow) {
        controllerWindow = nullptr;
        // Queued rather than called here, inside the window's destructor. The function starts once
        // the deletion is over and may then open windows again.
        if (auto closed = std::move(controllerWindowClosed))
            juce::MessageManager::callAsync(std::move(closed));
    }
}

// ---- The hooks of the machine side

std::unique_ptr<juce::AlertWindow> MakeAlert(int kind, const juce::String& title, const juce::String& text)
{
    // Only kind 2 gets the warning icon; every other kind, such as the 3 that ShowMessageOnForm
    // passes, gets the info icon.
    const auto icon = kind == 2 ? juce::MessageBoxIconType::WarningIcon : juce::MessageBoxIconType::InfoIcon;
    auto alert = std::make_unique<juce::AlertWindow>(title, text, icon);
    alert->setDescription(text); // what screen readers and the "ui" query tell of it
    alert->addButton(TranslateWithDefault("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    // No button is bound to Escape, so this is what lets the key close the alert, with the result
    // 0.
    alert->setEscapeKeyCancels(true);
    return alert;
}

namespace MainFormHookFunctions {

// May be called off the message thread: the work is queued, and theMainForm is read only when the
// message runs. A form that went away in between is skipped.
void SetBusyOnForm(bool busy)
{
    juce::MessageManager::callAsync([busy] {
        if (MainForm* form = theMainForm.load())
            form->SetBusy(busy);
    });
}

// The caption is captured as a copy, because the caller's string may be gone when the message
// runs.
void ProgressOnForm(double value, const juce::String& caption)
{
    juce::MessageManager::callAsync([value, caption] {
        if (MainForm* form = theMainForm.load())
            form->SetProgress(value, caption);
    });
}

void LoadProgressOnForm(double value)
{
    juce::MessageManager::callAsync([value] {
        if (MainForm* form = theMainForm.load())
            form->SetLoadProgress(value);
    });
}

// An alert with one "OK" button: 1 when that button (or Return) closed it,
// 0 for Escape or any other way.
void OpenAlert(int kind, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn onClosed)
{
    // The raw pointer has no owner here: the true at the end of enterModalState has JUCE delete
    // the alert once it is dismissed.
    juce::AlertWindow* alert = MakeAlert(kind, title, text).release();
    alert->enterModalState(true, juce::ModalCallbackFunction::create([onClosed](int result) {
        // Activation goes back first, so that a window opened by onClosed comes after it and is
        // not pushed behind.
        ActivateWindowBeneath();
        if (onClosed != nullptr)
            onClosed(result == 1 ? 1 : 0);
    }), true);
}

void ShowAlertOnForm(int kind, const juce::String& title, const juce::String& text,
                     MainFormHooks::AlertClosedFn onClosed)
{
    juce::MessageManager::callAsync([kind, title, text, onClosed] { OpenAlert(kind, title, text, onClosed); });
}

void ShowMessageOnForm(const juce::String& title, const juce::String& text)
{
    juce::MessageManager::callAsync([title, text] { OpenAlert(3, title, text, nullptr); });
}

} // namespace MainFormHookFunctions

// The hooks are plain functions that hold no form; those that need one look it up on each call. A
// hook added here also has to be cleared in UninstallMainFormHooks.
void InstallMainFormHooks()
{
    MainFormHooks::SetPostLog(&MainForm::PostLog);
    MainFormHooks::SetPostStatusText(&MainForm::PostStatusText);
    MainFormHooks::SetSetBusy(&MainFormHookFunctions::SetBusyOnForm);
    MainFormHooks::SetProgress(&MainFormHookFunctions::ProgressOnForm);
    MainFormHooks::SetLoadProgress(&MainFormHookFunctions::LoadProgressOnForm);
    MainFormHooks::SetShowAlert(&MainFormHookFunctions::ShowAlertOnForm);
    MainFormHooks::SetShowMessage(&MainFormHookFunctions::ShowMessageOnForm);
    // "Print" and the script layer's own lines (a failed "Kinematics.txt").
    Script::SetLogHook(&MainForm::PostLog);
}

// Clears the hooks in the reverse order of their installation.
void UninstallMainFormHooks()
{
    Script::SetLogHook(nullptr);
    MainFormHooks::SetShowMessage(nullptr);
    MainFormHooks::SetShowAlert(nullptr);
    MainFormHooks::SetLoadProgress(nullptr);
    MainFormHooks::SetProgress(nullptr);
    MainFormHooks::SetSetBusy(nullptr);
    MainFormHooks::SetPostStatusText(nullptr);
    MainFormHooks::SetPostLog(nullptr);
}
