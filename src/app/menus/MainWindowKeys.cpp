#include "app/menus/MainWindowKeys.h"

#include "app/menus/XEventNudge.h"
#include "app/menus/rules/KeyRules.h"
#include "commands/dispatch/Command.h"
#include "motion/engine/MotionEngine.h"
#include "panels/listing/ListingPanel.h"
#include "settings/SettingsData.h"

bool IsBindingKeyDown(int64_t binding)
{
    for (int code : KeyRules::KeyStateCodes(binding))
        if (juce::KeyPress::isKeyCurrentlyDown(code))
            return true;
    return false;
}

namespace {

Comp_MDI* ShellMdi()
{
    ListingPanel* listing = GetShellListing();
    return listing != nullptr ? &listing->Listing().GetMdi() : nullptr;
}

constexpr int kEmergencyStop = 229;

bool ContinuousJogRuns(MotionEngine& engine)
{
    double speed = 0.0;
    return engine.GetJogDir(speed) != 0;
}

// Keys reach the window: the focus lies inside it, or no component holds
// the focus (the one that held it was disabled or removed, as a toolbar
// button is while the machine moves) and the window is the focused window
// of the screen, so that its peer hands the keys to the window itself.
bool KeysReachWindow(juce::Component& window)
{
    if (window.hasKeyboardFocus(true))
        return true;
    if (juce::Component::getCurrentlyFocusedComponent() != nullptr)
        return false;
    const juce::ComponentPeer* peer = window.getPeer();
    return peer != nullptr && peer->isFocused();
}

} // namespace

MainWindowKeys::Port MainWindowKeys::ProgramPort(juce::Component& window)
{
    Port port;
    port.isBindingKeyDown = &IsBindingKeyDown;
    port.keyboardModifiers = [] {
        // The keyboard modifiers as the key events left them. On X11 JUCE
        // keeps them only from key events (its "real-time" query refreshes
        // the mouse buttons alone), and that query is a round trip which,
        // made from a timer, can leave a key event read off the socket but
        // not dispatched until the next one arrives, a key release among them.
        return juce::ModifierKeys::currentModifiers.getRawFlags() & JogKeys::kModifierMask;
    };
    juce::Component::SafePointer<juce::Component> safe(&window);
    port.hasFocus = [safe] { return safe != nullptr && KeysReachWindow(*safe); };
    port.readPendingEvents = [safe] {
        if (safe != nullptr)
            NudgeXEventQueue(*safe);
    };
    port.typeIntoMdi = [](juce::juce_wchar character) {
        if (Comp_MDI* mdi = ShellMdi()) {
            mdi->insertTextAtCaret(juce::String::charToString(character));
            mdi->grabKeyboardFocus();
        }
    };
    port.addToHistory = [](const juce::String& text, int id) {
        if (Comp_MDI* mdi = ShellMdi())
            mdi->AddToHistory(text, id);
    };
    return port;
}

MainWindowKeys::MainWindowKeys(Port given) : port(std::move(given)) {}

MainWindowKeys::~MainWindowKeys()
{
    stopTimer();
}

bool MainWindowKeys::ExecuteCommand(int id, int flags)
{
    Command* command = theCommand.load();
    if (command == nullptr || !command->ExecuteIfEnabled(id, nullptr, flags))
        return false;
    if (theSettings.displayCommandHistory != 0 && port.addToHistory) {
        const auto line = KeyRules::HistoryLineFor(id, [command](int shown) {
            const CommandEntry* entry = command->GetEntry(shown);
            return entry != nullptr ? entry->displayName : juce::String();
        });
        if (line)
            port.addToHistory(line->text, line->id);
    }
    return true;
}

bool MainWindowKeys::KeyPressed(const juce::KeyPress& key)
{
    Command* command = theCommand.load();
    if (command == nullptr)
        return true;
    const int id = command->FindCommandByJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags());
    if (KeyRules::IsJogKeyCommand(id))
        return true;
    // While a continuous jog runs no key runs a command, except the
    // emergency stop, which always gets through.
    if (MotionEngine* engine = theMotionEngine.load(); engine != nullptr && ContinuousJogRuns(*engine)) {
        if (id == kEmergencyStop)
            ExecuteCommand(id);
        return true;
    }
    if (id > 0 && ExecuteCommand(id))
        return true;
    if (const juce::juce_wchar typed = KeyRules::TypedCharacter(key.getTextCharacter()); typed != 0 && port.typeIntoMdi)
        port.typeIntoMdi(typed);
    return true;
}

int MainWindowKeys::PollJogKeys(bool& step)
{
    return Poll(step, false);
}

int MainWindowKeys::Poll(bool& step, bool onlyOwnJog)
{
    step = false;
    Command* command = theCommand.load();
    MotionEngine* engine = theMotionEngine.load();
    if (command == nullptr || engine == nullptr)
        return 0;
    const JogKeys::Held held = JogKeys::ReadHeld([command](int id) { return command->GetKeyOfCommand(id); },
                                                 port.isBindingKeyDown, port.keyboardModifiers());
    const bool running = ContinuousJogRuns(*engine);
    if (!running)
        keyJog = false;
    const JogKeys::Decision decision = poller.Poll(held, port.hasFocus(), running);
    step = held.step && decision.mask != 0;
    switch (decision.action) {
    case JogKeys::Action::None: break;
    case JogKeys::Action::Stop:
        if (!onlyOwnJog || keyJog)
            engine->StartJog(0, 0.0);
        keyJog = false;
        break;
    case JogKeys::Action::Jog: keyJog = engine->StartJog(decision.mask, theSettings.jogSpeed) || keyJog; break;
    case JogKeys::Action::Step:
        if (engine->StartJogStep(decision.mask, theSettings.jogStep, theSettings.jogSpeed))
            poller.StepStarted();
        break;
    }
    if (poller.WantsTimer()) {
        if (!isTimerRunning())
            startTimer(JogKeys::DeadManIntervalMs(theSettings.jogTimeout));
    } else {
        stopTimer();
    }
    return decision.mask;
}

void MainWindowKeys::KeysChanged()
{
    bool step = false;
    PollJogKeys(step);
}

void MainWindowKeys::FocusChanged()
{
    bool step = false;
    Poll(step, true);
}

void MainWindowKeys::StopJog()
{
    stopTimer();
    if (MotionEngine* engine = theMotionEngine.load(); engine != nullptr && ContinuousJogRuns(*engine))
        engine->StartJog(0, 0.0);
}

// A key release the framework has not read yet would keep a jog alive: the
// events waiting are read first (their key-state changes poll at once), and
// this tick's poll renews the dead-man only from what has been read.
void MainWindowKeys::timerCallback()
{
    if (port.readPendingEvents)
        port.readPendingEvents();
    KeysChanged();
}
