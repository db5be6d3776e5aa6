/*
 * Runs the program from start to end: it installs the hooks, loads the profile, shows the splash
 * and builds the main window, then takes all of it down. A user's quit and a signal both go to
 * quitDriver, which calls the application's quit when its sequence is through, and shutdown
 * follows. A lost display takes another way: EndWithoutDisplay stops the machine in place, tears
 * the window down without the display and ends the process itself. Both ways save the settings
 * after the window's teardown.
 */
#include "app/shell/Application.h"

#include "hooks/MainFormHooks.h"
#include "app/mainform/MainForm.h"
#include "app/refresh/rules/StartupChecks.h"
#include "motion/lifecycle/Lifecycle.h"
#include "app/shell/DisplayLoss.h"
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/QuitDriver.h"
#include "app/shell/rules/CommandLine.h"
#include "platform/StartRecords.h"
#include "parts/ShellParts.h"
#include "kit/look/rules/ColorTables.h"
#include "kit/windows/Splash.h"
#include "kit/windows/rules/SplashTexts.h"
#include "commands/dispatch/Command.h"
#include "settings/MySettings.h"
#include "settings/Profile.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"

#include <cstdio>

KorvanderApplication::KorvanderApplication() = default;
KorvanderApplication::~KorvanderApplication() = default;

const juce::String KorvanderApplication::getApplicationName()
{
    return SplashTexts::kApplicationName;
}

const juce::String KorvanderApplication::getApplicationVersion()
{
    return SplashTexts::kApplicationVersion;
}

void KorvanderApplication::initialise(const juce::String& commandLine)
{
    // On this path none of the steps below run, so mainWindow, quitDriver and splash stay null;
    // the code that uses them later tests for that.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr) {
        std::fprintf(stderr, "korvander: the X display cannot be opened; the program needs one\n");
        setApplicationReturnValue(1);
        quit();
        return;
    }
    // From here on a lost display ends the program in order.
    DisplayLoss::Handlers lossHandlers;
    lossHandlers.endInPlace = [this] { EndWithoutDisplay(); };
    lossHandlers.stopMachine = [] { StopMachineWithin(0, false); };
    lossHandlers.emergency = [] {
        // Xlib ends the process next: the machine side stops and the
        // settings are kept first.
        AppLifecycle::DeleteSingletons();
        if (theMySettings != nullptr)
            SaveSettings();
    };
    DisplayLoss::Install(std::move(lossHandlers));
    InstallMainFormHooks();
    // The settings' custom colours make the custom colour set as they load.
    InstallColourPaletteHook();
    InitProfile(Entry::Startup());
    LogSettingsAtStart();
    juce::Desktop::setScreenSaverEnabled(false);

    // The splash member follows the window without owning it; shutdown deletes the window only if
    // the pointer is still set.
    auto* shown = new Splash();
    shown->Show(Splash::kStartSeconds);
    splash = shown;

    quitMachine = std::make_unique<ProgramQuitMachine>();
    // Built on *quitMachine, which therefore has to exist first.
    quitDriver = std::make_unique<QuitDriver>(*quitMachine, [](bool) { juce::JUCEApplicationBase::quit(); });
    mainWindow = std::make_unique<MainWindow>(CommandLine::StartsHidden(theShowCmd, commandLine));
    mainWindow->FinishWithoutDisplay = [this] { return FinishWithoutDisplay(); };
    // Set up only after quitDriver exists, so that a signal goes through its sequence and not
    // straight to quit().
    Entry::WatchQuitSignals([this] { SignalledQuit(); });
    MainFormHooks::PostLog("Korvander is ready");
    // The program's own command line takes the same path as one passed on by a later instance.
    anotherInstanceStarted(commandLine);
}

// What the start found in the settings file; the alert of an unreadable
// one comes with the main form's start-up checks.
void KorvanderApplication::LogSettingsAtStart()
{
    const juce::File file = GetProfileFolder().getChildFile("Settings.settings");
    // The empty translate function keeps the text untranslated, and the line breaks become spaces
    // to make it one log entry.
    if (theMySettings != nullptr && !theMySettings->LoadedOk())
        MainFormHooks::PostLog(StartupChecks::UnreadSettingsText(theMySettings->LoadError(),
                                                                 theMySettings->BadFileCopy().getFullPathName(), {})
                                   .replace("\n", " "));
    if (!theSettingsWritable)
        MainFormHooks::PostLog("The settings file " + file.getFullPathName() + " cannot be written; changes will not be kept");
    for (const juce::String& note : theSettingsLoadNotes)
        MainFormHooks::PostLog(file.getFileName() + ": " + note);
}

