/*
 * Takes a new settings record into the running program as a chain of port calls that ends in
 * Finish. A dialog result goes through ApplyNow, which replaces live and then joins Reinitialise,
 * where an import enters directly with live already replaced. WaitForBuffer polls through posted
 * calls, so control may return to the caller before done runs. The applying flag and the pending
 * record decide whether another OK starts at once or waits, and the code that sets applying also
 * begins the gate hold that Finish or the destructor ends.
 */
#include "settings_ui/apply/rules/SettingsApplier.h"

#include "settings_ui/apply/rules/SettingsChanges.h"

namespace SettingsApply {

ConnectTarget ConnectTargetOf(const SettingsData& s)
{
    ConnectTarget target;
    // The unsigned cast keeps the shift free of sign bits; the int16_t cast then restores the sign
    // of the upper half. 0x00020005 gives kind 2 and model 5, 0xffff0001 gives kind -1 and model
    // 1.
    const uint32_t device = static_cast<uint32_t>(s.connectionPrimaryDevice);
    target.kind = static_cast<int16_t>(device >> 16);
    target.model = static_cast<int>(device & 0xffffu);
    target.serial = s.connectionPrimarySerial;
    target.ip = s.connectionPrimaryIP;
    target.port = s.connectionPrimaryPort;
    return target;
}

SettingsApplier::SettingsApplier(Port& p, UiTick::RefreshGate& g, SettingsData& l)
    : port(p), gate(g), live(l), alive(std::make_shared<SettingsApplier*>(this))
{
}

// Posted calls may outlive the applier: clearing the shared cell tells them to do nothing. An
// apply cut off here does not reach Finish, so its gate hold is ended at this point.
SettingsApplier::~SettingsApplier()
{
    *alive = nullptr;
    if (applying)
        gate.EndApply();
}

void SettingsApplier::ApplyDialogResult(int result, const SettingsData& copy, Done done)
{
    if (result != 2) {
        if (done)
            done();
        return;
    }
    if (applying || pending != nullptr || port.IsMachineRunning()) {
        // The newest OK wins; its record waits for the machine to stop.
        if (pending == nullptr)
            port.Log("The machine is running: the new settings are applied once it has stopped.");
        pending = std::make_unique<SettingsData>(copy);
        pendingDone = std::move(done);
        // While an apply is under way no poll is started here: Finish starts it once it sees the
        // pending record.
        if (!applying)
            RetryHeldBack();
        return;
    }
    ApplyNow(copy, std::move(done));
}

void SettingsApplier::RetryHeldBack()
{
    std::weak_ptr<SettingsApplier*> weak = alive;
    port.CallAfter(kHoldBackPollMs, [weak] {
        const auto self = weak.lock();
        if (self == nullptr || *self == nullptr)
            return;
        SettingsApplier& applier = **self;
        if (applier.pending == nullptr || applier.applying)
            return;
        if (applier.port.IsMachineRunning()) {
            applier.RetryHeldBack();
            return;
        }
        // Moved out first: if the record stayed in pending, Finish would find it and have it
        // applied a second time.
        const std::unique_ptr<SettingsData> copy = std::move(applier.pending);
        applier.ApplyNow(*copy, std::move(applier.pendingDone));
    });
}

void SettingsApplier::ApplyNow(const SettingsData& copy, Done done)
{
    gate.BeginApply();
    applying = true;
    port.CloseProgram();
    // Copied before live is overwritten, since Reinitialise compares the old values with the new
    // ones.
    const SettingsData before = live;
    // The run-only mark belongs to the running program, not to the copy.
    const int32_t noSave = live.noSave;
    live = copy;
    live.noSave = noSave;
    if (!port.SaveSettings() && noSave == 0)
        port.Log("The settings could not be written to the settings file.");
    Reinitialise(before, Source::Dialog, std::move(done));
}

void SettingsApplier::Reinitialise(const SettingsData& before, Source source, Done done)
{
    if (!applying) {
        // An import holds the gate itself; the applier's Finish releases
        // its own hold only.
        gate.BeginApply();
        applying = true;
    }
    const bool kinematicsChanged = SettingsChanges::KinematicsChanged(before, live);
    const bool sceneChanged = SettingsChanges::SceneChanged(before, live) || kinematicsChanged;

    const ConnectTarget target = ConnectTargetOf(live);
    if (!port.Reconnect(target) && target.kind != 0)
        port.Log("The controller named in the settings did not connect.");
    if (source == Source::Dialog) {
        const float rotation[3] = {static_cast<float>(live.displayCameraRotationX),
                                   static_cast<float>(live.displayCameraRotationY),
                                   static_cast<float>(live.displayCameraRotationZ)};
        const float scale[3] = {static_cast<float>(live.displayCameraScaleX), static_cast<float>(live.displayCameraScaleY),
                                static_cast<float>(live.displayCameraScaleZ)};
        port.SetViewCamera(rotation, scale);
    }
    if (sceneChanged)
        port.RequestSceneRebuild();
    port.RestartTimers(live.displayRefresh, live.display3DRefresh);
    port.UpdateColours();
    port.SetWindowTitle(SettingsChanges::WindowTitle(live));
    const int installed = port.ApplyKinematics(kinematicsChanged);
    if (installed != live.motionKinematics)
        port.Log("Kinematics " + juce::String(live.motionKinematics) + " is not known: kinematics "
                 + juce::String(installed) + " is used.");
    const juce::String problem = port.PrepareInterpreter();
    if (problem.isNotEmpty())
        port.Log(problem);
    WaitForBuffer(port.NowMs(), std::move(done));
}

void SettingsApplier::WaitForBuffer(double since, Done done)
{
    // since stays the time of the first check, so the limit covers the whole chain: starting at
    // 1000 ms, a buffer that is not empty is polled again at 1495 and given up at 1500. An empty
    // buffer finishes within the first call.
    if (port.IsBufferEmpty() || port.NowMs() - since >= kBufferWaitMs) {
        Finish(std::move(done));
        return;
    }
    std::weak_ptr<SettingsApplier*> weak = alive;
    port.CallAfter(kBufferPollMs, [weak, since, done = std::move(done)]() mutable {
        if (const auto self = weak.lock(); self != nullptr && *self != nullptr)
            (*self)->WaitForBuffer(since, std::move(done));
    });
}

void SettingsApplier::Finish(Done done)
{
    port.RebuildStateTabs();
    port.ApplyUISizes();
    port.RebuildRecentFiles();
    // Cleared before done runs, so a callback that applies settings again is not held back by this
    // apply.
    applying = false;
    gate.EndApply();
    if (done)
        done();
    if (pending != nullptr)
        RetryHeldBack();
}

} // namespace SettingsApply
