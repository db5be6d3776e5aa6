/*
 * Checks how USB devices are turned into DeviceInfo records and sorted lists, using the fake
 * backend. A record can be filled from the descriptor alone, or through an open handle, which adds
 * the strings, the configuration string and the model. Boards are recognised by their serial text,
 * while PoKeys devices must also answer a request over the bulk endpoints. Each test creates its
 * own Backend before touching a device, because the records reach USB through whichever backend is
 * registered. The last test uses the program's real backend instead.
 */
#include "controllers/usb/DeviceInfo.h"
#include "controllers/usb/UsbDeviceList.h"
#include "controllers/usb/UsbIdentify.h"
#include "controllers/usb/FakeUsb.h"

#include <gtest/gtest.h>

namespace {

using fakeusb::Backend;
using fakeusb::Packet;

// A configuration string descriptor of the given length byte.
Packet ConfigString(uint8_t length)
{
    // At least two bytes are made even for a length of 0 or 1, since the length and type bytes are
    // written in any case.
    Packet raw(length < 2 ? 2 : length, 0);
    raw[0] = length;
    raw[1] = 3;
    return raw;
}

// A board as the list filter and the model table expect it, with a speed code of 3. The default
// length of 26 is enough for a serial to be read; a test passes a smaller one to suppress it.
fakeusb::Device& AddBoard(Backend& usb, const std::string& serialText, uint8_t configLength = 26,
                          uint8_t bus = 1, std::vector<uint8_t> ports = {4, 2})
{
    fakeusb::Device& board = usb.Add(0x2121, 0x2130, bus, std::move(ports), 3);
    Backend::SetStrings(board, "Maker", "Board", serialText);
    // Index 4 keeps the configuration string apart from indexes 1 to 3, which SetStrings uses.
    board.config.configurationIndex = 4;
    board.configStringRaw = ConfigString(configLength);
    return board;
}

// Identifies the device through a handle that lives only for this call, so the returned record
// must not depend on it.
DeviceInfo IdentifyOpen(Backend& usb, fakeusb::Device& device)
{
    DeviceInfo info;
    const UsbOpenDevice open(usb, Backend::Of(device));
    DeviceInfo::Identify(open.Get(), info);
    return info;
}

} // namespace

// The plain form drops leading zeros and uses lower-case digits; the padded one always has four.
// Speed codes outside 1 to 4 give an empty text.
TEST(UsbRecords, HexAndSpeedTexts)
{
    EXPECT_EQ(HexString16(0), "0");
    EXPECT_EQ(HexString16(0x2121), "2121");
    EXPECT_EQ(HexString16(0x0ABC), "abc");
    EXPECT_EQ(HexString16Padded(0x1d), "001d");
    EXPECT_EQ(UsbSpeedText(1), "1.5 Mbit/s (USB LowSpeed)");
    EXPECT_EQ(UsbSpeedText(2), "12 Mbit/s (USB FullSpeed)");
    EXPECT_EQ(UsbSpeedText(3), "480 Mbit/s (USB HighSpeed)");
    EXPECT_EQ(UsbSpeedText(4), "5000 Mbit/s (USB SuperSpeed)");
    EXPECT_EQ(UsbSpeedText(0), "");
    EXPECT_EQ(UsbSpeedText(5), "");
}

