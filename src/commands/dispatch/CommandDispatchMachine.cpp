// Command::Execute for the Machine menu: run control, options, overrides,
// outputs, the machine scripts, the camera offset, the controller's
// maintenance requests, and the jog commands.
#include "commands/dispatch/Command.h"

#include "hooks/MainFormHooks.h"
#include "commands/table/CommandIds.h"
#include "interpreter/machine/ControllerFactory.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>

namespace {

// Overrides are factors, with 1.0 for 100 %. One step is ten percentage points, and the two limits
// are 1 % and 250 %.
constexpr double kOverrideStep = 0.1;
constexpr double kOverrideMin = 0.01;
constexpr double kOverrideMax = 2.5;
// The lowest jog speed, and also the value from which a speed that is not a number starts again.
constexpr double kMinJogSpeed = 0.01;
constexpr double kJogSpeedFactor = 1.1;
// Compared with the controller type before the board memory check and the revert. It is unrelated
// to command id 258, which happens to have the same number.
constexpr int kBoardType = 258;
// The board needs this long to restart before it can be reached again.
constexpr int kBoardRestartMs = 1000;

void Log(const juce::String& text) { MainFormHooks::PostLog(text); }

juce::String Text(const char* key) { return TranslateWithDefault(key); }

// A program starts only from a preview that succeeded: until then a start
// is refused with the preview's reason.
bool PreviewRefusesStart(const CommandPorts& ports)
{
    if (ports.preview == nullptr)
        return false;
    // An empty reason allows the start. Otherwise the reason is shown here, so the callers only
    // have to skip their start.
    const juce::String why = ports.preview->StartRefusal();
    if (why.isEmpty())
        return false;
    MainFormHooks::ShowMessage(Text("Error"), why);
    return true;
}

// The "To Value ..." commands, each followed by its "Axis To Zero" submenu.
bool IsToValueCommand(int id)
{
    return id == 884 || id == 907 || id == 928 || id == 948 || id == 964 || id == 993;
}
bool IsAxisToZeroSubmenu(int id)
{
    return id == 885 || id == 908 || id == 929 || id == 949 || id == 965 || id == 994;
}

// The script commands that run under their own id.
bool IsScriptCommand(int id)
{
    struct Span {
        int first, last;
    };
    // Both ends of a span are included. The "To Value" ids and their submenus, such as 884 and
    // 885, are left out because they need a CommandValue; ids in other gaps, such as 904, are
    // declined.
    static constexpr Span kSpans[] = {
        {882, 883}, {886, 903}, {905, 906}, {909, 924}, {926, 927}, {930, 944}, {946, 947},
        {950, 960}, {962, 963}, {966, 978}, {982, 992}, {995, 1006}, {1008, 1011},
    };
    for (const Span& span : kSpans)
        if (id >= span.first && id <= span.last)
            return true;
    return false;
}

double ClampJogSpeed(double speed)
{
    // The upper limit is applied last, so motionMaxSpeed wins even if it is below 0.01. A speed
    // that is not a number would pass through both calls unchanged, so callers must test for that
    // first.
    return std::min(std::max(speed, kMinJogSpeed), theSettings.motionMaxSpeed);
}

// A plain function that captures nothing, because it also runs after a delay. It looks the command
// object up again at that moment and does nothing if the object has gone.
void ReconnectTheCommand()
{
    if (Command* command = theCommand.load()) {
        // The settings are read when the reconnect happens, not when it was scheduled, so a change
        // made during the delay is used. Kind and model both come from this one device number.
        const int32_t device = theSettings.connectionPrimaryDevice;
        if (MachinePort* machine = command->GetPorts().machine)
            machine->Connect(ControllerKindOf(device), ControllerModelOf(device), theSettings.connectionPrimarySerial,
                             theSettings.connectionPrimaryIP, theSettings.connectionPrimaryPort);
    }
}

} // namespace

void Command::ReconnectConfigured()
{
    ReconnectTheCommand();
}

