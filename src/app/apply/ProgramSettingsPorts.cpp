/*
 * Carries out the decisions of the settings rules on the live program: each port turns an abstract
 * request into calls on the form, view, machine, command layer, store or translator. Pointers to
 * those objects are read anew on a call and kept in a local, because the objects may come and go
 * while the ports live on. Where such a pointer is tested and found null, the step is skipped or a
 * neutral answer is given, so a program without a window or controller can still run the rest. New
 * values reach the ports mostly through theSettings, which must therefore be filled before a step
 * that reads it. The password prompt at the end answers through a callback, not a return value.
 */
#include "app/apply/ProgramSettingsPorts.h"

#include "hooks/MainFormHooks.h"
#include "motion/lifecycle/Lifecycle.h"
#include "kit/look/rules/ColorTables.h"
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "kit/snapshot/SnapshotPage.h"
#include "commands/dispatch/Command.h"
#include "commands/files/FileKinds.h"
#include "commands/files/ProgramFiles.h"
#include "commands/machine/MachineSide.h"
#include "commands/table/CommandIds.h"
#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "settings_ui/apply/rules/reinit/InterpreterReinit.h"

namespace ProgramSettingsParts {

MainForm* Form() { return theMainForm.load(); }

ViewSettingsTarget* View() { return theViewSettingsTarget; }

void CloseLoadedProgram()
{
    // There are two tests because a command object can exist while its ports hold no operations;
    // then nothing is closed.
    if (Command* command = theCommand.load())
        if (CommandOperations* operations = command->GetPorts().operations)
            operations->CloseProgram();
}

juce::DocumentWindow* MainWindowOfForm()
{
    // A component without a parent is its own top-level component, so a form not yet placed in a
    // window fails the cast and gives null, as a missing form does.
    MainForm* form = Form();
    return form != nullptr ? dynamic_cast<juce::DocumentWindow*>(form->getTopLevelComponent()) : nullptr;
}

} // namespace ProgramSettingsParts

using namespace ProgramSettingsParts;

// ---- ProgramApplyPort

bool ProgramApplyPort::IsMachineRunning() { return ::IsMachineRunning(); }

void ProgramApplyPort::CloseProgram() { CloseLoadedProgram(); }

bool ProgramApplyPort::SaveSettings() { return ::SaveSettings(); }

bool ProgramApplyPort::Reconnect(const SettingsApply::ConnectTarget& t)
{
    // A missing machine counts as a failed connection. Otherwise success is read from isinit after
    // Connect returns, so the two lines must stay in this order.
    MachineState* machine = theMachineState.load();
    if (machine == nullptr)
        return false;
    machine->Connect(t.kind, t.model, t.serial, t.ip, t.port);
    return machine->isinit;
}

void ProgramApplyPort::SetViewCamera(const float rotation[3], const float scale[3])
{
    if (ViewSettingsTarget* view = View())
        view->SetRotationAndScale(rotation, scale);
}

void ProgramApplyPort::RequestSceneRebuild()
{
    if (ViewSettingsTarget* view = View())
        view->RequestSceneRebuild();
}

void ProgramApplyPort::RestartTimers(int refreshMs, int viewMs)
{
    // The two timers are independent: viewMs goes to the view and refreshMs to the state manager,
    // and either one is restarted when the other's owner is missing.
    if (ViewSettingsTarget* view = View())
        view->RestartPositionTimer(viewMs);
    if (UIStateManager* manager = theUIStateManager)
        manager->Start(refreshMs);
}

void ProgramApplyPort::UpdateColours()
{
    // The colours come from theSettings and not from arguments, so the new values must be there
    // before the call. The repaint comes last so that the window is drawn with the new tables.
    UpdateColorPalette(static_cast<uint32_t>(theSettings.displayColorCustom));
    SetCustomAccentColours(static_cast<uint32_t>(theSettings.displayColorCustomWork),
                           static_cast<uint32_t>(theSettings.displayColorCustomMachine),
                           static_cast<uint32_t>(theSettings.displayColorCustomMotors),
                           static_cast<uint32_t>(theSettings.displayColorCustomGCode));
    if (juce::DocumentWindow* window = MainWindowOfForm())
        window->repaint();
}

void ProgramApplyPort::SetWindowTitle(const juce::String& title)
{
    if (juce::DocumentWindow* window = MainWindowOfForm())
        window->setName(title);
}

