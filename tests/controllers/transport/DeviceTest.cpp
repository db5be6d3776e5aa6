// Opening and identifying a board, the status requests and the USB serial
// strings, over a scripted link with the board model behind it.
#include "controllers/support/ScriptedLink.h"
#include "controllers/transport/ControllerDevice.h"

#include <gtest/gtest.h>

using fakeboard::BoardModel;
using fakeboard::Receive;
using fakeboard::ScriptedLink;

namespace {

// A scripted link with a board model behind it. The link points at the board held here, so this
// must outlive the device opened over it; the tests declare it first for that reason.
struct BoardLink {
    explicit BoardLink(fakeboard::Identity identity = {}) : board(identity)
    {
        auto owned = std::make_unique<ScriptedLink>(&board);
        // Still points at the link after Open has passed ownership on, so a test can script the
        // device's later exchanges.
        link = owned.get();
        pending = std::move(owned);
    }
    // Moves the link out, so it works once for each BoardLink.
    ControllerDevicePtr Open(int serial, int transport = kTransportUsb, int subType = 6)
    {
        return DevOpenOver(std::move(pending), transport, subType, serial);
    }

    BoardModel board;
    ScriptedLink* link = nullptr;
    std::unique_ptr<ScriptedLink> pending;
};

} // namespace

TEST(DevOpen, IdentifiesTheBoardAndPollsOnce)
{
    fakeboard::Identity identity;
    identity.subType = 8;
    identity.serial = 4242;
    identity.version = 20180612;
    identity.bufferSize = 64;
    BoardLink b(identity);
    ControllerDevicePtr device = b.Open(4242);
    ASSERT_NE(device, nullptr);
    // The sub type passed to Open was 6; the board's own answer wins.
    EXPECT_EQ(device->SubType, 8);
    EXPECT_EQ(device->Serial, 4242);
    EXPECT_EQ(device->VersionMain, 20180612);
    EXPECT_EQ(device->VersionBoot, 0);
    EXPECT_EQ(device->bufferSize, 64);
    // The serial is at offset 12 of the reply, which is offset 4 here.
    EXPECT_EQ(Frame::GetI32(device->identify, 4), 4242); // the identify block keeps reply bytes 8..43
    ASSERT_EQ(b.link->sent.size(), 2u);
    EXPECT_EQ(b.link->sent[0][Frame::kParam2], kStatusIdentify);
    EXPECT_EQ(b.link->sent[1][Frame::kParam2], kStatusPoll);
    // One less than the buffer size of 64, even with nothing queued.
    EXPECT_EQ(Frame::GetU16(device->status, 0), 63); // free slots of the empty buffer
}

// The identity is left at its defaults, whose serial is 123; the tests below count on that number
// too.
TEST(DevOpen, SerialMinusOneAdoptsTheBoardsSerial)
{
    BoardLink b;
    ControllerDevicePtr device = b.Open(-1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->Serial, 123);
}

TEST(DevOpen, AnotherSerialClosesTheDevice)
{
    BoardLink b;
    EXPECT_EQ(b.Open(124), nullptr);
}

TEST(DevOpen, ADuplicateIdentifyIsTriedOnceMore)
{
    BoardLink once;
    // The first receive reports a duplicate, so the identify goes out again and Deliver hands over
    // the board's answer. The poll that follows finds the script used up, which means Deliver as
    // well.
    once.link->script = {Receive::Duplicate, Receive::Deliver};
    ControllerDevicePtr device = once.Open(123);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->DuplicateCnt, 1);

    BoardLink twice;
    // A second duplicate in a row is not retried, though the board behind the link would have
    // answered.
    twice.link->script = {Receive::Duplicate, Receive::Duplicate};
    EXPECT_EQ(twice.Open(123), nullptr);
}

TEST(DevOpen, NoAnswerGivesNoDevice)
{
    // With neither a board nor a script, receives time out. The two calls after this one cover a
    // missing link and a transport number that names no transport.
    auto link = std::make_unique<ScriptedLink>();
    EXPECT_EQ(DevOpenOver(std::move(link), kTransportUsb, 6, 123), nullptr);
    EXPECT_EQ(DevOpenOver(nullptr, kTransportUsb, 6, 123), nullptr);
    EXPECT_EQ(DevOpen(9, 123, 0, 0), nullptr);
}

