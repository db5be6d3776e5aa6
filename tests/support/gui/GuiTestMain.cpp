// Entry of every GUI test program: JUCE is set up as the application sets
// it up (an application factory first, then the GUI initialiser), so that
// windows open under Xvfb without a window manager.
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// A test that leaves a modal window open (an alert shown asynchronously and
// never answered) hands it to the next test and, at the end, to JUCE's
// shutdown, which deletes it after the windowing it needs is gone.
class ModalWindowsLeftOpen : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        auto* modal = juce::ModalComponentManager::getInstanceWithoutCreating();
        if (modal == nullptr || modal->getNumModalComponents() == 0)
            return;
        ADD_FAILURE() << test.test_suite_name() << "." << test.name() << " leaves "
                      << modal->getNumModalComponents() << " modal window(s) open";
        // Closed here, so that only the test that left them fails.
        modal->cancelAllModalComponents();
        korvtest::gui::DrainMessages();
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    korvtest::gui::InstallTestApplication();
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::UnitTest::GetInstance()->listeners().Append(new ModalWindowsLeftOpen);
    return RUN_ALL_TESTS();
}
