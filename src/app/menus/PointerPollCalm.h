#pragma once
// Sets the framework's pointer poll back to its slow pace once the pointer
// has come to rest (app/menus/rules/PointerRest.h tells when and why). It
// looks at the pointer every kLookEveryBlanks vertical blanks of the
// window's display, on the timer JUCE runs for each window anyway, so it
// adds no wake-up of its own. Message thread; lives with the window.
#include "app/menus/rules/PointerRest.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PointerPollCalm {
public:
    // About a quarter of a second at the display's usual 60 to 100 Hz.
    static constexpr int kLookEveryBlanks = 20;

    explicit PointerPollCalm(juce::Component& window);
    PointerPollCalm(const PointerPollCalm&) = delete;
    PointerPollCalm& operator=(const PointerPollCalm&) = delete;
    ~PointerPollCalm();

private:
    // A listener that hears nothing: adding and removing it makes the
    // desktop restart its poll at the slow pace.
    struct Deaf : juce::MouseListener {};

    void OnBlank();
    static bool SomethingTracksThePointer();

    MenuRules::PointerRest rest;
    Deaf deaf;
    int blanks = 0;
    juce::VBlankAttachment blank;
};
