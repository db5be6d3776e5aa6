/*
 * Drives a controller list through USB devices that come and go on a fake USB backend, and checks
 * the entries and log lines that follow. A test adds or withdraws a fake device first and then
 * reports it, either straight to the list's notifier, through the backend's hotplug callback from
 * another thread, or by a polling pass. The list holds one entry without a board attached, so a
 * lone board stands at index 1 and the counts are one higher than the number of listed boards.
 */
#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ListTestSupport.h"
#include "controllers/usb/FakeUsb.h"

#include <gtest/gtest.h>

#include <thread>

using listtest::Description;

namespace {

constexpr int kArrived = UsbHotplugNotifier::kEventArrived;
constexpr int kLeft = UsbHotplugNotifier::kEventLeft;

class UsbHotplug : public ::testing::Test {
protected:
    // Adds a board on bus 1. The ports are its chain of hub ports, so {4, 2} shows up in the
    // entry's path as 1.4.2. The board is present in the backend at once, but a running list still
    // has to be told by an event or a poll.
    fakeusb::Device& AddBoard(const std::string& serial, std::vector<uint8_t> ports)
    {
        fakeusb::Device& board = usb.Add(0x2121, 0x2130, 1, std::move(ports), 3);
        fakeusb::Backend::SetStrings(board, "Maker", "Board", serial);
        board.configStringRaw = fakeusb::Packet(26, 0);
        // A USB string descriptor starts with its own length in bytes, here the 26 of the whole
        // packet.
        board.configStringRaw[0] = 26;
        return board;
    }
    fakeusb::Device& AddStick()
    {
        fakeusb::Device& stick = usb.Add(0x0781, 0x5567, 2, {3}, 3);
        fakeusb::Backend::SetStrings(stick, "SanDisk", "Cruzer", "4C5300");
        return stick;
    }
    // Reports the event on the calling thread, so the list can be checked straight after the call.
    // The tests set present beforehand, as an unplugged device is already gone when its event
    // comes.
    void Change(fakeusb::Device& device, int event)
    {
        list.GetUsbNotifier().OnDeviceChange(nullptr, fakeusb::Backend::Of(device), event, nullptr);
    }
    // The listener is declared last and so destroyed before the list; stopping here happens while
    // both still exist. In the event thread test this is a second Stop.
    void TearDown() override { list.Stop(); }

    fakeusb::Backend usb;
    listtest::LogCapture log;
    ControllerList list;
    listtest::CountingListener listener;
};

} // namespace

TEST_F(UsbHotplug, BoardArrivingAndLeavingAddsAndRemovesOneEntryAndLogsBoth)
{
    AddBoard("0003009.00000042", {4, 2});
    list.Start(true, false, &listener);
    ASSERT_EQ(list.GetCount(), 2);
    // Drops what the start logged, so that the next Take holds the event's lines alone.
    log.Take();

    fakeusb::Device& second = AddBoard("0003004.00001234", {1});
    Change(second, kArrived);
    ASSERT_EQ(list.GetCount(), 3);
    EXPECT_EQ(Description(list.GetEntry(2)), "USB, Korvander HALDEN3/4, Serial: 1234"); // at the end
    std::vector<juce::String> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "USB add: VID: 0x2121 PID: 0x2130 [Bus: 1 Dev: 2] (1.1) Speed:480 Mbit/s (USB HighSpeed), "
                        "Manufacturer:Maker, Product:Board, Serial:0003004.00001234, SerialNumber:1234\n");

    second.present = false;
    Change(second, kLeft);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->ident, "VID:0x2121 PID:0x2130 Path:1.4.2");
    lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "USB remove: VID: 0x2121 PID: 0x2130");
    // Both counts at zero show that handling the two events left no handle open and no device
    // reference held.
    EXPECT_EQ(usb.openHandles, 0);
    EXPECT_EQ(usb.refs, 0);
}

TEST_F(UsbHotplug, TwoBoardsUnpluggedTogetherRemoveOneEntryEach)
{
    fakeusb::Device& a = AddBoard("0003009.00000001", {1});
    fakeusb::Device& b = AddBoard("0003009.00000002", {2});
    AddBoard("0003009.00000003", {3});
    list.Start(true, false, &listener);
    ASSERT_EQ(list.GetCount(), 4);
    a.present = false;
    b.present = false;
    // Both boards are already absent, yet the first event takes out one entry: 4 becomes 3, then
    // 2. A handler that dropped each absent board at once would reach 2 here.
    Change(a, kLeft);
    EXPECT_EQ(list.GetCount(), 3);
    Change(b, kLeft);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->serial, 3);
}

TEST_F(UsbHotplug, BoardMovedToAnotherPortIsListedAtItsNewPlace)
{
    fakeusb::Device& board = AddBoard("0003009.00000005", {1});
    list.Start(true, false, &listener);
    board.present = false;
    Change(board, kLeft);
    EXPECT_EQ(list.GetCount(), 1);
    // The same serial number on port 6 is a new device to the backend. The path 1.6 below shows
    // that the entry was built from it and not kept from port 1.
    fakeusb::Device& moved = AddBoard("0003009.00000005", {6});
    Change(moved, kArrived);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->ident, "VID:0x2121 PID:0x2130 Path:1.6");
}