int ProgramApplyPort::ApplyKinematics(bool)
{
    // A new object in every case: threads that still convert positions
    // through the old one are never disturbed.
    AppLifecycle::ApplyKinematicsSettings();
    // The answer is the id in effect: the one in the settings when an item with that id exists,
    // else the trivial kinematics. theSettings keeps the unknown id; only the return value tells
    // the caller of the fallback.
    return KinematicsItem::FindById(theSettings.motionKinematics) != nullptr ? theSettings.motionKinematics
                                                                             : Kinematics_Trivial::kId;
}

juce::String ProgramApplyPort::PrepareInterpreter()
{
    return SettingsApply::ReinitialiseInterpreter(theInterp, GetProfileFolder());
}

bool ProgramApplyPort::IsBufferEmpty()
{
    // A machine with isinit false answers true even if its bufferempty is false, so a caller
    // waiting for the buffer to drain does not wait on a lost connection.
    const MachineState* machine = theMachineState.load();
    // Without a controller there is nothing to wait for.
    return machine == nullptr || !machine->isinit || machine->bufferempty;
}

void ProgramApplyPort::RebuildStateTabs()
{
    if (MainForm* form = Form())
        form->GetLayout().Left().Panels().RebuildStateTabs();
}

void ProgramApplyPort::ApplyUISizes()
{
    if (MainForm* form = Form())
        form->ApplyUISizes();
}

void ProgramApplyPort::RebuildRecentFiles()
{
    if (ProgramFiles* files = TheProgramFiles())
        files->RebuildRecentRows();
}

void ProgramApplyPort::CallAfter(int milliseconds, std::function<void()> function)
{
    // Returns at once; the function runs later on the message thread. No handle is kept to cancel
    // it, so whatever it captures must still be valid then.
    juce::Timer::callAfterDelay(milliseconds, std::move(function));
}

// A running counter, not the time of day: only the difference of two readings means anything.
double ProgramApplyPort::NowMs() { return juce::Time::getMillisecondCounterHiRes(); }

void ProgramApplyPort::Log(const juce::String& text) { MainFormHooks::PostLog(text); }

// ---- ProgramTransferPort

bool ProgramTransferPort::IsMachineRunning() { return ::IsMachineRunning(); }

void ProgramTransferPort::RefreshCommands()
{
    if (Command* command = theCommand.load())
        command->RefreshAll();
}

void ProgramTransferPort::CloseProgram() { CloseLoadedProgram(); }

bool ProgramTransferPort::LoadSettingsFile(const juce::File& file, juce::String& error, juce::StringArray& notes)
{
    if (theMySettings == nullptr) {
        error = "there is no settings store";
        return false;
    }
    // The file goes into the store first, and the settings are loaded from there. A refused file
    // returns before that, so neither the settings nor the kinematics are reloaded and notes stays
    // as it was.
    if (!theMySettings->LoadXml(file, &error))
        return false;
    notes = LoadSettings();
    LoadKinematicsSettings();
    return true;
}

bool ProgramTransferPort::SaveSettings() { return ::SaveSettings(); }

bool ProgramTransferPort::WriteSettingsFile(const juce::File& file, juce::String& error)
{
    if (theMySettings == nullptr) {
        error = "there is no settings store";
        return false;
    }
    // Writes the store as it stands. Nothing here copies theSettings into it, so changes not yet
    // saved to the store are not brought over by this call.
    return theMySettings->SaveXml(file, &error);
}

void ProgramTransferPort::AskPassword(std::function<void(bool)> answer)
{
    AskSettingsPassword(std::move(answer));
}

juce::String ProgramTransferPort::ChooseExportFile()
{
    if (chooseExportFile)
        return chooseExportFile();
    // The command layer's chooser for settings files, as File/Import
    // Settings has it: titled "Save", the main form busy while it shows.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getParentDirectory();
    Command* command = theCommand.load();
    CommandOperations* operations = command != nullptr ? command->GetPorts().operations : nullptr;
    // The last argument asks for a save chooser. A missing command object or missing operations
    // gives the same empty string as a chooser that was cancelled.
    return operations != nullptr ? operations->ChooseFile(FileKind::Settings, folder, true) : juce::String();
}

void ProgramTransferPort::Log(const juce::String& text) { MainFormHooks::PostLog(text); }

void ProgramTransferPort::ShowError(const juce::String& title, const juce::String& text)
{
    MainFormHooks::ShowAlert(2, title, text, nullptr);
}

// ---- ProgramLanguagePort

int ProgramLanguagePort::LanguageCount()
{
    const Translator* translator = theTranslator;
    return translator != nullptr ? translator->GetLanguageCount() : 0;
}

