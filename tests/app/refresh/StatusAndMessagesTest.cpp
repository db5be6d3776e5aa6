// The main form's status row and the workers' messages on a real main form.
#include "hooks/MainFormHooks.h"
#include "app/mainform/MainForm.h"
#include "app/layout/MainLayouts.h"
#include "app/refresh/MainFormStatus.h"
#include "app/refresh/WorkerMessageHandlers.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace refresh_form_test {

// Fixture with a real MainForm over a Command, both published through the globals theMainForm and
// theCommand. The worker callbacks take no form argument, so the tests call them as they are and
// read the result from the form.
class FormFixture : public ::testing::Test {
protected:
    // The order matters: the form is given a plain pointer to the Command, so the Command exists
    // first, and the hooks and message handlers go in only once theMainForm is set.
    void SetUp() override
    {
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        theCommand = command.get();
        form = std::make_unique<MainForm>(nullptr, command.get(), profile.Folder(), &view, &listing);
        theMainForm = form.get();
        InstallMainFormHooks();
        InstallWorkerMessageHandlers();
    }
    // Undoes SetUp from the end. Alerts close while the form and the handlers still exist, the
    // handlers and hooks go before the form, and the form goes before the Command it points to.
    // Each global is nulled before its object is destroyed, so nothing run by a destructor finds a
    // half-destroyed one. The last drain delivers what is still queued while the profile and the
    // two placeholders are alive.
    void TearDown() override
    {
        CloseAlerts();
        UninstallWorkerMessageHandlers();
        UninstallMainFormHooks();
        theMainForm = nullptr;
        form.reset();
        theCommand = nullptr;
        command.reset();
        korvtest::gui::DrainMessages();
    }
    // Searches from index 0, which JUCE gives to the front-most modal component, and skips modal
    // components that are not alerts. Returns null when no alert is open.
    static juce::AlertWindow* TopAlert()
    {
        auto& modal = *juce::ModalComponentManager::getInstance();
        for (int i = 0; i < modal.getNumModalComponents(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(i)))
                return alert;
        return nullptr;
    }
    static void CloseAlerts()
    {
        // JUCE delivers the end of a modal state through a later message, so the queue is drained
        // after each alert. Asking for the top alert anew each time also catches one opened while
        // another closes.
        while (juce::AlertWindow* alert = TopAlert()) {
            alert->exitModalState(0);
            korvtest::gui::DrainMessages();
        }
    }

    korvtest::ShellProfile profile;
    // The form holds plain pointers to these two, so they are declared before it and are destroyed
    // after it.
    Placeholder view{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<Command> command;
    std::unique_ptr<MainForm> form;
};

// Sources that read the caller's own objects. The lambdas hold references, so a test can change a
// field between two refreshes and the next one sees it; in return all three objects must outlive
// the MainFormStatus.
MainFormStatus::Sources Fake(StatusRow::Inputs& in, StartupChecks::Facts& facts, juce::StringArray& warnings)
{
    MainFormStatus::Sources s;
    s.read = [&in](bool busy) {
        StatusRow::Inputs copy = in;
        // The busy flag comes from the status itself, not from the test's inputs, so a value set
        // in the caller's struct is overwritten here.
        copy.busy = busy;
        return copy;
    };
    s.lineAtIndex = [](int index) { return index + 1; };
    s.showLine = [](int) {};
    s.facts = [&facts] { return facts; };
    s.warn = [&warnings](const juce::String& w) { warnings.add(w); };
    return s;
}

} // namespace refresh_form_test

using refresh_form_test::FormFixture;
using refresh_form_test::Fake;