TEST(UsbRecords, FromUsbDeviceDescribesWithoutOpening)
{
    Backend usb;
    fakeusb::Device& board = AddBoard(usb, "0003009.00000077");
    // A device that refuses to open shows that the descriptor alone is used. The serial text
    // therefore stays empty although the device has one.
    board.opens = false;
    DeviceInfo info;
    info.serial = 5; // overwritten: the record starts afresh
    DeviceInfo::FromUsbDevice(Backend::Of(board), info);
    EXPECT_FALSE(info.reachable);
    EXPECT_EQ(info.kind, kKindUsbBoard);
    EXPECT_EQ(info.vid, 0x2121);
    EXPECT_EQ(info.bus, 1);
    EXPECT_EQ(info.portPath[0], 4);
    EXPECT_EQ(info.portPath[1], 2);
    // A zero ends the port path, here after ports 4 and 2.
    EXPECT_EQ(info.portPath[2], 0);
    EXPECT_EQ(info.location, "1.4.2");
    EXPECT_EQ(info.ident, "VID:0x2121 PID:0x2130 Path:1.4.2");
    EXPECT_EQ(info.speedText, "480 Mbit/s (USB HighSpeed)");
    EXPECT_TRUE(info.serialText.isEmpty());
    EXPECT_EQ(info.serial, 0);

    // Without a device the record is still reset, so nothing of the board described before is left
    // in it.
    DeviceInfo::FromUsbDevice(nullptr, info);
    EXPECT_EQ(info.vid, 0);
    EXPECT_TRUE(info.ident.isEmpty());
}

TEST(UsbRecords, KeyTextEndsAtTheBusWhenThePathDoesNotFit)
{
    Backend usb;
    fakeusb::Device& deep = usb.Add(0x1234, 0x5678, 3, {});
    // A negative count stands for a port path that could not be read, and the key then ends at the
    // bus number. A root device with no ports gives the same short form.
    deep.facts.portCount = -1;
    EXPECT_EQ(DeviceInfo::MakeKeyText(Backend::Of(deep), 0x1234, 0x5678), "VID:0x1234 PID:0x5678 Path:3");
    fakeusb::Device& root = usb.Add(0x1d6b, 0x0002, 2, {});
    DeviceInfo info;
    DeviceInfo::FromUsbDevice(Backend::Of(root), info);
    EXPECT_EQ(info.location, "2");
}

TEST(UsbRecords, BoardModelsFromTheSerialText)
{
    struct Case {
        const char* serialText;
        uint8_t configLength;
        int model;
        int serial;
    };
    // The text before the dot picks the model and the number after it is the serial. In the first
    // eight rows a leading 9 instead of 0 adds 256 to the model, as 49 becomes 305, and suppresses
    // the serial. A serial of -2147483649 is one below the 32-bit range and is read as 0, while
    // the model is still recognised.
    const Case cases[] = {
        {"0003009.00000042", 26, 49, 42},
        {"0003004.00001234", 26, 50, 1234},
        {"000300e.00000007", 26, 51, 7},
        {"000300d.00000008", 26, 52, 8},
        {"9003009.00001234", 26, 305, 0}, // bootloaders carry no identity
        {"9003004.00001234", 26, 306, 0},
        {"900300e.00001234", 26, 307, 0},
        {"900300d.00001234", 26, 308, 0},
        {"000000030001", 26, 33, 0},
        {"900000030001", 26, 34, 0},
        {"000000020001", 26, 17, 0},
        {"900000020001", 26, 18, 0},
        {"000000010001", 26, 1, 0},
        {"0003004.00001234", 9, 50, 0},   // configuration string too short: no serial
        {"0003004.x", 26, 50, 0},         // nothing after the dot to read
        {"0003004.-2147483649", 26, 50, 0},
        {"0003009", 26, 0, 0},            // not the prefix
        {"000000010001x", 26, 0, 0},      // whole strings compare whole
        {"", 26, 0, 0},
    };
    for (const Case& c : cases) {
        // A new backend for every row, so each board is the only device present.
        Backend usb;
        fakeusb::Device& board = AddBoard(usb, c.serialText, c.configLength);
        const DeviceInfo info = IdentifyOpen(usb, board);
        EXPECT_TRUE(info.reachable) << c.serialText;
        EXPECT_EQ(info.kind, kKindUsbBoard) << c.serialText;
        EXPECT_EQ(info.model, c.model) << c.serialText;
        EXPECT_EQ(info.serial, c.serial) << c.serialText;
        EXPECT_EQ(info.version, 0) << c.serialText;
        EXPECT_EQ(info.serialText, c.serialText);
        EXPECT_EQ(info.configString[0], c.configLength);
    }
}

