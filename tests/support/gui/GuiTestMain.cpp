// Entry of every GUI test program: JUCE is set up as the application sets
// it up (an application factory first, then the GUI initialiser), so that
// windows open under Xvfb without a window manager.
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    korvtest::gui::InstallTestApplication();
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