TEST_F(FormFixture, TheStatusRowOnTheForm)
{
    KORV_REQUIRE_DISPLAY();
    StatusRow::Inputs in;
    in.machineExists = true;
    in.connected = true;
    in.firmwareAccepted = true;
    in.bufferUtilisation = 0.004;
    StartupChecks::Facts facts;
    facts.processors = 4;
    facts.memoryMegabytes = 998;
    facts.osName = "Linux";
    juce::StringArray warnings;
    MainFormStatus status(*form, Fake(in, facts, warnings));
    // Runs one refresh fewer than kStartupTicks. Until then neither the bar nor the warnings may
    // change, although the inputs already describe a connected machine.
    for (int i = 1; i < StatusRow::kStartupTicks; ++i)
        status.refresh();
    EXPECT_DOUBLE_EQ(form->GetBufferBar().GetValue(), 0.0);
    EXPECT_TRUE(warnings.isEmpty());
    // The refresh that completes the start-up count does everything at once: it fills the bar,
    // sets the lamp, gives the warnings and stores the computer's description in theSettings. A
    // fill of 0.004 shows as 0.01, so a buffer that is nearly empty can be told from an empty one.
    status.refresh();
    EXPECT_DOUBLE_EQ(form->GetBufferBar().GetValue(), 0.01);
    EXPECT_EQ(form->GetLamp().GetColour().getARGB(), StatusRow::kLampBuffer);
    EXPECT_EQ(warnings, juce::StringArray{"Computer with at least 1GB memory is recommended for this software!"});
    EXPECT_EQ(GetSettingText(theSettings.os), "Linux (64 bit)");
    // The stored figure is one more than the one in the facts, 998 + 1 = 999, while the warning
    // above still goes by 998.
    EXPECT_EQ(theSettings.mem, 999);

    // A run: the bar shows the remaining time, not busy.
    in.running = true;
    // With the buffer empty the lamp leaves the buffer colour and shows the plain connected one.
    in.bufferUtilisation = 0;
    in.progressFraction = 0.5;
    in.estimatedSeconds = 20;
    status.refresh();
    EXPECT_DOUBLE_EQ(form->GetProgress(), 0.5);
    EXPECT_FALSE(form->IsBusy());
    EXPECT_EQ(form->GetLamp().GetColour().getARGB(), StatusRow::kLampConnected);
    // The first refresh after the run sets the progress back to 0.
    in.running = false;
    status.refresh();
    EXPECT_DOUBLE_EQ(form->GetProgress(), 0.0);
    // Nothing runs: neither bar draws again until its value changes.
    korvtest::gui::PumpUntil([&] { return !form->GetBufferBar().IsDrawing(); });
    // Inputs stay the same over these refreshes, so neither bar has a reason to start drawing.
    for (int i = 0; i < 3; ++i)
        status.refresh();
    EXPECT_FALSE(form->GetProgressBar().IsDrawing());
    EXPECT_FALSE(form->GetBufferBar().IsDrawing());
}

TEST_F(FormFixture, ProgressMessagesSetTheBarAndTheOverlay)
{
    KORV_REQUIRE_DISPLAY();
    // The callback only queues the value; the form changes when the queue is drained. That is why
    // each check comes after a drain.
    MainForm_Progress_CB(100.0);
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(form->IsBusy());
    MainForm_Progress_CB(0.5);
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(form->IsBusy());
    EXPECT_DOUBLE_EQ(form->GetProgress(), 0.5);
    // Not-a-number counts as busy, like 100 and 0.5. The overlay goes when 0 arrives.
    MainForm_Progress_CB(std::nan(""));
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(form->IsBusy());
    MainForm_Progress_CB(0.0);
    korvtest::gui::DrainMessages();
    EXPECT_FALSE(form->IsBusy());
}

// A program's read and preview move the bar but never cover the window, so
// Stop, E-stop and the menus answer meanwhile; an overlay another worker
// put up stays.
TEST_F(FormFixture, LoadProgressMovesTheBarAndLeavesTheOverlayAlone)
{
    KORV_REQUIRE_DISPLAY();
    // The order of the values matters. 100 is the busy value, 0.25 and 0.0 are each lower than the
    // one before, and 0.75 is the single rise, after which the bar may still be moving, so its
    // drawing is not checked.
    for (double value : {100.0, 0.25, 0.75, 0.0}) {
        MainForm_LoadProgress_CB(value);
        korvtest::gui::DrainMessages();
        EXPECT_FALSE(form->IsBusy()) << value;
        EXPECT_DOUBLE_EQ(form->GetProgress(), value);
        // Busy moves the bar; a value dropped to stands still at once.
        if (value != 0.75)
            EXPECT_EQ(form->GetProgressBar().IsDrawing(), value == 100.0) << value;
    }
    MainForm_Progress_CB(100.0);
    // Queued behind the busy message, this 0 reaches the form when the overlay has already been
    // asked for. It must not take the overlay down; the 0 from MainForm_Progress_CB further on
    // does that.
    MainForm_LoadProgress_CB(0.0);
    korvtest::gui::DrainMessages();
    EXPECT_TRUE(form->IsBusy());
    MainForm_Progress_CB(0.0);
    korvtest::gui::DrainMessages();
    EXPECT_FALSE(form->IsBusy());
}

