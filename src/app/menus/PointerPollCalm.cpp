/*
 * Counts display blanks and, at every kLookEveryBlanks-th one, passes the pointer position to
 * rest, along with whether a modal component or a pressed mouse button needs tracking. Only when
 * Look returns true is the desktop touched.
 */
#include "app/menus/PointerPollCalm.h"

PointerPollCalm::PointerPollCalm(juce::Component& window) : blank(&window, [this] { OnBlank(); }) {}

PointerPollCalm::~PointerPollCalm() = default;

bool PointerPollCalm::SomethingTracksThePointer()
{
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0
           || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
}

void PointerPollCalm::OnBlank()
{
    if (++blanks < kLookEveryBlanks)
        return;
    blanks = 0;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    // X reports the pointer in whole pixels.
    const juce::Point<int> pointer = juce::Desktop::getMousePosition();
    if (!rest.Look({static_cast<float>(pointer.x), static_cast<float>(pointer.y)}, SomethingTracksThePointer()))
        return;
    // Adding and removing a listener makes JUCE set its mouse-poll timer anew; with no other
    // global listener left, the timer stops.
    desktop.addGlobalMouseListener(&deaf);
    desktop.removeGlobalMouseListener(&deaf);
}
