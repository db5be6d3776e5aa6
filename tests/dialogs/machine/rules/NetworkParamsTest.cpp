// The network parameters exchange over a scripted board: the exact request
// bytes, the reply's fields, checks before sending, and replies that are
// short, forged or missing.
#include "dialogs/machine/rules/NetworkParams.h"

#include "dialogs/machine/rules/NetworkTestBoard.h"

#include <gtest/gtest.h>

// A text compared as the bytes it holds.
#define EXPECT_TEXT(expected, actual) EXPECT_EQ(std::string(expected), juce::String(actual).toStdString())

using nettest::TestBoard;

TEST(NetworkParamsRead, TheIdentifyReplysNetworkFieldsAreShown)
{
    TestBoard board;
    // Addresses are packed with the first octet in the lowest byte: 0x0A00A8C0 holds C0, A8, 00,
    // 0A from the bottom up, which reads 192.168.0.10.
    board.SetReply(true, 0x0A00A8C0u, 0x00FFFFFFu, 4357, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    const NetworkParams::ReadResult read = NetworkParams::Read(board.access);
    ASSERT_TRUE(read.read) << read.error;
    EXPECT_TRUE(read.parameters.dhcp);
    EXPECT_TEXT("192.168.0.10", NetworkParams::AddressText(read.parameters.address));
    EXPECT_EQ(0x00FFFFFFu, read.parameters.netmask);
    EXPECT_EQ(4357, read.parameters.port);
    EXPECT_EQ(0x55, read.parameters.mac[5]);
    // Reading takes a single exchange. Apart from its header the 512-byte request must be zero, so
    // no stale data goes out.
    ASSERT_EQ(1u, board.link->sent.size());
    const auto& request = board.link->sent[0];
    EXPECT_EQ(0xBB, request[0]);
    EXPECT_EQ(0x01, request[1]);
    EXPECT_EQ(0, request[4]);
    for (int i = 8; i < 512; ++i)
        ASSERT_EQ(0, request[static_cast<size_t>(i)]) << i;
}

TEST(NetworkParamsRead, NoDeviceOrABadReplyReadsNothing)
{
    // With no device behind it, Read must return an error text and not dereference the null
    // pointer.
    NetworkParams::DeviceOver none(nullptr);
    NetworkParams::ReadResult read = NetworkParams::Read(none);
    EXPECT_FALSE(read.read);
    EXPECT_TRUE(read.error.contains("no controller"));

    // The scripted board holds a non-zero address, so an address of 0 afterwards shows that
    // nothing from a rejected reply leaked into the result. A reply that is too long is refused
    // just like a short one.
    for (const auto reply : {nettest::Reply::Short, nettest::Reply::Forged, nettest::Reply::Silent,
                             nettest::Reply::Long}) {
        TestBoard board;
        board.SetReply(true, 0x0A00A8C0u, 0x00FFFFFFu, 4357, {});
        board.link->reply = reply;
        read = NetworkParams::Read(board.access);
        EXPECT_FALSE(read.read) << static_cast<int>(reply);
        EXPECT_EQ(0u, read.parameters.address);
        EXPECT_FALSE(read.error.isEmpty());
    }
}

TEST(NetworkParamsWrite, TheRequestCarriesTheFieldsAtTheirOffsets)
{
    TestBoard board;
    NetworkParameters wanted;
    wanted.dhcp = false;
    wanted.address = 0x0500000Au; // 10.0.0.5
    wanted.netmask = 0x00FFFFFFu;
    wanted.port = 4357;
    const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
    std::copy(mac, mac + 6, wanted.mac);
    // The board answers with the same settings that are about to be written.
    board.SetReply(false, wanted.address, wanted.netmask, 4357, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_TEXT("", NetworkParams::Write(board.access, wanted));
    ASSERT_EQ(1u, board.link->sent.size());
    const auto& r = board.link->sent[0];
    EXPECT_EQ(0xBB, r[0]);
    EXPECT_EQ(0x02, r[1]);
    // Byte 4 is 1 here but 0 in the read request, and byte 1 is 2 instead of 1.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 0}), (std::vector<int>{r[2], r[3], r[4], r[5]}));
    EXPECT_EQ(0, r[8]);
    // The MAC fills bytes 9 to 14. Byte 15 stays zero as a gap, so that the address starts at 16.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(mac[i], r[static_cast<size_t>(9 + i)]) << i;
    // Stored low byte first, 0x0500000A goes out as 10, 0, 0, 5, the order in which the address is
    // written.
    EXPECT_EQ((std::vector<int>{10, 0, 0, 5}), (std::vector<int>{r[16], r[17], r[18], r[19]}));
    EXPECT_EQ((std::vector<int>{255, 255, 255, 0}), (std::vector<int>{r[20], r[21], r[22], r[23]}));
    EXPECT_EQ(4357, Frame::GetI32(r.data(), 24));
    EXPECT_EQ(0, r[15]);
    for (int i = 28; i < 512; ++i)
        ASSERT_EQ(0, r[static_cast<size_t>(i)]) << i;
    // After a successful write the device's stored identify data shows the new address too.
    // kAddress counts from the start of the frame, so the payload offset is subtracted to index
    // the payload alone.
    EXPECT_EQ(0x0500000Au, Frame::GetU32(board.device->identify, IdentifyReply::kAddress - Frame::kPayload));
}

TEST(NetworkParamsWrite, AFailedTransferIsReportedAndChangesNothing)
{
    TestBoard board;
    board.SetReply(true, 1, 2, 3, {});
    // Gives the device known identify data, so the comparison at the end can detect any change.
    std::copy(board.link->identify, board.link->identify + 36, board.device->identify);
    const std::vector<uint8_t> before(board.device->identify, board.device->identify + 36);
    // These settings would pass Check, as DHCP is on and the mask and port are valid, so the
    // failure can only come from the forged reply.
    NetworkParameters wanted;
    wanted.dhcp = true;
    wanted.netmask = 0x00FFFFFFu;
    wanted.port = 4357;
    board.link->reply = nettest::Reply::Forged;
    const juce::String failure = NetworkParams::Write(board.access, wanted);
    EXPECT_TRUE(failure.startsWith("The network parameters were not written")) << failure;
    EXPECT_EQ(before, std::vector<uint8_t>(board.device->identify, board.device->identify + 36));
}

TEST(NetworkParamsCheck, MasksAndAddresses)
{
    // Masks are also packed first octet lowest, so 0x00FFFFFF is 255.255.255.0. A mask must be
    // ones followed by zeros in dotted order. Host bits that are all zero or all one are refused,
    // except under /32, which has none. DHCP lifts the address checks and accepts an empty mask.
    // Ports 0 and 65536 are the first values outside the range.
    const struct {
        bool dhcp;
        uint32_t address, mask;
        int port;
        bool ok;
    } cases[] = {
        {false, 0x0500000Au, 0x00FFFFFFu, 4357, true},   // 10.0.0.5/24
        {false, 0x0500000Au, 0x0000FFFFu, 4357, true},   // /16
        {false, 0x0500000Au, 0xFFFFFFFFu, 4357, true},   // /32
        {false, 0x0500000Au, 0x00FF00FFu, 4357, false},  // 255.0.255.0
        {false, 0x0500000Au, 0xFF000000u, 4357, false},  // 0.0.0.255
        {false, 0x0500000Au, 0, 4357, false},            // no mask
        {false, 0, 0x00FFFFFFu, 4357, false},            // 0.0.0.0
        {false, 0xFFFFFFFFu, 0x00FFFFFFu, 4357, false},  // 255.255.255.255
        {false, 0xFF00000Au, 0x00FFFFFFu, 4357, false},  // 10.0.0.255: the broadcast of /24
        {false, 0x0000000Au, 0x00FFFFFFu, 4357, false},  // 10.0.0.0: the network
        {true, 0, 0, 4357, true},                        // DHCP: addresses do not matter
        {true, 0, 0x00FF00FFu, 4357, false},             // but the mask must still be one
        {false, 0x0500000Au, 0x00FFFFFFu, 0, false},     // port
        {false, 0x0500000Au, 0x00FFFFFFu, 65536, false},
    };
    for (const auto& c : cases) {
        NetworkParameters p;
        p.dhcp = c.dhcp;
        p.address = c.address;
        p.netmask = c.mask;
        p.port = c.port;
        // Check returns an error text, so an empty string means the settings were accepted.
        EXPECT_EQ(c.ok, NetworkParams::Check(p).isEmpty())
            << NetworkParams::AddressText(c.address) << "/" << NetworkParams::AddressText(c.mask) << " " << c.port;
    }
}