TEST_F(UsbHotplug, UsbStickIsLoggedOnly)
{
    list.Start(true, false, &listener);
    log.Take();
    fakeusb::Device& stick = AddStick();
    Change(stick, kArrived);
    EXPECT_EQ(list.GetCount(), 1);
    std::vector<juce::String> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // The stick's line ends after Serial, without the SerialNumber part that a board's line
    // carries.
    EXPECT_EQ(lines[0], "USB add: VID: 0x0781 PID: 0x5567 [Bus: 2 Dev: 1] (2.3) Speed:480 Mbit/s (USB HighSpeed), "
                        "Manufacturer:SanDisk, Product:Cruzer, Serial:4C5300\n");
    // Taken after the arrival, so the comparison covers the removal alone.
    const int calls = listener.calls.load();
    stick.present = false;
    Change(stick, kLeft);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(listener.calls.load(), calls);
    lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "USB remove: VID: 0x0781 PID: 0x5567");
}

TEST_F(UsbHotplug, BoardThatCannotBeOpenedIsLoggedAsNotAvailable)
{
    list.Start(true, false, &listener);
    log.Take();
    fakeusb::Device& busy = AddBoard("0003009.00000001", {2});
    busy.opens = false;
    Change(busy, kArrived);
    EXPECT_EQ(list.GetCount(), 1);
    std::vector<juce::String> lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    // Ids, bus, port and speed are still logged, while the maker, product and serial texts are
    // missing.
    EXPECT_EQ(lines[0], "USB add: VID: 0x2121 PID: 0x2130 [Bus: 1 Dev: 1] (1.2) Speed:480 Mbit/s (USB HighSpeed)"
                        " - CONTROLLER NOT AVAILABLE\n");

    // Without a device the ids come from the event, and the line is short.
    const HotplugEventInfo info{0x2121, 0x2130, {}};
    list.GetUsbNotifier().OnDeviceChange(nullptr, nullptr, kArrived, &info);
    const HotplugEventInfo empty;
    list.GetUsbNotifier().OnDeviceChange(nullptr, nullptr, kArrived, &empty); // no ids: nothing
    lines = log.Take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "USB add: VID: 0x2121 PID: 0x2130 - CONTROLLER NOT AVAILABLE");
}

TEST_F(UsbHotplug, EventsFromTheEventThreadAreHandledOnTheMessageThread)
{
    list.Start(true, false, &listener);
    ASSERT_TRUE(static_cast<bool>(usb.hotplugFn));
    fakeusb::Device& board = AddBoard("0003009.00000077", {3});
    std::thread events([&] {
        usb.Ref(fakeusb::Backend::Of(board)); // the event thread hands over a referenced device
        usb.hotplugFn(fakeusb::Backend::Of(board), kArrived);
    });
    events.join();
    EXPECT_EQ(list.GetCount(), 1); // nothing happens on the event thread itself
    ASSERT_TRUE(listtest::WaitUntil([&] { return list.GetCount() == 2; }));
    EXPECT_EQ(list.GetEntry(1)->serial, 77);
    // The reference taken on the event thread has been given back by the time the entry is listed.
    EXPECT_EQ(usb.refs, 0);

    // After Stop, late events only let go of their device.
    auto onEvent = usb.hotplugFn;
    // The callback was copied beforehand, so the test can still call it whatever Stop does with
    // the backend's own.
    list.Stop();
    usb.Ref(fakeusb::Backend::Of(board));
    onEvent(fakeusb::Backend::Of(board), kLeft);
    ASSERT_TRUE(listtest::WaitUntil([&] { return usb.refs == 0; }));
    // The list keeps its entries after Stop, and the late event does not remove the board.
    EXPECT_EQ(list.GetCount(), 2);
}

TEST_F(UsbHotplug, WithoutHotplugTheLogSaysSoAndATimerLooksAtTheDevices)
{
    usb.hotplug = false;
    fakeusb::Device& first = AddBoard("0003009.00000001", {1});
    AddStick();
    list.Start(true, false, &listener);
    EXPECT_TRUE(list.GetUsbNotifier().IsPolling());
    std::vector<juce::String> lines = log.Take();
    // The two devices already plugged in get no add line; the notice is the one line of the start.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].startsWith("USB hot-plug is not available")) << lines[0];
    ASSERT_EQ(list.GetCount(), 2);

    list.GetUsbNotifier().PollDevices(); // nothing changed
    EXPECT_TRUE(log.Take().empty());

    AddBoard("0003009.00000002", {2});
    first.present = false;
    // One pass finds both changes. The removal is logged before the arrival, and the count stays 2
    // because one board replaces the other.
    list.GetUsbNotifier().PollDevices();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->serial, 2);
    lines = log.Take();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "USB remove: VID: 0x2121 PID: 0x2130");
    // The fake numbers its devices across buses: the first board is 1, the stick on bus 2 is 2, so
    // this board is Dev 3.
    EXPECT_TRUE(lines[1].startsWith("USB add: VID: 0x2121 PID: 0x2130 [Bus: 1 Dev: 3] (1.2)")) << lines[1];
    EXPECT_EQ(usb.refs, 0);
}