TEST(UsbRecords, IdentifyReadsStringsConfigurationAndHidInterfaces)
{
    Backend usb;
    fakeusb::Device& keyboard = usb.Add(0x046d, 0xc31c, 1, {2});
    Backend::SetStrings(keyboard, "Logi\ntech", "Keyboard", "");
    // Of the three settings the two of class 3 (HID) count: their protocols 1 and 2 combine to 3.
    // Class 8 must not add its 0x50.
    keyboard.config.settings = {{3, 1}, {3, 2}, {8, 0x50}};
    keyboard.configStringRaw = Packet(40, 0x41);
    const DeviceInfo info = IdentifyOpen(usb, keyboard);
    EXPECT_TRUE(info.reachable);
    // This is the kind of a device that is not recognised as a board or PoKeys, and also that of a
    // reset record, so reachable is needed to tell the two apart.
    EXPECT_EQ(info.kind, kKindSimulator);
    EXPECT_EQ(info.manufacturer, "Logi?tech"); // control characters are not passed on
    EXPECT_EQ(info.product, "Keyboard");
    EXPECT_TRUE(info.serialText.isEmpty());
    EXPECT_TRUE(info.hasHid);
    EXPECT_EQ(info.hidProtocols, 3);
    EXPECT_EQ(info.configString[25], 0x41); // the first 26 bytes only
    EXPECT_EQ(info.model, 0);

    // Without a configuration there is no index to ask for, so the configuration string stays
    // empty although the fake still holds one.
    keyboard.hasConfig = false;
    const DeviceInfo bare = IdentifyOpen(usb, keyboard);
    EXPECT_FALSE(bare.hasHid);
    EXPECT_EQ(bare.configString[0], 0);

    DeviceInfo none;
    none.vid = 9;
    DeviceInfo::Identify(nullptr, none);
    EXPECT_EQ(none.vid, 0);
    EXPECT_FALSE(none.reachable);
}

TEST(UsbRecords, RevisionMarkMakesModel19)
{
    Backend usb;
    fakeusb::Device& board = AddBoard(usb, "000000020001");
    // The mark as built here: bytes 2 and 3 combine by XOR to 0xA0, and bytes 10 to 13 spell VER2.
    // It turns model 17 into 19; with VER3 the model stays 17.
    Packet raw = ConfigString(14);
    raw[2] = 0x55;
    raw[3] = 0xF5; // 0x55 ^ 0xF5 = 0xA0
    raw[10] = 'V';
    raw[11] = 'E';
    raw[12] = 'R';
    raw[13] = '2';
    board.configStringRaw = raw;
    EXPECT_EQ(IdentifyOpen(usb, board).model, 19);
    board.configStringRaw[13] = '3';
    EXPECT_EQ(IdentifyOpen(usb, board).model, 17);
    board.configStringRaw = raw;
    // The buffer still holds the whole mark, but a length of 13 covers only bytes 0 to 12, so the
    // final '2' no longer belongs to the string.
    board.configStringRaw[0] = 13; // length byte must exceed 13
    EXPECT_EQ(IdentifyOpen(usb, board).model, 17);
}