// Finds the override and the first id of its group of three; the distance from that id then
// selects reset (0), up (1) or down (2). Id 246 is 245 + 1 and raises the feed.
void Command::StepOverride(int id)
{
    double* override = nullptr;
    int base = 0;
    if (id >= 240 && id <= 242) {
        override = &theSettings.speedTraverseOverride;
        base = 240;
    } else if (id >= 245 && id <= 247) {
        override = &theSettings.speedFeedOverride;
        base = 245;
    } else {
        // Takes every remaining id as the spindle's, which holds because the caller passes only
        // the nine override ids.
        override = &theSettings.speedSpindleOverride;
        base = 251;
    }
    // Done before the step, since a value that is not a number would survive the limits below. The
    // step then starts from 1.0, so up gives 1.1.
    if (!std::isfinite(*override)) {
        Log("Override " + juce::String(*override) + " is not a number; it is set back to 100 %");
        *override = 1.0;
    }
    switch (id - base) {
    case 0: *override = 1.0; break;
    // The limits cut a step short: 2.45 goes up to 2.5, and 0.05 goes down to 0.01. From 0.01 the
    // next step up gives 0.11.
    case 1: *override = std::min(*override + kOverrideStep, kOverrideMax); break;
    default: *override = std::max(*override - kOverrideStep, kOverrideMin); break;
    }
    // Of the three overrides only the spindle's has to be queued here. This also happens when the
    // value was already at its limit.
    if (base == 251 && ports.operations != nullptr)
        ports.operations->QueueSpindleSpeedUpdate();
}

bool Command::DispatchMachine(int id, const CommandValue* value, int flags, bool& result)
{
    MachinePort* machine = ports.machine;
    result = true;
    switch (id) {
    case 229:
        if ((flags & CommandFlags::kMenuOrButton) != 0)
            ToggleEmergencyStop();
        else
            EngageEmergencyStop();
        return true;
    case 230:
        // A refused start still counts as a handled command, so the result is true and the hook is
        // called.
        if (!PreviewRefusesStart(ports))
            WithOperations([&](CommandOperations& o) { o.Start(); });
        return true;
    case 231:
        // From 6 upward the control word is left alone, so a soft stop cannot replace an emergency
        // stop, whose values are 8 and 9.
        if (machine != nullptr && !machine->IsEngineIdle() && machine->GetCtrl() < 6)
            machine->SetCtrlStopSoftBegin();
        return true;
    case 232:
        if (machine != nullptr && !machine->IsEngineIdle()) {
            // Read once, so that both tests judge the same state even if the engine moves on in
            // between. One command both pauses (0) and resumes (2); any other value is left alone.
            const int ctrl = machine->GetCtrl();
            if (ctrl == 0)
                machine->SetCtrlPauseBegin();
            else if (ctrl == 2)
                machine->SetCtrlPauseEnd();
        }
        return true;
    case 234:
        theSettings.singleStepEnabled = theSettings.singleStepEnabled == 0 ? 1 : 0;
        GetEntry(id)->ticked = theSettings.singleStepEnabled != 0;
        return true;
    case 235:
        theSettings.pauseOptionalEnabled = theSettings.pauseOptionalEnabled == 0 ? 1 : 0;
        GetEntry(id)->ticked = theSettings.pauseOptionalEnabled != 0;
        return true;
    case 236:
        // Any non-zero value is switched to 0, and 0 is switched to 3, so a different non-zero
        // value is not restored.
        theSettings.ignoreLimits = theSettings.ignoreLimits != 0 ? 0 : 3;
        GetEntry(id)->ticked = theSettings.ignoreLimits > 0;
        return true;
    case 240: case 241: case 242: case 245: case 246: case 247: case 251: case 252: case 253:
        StepOverride(id);
        return true;
    case 248: case 254:
        if (MainWindowPort* window = ports.window) {
            const int panel = id == 248 ? 0 : 1;
            // The window itself holds the visible state; it is asked for it and told the opposite,
            // and no setting is involved.
            window->SetOverrideControlsVisible(panel, !window->AreOverrideControlsVisible(panel));
        }
        return true;
    case 256:
    case 258:
    case 259:
    case 260:
    case 261:
        // One check covers all five ways of starting, before any of them reaches the operations.
        if (PreviewRefusesStart(ports))
            return true;
        WithOperations([&](CommandOperations& o) {
            switch (id) {
            case 256: o.StartLoop(); break;
            case 258: o.StartFromSelectedLine(); break;
            case 259: o.StartFromBookmarkToBookmark(); break;
            case 260: o.StartFromBeginningToBookmark(); break;
            default: o.StartFromBookmarkToEnd(); break;
            }
        });
        return true;
    case 262: WithOperations([&](CommandOperations& o) { o.ToggleMist(); }); return true;
    case 263: WithOperations([&](CommandOperations& o) { o.ToggleFlood(); }); return true;
    case 264: WithOperations([&](CommandOperations& o) { o.ToggleSpindle(); }); return true;
    case 265: case 266: WithOperations([&](CommandOperations& o) { o.SetSpindleDirection(id); }); return true;
    default: break;
    }
    // Reached only by ids the switch did not claim. Outputs count from 0, so the first id of the
    // range toggles output 0.
    if (CommandId::kOutputs.Contains(id)) {
        WithOperations([&](CommandOperations& o) { o.ToggleOutput(id - CommandId::kOutputs.first); });
        return true;
    }
    (void)value;
    (void)flags;
    result = false;
    return false;
}

