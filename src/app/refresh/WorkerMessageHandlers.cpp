/*
 * Carries a worker's state message to the message thread and applies it there to the running
 * program. PostState is installed behind MainFormHooks and only queues a call; when that call
 * runs, HandleWorkerState gives the message to WorkerMessages::HandleState, which acts through a
 * ProgramMessageTarget. The target holds no data of its own and looks up the program's globals at
 * each call.
 */
#include "app/refresh/WorkerMessageHandlers.h"

#include "hooks/MainFormHooks.h"
#include "app/mainform/MainForm.h"
#include "commands/dispatch/Command.h"
#include "commands/files/ProgramFiles.h"
#include "commands/machine/MachineSide.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <juce_events/juce_events.h>

namespace {

class ProgramMessageTarget : public WorkerMessages::Target {
public:
    void FullRefresh() override
    {
        // Loaded once into a local, so the null test and the uses below see the same pointer.
        if (Command* command = theCommand.load()) {
            if (ListingPort* listing = command->GetPorts().listing)
                listing->OnProgramLoaded();
            command->RefreshAll();
        }
        // The program changed, not the sizes: they are applied again only
        // when one of them differs from the last time; the caption names
        // the new program's file.
        if (MainForm* form = theMainForm.load()) {
            form->ApplyUISizesIfChanged();
            form->RepaintTitleBar();
        }
    }
    void CommandRefresh() override
    {
        if (Command* command = theCommand.load())
            command->RefreshAll();
    }
    juce::String SourceFilePath() override { return theSourceFilePath.Get(); }
    void AddRecentFile(const juce::String& path) override
    {
        // The files part also names the File menu's recent rows after the list.
        if (ProgramFiles* files = TheProgramFiles())
            files->AddRecentFile(path);
        else
            theRecentFiles = ProgramFileRules::WithRecent(theRecentFiles, path, theSettings.fileRecentSize);
    }
    int ProgramLineCount() override { return theProgram.GetLineCount(); }
    // The leading :: picks the free function; without it the method would call itself without end.
    bool IsMachineRunning() override { return ::IsMachineRunning(); }
    void StartPreview() override
    {
        if (Command* command = theCommand.load())
            if (PreviewPort* preview = command->GetPorts().preview)
                preview->StartLoading();
    }
    void ShowAlert(const juce::String& title, const juce::String& text) override
    {
        MainFormHooks::ShowAlert(2, title, text, nullptr);
    }
};

void PostState(int state, const juce::String& text)
{
    // The text is captured by value, because the worker's string may be gone when the call runs.
    juce::MessageManager::callAsync([state, text] { HandleWorkerState(state, text); });
}

} // namespace

std::unique_ptr<WorkerMessages::Target> MakeProgramMessageTarget()
{
    return std::make_unique<ProgramMessageTarget>();
}

void HandleWorkerState(int state, const juce::String& text)
{
    // The form can go between the post and the delivery; the message is then dropped.
    if (theMainForm.load() == nullptr)
        return;
    ProgramMessageTarget target;
    WorkerMessages::HandleState(state, text, target);
}

void InstallWorkerMessageHandlers()
{
    MainFormHooks::SetState(&PostState);
}

void UninstallWorkerMessageHandlers()
{
    // Calls queued before this still reach HandleWorkerState, which ignores them once theMainForm
    // is null.
    MainFormHooks::SetState(nullptr);
}