TEST(UsbRecords, PoKeysAnswersItsSerialAndType)
{
    struct Case {
        uint8_t type;
        int32_t replySerial;
        int model; // 0: reset record
    };
    // The last two rows are refused for different reasons: an unknown type byte, and a reply
    // serial that differs from the 31337 in the serial text. Both must leave a reset record, not a
    // half-filled one.
    const Case cases[] = {{' ', 31337, 4097}, {'&', 31337, 4113}, {'x', 31337, 0}, {' ', 31338, 0}};
    for (const Case& c : cases) {
        Backend usb;
        fakeusb::Device& pokeys = usb.Add(0x1DC3, 0x1001, 1, {3});
        Backend::SetStrings(pokeys, "PoLabs", "PoKeys57CNC", "PK.31337");
        pokeys.answer = [&](const uint8_t* request) {
            return std::vector<Packet>{fakeusb::PoKeysReply(request, c.replySerial, c.type)};
        };
        const DeviceInfo info = IdentifyOpen(usb, pokeys);
        EXPECT_EQ(info.model, c.model) << c.type;
        // The interface must be released on the refused rows as well as on the accepted ones.
        EXPECT_EQ(pokeys.claimed, 0); // released again
        if (c.model != 0) {
            EXPECT_EQ(info.kind, kKindUsbPoKeys);
            EXPECT_EQ(info.serial, 31337);
            EXPECT_EQ(info.version, 501012); // ((4 + 1) * 100 + 1) * 1000 + 12
            ASSERT_EQ(pokeys.sent.size(), 1u);
            EXPECT_EQ(pokeys.sent[0][0], 0xBB);
            EXPECT_EQ(pokeys.sent[0][6], 1); // the first request carries 1
        } else {
            EXPECT_EQ(info.kind, kKindSimulator);
            EXPECT_EQ(info.vid, 0);
            EXPECT_FALSE(info.reachable);
        }
    }
}

TEST(UsbRecords, PoKeysExchangeSkipsStaleRepliesAndTriesTwice)
{
    Backend usb;
    fakeusb::Device& pokeys = usb.Add(0x1DC3, 0x1002, 1, {3});
    Backend::SetStrings(pokeys, "", "", "77");
    int requests = 0;
    pokeys.answer = [&](const uint8_t* request) {
        ++requests;
        // All-zero packets match neither the reply header nor the sequence number, so the first
        // attempt fails and the request is sent again.
        if (requests == 1) // the first attempt gets only stale and broken replies
            return std::vector<Packet>(12, Packet(64, 0));
        Packet stale = fakeusb::PoKeysReply(request, 77);
        // Sequence and checksum are both lowered by one, so the checksum still fits and only the
        // sequence number gives the reply away as old. The empty packet after it adds one
        // time-out, which must not end the attempt either.
        stale[6] = static_cast<uint8_t>(request[6] - 1);
        stale[7] = static_cast<uint8_t>(stale[7] - 1);
        return std::vector<Packet>{stale, Packet{}, fakeusb::PoKeysReply(request, 77)};
    };
    const DeviceInfo info = IdentifyOpen(usb, pokeys);
    EXPECT_EQ(info.model, 4097);
    EXPECT_EQ(requests, 2);
    // The second attempt carries a new number, unlike the controller exchange, which repeats its
    // frame unchanged.
    EXPECT_EQ(pokeys.sent[1][6], 2);

    uint8_t request[64] = {};
    uint8_t reply[64] = {};
    uint8_t sequence = 0;
    // From here on the device is silent: no new replies, and none left over that could be taken
    // for an answer. Both attempts fail, and each advances the caller's sequence number, from 0 to
    // 2.
    pokeys.answer = nullptr;
    pokeys.pending.clear();
    const UsbOpenDevice open(usb, Backend::Of(pokeys));
    EXPECT_FALSE(UsbExchangePacket(open.Get(), request, reply, sequence));
    EXPECT_EQ(sequence, 2);
}

// Without the interface no request may be sent, and since the identity cannot be confirmed the
// record is reset.
TEST(UsbRecords, PoKeysThatCannotBeClaimedIsNotListed)
{
    Backend usb;
    fakeusb::Device& pokeys = usb.Add(0x1DC3, 0x1001, 1, {3});
    Backend::SetStrings(pokeys, "", "", "55");
    pokeys.claimable = false;
    EXPECT_EQ(IdentifyOpen(usb, pokeys).kind, kKindSimulator);
    EXPECT_TRUE(pokeys.sent.empty());
}

