/*
 * Lets a program without a real application object open JUCE windows. InstallStandInApplication
 * comes first, before JUCE starts, and HasDisplay only after that, since it asks the Desktop.
 */
#include "kit/snapshot/StandIn.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>

namespace UiSnapshot {

namespace {

// The overrides are there because the base class declares them pure virtual; the bodies can stay
// empty as JUCE is only meant to see that a factory exists.
class StandInApplication : public juce::JUCEApplicationBase {
public:
    const juce::String getApplicationName() override { return "Korvander"; }
    const juce::String getApplicationVersion() override { return "0"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void initialise(const juce::String&) override {}
    void shutdown() override {}
    void anotherInstanceStarted(const juce::String&) override {}
    void systemRequestedQuit() override {}
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
};

juce::JUCEApplicationBase* CreateStandInApplication()
{
    return new StandInApplication();
}

} // namespace

void InstallStandInApplication()
{
    juce::JUCEApplicationBase::createInstance = &CreateStandInApplication;
}

bool HasDisplay()
{
    // The static runs the lambda once, so a display that appears or goes later does not change the
    // answer. Without DISPLAY it returns before the Desktop is touched.
    static const bool present = [] {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0)
            return false;
        return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
    }();
    return present;
}

} // namespace UiSnapshot
