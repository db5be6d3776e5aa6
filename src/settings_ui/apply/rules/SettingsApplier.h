#pragma once
// Applies a changed settings record to the running program without a
// restart: after the settings window's OK, and after a settings import.
//
// The steps, in order: the loaded program closed; the record copied over the
// live one and saved; the controller connected again; the 3D view's camera
// (from the window only) and its scene rebuilt when a scene setting or the
// kinematics changed; both refresh timers restarted; the custom colours; the
// window title; the kinematics (a new object when the id changed, the
// parameters in every case); the machine interpreter prepared again (its
// tables reloaded, the parameters kept); then, at most 500 ms, the wait for
// the controller's buffer to report empty; last the state tabs and the sizes.
//
// Nothing here waits on the message thread: the wait is a chain of short
// calls through the message loop. The refresh gate is held from the first
// step to the last, so no interface tick runs on half-applied settings.
// While the machine runs, an OK is held back (the record is kept and applied
// once the machine has stopped) and an import is refused: reconnecting,
// replacing the kinematics or resetting the interpreter under a running
// program would break it. Message thread only.
#include "parts/rules/RefreshGate.h"
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace SettingsApply {

inline constexpr int kBufferWaitMs = 500;
inline constexpr int kBufferPollMs = 5;
inline constexpr int kHoldBackPollMs = 100;

// The controller the settings name.
struct ConnectTarget {
    int kind = 0;  // high 16 bits of connectionPrimaryDevice (signed)
    int model = 0; // low 16 bits
    int serial = 0;
    int ip = 0;
    int port = 0;
};
ConnectTarget ConnectTargetOf(const SettingsData& settings);

// What the apply drives.
class Port {
public:
    virtual ~Port() = default;
    virtual bool IsMachineRunning() = 0;
    virtual void CloseProgram() = 0;
    virtual bool SaveSettings() = 0;
    // True when a controller is connected afterwards.
    virtual bool Reconnect(const ConnectTarget& target) = 0;
    virtual void SetViewCamera(const float rotation[3], const float scale[3]) = 0;
    virtual void RequestSceneRebuild() = 0;
    virtual void RestartTimers(int refreshMs, int viewMs) = 0;
    virtual void UpdateColours() = 0;
    virtual void SetWindowTitle(const juce::String& title) = 0;
    // A new kinematics object when replace, else only its parameters; the
    // id of the kinematics installed.
    virtual int ApplyKinematics(bool replace) = 0;
    // Empty text, or the problem with a table file.
    virtual juce::String PrepareInterpreter() = 0;
    virtual bool IsBufferEmpty() = 0;
    virtual void RebuildStateTabs() = 0;
    virtual void ApplyUISizes() = 0;
    // The recent list cut to the new size and the File menu's recent rows
    // named after it (an import brings its own list).
    virtual void RebuildRecentFiles() {}
    // Runs function on the message thread after about milliseconds.
    virtual void CallAfter(int milliseconds, std::function<void()> function) = 0;
    virtual double NowMs() = 0;
    virtual void Log(const juce::String& text) = 0;
};

// Where the new record came from.
enum class Source { Dialog, Import };

class SettingsApplier {
public:
    using Done = std::function<void()>;

    SettingsApplier(Port& port, UiTick::RefreshGate& gate, SettingsData& live);
    ~SettingsApplier();

    // The settings window's end: result 2 (OK) applies the copy, anything
    // else drops it. done runs when the apply has finished (at once for a
    // cancel).
    void ApplyDialogResult(int result, const SettingsData& copy, Done done = {});

    // Re-initialises the program after live has been replaced by a loaded
    // record; before holds the values it replaced. The caller has closed the
    // program and saved the record; the gate is held from here to the end.
    void Reinitialise(const SettingsData& before, Source source, Done done = {});

    // An apply runs or waits for the machine to stop: the program counts
    // as busy meanwhile.
    bool IsActive() const { return applying || pending != nullptr; }
    bool IsHeldBack() const { return pending != nullptr; }

private:
    void ApplyNow(const SettingsData& copy, Done done);
    void RetryHeldBack();
    void WaitForBuffer(double since, Done done);
    void Finish(Done done);

    Port& port;
    UiTick::RefreshGate& gate;
    SettingsData& live;
    bool applying = false;
    std::unique_ptr<SettingsData> pending;
    Done pendingDone;
    // Calls posted through the message loop find out whether the applier
    // still exists.
    std::shared_ptr<SettingsApplier*> alive;
};

} // namespace SettingsApply
