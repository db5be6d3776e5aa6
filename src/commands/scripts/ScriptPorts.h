#pragma once
// What the machine scripts reach outside the command layer, as small
// interfaces: the machine (engine and controller status), the target
// coordinates dialog, and the desktop (modifier keys, opening a file with
// its editor). The program's own implementations are in MachineScriptSide;
// the tests give fakes. Every call is made on the message thread.
#include "core/AxisVector.h"
#include "motion/engine/MotionEngine.h"
#include "interpreter/record/MotionCmd.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

// The motion engine and the controller's status, as the script commands use
// them.
class ScriptMachinePort {
public:
    virtual ~ScriptMachinePort() = default;

    // Whether G-code text may run now (MotionEngine::CanRunCode).
    virtual bool CanRunCode() = 0;
    // Runs text as a program of its own, or inside a program paused at a
    // stop that takes code; completion is called on the engine thread when
    // a run of its own ends. False when the engine refused.
    virtual bool RunCode(const juce::String& text, MotionEngine::CompletionFn completion) = 0;
    // Hands a command record to the engine's immediate list, which sends it
    // to the controller at once.
    virtual void QueueImmediate(std::unique_ptr<MotionCmd::Data> record) = 0;

    // A controller is connected and its firmware accepted.
    virtual bool IsReady() = 0;
    // No run, jog or text is going on.
    virtual bool IsEngineIdle() = 0;
    // The output word the controller last reported (bit n = output n + 1).
    virtual uint32_t GetOutputWord() = 0;
    // The spindle speed as the controller reports it set, signed by
    // direction (above 0 clockwise); 0 when standing or unknown.
    virtual double GetSpindleSpeed() = 0;
    // The machine position the controller reports; unset axes when unknown.
    virtual AxisVector GetMachinePosition() = 0;
};

// The modal target coordinates dialog (its window comes with the dialogs).
class CoordDialogPort {
public:
    virtual ~CoordDialogPort() = default;

    // Shows the dialog named name in a window titled title, with the nine
    // axis values X .. W in display units, and returns at once. onClosed is
    // called on the message thread when the dialog is dismissed: 2 OK (the
    // dialog has stored "_coord_x_dlg" .. "_coord_w_dlg" in millimetres and
    // degrees and "_coord_x_en_dlg" .. "_coord_w_en_dlg"), 1 Cancel, 0 the
    // window's close button.
    virtual void Open(const juce::String& title, const juce::String& name, const std::array<double, 9>& values,
                      std::function<void(int result)> onClosed) = 0;
};

// The program's own dialog, installed by the part that owns it; a scripts
// object made without one uses it (null: none installed).
void SetCoordDialogPort(CoordDialogPort* port);
CoordDialogPort* InstalledCoordDialogPort();

// Modifier key flags as the key bindings use them.
namespace ScriptKeys {
inline constexpr int kShift = 1;
inline constexpr int kCtrl = 2;
inline constexpr int kAlt = 4;
} // namespace ScriptKeys

// The program's reader of the modifier keys held now (ScriptKeys flags),
// installed by the shell at start-up; a scripts object made without a
// reader of its own uses it. Null removes it: then none count as held.
// Any thread sets it; it is called on the message thread.
using HeldModifierKeysFn = int (*)();
void SetHeldModifierKeysSource(HeldModifierKeysFn source);
// The installed reader's answer now; 0 without one.
int InstalledHeldModifierKeys();

// The desktop: the keys held right now and the editor of a file.
struct ScriptDesktop {
    // The modifier keys held now (ScriptKeys flags); empty: the installed
    // source (InstalledHeldModifierKeys), none held without one (no window
    // side, as in the tools and tests).
    std::function<int()> modifierKeys;
    // Opens an existing file with the desktop's editor for it and answers
    // whether that could be asked; empty: xdg-open, started without a shell.
    std::function<bool(const juce::File& file)> openFile;
};
