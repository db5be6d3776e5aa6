/*
 * Runs a firmware update over USB on a worker thread. FirmwareUpdateStart registers and starts the
 * one update; its run goes through Sequence, which loads the package, takes the board from the
 * machine state, and lets SequenceOnBoard confirm, upload and restart. The result is posted to the
 * message thread, where FirmwareUpdateDoneCB shows it, reconnects and deletes the thread object.
 * FirmwareUpdateShutdown withdraws the registration instead, and a result still queued is then
 * dropped. The environment's functions stand between the sequence and the real board, dialog and
 * sleep.
 */
#include "controllers/firmware/FirmwareUpdate.h"
#include "controllers/firmware/FirmwareUpload.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/transport/BoardRequests.h"
#include "core/FunctionHook.h"
#include "settings/MySettings.h"
#include "settings/Translator.h"

#include <juce_events/juce_events.h>

#include <memory>

using FirmwareFrames::IsCurrentSubType;

namespace {

// Set from FirmwareUpdateStart until the update is destroyed or FirmwareUpdateShutdown takes it,
// so it also blocks a second start while a finished update awaits deletion.
std::atomic<FirmwareUpdate*> theFirmwareUpdate{nullptr};
// The completion the running update posts its result to.
using DoneFn = void (*)(bool success, const juce::String& text, FirmwareUpdate* thread);
std::atomic<DoneFn> theFirmwareDone{nullptr};
FunctionHook<FirmwareAskFn> askHook;

// Attempts for Reopen, each after a pause of kReopenWaitMs: 30 allow about 30 s of pauses, 15
// about 15 s, plus the time the open calls take.
constexpr int kReopenAfterV1 = 30;
constexpr int kReopenAfterRestart = 15;
constexpr int kReopenWaitMs = 1000;
constexpr int kAnswerStepMs = 100;
constexpr int kStopWaitMs = 5000;

juce::String Translate(const juce::String& key)
{
    return theTranslator != nullptr ? theTranslator->Translate(key) : key;
}

juce::String FailureText(const juce::String& code)
{
    return "Firmware update failed unexpectedly! (" + code + ")\n\nPlease try again.";
}

// Reads the place and disconnects under one hold of the lock, so the device cannot change in
// between. The place is copied out first, as the device pointer should not be relied on after
// Disconnect. Without a USB device the place stays at its defaults.
FirmwareBoardPlace TakeConnectedBoard()
{
    FirmwareBoardPlace place;
    MachineState* const state = theMachineState;
    if (state == nullptr)
        return place;
    const MachineLock::ScopedLock held(state->lock);
    const ControllerDevice* const device = state->GetDevice();
    // A network board has no USB place: the update looks for any board.
    if (device != nullptr && device->Type == kTransportUsb)
        place = FirmwareBoardPlace{device->VID, device->PID, device->bus, device->portPath};
    state->Disconnect();
    return place;
}

// The user's answer, shared by the worker and the alert (which may outlive it).
struct Answer {
    std::atomic<bool> ok{false};
    juce::WaitableEvent given;
};

// The update posts its result from inside run, so the thread may still be finishing when the
// message thread gets here. Each try blocks for at most 50 ms, which keeps the message loop going.
void DeleteWhenEnded(FirmwareUpdate* thread)
{
    if (thread->waitForThreadToExit(50)) {
        delete thread;
        return;
    }
    // Never delete a running thread: look again later.
    juce::MessageManager::callAsync([thread] { DeleteWhenEnded(thread); });
}

} // namespace

void SetFirmwareAskHook(FirmwareAskFn function)
{
    askHook.Set(function);
}

FirmwareUpdateEnvironment FirmwareUpdateEnvironment::Default()
{
    FirmwareUpdateEnvironment environment;
    environment.open = [](const FirmwareBoardPlace& place, int& subType) {
        return DevOpenUsbDevice(place.vid, place.pid, place.bus, place.portPath, subType);
    };
    environment.takeBoard = &TakeConnectedBoard;
    // The answer has to be given in every case, or Confirm waits out its time limit; without a
    // hook it is an immediate no.
    environment.ask = [](const juce::String& title, const juce::String& text, const juce::String& ok,
                         const juce::String& cancel, std::function<void(bool)> answer) {
        if (const FirmwareAskFn function = askHook.Get())
            function(title, text, ok, cancel, std::move(answer));
        else
            answer(false);
    };
    return environment;
}

FirmwareUpdate::FirmwareUpdate(FirmwareUpdateEnvironment env, const juce::File& file)
    : juce::Thread("Inst"), environment(std::move(env)), packageFile(file), random(std::random_device{}())
{
}

FirmwareUpdate::~FirmwareUpdate()
{
    stopThread(kStopWaitMs);
    FirmwareUpdate* self = this;
    // Clears the registration only if it is still this update's; after FirmwareUpdateShutdown it
    // already is not, and a later update's entry must stay.
    if (theFirmwareUpdate.compare_exchange_strong(self, nullptr))
        theFirmwareDone.store(nullptr);
}

