#include "platform/Socket.h"

#include <gtest/gtest.h>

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