// The full refresh after a program was read or previewed lays the window
// out again (and repaints it whole) only when a size it applies changed
// since the last time: the program changed, not the sizes.
TEST_F(FormFixture, AProgramStateLaysTheWindowOutAgainOnlyWhenASizeChanged)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::gui::TestWindow window(*form, 1000, 700);
    Layout_MainRight& right = form->GetLayout().Right();
    // A pending correction is the sign that the sizes were applied again. Each one has to be
    // finished, hence the asserts, or the next check would see the flag of the step before.
    const auto settle = [&right] { return korvtest::gui::PumpUntil([&right] { return !right.IsCorrectionPending(); }); };

    // The first full refresh applies the sizes.
    HandleWorkerState(WorkerMessages::kProgramRead, {});
    EXPECT_TRUE(right.IsCorrectionPending());
    ASSERT_TRUE(settle());

    // Both states ask for a full refresh, but the sizes are those already applied, so no
    // correction may start.
    for (int state : {WorkerMessages::kProgramRead, WorkerMessages::kProgramLoaded}) {
        HandleWorkerState(state, {});
        EXPECT_FALSE(right.IsCorrectionPending()) << state;
    }

    // theSettings is shared by the tests, so the old size is kept and put back after the check.
    const int size = theSettings.displayPositionSize;
    theSettings.displayPositionSize = size + 2;
    HandleWorkerState(WorkerMessages::kProgramRead, {});
    EXPECT_TRUE(right.IsCorrectionPending());
    ASSERT_TRUE(settle());
    theSettings.displayPositionSize = size;

    // So does a window of another size.
    form->setSize(900, 700);
    // Finishes whatever correction the resize itself starts, so that the flag checked next comes
    // from the worker state.
    ASSERT_TRUE(settle());
    HandleWorkerState(WorkerMessages::kProgramLoaded, {});
    EXPECT_TRUE(right.IsCorrectionPending());
    ASSERT_TRUE(settle());
}

TEST_F(FormFixture, AnErrorAlertDoesNotHoldUpLaterMessages)
{
    KORV_REQUIRE_DISPLAY();
    MainForm_State_CB(2, "Line 4: unknown G code");
    korvtest::gui::DrainMessages();
    // The first drain handles the state message; the second serves messages posted while it was
    // handled.
    korvtest::gui::DrainMessages();
    juce::AlertWindow* alert = TopAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Error in G-code!");
    EXPECT_EQ(alert->getNumButtons(), 1);
    // While it is open, later messages are handled.
    MainForm_Progress_CB(0.25);
    korvtest::gui::DrainMessages();
    EXPECT_DOUBLE_EQ(form->GetProgress(), 0.25);
    // An abort while the error alert is still open. It must add a second alert and not wait for
    // the first one.
    MainForm_State_CB(3);
    korvtest::gui::DrainMessages();
    korvtest::gui::DrainMessages();
    // Counts the alerts instead of asking TopAlert, which would find one whether or not the first
    // had stayed open.
    int alerts = 0;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (dynamic_cast<juce::AlertWindow*>(modal.getModalComponent(i)) != nullptr)
            ++alerts;
    EXPECT_EQ(alerts, 2);
}

namespace refresh_form_test {

// The list is static because the alert hook is a plain function and cannot capture a test's
// variable. It outlives each test, so a test clears it before use.
juce::StringArray& Alerts()
{
    static juce::StringArray alerts;
    return alerts;
}

// Records an alert as "kind title|text" instead of showing it, and drops the closed callback
// without calling it.
void CaptureAlert(int kind, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn)
{
    Alerts().add(juce::String(kind) + " " + title + "|" + text);
}

} // namespace refresh_form_test

TEST_F(FormFixture, TheAlertsAndTheirTexts)
{
    KORV_REQUIRE_DISPLAY();
    using refresh_form_test::Alerts;
    Alerts().clear();
    MainFormHooks::SetShowAlert(&refresh_form_test::CaptureAlert);
    // Of these eight states 2, 3 and 6 raise an alert. State 2 passes its text on, state 3 has a
    // fixed text, and state 6 got an empty one, so nothing follows its bar.
    for (int state : {0, 1, 2, 3, 4, 5, 6, 7})
        MainForm_State_CB(state, state == 2 ? "Line 4: unknown G code" : "");
    korvtest::gui::DrainMessages();
    EXPECT_EQ(Alerts(), (juce::StringArray{"2 Error in G-code!|Line 4: unknown G code", "2 Abort!|Operation was aborted.",
                                           "2 Error in import file!|"}));
    // The hook took the place of the real alert window, so nothing became modal.
    EXPECT_EQ(TopAlert(), nullptr);
}
