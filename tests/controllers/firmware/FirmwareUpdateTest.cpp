/*
 * Runs whole firmware updates against the fake board and checks the text shown at the end and what
 * the board received. The fixture hands the update an environment whose functions open the fake
 * board, answer the question and add up sleep time, while hooks record messages and busy changes.
 * The update works in the background and needs the message loop for its question and its result,
 * so the tests keep dispatching messages until it ends or waits.
 */
#include "hooks/MainFormHooks.h"
#include "controllers/firmware/FakeBootloader.h"
#include "controllers/firmware/FirmwareUpdate.h"
#include "controllers/firmware/FirmwareUpload.h"
#include "support/TestSupport.h"

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

using fakeflash::Board;
using fakeflash::Mode;

namespace {

// What the update showed and how busy it made the main form.
struct Shown {
    // Guards the three lists, which the hooks fill and the tests read.
    std::mutex lock;
    std::vector<juce::String> titles;
    std::vector<juce::String> texts;
    std::vector<bool> busy;
};
// The hooks are free functions without access to the fixture, so what they see goes into this one
// static object. It keeps its contents from test to test until SetUp clears them.
Shown& Seen()
{
    static Shown shown;
    return shown;
}
void ShowMessage(const juce::String& title, const juce::String& text)
{
    const std::lock_guard<std::mutex> held(Seen().lock);
    Seen().titles.push_back(title);
    Seen().texts.push_back(text);
}
void SetBusy(bool busy)
{
    const std::lock_guard<std::mutex> held(Seen().lock);
    Seen().busy.push_back(busy);
}

// The text for the fake board's default serial 123 with a second-generation bootloader; a
// first-generation board is asked about as v1.
const char* const kQuestion =
    "USB Controller v2 with serial number 123 will be updated.\n\nDo not disconnect power or USB cable.";

class FirmwareUpdateRun : public ::testing::Test {
protected:
    // Can run more than once in a test: FailureTextsOfTheBoard calls it before each case to get a
    // new board and empty lists.
    void SetUp() override
    {
        {
            const std::lock_guard<std::mutex> held(Seen().lock);
            Seen().titles.clear();
            Seen().texts.clear();
            Seen().busy.clear();
        }
        MainFormHooks::SetShowMessage(&ShowMessage);
        MainFormHooks::SetSetBusy(&SetBusy);
        const fakeflash::Bytes bytes = fakeflash::MakePackage();
        korvtest::writeFile(packageFile(), std::string(bytes.begin(), bytes.end()));
        juce::String error;
        // Has to come before the board is made, because Board keeps its own copy of the package
        // for the keys and layouts.
        ASSERT_TRUE(FirmwarePackage::Load(packageFile(), package, error)) << error;
        board = std::make_unique<Board>(package);
    }
    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        MainFormHooks::SetSetBusy(nullptr);
    }

    juce::File packageFile() const { return folder.file("board.pkg"); }

    // The functions capture this and use the board of the moment, so the fixture must outlive the
    // update, and a board replaced by SetUp is picked up.
    FirmwareUpdateEnvironment Environment()
    {
        FirmwareUpdateEnvironment environment;
        environment.open = [this](const FirmwareBoardPlace& place, int& subType) { return board->Open(place, subType); };
        environment.takeBoard = [this] {
            ++disconnects;
            // An empty place has port path 0, which the fake board takes as anywhere, so the first
            // search is not tied to a port.
            return FirmwareBoardPlace();
        };
        environment.ask = [this](const juce::String& title, const juce::String& text, const juce::String& ok,
                                 const juce::String& cancel, std::function<void(bool)> answer) {
            askedOnMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
            questions.push_back(title + "|" + text + "|" + ok + "|" + cancel);
            // Answers within the call. StartWaitingForTheAnswer replaces this function to leave
            // the question open.
            answer(answerOk);
        };
        // Adds up the time instead of waiting, so a search of 15 s ends at once. The tests read
        // the sum after the update has ended.
        environment.sleep = [this](int ms) { slept += ms; };
        return environment;
    }

    // Runs an update to its end and answers the text it showed.
    juce::String Run(const juce::File& file)
    {
        // Fatal assertions cannot be used in a function that returns a value, hence EXPECT here
        // and the guarded reads of the lists below.
        EXPECT_TRUE(FirmwareUpdateStart(file, Environment()));
        EXPECT_TRUE(DispatchUntil([] { return !FirmwareUpdateRunning(); }));
        const std::lock_guard<std::mutex> held(Seen().lock);
        // One message and one busy pair are expected for an update, so a second Run in the same
        // test needs SetUp first.
        EXPECT_EQ(Seen().texts.size(), 1u);
        EXPECT_EQ(Seen().titles.size() == 1 ? Seen().titles[0] : juce::String(), "Firmware");
        EXPECT_EQ(Seen().busy, (std::vector<bool>{true, false}));
        // The progress is back at zero after success, cancel and failure alike.
        EXPECT_EQ(MainFormHooks::GetProgressValue(), 0.0);
        return Seen().texts.empty() ? juce::String() : Seen().texts.back();
    }