void KorvanderApplication::anotherInstanceStarted(const juce::String& commandLine)
{
    const CommandLine::Action action = CommandLine::Classify(commandLine, juce::File::getCurrentWorkingDirectory());
    ShellParts::Parts& parts = ShellParts::Get();
    if (action.kind == CommandLine::Action::Kind::OpenFile) {
        const Command* command = theCommand.load();
        const CommandEntry* open = command != nullptr ? command->GetEntry(3) : nullptr;
        // The file is dropped without a message while the command is missing or disabled.
        if (open == nullptr || !open->enabled.load())
            return;
        const juce::File file(action.text);
        // The file opens after this call has returned. The command object and the handler may be
        // gone by then, so both are looked up again.
        juce::MessageManager::callAsync([file] {
            if (theCommand.load() == nullptr)
                return;
            if (const auto& openOrImport = ShellParts::Get().openOrImport)
                openOrImport(file);
        });
        return;
    }
    if (parts.processText)
        parts.processText(action.text);
}

void KorvanderApplication::systemRequestedQuit()
{
    // Without a driver, early in the start or late in shutdown, there is no sequence to run and
    // the program quits directly.
    if (quitDriver != nullptr)
        quitDriver->Request(QuitSequence::Origin::User);
    else
        quit();
}

void KorvanderApplication::SignalledQuit()
{
    MainFormHooks::PostLog("Quit: asked by a signal");
    if (quitDriver != nullptr)
        quitDriver->Request(QuitSequence::Origin::Signal);
    else
        quit();
}

void KorvanderApplication::EndWithoutDisplay()
{
    MainFormHooks::PostLog("Quit: the X display was lost");
    // Set before FinishWithoutDisplay, which reads the return value to choose the exit code.
    setApplicationReturnValue(Entry::kExitDisplayLost);
    // Later signals change nothing; the quit's own stop, in place.
    Entry::WatchQuitSignals({});
    StopMachineWithin(QuitSequence::kSoftStopMs, true);
    // The window as far as it was built (the display may go during its
    // construction).
    if (MainWindow* window = mainWindow != nullptr ? mainWindow.get() : ::GetMainWindow())
        window->TearDownWithoutDisplay();
    else
        AppLifecycle::DeleteSingletons();
    DisplayLoss::EndProcess(FinishWithoutDisplay());
}

// Runs a whole quit sequence on the calling thread, sleeping between polls, and returns only when
// the sequence answers Quit. The caller's message loop does not run meanwhile, so this is for ends
// that can no longer wait for quitDriver.
void StopMachineWithin(int64_t softStopMs, bool log)
{
    ProgramQuitMachine machine;
    QuitSequence sequence(machine, softStopMs, QuitSequence::kHardStopMs);
    // A running counter and not the time of day, so setting the clock does not stretch or cut the
    // waits.
    const auto now = [] { return static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes()); };
    QuitSequence::Step step = sequence.Request(QuitSequence::Origin::Signal, now());
    // Quit as the first answer means there was nothing to wait for, and nothing is logged.
    if (step != QuitSequence::Step::Quit && log)
        MainFormHooks::PostLog("Quit: stopping the machine before the program ends");
    while (step != QuitSequence::Step::Quit) {
        juce::Thread::sleep(QuitDriver::kPollMs);
        step = sequence.Tick(now());
    }
    if (!sequence.StoppedCleanly() && log)
        MainFormHooks::PostLog("Quit: the machine did not report a stop in time; ending anyway");
}

int KorvanderApplication::FinishWithoutDisplay()
{
    if (theMySettings != nullptr) {
        if (SaveSettings())
            LogTeardown("settings saved");
        else
            LogTeardown("the settings could not be saved");
    }
    LogTeardown("done");
    const int code = getApplicationReturnValue();
    // A non-zero code set earlier is kept; 0 becomes kExitDisplayLost.
    return code != 0 ? code : Entry::kExitDisplayLost;
}

void KorvanderApplication::shutdown()
{
    // A display lost from here on leaves the end to this teardown.
    DisplayLoss::EndBegins();
    if (DisplayLoss::Lost() && mainWindow != nullptr) {
        Entry::WatchQuitSignals({});
        quitDriver.reset();
        mainWindow->TearDownWithoutDisplay();
        // The window's parts are not released: that needs the display.
        (void) mainWindow.release();
        DisplayLoss::EndProcess(FinishWithoutDisplay());
    }
    // The signal handler uses quitDriver, so it is taken away before the driver goes.
    Entry::WatchQuitSignals({});
    quitDriver.reset();
    if (splash != nullptr)
        delete splash.getComponent();
    // The window goes before the save, so settings changed during its teardown are still written.
    mainWindow.reset();
    if (theMySettings != nullptr) {
        if (SaveSettings())
            LogTeardown("settings saved");
        else
            LogTeardown("the settings could not be saved");
    }
    // Comes after the save, which still needs the profile.
    ReleaseProfileServices();
    LogTeardown("done");
    UninstallMainFormHooks();
    // Asked again because the display may have gone during the teardown above. The settings are
    // already saved, so only the exit code is left to choose.
    if (DisplayLoss::Lost())
        DisplayLoss::EndProcess(getApplicationReturnValue() != 0 ? getApplicationReturnValue() : Entry::kExitDisplayLost);
    DisplayLoss::Uninstall();
}

juce::JUCEApplicationBase* CreateApplicationInstance()
{
    return new KorvanderApplication();
}
