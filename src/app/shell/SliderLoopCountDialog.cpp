/*
 * Asks for a number of loops in a modal alert window without blocking the caller. Ask returns as
 * soon as the window is up, and the answer function later gets the number, or 0 when the window
 * ends with any result but OK's 1.
 */
#include "app/shell/SliderLoopCountDialog.h"

#include "kit/widgets/MySlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

void SliderLoopCountDialog::Ask(std::function<void(int runs)> answer)
{
    auto window = std::make_shared<juce::AlertWindow>("Please enter number of loops!", juce::String(),
                                                      juce::MessageBoxIconType::QuestionIcon);
    auto slider = std::make_shared<MySlider>();
    slider->SetRange(1, 100000, 1, 1, 10, 1);
    slider->SetValue(1.0);
    slider->setSize(150, 24);
    window->addCustomComponent(slider.get());
    window->addButton(juce::translate("OK"), 1, juce::KeyPress(juce::KeyPress::returnKey));
    window->addButton(juce::translate("Cancel"), 0, juce::KeyPress(juce::KeyPress::escapeKey));
    // The callback's copies of both shared pointers keep window and slider alive after Ask
    // returns; the final false stops JUCE from deleting a window they already own.
    window->enterModalState(true, juce::ModalCallbackFunction::create([window, slider, answer](int result) mutable {
                                const int runs = result == 1 ? juce::roundToInt(slider->GetValue()) : 0;
                                window->setVisible(false);
                                // The window does not own the slider, so it is detached before
                                // either is destroyed.
                                window->removeCustomComponent(0);
                                answer(runs);
                                // The window goes after its modal callback has returned.
                                juce::MessageManager::callAsync([window, slider] {});
                            }),
                            false);
}