    // Runs the message loop until condition holds, for at most 20 s.
    template <typename Condition>
    static bool DispatchUntil(Condition condition)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Dispatches in slices of 5 ms, so the condition is looked at often and the calls the
        // update posts get their turn on this thread.
        while (!condition() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        // Asked again, so a condition that came true in the last slice still counts.
        return condition();
    }

    // Starts an update whose question stays open; answers the function that
    // gives the user's answer once the worker waits for it.
    std::function<void(bool)> StartWaitingForTheAnswer()
    {
        // The ask function owns a share of this slot, so it lives as long as the update keeps its
        // environment.
        auto pending = std::make_shared<std::function<void(bool)>>();
        FirmwareUpdateEnvironment environment = Environment();
        environment.ask = [pending](const juce::String&, const juce::String&, const juce::String&,
                                    const juce::String&, std::function<void(bool)> answer) { *pending = std::move(answer); };
        EXPECT_TRUE(FirmwareUpdateStart(packageFile(), environment));
        EXPECT_TRUE(DispatchUntil([&] { return static_cast<bool>(*pending); }));
        // Empty if the question did not come in time, which the callers check before they use it.
        return *pending;
    }

    // Counts the recorded requests by their command, which is byte 1 of a frame.
    int Count(int command) const
    {
        return static_cast<int>(std::count_if(board->requests.begin(), board->requests.end(),
                                              [command](const fakeflash::Bytes& frame) { return frame[1] == command; }));
    }

    korvtest::TempDir folder;
    FirmwarePackage package;
    std::unique_ptr<Board> board;
    std::vector<juce::String> questions;
    bool answerOk = true;
    bool askedOnMessageThread = false;
    // Atomic, so that takeBoard may count from another thread than the one that reads it.
    std::atomic<int> disconnects{0};
    int slept = 0;
};

} // namespace

TEST_F(FirmwareUpdateRun, UpdatesARunningBoardThroughItsBootloader)
{
    EXPECT_EQ(Run(packageFile()), "Firmware update SUCCESS!");
    EXPECT_EQ(disconnects.load(), 1);
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0], juce::String("Firmware|") + kQuestion + "|OK|Cancel");
    EXPECT_TRUE(askedOnMessageThread);
    // The guard request takes the board into its bootloader, and a plain restart brings it back to
    // the firmware after the last block.
    EXPECT_EQ(board->guardRestarts, 1);
    EXPECT_EQ(board->plainRestarts, 1);
    EXPECT_EQ(board->mode, Mode::Firmware);
    // 5 to 9 warm-up requests, none with a value the steps use.
    EXPECT_GE(board->warmups.size(), 5u);
    EXPECT_LE(board->warmups.size(), 9u);
    for (int value : board->warmups)
        EXPECT_TRUE(value != 0x3C && value != 0x69 && value != 0xA9 && value != 0xB7) << value;
    // The segments in order: 16 bytes first, then up to 256, each segment's last block flagged.
    ASSERT_EQ(board->blocks.size(), 5u);
    // The first segment has 300 bytes, sent as 16 + 256 + 28 at offsets 0, 0x10 and 0x110. The
    // second has 20, sent as 16 + 4. No block here spans two segments.
    const std::vector<std::pair<uint32_t, size_t>> expected = {
        {0x08004000, 16}, {0x08004010, 256}, {0x08004110, 28}, {0x08020000, 16}, {0x08020010, 4}};
    fakeflash::Bytes first, second;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(board->blocks[i].address, expected[i].first) << i;
        EXPECT_EQ(board->blocks[i].payload.size(), expected[i].second) << i;
        EXPECT_EQ(board->blocks[i].flags, (i == 2 || i == 4) ? 1 : 0) << i;
        // Blocks 0 to 2 belong to the first segment. Joined again, the decrypted payloads must
        // equal the package's bytes, so a wrong order or a lost block would show.
        fakeflash::Bytes& into = i < 3 ? first : second;
        into.insert(into.end(), board->blocks[i].payload.begin(), board->blocks[i].payload.end());
    }
    EXPECT_EQ(first, package.segments[0].bytes);
    EXPECT_EQ(second, package.segments[1].bytes);
    // The board is looked for at the place it was found first.
    for (size_t i = 1; i < board->places.size(); ++i) {
        EXPECT_EQ(board->places[i].bus, 1);
        EXPECT_EQ(board->places[i].portPath, 0x0302u);
    }
    // Port path 0 means any place: the first search has nothing to go by yet.
    EXPECT_EQ(board->places[0].portPath, 0u);
}