bool Command::DispatchMachineScripts(int id, const CommandValue* value, bool& result)
{
    CommandOperations* operations = ports.operations;
    result = true;
    if (IsToValueCommand(id)) {
        // Without a value there is nothing to run to. The id is still claimed, so a caller that
        // passes none gets true and no movement.
        if (value == nullptr || operations == nullptr)
            return true;
        if (!std::isfinite(value->value)) {
            Log("Command " + juce::String(id) + ": the value " + juce::String(value->value) + " is not a number");
            return true;
        }
        // RunToCoords receives only the id, so the values have to be in place before it is called.
        operations->SetCoordDialogValues(*value);
        operations->RunToCoords(id);
        return true;
    }
    if (IsAxisToZeroSubmenu(id)) {
        if (value == nullptr || operations == nullptr)
            return true;
        // Nine script ids follow each submenu id, one for each index. A larger index would run a
        // script that belongs to another command.
        if (value->index < 0 || value->index > 8) {
            Log("Command " + juce::String(id) + ": axis index " + juce::String(value->index) + " is not 0 .. 8");
            return true;
        }
        // For submenu 885, index 0 runs script 886 and index 8 runs 894. The script is run
        // directly and not through Execute, so the hook hears 885 and not the script's id.
        operations->RunMachineScript(id + 1 + value->index);
        return true;
    }
    if (IsScriptCommand(id)) {
        if (operations != nullptr)
            operations->RunMachineScript(id);
        return true;
    }
    result = false;
    return false;
}

void Command::ReadCameraOffset(int id)
{
    // The mark is all zero until one is taken, which would pass for a real position, so the flag
    // decides and not the value.
    if (!cameraMarkTaken) {
        MainFormHooks::ShowMessage(Text("Cmd/Camera Offset"), Text("Cmd/Mark the position first, then read it."));
        return;
    }
    const AxisVector current = ports.machine != nullptr ? ports.machine->GetMachinePosition() : AxisVector{};
    // The offset is the mark minus the present position: a mark at X 120 read at X 100 gives 20.
    // Without a machine the position is only a placeholder, which the test below turns away.
    const AxisVector d = cameraMark.Sub(current);
    if (ports.machine == nullptr || !d.AllSet()) {
        MainFormHooks::ShowMessage(Text("Cmd/Camera Offset"), Text("Cmd/The machine position is not known."));
        return;
    }
    // Id 1016 fills the first offset and 1017 the second.
    double* offset = id == 1016 ? theSettings.cameraOffset1 : theSettings.cameraOffset2;
    offset[0] = d.X;
    offset[1] = d.Y;
    // Z is the present height and not a difference: with the mark at Z 5 and the machine at Z 3, 3
    // is stored.
    offset[2] = current.Z;
}

