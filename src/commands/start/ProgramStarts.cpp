/*
 * Starts the loaded program, whole, between lines or in a loop, and does the follow-up work when a
 * run ends. The start methods check the machine and preview ports and then hand a line range to a
 * RunPort, by default the motion engine. The completion callbacks post to the message thread,
 * where AfterRun waits for the machine to become idle, reloads the preview if asked, refreshes the
 * commands and starts the remaining loop runs. The callbacks find the object through
 * theProgramStarts, which must therefore be set while a run can end.
 */
#include "commands/start/ProgramStarts.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

#include <juce_events/juce_events.h>

ProgramStarts* theProgramStarts = nullptr;

namespace {

void PostAfterRun(bool reload)
{
    // Completion can arrive on the engine thread, so the work is posted. The globals are tested
    // inside the posted call because the objects may be gone by the time it runs.
    juce::MessageManager::callAsync([reload] {
        if (theProgramStarts != nullptr && theCommand.load() != nullptr)
            theProgramStarts->AfterRun(reload);
    });
}

// Looks the engine up on every call instead of keeping a pointer. Without an engine a start
// answers false and the queries answer 0.
class EngineRun final : public RunPort {
public:
    bool StartProgram(MotionEngine::CompletionFn done, int firstLine, int lastLine, int runs) override
    {
        MotionEngine* engine = theMotionEngine.load();
        return engine != nullptr && engine->StartProgram(done, firstLine, lastLine, runs, {});
    }
    int GetLoopCount() override
    {
        const MotionEngine* engine = theMotionEngine.load();
        return engine != nullptr ? engine->GetLoopCount() : 0;
    }
    int GetEndOutcome() override
    {
        const MotionEngine* engine = theMotionEngine.load();
        return engine != nullptr ? engine->GetEndOutcome() : 0;
    }
    int GetCtrl() override
    {
        const MotionEngine* engine = theMotionEngine.load();
        return engine != nullptr ? engine->GetCtrl() : 0;
    }
};

} // namespace

void ProgramDoneCB() { PostAfterRun(false); }
void ProgramDoneReloadCB() { PostAfterRun(true); }

RunPort& TheEngineRun()
{
    static EngineRun run;
    return run;
}

// setup.command must not be null, as it is dereferenced at once. A missing run port or delay
// function gets a default.
ProgramStarts::ProgramStarts(ProgramStartsSetup setup)
    : command(*setup.command), run(setup.run != nullptr ? setup.run : &TheEngineRun()), loops(setup.loops),
      callAfterDelay(std::move(setup.callAfterDelay))
{
    if (!callAfterDelay)
        callAfterDelay = [](int ms, std::function<void()> f) { juce::Timer::callAfterDelay(ms, std::move(f)); };
    theProgramStarts = this;
}

ProgramStarts::~ProgramStarts()
{
    // A newer object may have taken the global over; only the one still installed clears it.
    if (theProgramStarts == this)
        theProgramStarts = nullptr;
}

bool ProgramStarts::MayStart()
{
    MachinePort* machine = command.GetPorts().machine;
    return machine != nullptr && machine->IsConnected() && machine->IsFirmwareAccepted() && machine->IsEngineIdle()
           && machine->IsBufferEmpty();
}

bool ProgramStarts::PreviewLoaded()
{
    PreviewPort* preview = command.GetPorts().preview;
    return preview != nullptr && preview->IsLoaded();
}

void ProgramStarts::StartLines(int firstLine, int lastLine)
{
    if (!MayStart())
        return;
    if (PreviewLoaded())
        run->StartProgram(&ProgramDoneCB, firstLine, lastLine, 1);
    command.RefreshAll();
}

void ProgramStarts::Start() { StartLines(0, 0); }

void ProgramStarts::StartFromSelectedLine()
{
    ListingPort* listing = command.GetPorts().listing;
    if (listing == nullptr || !MayStart())
        return;
    StartLines(listing->GetSelectedLine(), 0);
}

void ProgramStarts::StartFromBookmarkToBookmark()
{
    ListingPort* listing = command.GetPorts().listing;
    if (listing == nullptr || !MayStart())
        return;
    const std::vector<int> marks = listing->GetBookmarks();
    StartLines(marks.empty() ? 0 : marks.front(), marks.empty() ? 0 : marks.back());
}

void ProgramStarts::StartFromBeginningToBookmark()
{
    ListingPort* listing = command.GetPorts().listing;
    if (listing == nullptr || !MayStart())
        return;
    const std::vector<int> marks = listing->GetBookmarks();
    StartLines(0, marks.empty() ? 0 : marks.back());
}

void ProgramStarts::StartFromBookmarkToEnd()
{
    ListingPort* listing = command.GetPorts().listing;
    if (listing == nullptr || !MayStart())
        return;
    const std::vector<int> marks = listing->GetBookmarks();
    StartLines(marks.empty() ? 0 : marks.front(), 0);
}

void ProgramStarts::StartLoop()
{
    if (!MayStart())
        return;
    if (!PreviewLoaded()) {
        command.RefreshAll();
        return;
    }
    if (loops == nullptr)
        return;
    // An answer below 1 starts nothing, and one of 250000 is cut to 100000 runs.
    loops->Ask([this](int runs) {
        // The answer comes later: the machine may have changed meanwhile.
        if (runs >= 1 && MayStart() && PreviewLoaded())
            run->StartProgram(&ProgramDoneCB, 0, 0, juce::jmin(runs, 100000));
    });
}

bool ProgramStarts::LoopMayGoOn()
{
    // Control values from StopSoftBegin upwards count as a requested stop. The loop goes on only
    // without one and when the interpreter finished normally.
    const int ctrl = run->GetCtrl();
    const bool stopAsked = ctrl >= static_cast<int>(MotionCmd::Ctrl::StopSoftBegin);
    return !stopAsked && run->GetEndOutcome() == MotionEngine::InterpFinished;
}

void ProgramStarts::AfterRun(bool reload) { AfterRunAttempt(reload, 0); }

void ProgramStarts::AfterRunAttempt(bool reload, int attempt)
{
    if (command.IsMachineRunning()) {
        // The retry goes through the global and not a captured this, so it does nothing if the
        // object was destroyed during the delay. After kBusyRetries retries the loop is given up.
        if (attempt < kBusyRetries) {
            callAfterDelay(kBusyRetryMs, [reload, attempt] {
                if (theProgramStarts != nullptr && theCommand.load() != nullptr)
                    theProgramStarts->AfterRunAttempt(reload, attempt + 1);
            });
            return;
        }
        MainFormHooks::PostLog("The machine is still busy after the run: the loop ends here");
        command.RefreshAll();
        ++afterRunsDone;
        return;
    }
    if (reload && theSettings.displayAutoReload2 != 0 && PreviewLoaded()) {
        PreviewPort* preview = command.GetPorts().preview;
        preview->ClearPreview();
        preview->StartLoading();
    }
    command.RefreshAll();
    // The remaining count becomes the run count of the new start. That start uses ProgramDoneCB,
    // so its end does not reload the preview.
    const int remaining = run->GetLoopCount();
    if (remaining > 0 && LoopMayGoOn() && run->StartProgram(&ProgramDoneCB, 0, 0, remaining))
        ++restarts;
    // Counted once per finished follow-up, not per retry; restarts grows only when a new run was
    // accepted.
    ++afterRunsDone;
}
