#pragma once
// The main window's keys: a key bound to a command runs it (the jog keys
// excepted), an unused key types its character into the MDI line, and the
// jog keys held now start, steer, step or stop the engine's jog, renewed
// from a timer while they are held and stopped when the window loses the
// keyboard focus. ExecuteCommand runs a menu item's or a key's command and
// writes it into the MDI history.
//
// Message thread only. The window owns it; it holds no pointer to the
// command object or the engine but reads theCommand and theMotionEngine at
// each call (both are gone in the window's teardown before it is).
#include "app/menus/rules/JogKeys.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MainWindowKeys final : private juce::Timer {
public:
    // What the keys reach; the defaults are the running program's.
    struct Port {
        // Whether the key of a binding is down now (modifiers aside).
        std::function<bool(int64_t binding)> isBindingKeyDown;
        // The keyboard's modifier bits now (1 Shift, 2 Ctrl, 4 Alt).
        std::function<int()> keyboardModifiers;
        // The window has the keyboard focus.
        std::function<bool()> hasFocus;
        // Types a character at the MDI line's caret and focuses the line.
        std::function<void(juce::juce_wchar character)> typeIntoMdi;
        // A line of the MDI history that runs the command id again.
        std::function<void(const juce::String& text, int id)> addToHistory;
        // Makes the framework read the window-system events waiting for it
        // (XEventNudge.h); run from the timer while a jog key is held.
        std::function<void()> readPendingEvents;
    };
    // The program's own port for the window (its focus is the window's).
    static Port ProgramPort(juce::Component& window);

    explicit MainWindowKeys(Port port);
    ~MainWindowKeys() override;

    // flags: CommandFlags::kMenuOrButton for a menu item, 0 for a key.
    bool ExecuteCommand(int id, int flags = 0);
    // Always true: the key is consumed.
    bool KeyPressed(const juce::KeyPress& key);
    // The direction mask acted on; step tells whether it was a step.
    int PollJogKeys(bool& step);
    // The key state or the modifiers changed.
    void KeysChanged();
    // The keyboard focus moved: a jog the keys run stops when the window
    // lost it (a jog from elsewhere, the jog buttons', is left alone).
    void FocusChanged();
    // Ends a jog the keys run (the window goes).
    void StopJog();

    Port& GetPort() { return port; }
    const JogKeys::Poller& GetPoller() const { return poller; }

private:
    void timerCallback() override;
    int Poll(bool& step, bool onlyOwnJog);

    Port port;
    JogKeys::Poller poller;
    bool keyJog = false; // the continuous jog running was started by the keys
};

// Whether the key of a binding is held now, by JUCE's key state.
bool IsBindingKeyDown(int64_t binding);