TEST_F(FirmwareUpdateRun, BoardAlreadyInItsBootloaderIsUpdatedWithoutTheSwitch)
{
    // Starts where the guard request would have taken it, so the switch falls away but the closing
    // restart is still needed.
    board->mode = Mode::BootloaderV2;
    EXPECT_EQ(Run(packageFile()), "Firmware update SUCCESS!");
    EXPECT_EQ(board->guardRestarts, 0);
    EXPECT_EQ(board->plainRestarts, 1);
    EXPECT_EQ(board->blocks.size(), 5u);
}

TEST_F(FirmwareUpdateRun, FirstGenerationBootloaderGetsItsImageFirst)
{
    board->mode = Mode::BootloaderV1;
    EXPECT_EQ(Run(packageFile()), "Firmware update SUCCESS!");
    // One question covers both uploads.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_TRUE(questions[0].contains("USB Controller v1 with serial number 123 will be updated."));
    ASSERT_EQ(board->blocks.size(), 8u); // 3 through the first generation, 5 through the second
    fakeflash::Bytes image;
    // The 600 bytes go out as 256, 256 and 88, without a short first block. The addresses count
    // from the start of the image: 0, 256, 512.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board->blocks[static_cast<size_t>(i)].command, FirmwareFrames::kCommandV1);
        EXPECT_EQ(board->blocks[static_cast<size_t>(i)].address, static_cast<uint32_t>(256 * i));
        image.insert(image.end(), board->blocks[static_cast<size_t>(i)].payload.begin(),
                     board->blocks[static_cast<size_t>(i)].payload.end());
    }
    EXPECT_EQ(board->blocks[2].flags, 1);
    EXPECT_EQ(image, package.imageV1);
    // The board restarts into its firmware after the first upload, so the switch to the
    // second-generation bootloader still has to follow.
    EXPECT_EQ(board->guardRestarts, 1);
    EXPECT_GE(slept, 1000); // the end of the first upload is waited for
}

TEST_F(FirmwareUpdateRun, CancelSendsNothingOfTheUpdateAndReconnects)
{
    answerOk = false;
    EXPECT_EQ(Run(packageFile()), "Firmware update canceled!");
    EXPECT_EQ(board->guardRestarts, 0);
    // Neither kind of restart was asked for, so the board goes on running its firmware.
    EXPECT_EQ(Count(0xEF), 0);
    EXPECT_EQ(Count(0xF3), 0);
    EXPECT_TRUE(board->blocks.empty());
}

TEST_F(FirmwareUpdateRun, BoardThatNeverComesBackIsFailureSix)
{
    board->comesBackAfterBootloaderSwitch = false;
    EXPECT_EQ(Run(packageFile()), "Firmware update failed unexpectedly! (6)\n\nPlease try again.");
    // One open finds the board, then 15 more look for it after the switch, with at least 15 s of
    // counted sleep in total.
    EXPECT_EQ(board->opensTried, 1 + 15);
    EXPECT_GE(slept, 15 * 1000);
}

TEST_F(FirmwareUpdateRun, WithoutAPackageNothingReachesTheBoard)
{
    const juce::String text = Run(juce::File());
    EXPECT_TRUE(text.startsWith("No firmware package is set")) << text;
    EXPECT_TRUE(board->requests.empty());
    // The package is checked before the board is searched for, taken or asked about.
    EXPECT_EQ(board->opensTried, 0);
    EXPECT_EQ(disconnects.load(), 0); // the controller stays connected
    EXPECT_TRUE(questions.empty());
}

TEST_F(FirmwareUpdateRun, DamagedPackageIsNamedAndNothingReachesTheBoard)
{
    fakeflash::Bytes bytes = fakeflash::MakePackage();
    // Byte 30 lies in the key data, so the sections stay readable and the CRC is what gives the
    // damage away.
    bytes[30] ^= 0xFF;
    korvtest::writeFile(folder.file("bad.pkg"), std::string(bytes.begin(), bytes.end()));
    const juce::String text = Run(folder.file("bad.pkg"));
    EXPECT_EQ(text, "The firmware package " + folder.file("bad.pkg").getFullPathName()
                        + " cannot be used: the package is damaged (CRC mismatch). Nothing was sent to the controller.");
    EXPECT_TRUE(board->requests.empty());
    EXPECT_EQ(disconnects.load(), 0);
}

