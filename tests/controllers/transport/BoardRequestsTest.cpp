// Requests outside the command stream, over a scripted link.
#include "controllers/support/ScriptedLink.h"
#include "controllers/transport/BoardRequests.h"

#include <gtest/gtest.h>

using fakeboard::Receive;
using fakeboard::ScriptedLink;

namespace {

// The device owns the link; the plain pointer lets a test script it and read what was sent, for as
// long as the device lives.
struct Scripted {
    explicit Scripted(int transport)
    {
        auto owned = std::make_unique<ScriptedLink>();
        // Taken before the move, which leaves owned null.
        link = owned.get();
        device = DevNew(std::move(owned), transport, 6, 4321);
    }
    ScriptedLink* link;
    ControllerDevicePtr device;
};

} // namespace

TEST(BoardRequests, RevertToV1GoesOutOverUsbWithoutAwaitingAReply)
{
    Scripted usb(kTransportUsb);
    EXPECT_EQ(DevRevertToV1(usb.device.get()), kDevNoReply);
    // The four sends are counted although none was answered; receives staying at 0 shows that no
    // reply was even asked for. ASSERT, as sent[0] is read next.
    ASSERT_EQ(usb.link->sent.size(), 4u);
    EXPECT_EQ(usb.link->receives, 0);
    const fakeboard::Bytes& frame = usb.link->sent[0];
    EXPECT_EQ(frame[Frame::kCommand], 0xF3);
    EXPECT_EQ(Frame::GetU16(frame.data(), 4), 105);
    EXPECT_EQ(Frame::GetI32(frame.data(), 480), 4321);

    Scripted net(kTransportUdp);
    // Over the network the same request does wait for its reply, and one good reply ends it after
    // a single send.
    net.link->script = {Receive::Done};
    EXPECT_EQ(DevRevertToV1(net.device.get()), kDevOk);
    EXPECT_EQ(net.link->sent.size(), 1u);
    EXPECT_EQ(DevRevertToV1(nullptr), kDevNoDevice);
}

TEST(BoardRequests, RestartsAndTheMemoryCheck)
{
    Scripted d(kTransportUsb);
    // One reply for each of the three requests; with no board attached, a fourth receive would
    // time out.
    d.link->script = {Receive::Done, Receive::Done, Receive::Done};
    EXPECT_EQ(DevRestart(d.device.get()), kDevOk);
    EXPECT_EQ(DevRestartIntoBootloader(d.device.get(), 0x5C, 0xC0DE), kDevOk);
    EXPECT_EQ(DevCheckMemory(d.device.get()), kDevOk);
    ASSERT_EQ(d.link->sent.size(), 3u);
    EXPECT_EQ(d.link->sent[0][Frame::kCommand], 0xEF);
    // The plain restart leaves byte 2 and the word at 4 zero, the places where the bootloader
    // restart puts its two arguments.
    EXPECT_EQ(d.link->sent[0][2], 0);
    EXPECT_EQ(Frame::GetU16(d.link->sent[0].data(), 4), 0);
    EXPECT_EQ(d.link->sent[1][2], 0x5C);
    EXPECT_EQ(Frame::GetU16(d.link->sent[1].data(), 4), 0xC0DE);
    EXPECT_EQ(d.link->sent[2][Frame::kCommand], 0xEE);
    EXPECT_EQ(DevRestart(nullptr), kDevNoDevice);
}

TEST(BoardRequests, NetworkParametersGoOutAndComeBackIntoTheIdentifyBlock)
{
    Scripted d(kTransportUdp);
    NetworkParameters wanted;
    wanted.dhcp = true;
    const uint8_t mac[6] = {1, 2, 3, 4, 5, 6};
    std::copy(mac, mac + 6, wanted.mac);
    // The lowest byte comes first in the dotted form: C0 is 192, A8 is 168, 01 is 1 and 64 is 100.
    wanted.address = 0x6401A8C0; // 192.168.1.100
    wanted.netmask = 0x00FFFFFF;
    wanted.port = 4357;
    d.link->script = {Receive::Done};
    EXPECT_EQ(DevSetNetworkParameters(d.device.get(), wanted), kDevOk);
    const fakeboard::Bytes& frame = d.link->sent[0];
    EXPECT_EQ(frame[Frame::kCommand], 0x02);
    EXPECT_EQ(frame[4], 1);
    EXPECT_EQ(frame[8], 1);
    EXPECT_EQ(frame[9], 1);
    // The six address bytes fill 9 to 14, so the last one, 6, lands here.
    EXPECT_EQ(frame[14], 6);
    EXPECT_EQ(Frame::GetU32(frame.data(), 16), 0x6401A8C0u);
    EXPECT_EQ(Frame::GetU32(frame.data(), 20), 0x00FFFFFFu);
    EXPECT_EQ(Frame::GetI32(frame.data(), 24), 4357);

    // The hand-made reply carries free slots 127 at offset 8 and nothing else.
    const NetworkParameters echoed = NetworkParametersOf(d.device->identify);
    EXPECT_FALSE(echoed.dhcp);
    EXPECT_EQ(echoed.address, 0u);
    // Reply offset 8 is offset 0 of the block, so the 127 shows that the reply was kept.
    EXPECT_EQ(d.device->identify[0], 127);
}

// Each field sits four bytes further on than in the request that sets it: dhcp at 12 instead of 8,
// the address at 20 instead of 16, the port at 28 instead of 24.
TEST(BoardRequests, NetworkFieldsOfAnIdentifyBlock)
{
    uint8_t block[Frame::kIdentifyBlockSize] = {};
    block[12] = 1;
    for (int i = 0; i < 6; ++i)
        block[13 + i] = static_cast<uint8_t>(0xA0 + i);
    Frame::PutU32(block, 20, 0x0A00A8C0);
    Frame::PutU32(block, 24, 0x00FFFFFF);
    Frame::PutI32(block, 28, 5000);
    const NetworkParameters p = NetworkParametersOf(block);
    EXPECT_TRUE(p.dhcp);
    EXPECT_EQ(p.mac[0], 0xA0);
    EXPECT_EQ(p.mac[5], 0xA5);
    EXPECT_EQ(p.address, 0x0A00A8C0u);
    EXPECT_EQ(p.netmask, 0x00FFFFFFu);
    EXPECT_EQ(p.port, 5000);
}
