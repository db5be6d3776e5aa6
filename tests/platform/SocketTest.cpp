#include "platform/Socket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using Platform::Endpoint;
using Platform::LoopbackEndpoint;
using Platform::Socket;
using Platform::WaitResult;

TEST(Socket, DatagramsCarryTheirSenderAndFullLength)
{
    std::unique_ptr<Socket> server = Socket::BindUdp(LoopbackEndpoint(0));
    std::unique_ptr<Socket> client = Socket::OpenUdp();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    const Endpoint to = server->LocalEndpoint();
    EXPECT_EQ(to.address, LoopbackEndpoint(0).address);
    EXPECT_NE(to.port, 0);

    std::vector<uint8_t> big(700, 0x42);
    ASSERT_EQ(client->SendTo(big.data(), big.size(), to), 700);
    ASSERT_EQ(server->WaitReadable(1000), WaitResult::Ready);
    uint8_t buffer[512] = {};
    Endpoint sender;
    // An oversized datagram reports its real length, not the buffer's.
    EXPECT_EQ(server->ReceiveFrom(buffer, sizeof buffer, &sender), 700);
    EXPECT_EQ(buffer[511], 0x42);
    EXPECT_EQ(sender.address, LoopbackEndpoint(0).address);
    EXPECT_EQ(sender.port, client->LocalEndpoint().port);
    EXPECT_EQ(server->ReceiveFrom(buffer, sizeof buffer, &sender), -1); // nothing waiting
    EXPECT_EQ(server->WaitReadable(0), WaitResult::TimedOut);
}

// A stamped datagram from this host carries the moment it was sent, however
// much later the receiver reads it. The kernel turns its stamping on a
// moment after the first socket asks (a worker of its own does it, late on
// a loaded host), and a datagram that came before is stamped when it is
// read: the trial is repeated until the stamps have begun, within bounds.
TEST(Socket, AStampedDatagramCarriesWhenItArrivedNotWhenItWasRead)
{
    using Clock = std::chrono::steady_clock;
    std::unique_ptr<Socket> server = Socket::BindUdp(LoopbackEndpoint(0));
    std::unique_ptr<Socket> client = Socket::OpenUdp();
    ASSERT_NE(server, nullptr);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(server->StampArrivals());
    const uint8_t frame[4] = {1, 2, 3, 4};
    Clock::time_point beforeSend, afterSend, beforeRead, arrived;
    for (int trial = 0; trial < 100; ++trial) {
        beforeSend = Clock::now();
        ASSERT_EQ(client->SendTo(frame, sizeof frame, server->LocalEndpoint()), 4);
        afterSend = Clock::now();
        ASSERT_EQ(server->WaitReadable(1000), WaitResult::Ready);
        // Read well after the send: a stamp of the read would come after this.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        beforeRead = Clock::now();
        uint8_t buffer[16] = {};
        Endpoint sender;
        ASSERT_EQ(server->ReceiveFromStamped(buffer, sizeof buffer, &sender, arrived), 4);
        EXPECT_EQ(buffer[3], 4);
        EXPECT_EQ(sender.port, client->LocalEndpoint().port);
        if (arrived < beforeRead)
            break;
    }
    // The stamp comes from the wall clock: allow for turning it into a time
    // of the steady one on a loaded host.
    const auto slack = std::chrono::milliseconds(5);
    EXPECT_LT(arrived, beforeRead);
    EXPECT_GE(arrived, beforeSend - slack);
    EXPECT_LE(arrived, afterSend + slack);
}

TEST(Socket, StreamConnectsSendsAndNoticesTheClose)
{
    std::unique_ptr<Socket> listener = Socket::ListenTcp(LoopbackEndpoint(0));
    ASSERT_NE(listener, nullptr);
    std::unique_ptr<Socket> client = Socket::ConnectTcp(listener->LocalEndpoint(), 1000);
    ASSERT_NE(client, nullptr);
    std::unique_ptr<Socket> served = listener->Accept(1000);
    ASSERT_NE(served, nullptr);
    const char text[] = "frame";
    EXPECT_EQ(client->Send(text, sizeof text), static_cast<long>(sizeof text));
    ASSERT_EQ(served->WaitReadable(1000), WaitResult::Ready);
    char buffer[16] = {};
    EXPECT_EQ(served->Receive(buffer, sizeof buffer), static_cast<long>(sizeof text));
    EXPECT_STREQ(buffer, "frame");
    client.reset();
    ASSERT_EQ(served->WaitReadable(1000), WaitResult::Ready);
    EXPECT_EQ(served->Receive(buffer, sizeof buffer), 0);
}

TEST(Socket, ConnectingToAClosedPortFails)
{
    std::unique_ptr<Socket> listener = Socket::ListenTcp(LoopbackEndpoint(0));
    ASSERT_NE(listener, nullptr);
    const Endpoint endpoint = listener->LocalEndpoint();
    listener.reset();
    EXPECT_EQ(Socket::ConnectTcp(endpoint, 200), nullptr);
}