bool Command::DispatchCameraAndController(int id, bool& result)
{
    MachinePort* machine = ports.machine;
    MainWindowPort* window = ports.window;
    result = true;
    switch (id) {
    case 1015: {
        const AxisVector position = machine != nullptr ? machine->GetMachinePosition() : AxisVector{};
        // Tested before the members are written, so a failed attempt keeps an earlier mark and its
        // flag.
        if (machine == nullptr || !position.AllSet()) {
            MainFormHooks::ShowMessage(Text("Cmd/Camera Offset"), Text("Cmd/The machine position is not known."));
            return true;
        }
        cameraMark = position;
        cameraMarkTaken = true;
        return true;
    }
    case 1016: case 1017: ReadCameraOffset(id); return true;
    case 1018: WithOperations([&](CommandOperations& o) { o.ShowCameraOffsetDialog(); }); return true;
    // Scales 0 to 100 down to 0 to 10, so 50 gives 5. The constant 100.0 keeps the division in
    // floating point.
    case 1020: theSettings.displayCamScale = theSettings.displayCamSld / 100.0 * 10.0; return true;
    case 1122: WithOperations([&](CommandOperations& o) { o.ReloadUserDefined(); }); return true;
    case 1124: ReconnectConfigured(); return true;
    case 1125:
        if (machine != nullptr) {
            // The reconnect follows in both cases; the wait is only needed when the board really
            // restarts.
            const bool restarted = machine->RestartBoard();
            AfterDelay(restarted ? kBoardRestartMs : 0, &ReconnectTheCommand);
        }
        return true;
    case 1126: WithOperations([&](CommandOperations& o) { o.StartFirmwareUpdate(); }); return true;
    case 1128:
        if (window != nullptr) {
            // Set before the dialog is opened, so that its callback cannot clear the state first
            // and leave the window busy for good.
            window->SetBusy(true);
            // The callback captures nothing and looks up the command object and the window again,
            // since either may be gone by the time it runs.
            window->ShowControllerParameters([] {
                if (Command* command = theCommand.load())
                    if (MainWindowPort* owner = command->GetPorts().window)
                        owner->SetBusy(false);
            });
        }
        return true;
    case 1129:
        if (machine != nullptr && machine->GetControllerType() == kBoardType)
            machine->CheckBoardMemory();
        return true;
    case 1130:
        // The order of the tests matters: the revert is tried only on the matching controller
        // type, and only a revert that succeeded leads to the delayed reconnect.
        if (machine != nullptr && machine->GetControllerType() == kBoardType && machine->RevertBoardToV1())
            AfterDelay(kBoardRestartMs, &ReconnectTheCommand);
        return true;
    case 1136: WithOperations([&](CommandOperations& o) { o.ShowUserManual(); }); return true;
    case 1137: WithOperations([&](CommandOperations& o) { o.ShowGCodeManual(); }); return true;
    case 1141: WithOperations([&](CommandOperations& o) { o.CheckForUpdates(); }); return true;
    case 1142:
        if (window != nullptr)
            window->ShowLog();
        return true;
    case 1143:
        if (window != nullptr)
            window->ShowAbout();
        return true;
    default:
        result = false;
        return false;
    }
}

bool Command::DispatchJog(int id, const CommandValue* value, int flags, bool& result)
{
    MachinePort* machine = ports.machine;
    result = true;
    if (id >= CommandId::kJog.first && id <= CommandId::kJog.last) {
        if (machine == nullptr)
            return true;
        // Only an input pin starts these two with a mode and the set speed, raised to at least
        // 0.01. From a key or a menu they take the other branch like the rest of the jog ids.
        if ((id == 1146 || id == 1147) && (flags & CommandFlags::kInputPin) != 0)
            machine->StartJog(id == 1146 ? 1 : 2, std::max(theSettings.jogSpeed, kMinJogSpeed));
        else
            machine->StartJog(0, 0.0);
        return true;
    }
    switch (id) {
    case 1198:
        if (value == nullptr)
            return true;
        // Tested here because ClampJogSpeed does not stop a value that is not a number; the old
        // speed is kept.
        if (!std::isfinite(value->value)) {
            Log("Set Jog Speed: " + juce::String(value->value) + " is not a number");
            return true;
        }
        theSettings.jogSpeed = ClampJogSpeed(value->value);
        return true;
    case 1199: case 1200: {
        double speed = theSettings.jogSpeed;
        if (!std::isfinite(speed)) {
            Log("Jog speed " + juce::String(speed) + " is not a number; it starts again from the lowest");
            speed = kMinJogSpeed;
        }
        // The steps are proportional: 10 goes up to 11 and back down to about 10. From the lowest
        // speed, up gives 0.011, while down would give about 0.009 and is held at 0.01.
        theSettings.jogSpeed = ClampJogSpeed(id == 1199 ? speed * kJogSpeedFactor : speed / kJogSpeedFactor);
        return true;
    }
    default:
        // This is the last group, so an id declined here is left to OnlyCallsHook in Execute.
        result = false;
        return false;
    }
}