void FirmwareUpdate::Pause(int milliseconds)
{
    // Without a sleep function the thread's own wait is used, which notify can cut short at
    // shutdown.
    if (environment.sleep)
        environment.sleep(milliseconds);
    else
        wait(milliseconds);
}

void FirmwareUpdate::SetProgress(double fraction)
{
    MainFormHooks::SetProgressValue(fraction);
}

// Records the outcome that run will post, and returns false so that a step can fail in one return
// statement.
bool FirmwareUpdate::Fail(const juce::String& text)
{
    success = false;
    resultText = text;
    return false;
}

bool FirmwareUpdate::FailCode(const juce::String& code)
{
    return Fail(FailureText(code));
}

void FirmwareUpdate::run()
{
    Sequence();
    const DoneFn done = theFirmwareDone.load();
    if (done == nullptr)
        return;
    // Copied out because the posted call runs later, when this object may be gone. The call
    // compares self with the registered update before anything uses it.
    const bool ok = success;
    const juce::String text = resultText;
    // An update ended by the shutdown is no longer the module's: its result
    // is not shown.
    juce::MessageManager::callAsync([done, ok, text, self = this] {
        if (theFirmwareUpdate.load() == self)
            done(ok, text, self);
    });
}

// Asks on the message thread while the worker waits here. No ask function, a failed post, an exit
// request and the time limit all count as a no.
bool FirmwareUpdate::Confirm(int subType, int serial)
{
    if (!environment.ask)
        return false;
    const juce::String text = "USB Controller " + juce::String(subType == kSubTypeBootloaderV1 ? "v1" : "v2")
        + " with serial number " + juce::String(serial)
        + " will be updated.\n\nDo not disconnect power or USB cable.";
    auto answer = std::make_shared<Answer>();
    // A copy, so that the posted call does not reach into this object, which it may outlive.
    const auto ask = environment.ask;
    const bool posted = juce::MessageManager::callAsync([ask, text, answer] {
        ask(Translate("Firmware"), text, Translate("OK"), Translate("Cancel"), [answer](bool ok) {
            // Stored before the signal, so the worker finds the answer once it wakes.
            answer->ok.store(ok);
            answer->given.signal();
        });
    });
    if (!posted)
        return false;
    // Waiting in 100 ms steps lets an exit request be noticed soon, without an answer.
    for (int waited = 0; waited < kAnswerLimitMs && !threadShouldExit(); waited += kAnswerStepMs)
        if (answer->given.wait(kAnswerStepMs))
            return answer->ok.load();
    return false;
}

// Pauses before each attempt, the first included, to give a restarting board time to come back.
// Null means the attempts ran out or the thread was told to exit; subType is passed on to each
// open call.
ControllerDevicePtr FirmwareUpdate::Reopen(const FirmwareBoardPlace& place, int attempts, int& subType)
{
    ControllerDevicePtr device;
    for (int attempt = 0; attempt < attempts && device == nullptr && !threadShouldExit(); ++attempt) {
        Pause(kReopenWaitMs);
        device = environment.open(place, subType);
    }
    if (device != nullptr)
        Pause(10);
    return device;
}

void FirmwareUpdate::Sequence()
{
    success = false;
    reconnect = false;
    juce::String problem;
    if (packageFile == juce::File())
        return (void)Fail("No firmware package is set: the update needs the firmware package file from the "
                          "board's maker. Nothing was sent to the controller.");
    if (!FirmwarePackage::Load(packageFile, package, problem))
        return (void)Fail("The firmware package " + packageFile.getFullPathName() + " cannot be used: " + problem
                          + ". Nothing was sent to the controller.");
    // Set only once the package has loaded: until here the connection was not touched, so the done
    // callback has nothing to restore.
    reconnect = true;
    FirmwareBoardPlace place = environment.takeBoard ? environment.takeBoard() : FirmwareBoardPlace();
    Pause(10);
    int subType = 0;
    ControllerDevicePtr device = environment.open(place, subType);
    // open can leave a subtype behind even when it returns no device, and that picks the message.
    if (device == nullptr)
        return (void)Fail(IsCurrentSubType(subType) ? "Halden3 (v2) controller is unavailable!"
                                                    : "USB controller not found!");
    // Ties later reopens to the port of the board just opened, even if the search began with an
    // empty place.
    place.bus = device->bus;
    place.portPath = device->portPath;
    if (SequenceOnBoard(place, device, subType)) {
        success = true;
        resultText = "Firmware update SUCCESS!";
    }
    // Gives up the board before the result is posted, because the done callback may connect to it
    // again. SequenceOnBoard may have left device null already.
    device.reset();
    Pause(10);
}