TEST(DevOpen, ANetworkBoardGetsItsRealSubType)
{
    fakeboard::Identity identity;
    identity.subType = 7;
    BoardLink b(identity);
    // The generic sub type is what the caller knows of a network board; the identify reply puts 7
    // in its place.
    ControllerDevicePtr device = b.Open(123, kTransportUdp, kSubTypeGeneric);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->SubType, 7);
    EXPECT_EQ(device->Type, kTransportUdp);
}

TEST(DevRequestStatus, CopiesTheStatusAndFetchesAWaitingExtendedBlock)
{
    BoardLink b;
    ControllerDevicePtr device = b.Open(123);
    ASSERT_NE(device, nullptr);
    b.board.raw[0] = 555;
    // A block that is not empty is what the board reports as waiting, and the one call below then
    // fetches it with a second request.
    b.board.extendedBlock.assign(492, 0);
    b.board.extendedBlock[4] = 7; // index 7 (block offset 4 is reply offset 12)
    EXPECT_EQ(DevRequestStatus(device.get()), kDevOk);
    // The status block starts at reply offset 8, so this value was at 20 in the reply.
    EXPECT_EQ(Frame::GetI32(device->status, 12), 555);
    EXPECT_TRUE(device->extendedNew);
    EXPECT_EQ(Frame::GetI32(device->extended, 4), 7);
    EXPECT_EQ(b.link->sent.back()[Frame::kParam2], kStatusExtended);
}

TEST(DevRequestStatus, ADuplicateOrAFailureCopiesNothing)
{
    BoardLink b;
    ControllerDevicePtr device = b.Open(123);
    ASSERT_NE(device, nullptr);
    // Kept for comparison: the board's state changes below, so an unchanged number proves that
    // nothing was copied.
    const uint16_t before = Frame::GetU16(device->status, 0);
    b.link->script = {Receive::Duplicate};
    b.board.queue.push_back(fakeboard::Bytes(512, 0)); // the board would report one slot less
    EXPECT_EQ(DevRequestStatus(device.get()), kDevDuplicate);
    EXPECT_EQ(Frame::GetU16(device->status, 0), before);
    // A fifth send would get through to the board, so expecting kDevNoReply also holds the request
    // to four tries at most.
    b.link->failSends = 4;
    EXPECT_EQ(DevRequestStatus(device.get()), kDevNoReply);
    EXPECT_EQ(Frame::GetU16(device->status, 0), before);
    EXPECT_EQ(DevRequestStatus(nullptr), kDevNoDevice);
}

TEST(DevCmd45, SendsTheCodeAndTheId)
{
    BoardLink b;
    ControllerDevicePtr device = b.Open(123);
    ASSERT_NE(device, nullptr);
    // The last argument lands at byte 4 and the middle one at offset 8 as 32 bits; -1 shows that
    // its sign survives.
    EXPECT_EQ(DevCmd45(device.get(), -1, 1), kDevOk);
    const fakeboard::Bytes& frame = b.link->sent.back();
    EXPECT_EQ(frame[Frame::kCommand], 0x45);
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(frame[5], 0);
    EXPECT_EQ(Frame::GetI32(frame.data(), 8), -1);
    EXPECT_EQ(Frame::GetI32(frame.data(), 12), 0);
}

TEST(DevOpenUsbDevice, AFirstGenerationBootloaderOpensWithoutAnExchange)
{
    // No board is attached, so an exchange would find no answer; the device is filled from the USB
    // identity alone.
    auto link = std::make_unique<ScriptedLink>();
    ScriptedLink* raw = link.get();
    UsbIdentity usb{kSubTypeBootloaderV1, 4660, false, kBoardVendorId, kBoardProductId, 3, 0x0201};
    ControllerDevicePtr device = DevOpenUsbDeviceOver(std::move(link), usb);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->replyLength, Frame::kBootloaderReplySize);
    EXPECT_EQ(device->ResponseTimeout, 100);
    EXPECT_EQ(device->RequestTimeout, 10);
    EXPECT_EQ(device->Serial, 4660);
    EXPECT_EQ(device->bus, 3);
    EXPECT_EQ(device->portPath, 0x0201u);
    EXPECT_TRUE(raw->sent.empty());
}

