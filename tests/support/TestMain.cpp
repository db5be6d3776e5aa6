// Entry of every test program: JUCE's message manager exists for the whole run,
// so tests may use timers, async calls and threads that post messages.
#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
