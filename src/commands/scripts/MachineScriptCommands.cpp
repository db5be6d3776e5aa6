// The script commands of the Machine menu by group, the coordinate dialogs
// of the six "To ..." commands and the values of the "To Value ..." ones.
#include "commands/scripts/MachineScripts.h"

#include "hooks/MainFormHooks.h"
#include "core/Product.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <atomic>
#include <cmath>

namespace {

constexpr int kDialogOk = 2;
constexpr double kMmPerInch = 25.4;

// The "To ..." command of each dialog kind 1 .. 6, and the "To Value ..."
// command that runs the same script.
constexpr int kToDialogIds[] = {883, 906, 927, 947, 963, 992};
constexpr int kToValueIds[] = {884, 907, 928, 948, 964, 993};
constexpr int kKinds = 6;

// The kind of a "To ..." id, 0 for other ids.
int KindOfToDialog(int id)
{
    for (int k = 0; k < kKinds; ++k)
        if (kToDialogIds[k] == id)
            return k + 1;
    return 0;
}

constexpr const char* kAxisLetters = "xyzabcuvw";

juce::String DialogParameter(int axis, bool enable)
{
    return juce::String("_coord_") + kAxisLetters[axis] + (enable ? "_en_dlg" : "_dlg");
}

void SetSystemParameter(const juce::String& name, double value)
{
    theInterp.runtime.systemParams.Set(name.toStdString(), value, Interpreter::kSystemIdPlain, nullptr,
                                       Interpreter::kUnitPlain);
}

bool IsLinearAxis(int axis) { return axis < 3 || axis > 5; }

std::atomic<CoordDialogPort*> installedCoordDialog{nullptr};

double ValueOrZero(double value) { return std::isfinite(value) ? value : 0.0; }

} // namespace

void SetCoordDialogPort(CoordDialogPort* port)
{
    installedCoordDialog = port;
}

CoordDialogPort* InstalledCoordDialogPort()
{
    return installedCoordDialog.load();
}

// The runs of the Move group and of "As G28", "As G30" and "Reset THC"
// change nothing the preview shows; every other script command changes a
// position, an offset or the coordinate system, or homes or measures.
MotionEngine::CompletionFn MachineScripts::CompletionOf(int id) const
{
    const bool keepsPreview = (id >= 882 && id <= 903) || id == 922 || id == 923 || id == 924;
    return keepsPreview ? done : doneReload;
}

void MachineScripts::RunMachineScript(int id)
{
    if (const int kind = KindOfToDialog(id)) {
        OpenCoordDialog(kind);
        return;
    }
    RunScriptCommand(id, CompletionOf(id));
}

void MachineScripts::RunToCoordsOfKind(int kind)
{
    if (kind < 1 || kind > kKinds)
        return;
    const int id = kToDialogIds[kind - 1];
    RunScriptCommand(id, CompletionOf(id));
}

void MachineScripts::RunToCoords(int toValueCommandId)
{
    for (int k = 0; k < kKinds; ++k)
        if (kToValueIds[k] == toValueCommandId)
            RunToCoordsOfKind(k + 1);
}

void MachineScripts::SetCoordDialogValues(const CommandValue* value)
{
    if (value == nullptr)
        return;
    for (const bool enable : {false, true})
        for (int axis = 0; axis < 9; ++axis)
            SetSystemParameter(DialogParameter(axis, enable), 0.0);
    if (value->index < 0 || value->index > 8)
        return;
    SetSystemParameter(DialogParameter(value->index, false), value->value);
    SetSystemParameter(DialogParameter(value->index, true), 1.0);
}

// The group's current values X .. W in display units.
std::array<double, 9> MachineScripts::CoordDialogValues(int kind)
{
    Interpreter::InterpCls& interp = theInterp;
    const Interpreter::ModalState& modal = interp.runtime.modal;
    AxisVector values;
    values.Zero();
    switch (kind) {
    case 1:
    case 3: {
        const AxisVector position = machine.GetMachinePosition();
        if (interp.utils.ToWork(position, values, true) != 0)
            values.Zero();
        break;
    }
    case 2: values = machine.GetMachinePosition(); break;
    case 4: values = modal.workOffsets; break;
    case 5: values = modal.toolOffsets; break;
    case 6:
        if (const Interpreter::CoordinateSystemEntry* system = interp.setup.coordinateSystems.Get(modal.coordinateSystem))
            values = system->offsets;
        break;
    default: break;
    }
    const bool inch = theSettings.units == 1;
    std::array<double, 9> shown{};
    for (int axis = 0; axis < 9; ++axis) {
        const double v = ValueOrZero(values.GetAxis(axis));
        shown[static_cast<size_t>(axis)] = inch && IsLinearAxis(axis) ? v / kMmPerInch : v;
    }
    return shown;
}

void MachineScripts::OpenCoordDialog(int kind)
{
    if (kind < 1 || kind > kKinds)
        return;
    CommandEntry* entry = Entry(kToDialogIds[kind - 1]);
    if (entry == nullptr || !entry->enabled)
        return;
    if (EditScriptIfRequested(entry))
        return;
    CoordDialogPort* dialog = coordDialog != nullptr ? coordDialog : InstalledCoordDialogPort();
    if (dialog == nullptr) {
        MainFormHooks::PostLog("The target coordinates dialog is not available");
        return;
    }
    MainWindowPort* window = command.GetPorts().window;
    if (window != nullptr && !window->IsBusy())
        window->SetBusy(true);
    juce::String name;
    if (const CommandEntry* parent = Entry(entry->parentId))
        name = TranslateWithDefault(parent->displayName);
    while (name.endsWithChar(' ') || name.endsWithChar('.'))
        name = name.dropLastCharacters(1);
    // A dialog still open when this object goes is answered by nobody.
    std::weak_ptr<int> alive = lifeToken;
    dialog->Open(juce::String(Product::kName) + " " + name, name, CoordDialogValues(kind),
                      [this, alive, kind](int result) {
                          if (!alive.expired())
                              OnCoordDialogClosed(result, kind);
                      });
}

void MachineScripts::OnCoordDialogClosed(int result, int kind)
{
    if (MainWindowPort* window = command.GetPorts().window; window != nullptr && window->IsBusy())
        window->SetBusy(false);
    if (result == kDialogOk)
        RunToCoordsOfKind(kind);
    Refresh();
}