// Ports compare as numbers, so 2 comes before 10, which a comparison of texts would turn round.
// The bus outranks the ports: bus 2 port 1 follows bus 1 port 10. An unused port is 0, so a device
// sorts before those below the same port.
TEST(UsbRecords, OrderingByBusThenPortPath)
{
    DeviceInfo a, b, c, d;
    a.bus = 1;
    a.portPath[0] = 2;
    b.bus = 1;
    b.portPath[0] = 10;
    c.bus = 2;
    c.portPath[0] = 1;
    d = a;
    EXPECT_EQ(DeviceInfo::LessByPort(a, b), -1);
    EXPECT_EQ(DeviceInfo::LessByPort(b, c), -1);
    EXPECT_EQ(DeviceInfo::LessByPort(c, a), 1);
    EXPECT_EQ(DeviceInfo::LessByPort(a, d), 0);
    d.portPath[1] = 1; // deeper below the same port
    EXPECT_EQ(DeviceInfo::LessByPort(a, d), -1);
}

// The devices are added out of order, so the expected order can only come from sorting. A device
// that cannot be opened is still listed, an unplugged one is not.
TEST(UsbRecords, RebuildListsSortedAndFiltered)
{
    Backend usb;
    usb.Add(0x1d6b, 0x0002, 2, {1});
    AddBoard(usb, "0003009.00000001", 26, 1, {10});
    fakeusb::Device& locked = AddBoard(usb, "0003009.00000002", 26, 1, {2});
    locked.opens = false;
    usb.Add(0x0781, 0x5567, 1, {3}).present = false; // unplugged

    UsbDeviceList all;
    // Two zeros mean no filter by vendor and product.
    all.Rebuild(0, 0);
    ASSERT_EQ(all.GetCount(), 3);
    EXPECT_EQ(all[0].location, "1.2");
    EXPECT_EQ(all[1].location, "1.10");
    EXPECT_EQ(all[2].location, "2.1");
    EXPECT_FALSE(all[0].reachable); // described from its descriptor alone
    EXPECT_TRUE(all[1].reachable);
    EXPECT_EQ(all[1].serial, 1);

    UsbDeviceList boards;
    boards.Rebuild(0x2121, 0x2130);
    ASSERT_EQ(boards.GetCount(), 2);
    EXPECT_EQ(boards[0].vid, 0x2121);
    EXPECT_EQ(boards[1].vid, 0x2121);
    boards.Clear();
    EXPECT_EQ(boards.GetCount(), 0);
    // The first list still holds its three records here, so zero references and handles show that
    // records keep no hold on the devices.
    EXPECT_EQ(usb.refs, 0);
    EXPECT_EQ(usb.openHandles, 0);

    // A failed start must empty the list, not leave the three records of the earlier run.
    usb.initOk = false;
    all.Rebuild(0, 0);
    EXPECT_EQ(all.GetCount(), 0);
}

// The program's own backend on whatever this machine has (often no USB at
// all): listing, identifying and following devices must work or fail quietly.
TEST(UsbRecords, TheLibusbBackendListsWhatThisMachineHas)
{
    // No fake backend exists in this test, so this is the real one.
    UsbBackend& usb = GetUsbBackend();
    if (!usb.Init())
        GTEST_SKIP() << "libusb cannot be initialised here";
    UsbDeviceList all;
    all.Rebuild(0, 0);
    for (int i = 1; i < all.GetCount(); ++i)
        EXPECT_LE(DeviceInfo::LessByPort(all[i - 1], all[i]), 0);
    int events = 0;
    if (usb.StartHotplug([&](UsbDevice* device, int) {
            ++events;
            // Each event hands over a reference to the device, which the callback has to give
            // back.
            usb.Unref(device);
        })) {
        usb.StopHotplug();
        usb.StopHotplug(); // stopping twice is harmless
    }
    // How many events arrive depends on the machine, so no exact number can be expected.
    EXPECT_GE(events, 0);
}