// A first-generation bootloader is upgraded first and then has to come back with a current
// subtype. A current board not in its bootloader is restarted into it, then the segments are
// uploaded and the board is restarted into its firmware. Codes name the failed step, with the
// upload's own code after the dot: UploadV2 returning 3 gives "9.3". The user is asked only after
// the serial and subtype have passed.
bool FirmwareUpdate::SequenceOnBoard(FirmwareBoardPlace& place, ControllerDevicePtr& device, int subType)
{
    if (device->Serial == 0)
        return Fail("Controller with serial 0 is not supported!");
    if (subType != kSubTypeBootloaderV1 && !IsCurrentSubType(subType))
        return Fail("USB controller not valid for update!");
    if (!Confirm(subType, device->Serial))
        return Fail("Firmware update canceled!");

    if (subType == kSubTypeBootloaderV1) {
        if (!package.hasV1)
            return Fail("The firmware package holds no image for the controller's first-generation bootloader.");
        // UploadV1 works from the place, not from this device, so the handle is released first.
        device.reset();
        const int code = UploadV1(place);
        if (code != 0)
            return FailCode("1." + juce::String(code));
        device = Reopen(place, kReopenAfterV1, subType);
        if (device == nullptr)
            return FailCode("2");
    }
    if (!IsCurrentSubType(subType))
        return FailCode("3");
    // Skipped when the board is already in its bootloader, whether found so or left so by the
    // first upload.
    if (!device->bootloader) {
        // The two guard values come from the package's GARD section; the restart after the upload
        // sends zeros instead.
        if (DevPrepareRequest(device.get(), kCmdRestart, package.guard1, package.guard2) != kDevOk)
            return FailCode("4");
        if (DevTransfer(device.get()) < 0)
            return FailCode("5");
        device.reset();
        device = Reopen(place, kReopenAfterRestart, subType);
        if (device == nullptr)
            return FailCode("6");
        if (!IsCurrentSubType(subType))
            return FailCode("7");
        if (!device->bootloader)
            return FailCode("8");
    }

    const int code = UploadV2(*device);
    if (code != 0)
        return FailCode("9." + juce::String(code));
    if (DevPrepareRequest(device.get(), kCmdRestart, 0, 0) != kDevOk)
        return FailCode("10");
    if (DevTransfer(device.get()) < 0)
        return FailCode("11");
    device.reset();
    device = Reopen(place, kReopenAfterRestart, subType);
    if (device == nullptr)
        return FailCode("12");
    if (!IsCurrentSubType(subType))
        return FailCode("13");
    // Still being in the bootloader after the restart means the new firmware did not start.
    if (device->bootloader)
        return FailCode("14");
    // One status exchange with the restarted board must succeed before the update counts as done.
    if (DevPrepareRequest(device.get(), kCmdStatus, 0, kStatusIdentifyVersions) != kDevOk)
        return FailCode("15");
    if (DevTransfer(device.get()) < 0)
        return FailCode("16");
    return true;
}

bool FirmwareUpdateStart(const juce::File& packageFile, FirmwareUpdateEnvironment environment)
{
    // The check and the store further down are separate steps, so calls have to come from one
    // thread.
    if (theFirmwareUpdate.load() != nullptr)
        return false;
    MainFormHooks::SetProgressValue(0.0);
    MainFormHooks::SetBusy(true);
    theFirmwareDone.store(&FirmwareUpdateDoneCB);
    auto* const update = new FirmwareUpdate(std::move(environment), packageFile);
    // Registered before the thread starts, since the posted result is shown only if it finds its
    // update here.
    theFirmwareUpdate.store(update);
    update->startThread();
    return true;
}

void FirmwareUpdateShutdown()
{
    // Taking the pointer out makes this function the owner and turns away a result already queued.
    FirmwareUpdate* const update = theFirmwareUpdate.exchange(nullptr);
    if (update == nullptr)
        return;
    theFirmwareDone.store(nullptr);
    update->signalThreadShouldExit();
    // Cuts short a Pause in progress; the exit flag alone would not wake it.
    update->notify();
    // A thread that does not end in time is left alone rather than killed.
    if (update->waitForThreadToExit(kStopWaitMs))
        delete update;
}

bool FirmwareUpdateRunning()
{
    return theFirmwareUpdate.load() != nullptr;
}

juce::File FirmwarePackageFromSettings()
{
    MySettings* const settings = theMySettings;
    const juce::String path = settings != nullptr ? settings->ReadText("firmwarePackage") : juce::String();
    // Without settings or an absolute path this is an empty File, which Sequence refuses before
    // touching the board.
    return juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
}

void FirmwareUpdateDoneCB(bool success, const juce::String& text, FirmwareUpdate* thread)
{
    juce::ignoreUnused(success);
    MainFormHooks::SetBusy(false);
    MainFormHooks::SetProgressValue(0.0);
    MainFormHooks::ShowMessage(Translate("Firmware"), text);
    // Reconnects only if the update had taken the connection; a call without a thread reconnects
    // as well.
    if (thread == nullptr || thread->Reconnects())
        if (MachineState* const state = theMachineState)
            state->ConnectConfigured();
    // Comes last, since Reconnects above still reads the object.
    if (thread != nullptr)
        DeleteWhenEnded(thread);
}
