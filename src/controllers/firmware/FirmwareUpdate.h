#pragma once
// The firmware update of a USB board, on the thread "Inst": find the board,
// ask the user, bring the board into its bootloader, upload the images of the
// maker's firmware package, restart the board and check that it answers
// again; the result goes to the message thread, which shows it, reconnects
// the controller and deletes the thread object once its thread has ended.
//
// Without a usable package the update ends at once with a message; nothing
// is sent to the board and the controller is left connected.
#include "controllers/firmware/FirmwarePackage.h"
#include "controllers/transport/ControllerDevice.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <random>

// Where the update finds the board again across its restarts.
struct FirmwareBoardPlace {
    uint16_t vid = kBoardVendorId;
    uint16_t pid = kBoardProductId;
    uint8_t bus = 0;
    uint64_t portPath = 0; // 0: any position
};

// How the update reaches the board and the user. The program's defaults use
// the USB transport, the machine state and the confirmation hook; the tests
// put a scripted bootloader and an answering user in their place.
struct FirmwareUpdateEnvironment {
    // Opens the board or bootloader at the place, as DevOpenUsbDevice does.
    std::function<ControllerDevicePtr(const FirmwareBoardPlace& place, int& subType)> open;
    // The connected board's place (the defaults for none or a network
    // board), disconnecting the controller.
    std::function<FirmwareBoardPlace()> takeBoard;
    // Shows the OK/Cancel question on the message thread without waiting and
    // calls answer once, on any thread, with true for OK.
    std::function<void(const juce::String& title, const juce::String& text, const juce::String& ok,
                       const juce::String& cancel, std::function<void(bool)> answer)>
        ask;
    // Waits; null waits on the update thread, ending early when it is asked
    // to exit.
    std::function<void(int milliseconds)> sleep;

    static FirmwareUpdateEnvironment Default();
};

// The confirmation the application shows: an asynchronous OK/Cancel alert.
// Without one every update is answered Cancel.
using FirmwareAskFn = void (*)(const juce::String& title, const juce::String& text, const juce::String& ok,
                               const juce::String& cancel, std::function<void(bool)> answer);
void SetFirmwareAskHook(FirmwareAskFn function);

class FirmwareUpdate : public juce::Thread {
public:
    // How long the worker waits for the user's answer before it takes Cancel.
    static constexpr int kAnswerLimitMs = 10 * 60 * 1000;

    FirmwareUpdate(FirmwareUpdateEnvironment environment, const juce::File& packageFile);
    ~FirmwareUpdate() override;

    void run() override;

    // 0 or an error code.
    int UploadV1(const FirmwareBoardPlace& place);
    int UploadV2(ControllerDevice& device);

    // The result of the run, set before it is posted.
    bool Succeeded() const { return success; }
    const juce::String& ResultText() const { return resultText; }
    bool Reconnects() const { return reconnect; }

private:
    // The whole sequence; sets success, resultText and reconnect.
    void Sequence();
    bool SequenceOnBoard(FirmwareBoardPlace& place, ControllerDevicePtr& device, int subType);
    bool Confirm(int subType, int serial);
    ControllerDevicePtr Reopen(const FirmwareBoardPlace& place, int attempts, int& subType);
    void Pause(int milliseconds);
    void SetProgress(double fraction);
    bool Fail(const juce::String& text);
    bool FailCode(const juce::String& code);

    int SendV1(ControllerDevice& device, int byte5);
    int SendBlocksV1(ControllerDevice& device, const uint8_t* keyReply, int failedCheck);
    int SendSegmentsV2(ControllerDevice& device, const uint8_t* keyReply);
    bool EncryptBlock(const uint8_t* keyReply, const FirmwareReplyLayout& layout, const uint8_t plain[],
                      uint8_t* out);
    void FillRandom(uint8_t* bytes, int count);

    FirmwareUpdateEnvironment environment;
    juce::File packageFile;
    FirmwarePackage package;
    std::mt19937 random;

    bool success = false;
    juce::String resultText;
    bool reconnect = true;
};

// Starts an update with the package file unless one is running: progress 0,
// busy overlay on, the thread started. False (nothing changed) while one runs.
bool FirmwareUpdateStart(const juce::File& packageFile,
                         FirmwareUpdateEnvironment environment = FirmwareUpdateEnvironment::Default());
// Ends a running update at shutdown: its thread is asked to exit (the board
// may stay in its bootloader, where the next update continues) and the
// object is deleted once the thread has ended; the result is not shown.
void FirmwareUpdateShutdown();
// Whether an update exists (from its start until its object is deleted).
bool FirmwareUpdateRunning();
// The package file the settings name (key "firmwarePackage" of the settings
// store); an empty file when none is set.
juce::File FirmwarePackageFromSettings();

// The completion on the message thread: busy overlay off, progress 0, the
// result shown, the controller reconnected, the thread object deleted after
// its thread has ended.
void FirmwareUpdateDoneCB(bool success, const juce::String& text, FirmwareUpdate* thread);
