#pragma once
// The program's application object: its name and version, the start in its
// fixed order, the command lines of its own start and of later starts, the
// quit (which stops a running machine first) and the shutdown.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

class MainWindow;
class QuitDriver;
class ProgramQuitMachine;
class Splash;

class KorvanderApplication : public juce::JUCEApplication {
public:
    KorvanderApplication();
    ~KorvanderApplication() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    // The program keeps to one instance with a lock of its own (taken by
    // StartLib before the framework starts), so the framework's own
    // single-instance handling stays off.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String& commandLine) override;
    void shutdown() override;
    void anotherInstanceStarted(const juce::String& commandLine) override;
    // A user's quit (the close button, the quit command): asked first while
    // the machine runs, then the machine is stopped before the program ends.
    void systemRequestedQuit() override;
    // A quit the system asks for (SIGTERM, SIGINT): no question, the machine
    // is stopped before the program ends.
    void SignalledQuit();
    // The X display went away: on the message thread (or its stand-in), in
    // place, the machine is stopped as at a signal's quit, the window's
    // teardown does what needs no display, the settings are saved and the
    // process ends with a non-zero exit status.
    [[noreturn]] void EndWithoutDisplay();

    MainWindow* GetMainWindow() const { return mainWindow.get(); }

private:
    // The end of a run whose display went, once the machine side is gone:
    // the settings saved; the exit code.
    int FinishWithoutDisplay();
    // The log lines of a settings file that was not read or not taken as written.
    static void LogSettingsAtStart();

    std::unique_ptr<ProgramQuitMachine> quitMachine;
    std::unique_ptr<QuitDriver> quitDriver;
    juce::Component::SafePointer<juce::Component> splash;
    std::unique_ptr<MainWindow> mainWindow;
};

// The quit's stop of the machine, waited for on the calling thread: a soft
// stop, a hard one after softStopMs, and after QuitSequence::kHardStopMs
// more the wait ends in any case. With log its steps go to the log.
void StopMachineWithin(int64_t softStopMs, bool log);

// The framework's application factory.
juce::JUCEApplicationBase* CreateApplicationInstance();