TEST(DevOpenUsbDevice, ABoardIsIdentifiedWithBothVersions)
{
    fakeboard::Identity identity;
    identity.version = 20200101;
    identity.versionBoot = 20190505;
    BoardLink b(identity);
    UsbIdentity usb{7, 123, true, kBoardVendorId, kBoardProductId, 1, 0x04};
    ControllerDevicePtr device = DevOpenUsbDeviceOver(std::move(b.pending), usb);
    ASSERT_NE(device, nullptr);
    // A board found on USB is asked for both versions in one request, where the plain open sends
    // kStatusIdentify.
    EXPECT_EQ(b.link->sent[0][Frame::kParam2], kStatusIdentifyVersions);
    EXPECT_EQ(device->VersionMain, 20200101);
    EXPECT_EQ(device->VersionBoot, 20190505);
    EXPECT_TRUE(device->bootloader);

    BoardLink other;
    // The model still answers with 123, and a board whose serial differs from the one read on the
    // bus is refused.
    usb.serial = 999;
    EXPECT_EQ(DevOpenUsbDeviceOver(std::move(other.pending), usb), nullptr);
}

TEST(UsbSerialText, NamesTheSubType)
{
    struct Case {
        const char* text;
        int subType;
        bool bootloader;
    };
    // Two forms are told apart. Twelve characters without a dot go by the first eight, and a
    // thirteenth makes the text unknown. With a dot, the seven characters before it decide:
    // 0003009 gives 6, and a leading 9 gives the same sub type with the bootloader flag. What
    // follows the dot is not checked, so "900300d." still counts.
    const Case cases[] = {
        {"000000010001", 2, false},     {"000000020001", 3, false},     {"0000000100011", 0, false},
        {"00000003ABCD", 4, false},     {"0003009.00000001", 6, false}, {"0003004.00000001", 7, false},
        {"000300e.00000001", 8, false}, {"000300d.00000001", 9, false}, {"9003009.00000001", 6, true},
        {"9003004.00000123", 7, true},  {"900300e.1", 8, true},         {"900300d.", 9, true},
        {"0003000.5", 5, false},        {"9003000.5", 5, true},         {"0003001.5", 0, false},
        {"", 0, false},                 {"0003", 0, false},
    };
    for (const Case& c : cases) {
        // Starts out wrong, so a call that leaves the flag alone fails the test, also for unknown
        // texts.
        bool bootloader = !c.bootloader;
        EXPECT_EQ(DevModelFromSerialText(c.text, bootloader), c.subType) << c.text;
        EXPECT_EQ(bootloader, c.bootloader) << c.text;
    }
    bool bootloader = true;
    EXPECT_EQ(DevModelFromSerialText(nullptr, bootloader), 0);
    EXPECT_FALSE(bootloader);
}

TEST(UsbSerialText, MatchesEightDigitsExactly)
{
    EXPECT_TRUE(DevSerialTextMatches("0003009.00000123", 123));
    // Nine digits, the first eight of which read 123: comparing a prefix would wrongly match here.
    // As a whole number they are 1234, and that is refused below too.
    EXPECT_FALSE(DevSerialTextMatches("0003009.000001234", 123));
    EXPECT_FALSE(DevSerialTextMatches("0003009.000001234", 1234));
    EXPECT_TRUE(DevSerialTextMatches("0003009.00001234", 1234));
    EXPECT_FALSE(DevSerialTextMatches("0003009.0000123", 123));
    EXPECT_FALSE(DevSerialTextMatches("0003009", 123));
    // Here -1 is not a wildcard, unlike the serial given to DevOpenOver.
    EXPECT_FALSE(DevSerialTextMatches("0003009.00000123", -1));
}

TEST(UsbSerialText, NoBoardOnTheBusGivesNoDevice)
{
    // The test machines have none of the maker's boards plugged in; a search
    // for one must come back empty rather than fail in another way.
    UsbIdentity usb;
    EXPECT_EQ(DevOpenUsbBySerial(1, usb), nullptr);
    EXPECT_EQ(DevOpen(kTransportUsb, 1, 0, 0), nullptr);
    // Set to a value the call must overwrite, so the 0 below shows that it is written even when no
    // board is found.
    int subType = -1;
    EXPECT_EQ(DevOpenUsbDevice(kBoardVendorId, kBoardProductId, 0, 0, subType), nullptr);
    EXPECT_EQ(subType, 0);
}
