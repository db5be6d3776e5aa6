#include "motion/lifecycle/Lifecycle.h"

#include "motion/lifecycle/ExportGate.h"

#include "controllers/board/BoardDriver.h"
#include "controllers/discovery/ControllerList.h"
#include "controllers/firmware/FirmwareUpdate.h"
#include "controllers/hid/HidDevice.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "controllers/sim/ControllerSim.h"
#include "converters/threads/ConverterThreads.h"
#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "motion/engine/MotionEngine.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <atomic>
#include <thread>

namespace AppLifecycle {

namespace {

std::atomic<bool> created{false};

// How long shutdown waits for other threads to let go of the kinematics.
constexpr int kKinematicsReleaseWaitMs = 1000;

KinematicsItem* ConfiguredKinematicsEntry()
{
    if (KinematicsItem* entry = KinematicsItem::FindById(theSettings.motionKinematics))
        return entry;
    return KinematicsItem::FindById(Kinematics_Trivial::kId);
}

void DeleteKinematics()
{
    InstallKinematics(nullptr);
    for (int waited = 0; !CollectRetiredKinematics() && waited < kKinematicsReleaseWaitMs; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

template <typename T>
void DeleteGlobal(std::atomic<T*>& global)
{
    delete global.exchange(nullptr);
}

} // namespace

// A changed id and changed parameters alike install a new object: changing
// the parameters of the object in use would race with the threads that
// convert positions through it.
void ApplyKinematicsSettings()
{
    KinematicsItem* entry = ConfiguredKinematicsEntry();
    if (entry == nullptr)
        return;
    std::unique_ptr<KinematicsBase> kinematics = entry->Create();
    kinematics->SetParameters(entry->GetParamValues());
    InstallKinematics(std::move(kinematics));
}

bool CreateSingletons()
{
    if (created.exchange(true))
        return false;
    AllowConverterStarts();
    theControllerList = new ControllerList();
    LoadKinematicsSettings();
    ApplyKinematicsSettings();
    theMachineState = new MachineState();
    RegisterBoardDriver();
    RegisterSimulatorDriver();
    // The engine owns the command ring; its thread starts here.
    theMotionEngine = new MotionEngine();
    return true;
}

void DeleteSingletons()
{
    if (!created.exchange(false))
        return;
    // No exported call of the host is inside any of them while they go.
    ExportGate::CloseAndDrain(ExportGate::kDrainTimeoutMs);
    // Imports and exports end before what they post to and read from goes.
    StopConverterThreads(ImportThread::kStopTimeoutMs);
    // A firmware update talks to its board on its own device; it ends first.
    FirmwareUpdateShutdown();
    DeleteGlobal(theMotionEngine);
    if (MachineState* state = theMachineState.exchange(nullptr)) {
        state->Disconnect();
        delete state;
    }
    DeleteKinematics();
    DeleteGlobal(theControllerList);
    theHidDevice.CloseAll();
    ExportGate::Reopen();
}

bool SingletonsExist() { return created.load(); }

juce::String PrepareMachineInterpreter(const juce::File& profileFolder)
{
    juce::String error = Interpreter::PrepareInterpreter(theInterp, profileFolder);
    theHidDevice.CloseAll();
    theHidDevice.LoadConfig();
    return error;
}

void ConnectConfiguredController()
{
    if (MachineState* state = theMachineState)
        state->ConnectConfigured();
}

} // namespace AppLifecycle