bool ProgramLanguagePort::LanguageFile(int n, juce::String& file)
{
    const Translator* translator = theTranslator;
    // With three languages, 0 to 2 are accepted, while -1 and 3 return false and leave file
    // untouched.
    if (translator == nullptr || n < 0 || n >= translator->GetLanguageCount())
        return false;
    file = translator->GetLanguage(n).file;
    return true;
}

void ProgramLanguagePort::LoadLanguage(const juce::String& file)
{
    if (Translator* translator = theTranslator)
        translator->LoadLanguage(file);
}

void ProgramLanguagePort::RetitleCommands()
{
    Command* command = theCommand.load();
    MainForm* form = Form();
    if (command == nullptr)
        return;
    // The command texts are renewed before the toolbar loop, which asks the command object for
    // each button's text.
    command->UpdateAllTexts();
    // The recent rows are named by their paths, never translated.
    if (ProgramFiles* files = TheProgramFiles())
        files->RebuildRecentRows();
    // Without a form only the toolbars are left out; the command texts and recent rows are already
    // done.
    if (form == nullptr)
        return;
    std::vector<SettingsApply::ToolbarButton> buttons;
    for (const MainForm::ToolbarItem& item : form->GetToolbarItems())
        buttons.push_back({item.toolbar, item.index, item.itemId});
    // The numbers returned are positions in buttons, so the vector must not change during the
    // loop.
    for (size_t i : SettingsApply::FirstButtonOfEachCommand(buttons)) {
        const SettingsApply::ToolbarButton& b = buttons[i];
        juce::Toolbar& toolbar = form->GetLayout().GetToolbar(static_cast<Layout_Main::ToolbarPosition>(b.toolbar));
        juce::ToolbarItemComponent* component = toolbar.getItemComponent(b.index);
        const juce::String text = command->GetFullName(CommandId::OfToolbarItem(b.itemId), "/");
        // The component is null when the toolbar has no item at that index. A button whose text is
        // already right is left alone, which spares a repaint.
        if (component != nullptr && component->getButtonText() != text) {
            component->setButtonText(text);
            component->repaint();
        }
    }
}

void ProgramLanguagePort::RetitleTabsAndMenus()
{
    if (MainForm* form = Form())
        form->GetLayout().Left().Panels().UpdateTabNames();
    // The main window's class may itself be the menu model, hence the cast across from the window.
    // It gives null when there is no window or the window is no such model.
    if (auto* menus = dynamic_cast<juce::MenuBarModel*>(MainWindowOfForm()))
        menus->menuItemsChanged();
}

void ProgramLanguagePort::ApplyUISizes()
{
    if (MainForm* form = Form())
        form->ApplyUISizes();
}

void ProgramLanguagePort::RefreshCommands()
{
    if (Command* command = theCommand.load())
        command->RefreshAll();
}

// ---- The password prompt

std::unique_ptr<juce::AlertWindow> MakeSettingsPasswordPrompt()
{
    auto prompt = std::make_unique<juce::AlertWindow>("Password Required",
                                                      "Please enter your password to access settings.",
                                                      juce::MessageBoxIconType::QuestionIcon);
    // The name "password" is the key by which AskSettingsPassword reads the field, and the last
    // argument masks the typing. The OK button's 1 is the result it tests for, so these values
    // must change together.
    prompt->addTextEditor("password", {}, "Password:", true);
    prompt->addButton("OK", 1, juce::KeyPress(juce::KeyPress::returnKey));
    prompt->addButton("Cancel", 0, juce::KeyPress(juce::KeyPress::escapeKey));
    return prompt;
}

void AskSettingsPassword(std::function<void(bool)> answer)
{
    // The unique_ptr gives up the window because the final true of enterModalState has JUCE delete
    // it once dismissed; deleting it here as well would free it twice. The call returns at once
    // and answer runs after the prompt closes.
    juce::AlertWindow* prompt = MakeSettingsPasswordPrompt().release();
    juce::Component::SafePointer<juce::AlertWindow> safe(prompt);
    prompt->enterModalState(true, juce::ModalCallbackFunction::create([safe, answer = std::move(answer)](int result) {
        // If the window was destroyed some other way, the safe pointer is null and the text counts
        // as empty. Any result but 1 answers false without the password being checked.
        const juce::String typed = safe != nullptr ? safe->getTextEditorContents("password") : juce::String();
        answer(result == 1 && CheckSettingsPassword(typed));
    }), true);
}

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeSettingsPasswordPrompt(const Context&)
{
    // The leading :: is needed: inside this namespace the plain name finds the function being
    // defined, which wants a Context.
    return ::MakeSettingsPasswordPrompt();
}

} // namespace UiSnapshot
