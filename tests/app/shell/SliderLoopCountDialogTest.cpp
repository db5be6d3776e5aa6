/*
 * Checks the loop count question by answering its alert window from code: OK must give the
 * slider's value and a cancel 0.
 */
#include "app/shell/SliderLoopCountDialog.h"

#include "kit/widgets/MySlider.h"
#include "support/MessageLoop.h"
#include "support/gui/GuiTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

namespace {

class LoopQuestion : public ::testing::Test {
protected:
    juce::ScopedJuceInitialiser_GUI gui;

    // Pumps messages until the front modal component is an alert window; null when none came in
    // time, which the test asserts against.
    juce::AlertWindow* Shown()
    {
        juce::AlertWindow* alert = nullptr;
        korvtest::PumpUntil([&] {
            alert = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
            return alert != nullptr;
        });
        return alert;
    }
};

TEST_F(LoopQuestion, OkAnswersTheNumberAndCancelZero)
{
    KORV_REQUIRE_DISPLAY(); // the question is an alert window
    SliderLoopCountDialog dialog;
    // No answer is negative, so answered >= 0 tells that the callback has run, also for the 0 of a
    // cancel.
    int answered = -1;
    dialog.Ask([&](int runs) { answered = runs; });
    juce::AlertWindow* alert = Shown();
    ASSERT_NE(nullptr, alert);
    EXPECT_EQ(juce::String("Please enter number of loops!"), alert->getName());
    auto* slider = dynamic_cast<MySlider*>(alert->getCustomComponent(0));
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(1.0, slider->GetValue());
    EXPECT_EQ(1.0, slider->GetRange().min);
    EXPECT_EQ(100000.0, slider->GetRange().max);
    slider->SetValue(3.0);
    alert->exitModalState(1);
    ASSERT_TRUE(korvtest::PumpUntil([&] { return answered >= 0; }));
    EXPECT_EQ(3, answered);

    // Without the reset the 3 of the first answer would end the second wait at once.
    answered = -1;
    dialog.Ask([&](int runs) { answered = runs; });
    alert = Shown();
    ASSERT_NE(nullptr, alert);
    alert->exitModalState(0);
    ASSERT_TRUE(korvtest::PumpUntil([&] { return answered >= 0; }));
    EXPECT_EQ(0, answered);
    korvtest::PumpPending();
}

} // namespace