TEST_F(FirmwareUpdateRun, FailureTextsOfTheBoard)
{
    struct Case {
        const char* what;
        std::function<void(Board&)> setup;
        const char* text;
    };
    // A board that is gone and one that does not open both give a null device; the sub-type that
    // Open reports is what sets them apart. Block 1 is the second one, so its refusal comes after
    // a block was accepted.
    const Case cases[] = {
        {"no board", [](Board& b) { b.mode = Mode::Gone; }, "USB controller not found!"},
        {"board that does not open", [](Board& b) { b.opens = false; }, "Halden3 (v2) controller is unavailable!"},
        {"serial 0", [](Board& b) { b.serial = 0; }, "Controller with serial 0 is not supported!"},
        {"rejected block", [](Board& b) { b.rejectBlock = 1; },
         "Firmware update failed unexpectedly! (9.20)\n\nPlease try again."},
        {"confirmation of another serial", [](Board& b) { b.confirmWrongSerial = true; },
         "Firmware update failed unexpectedly! (9.15)\n\nPlease try again."},
        {"first generation confirming another serial",
         [](Board& b) {
             // With this mode the wrong serial is met in the first generation's confirmation,
             // which has a failure number of its own.
             b.mode = Mode::BootloaderV1;
             b.confirmWrongSerial = true;
         },
         "Firmware update failed unexpectedly! (1.14)\n\nPlease try again."},
    };
    for (const Case& c : cases) {
        // The order matters: SetUp makes a new board, which the case then changes. Run also needs
        // the emptied lists, as it expects a single message.
        SetUp();
        c.setup(*board);
        EXPECT_EQ(Run(packageFile()), c.text) << c.what;
    }
}

TEST_F(FirmwareUpdateRun, FirstGenerationBootloaderNeedsItsImageInThePackage)
{
    const fakeflash::Bytes bytes = fakeflash::MakePackage(false);
    korvtest::writeFile(folder.file("v2.pkg"), std::string(bytes.begin(), bytes.end()));
    board->mode = Mode::BootloaderV1;
    EXPECT_EQ(Run(folder.file("v2.pkg")),
              "The firmware package holds no image for the controller's first-generation bootloader.");
    // The sub-type from Open is enough to see that the image is needed, so the update stops before
    // it sends a frame.
    EXPECT_TRUE(board->requests.empty());
}

TEST_F(FirmwareUpdateRun, StartingWhileAnUpdateRunsLeavesItAlone)
{
    const std::function<void(bool)> pending = StartWaitingForTheAnswer();
    ASSERT_TRUE(static_cast<bool>(pending)); // the worker waits for the answer
    EXPECT_FALSE(FirmwareUpdateStart(packageFile(), Environment()));
    {
        // The lock is held in this block alone. Kept during the dispatching below, it would block
        // the hooks, which take the same mutex, and the update could not end.
        const std::lock_guard<std::mutex> held(Seen().lock);
        EXPECT_EQ(Seen().busy, std::vector<bool>{true}); // the second start changed nothing
    }
    pending(false);
    EXPECT_TRUE(DispatchUntil([] { return !FirmwareUpdateRunning(); }));
    const std::lock_guard<std::mutex> held(Seen().lock);
    ASSERT_EQ(Seen().texts.size(), 1u);
    EXPECT_EQ(Seen().texts[0], "Firmware update canceled!");
}

TEST(FirmwareUpdateDefaults, WithoutAConfirmationHookTheAnswerIsCancel)
{
    // Starts as true, so the check also shows that the answer came, and that it came before ask
    // returned.
    bool answered = true;
    FirmwareUpdateEnvironment::Default().ask("Firmware", "text", "OK", "Cancel", [&](bool ok) { answered = ok; });
    EXPECT_FALSE(answered);
    EXPECT_EQ(FirmwarePackageFromSettings(), juce::File()); // no settings store here
}

TEST_F(FirmwareUpdateRun, ShutdownEndsAWaitingUpdateWithoutShowingIt)
{
    const std::function<void(bool)> pending = StartWaitingForTheAnswer();
    ASSERT_TRUE(static_cast<bool>(pending));
    // Ends the update while its worker still waits for the answer, so shutting down must not
    // depend on the user replying.
    FirmwareUpdateShutdown();
    EXPECT_FALSE(FirmwareUpdateRunning());
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20); // the posted result finds no update
    pending(true); // an answer after the end reaches nobody
    const std::lock_guard<std::mutex> held(Seen().lock);
    EXPECT_TRUE(Seen().texts.empty());
    // The late yes did not start the switch to the bootloader.
    EXPECT_EQ(board->guardRestarts, 0);
    FirmwareUpdateShutdown(); // nothing left to end
}
