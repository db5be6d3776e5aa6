/*
 * Tests network discovery in two stages. The frame tests build identify requests and parse replies
 * in memory. The others let the discovery thread exchange real UDP datagrams with a responder on
 * the loopback address and look at what reaches the controller list. Their fixture redirects the
 * global settings to loopback and restores them afterwards. As the responder and the discovery run
 * on threads of their own, the tests wait for a condition with a time limit instead of sleeping
 * for a fixed time.
 */
#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ListTestSupport.h"
#include "controllers/discovery/NetEnum.h"
#include "controllers/support/FakeBoard.h"
#include "controllers/transport/Frame.h"
#include "platform/Socket.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using listtest::Description;

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kLoopback = 0x0100007F; // 127.0.0.1, first octet lowest

// A discovery reply to a request, sealed.
struct Reply {
    // Subtypes 6 to 9 are accepted and become models 49 to 52, so this default stands for model
    // 50.
    int32_t subType = 7;
    int32_t serial = 777;
    int32_t version = 20180612;
    uint8_t dhcp = 1;
    uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    uint32_t ip = kLoopback;
    uint32_t netmask = 0x00FFFFFF;
    int32_t port = 4357;

    // Echoes the sequence number of the request in byte 6, by which the receiver tells a current
    // reply from a stale one. The checksum is written last because it covers the fields set before
    // it; changing a field afterwards means sealing the frame again.
    Bytes To(const uint8_t* request) const
    {
        Bytes frame(512, 0);
        frame[0] = 0xAA;
        frame[1] = 0x01;
        frame[6] = request[6];
        Frame::PutI32(frame.data(), 8, subType);
        Frame::PutI32(frame.data(), 12, serial);
        Frame::PutI32(frame.data(), 16, version);
        frame[20] = dhcp;
        std::copy(std::begin(mac), std::end(mac), frame.begin() + 21);
        Frame::PutU32(frame.data(), 28, ip);
        Frame::PutU32(frame.data(), 32, netmask);
        Frame::PutI32(frame.data(), 36, port);
        frame[7] = Frame::Checksum(frame.data());
        return frame;
    }
};

// A board on the loopback address that answers every identify broadcast with
// the datagrams answer makes.
class Responder {
public:
    using AnswerFn = std::function<std::vector<Bytes>(const uint8_t* request)>;

    // Port 0 lets the system pick a free port. The socket is bound before the thread starts, so
    // Port() is valid as soon as the constructor returns and an early request waits in the socket.
    explicit Responder(AnswerFn answerFn) : answer(std::move(answerFn)), socket(Platform::Socket::BindUdp(Platform::LoopbackEndpoint(0)))
    {
        thread = std::thread([this] { Loop(); });
    }
    // The thread uses the other members, so it must be joined before they are destroyed. The loop
    // sees the flag after at most one 20 ms wait, once any answer in progress is sent.
    ~Responder()
    {
        stop = true;
        thread.join();
    }
    int Port() const { return socket->LocalEndpoint().port; }
    int Requests() const { return requests.load(); }

private:
    void Loop()
    {
        uint8_t buffer[1024];
        while (!stop) {
            // The short wait keeps the loop from blocking in ReceiveFrom, where it would not
            // notice the stop flag.
            if (socket->WaitReadable(20) != Platform::WaitResult::Ready)
                continue;
            Platform::Endpoint sender;
            const long length = socket->ReceiveFrom(buffer, sizeof buffer, &sender);
            if (length != 512 || buffer[0] != 0xBB || buffer[1] != 0x01 || buffer[4] != 0xFF)
                continue;
            // Counted before the replies go out. A test that needs a complete round of replies
            // must therefore wait for the count to rise by two: the second new request is only
            // read once the first has been answered.
            ++requests;
            for (const Bytes& reply : answer(buffer))
                socket->SendTo(reply.data(), reply.size(), sender);
        }
    }

    // Called on the responder's thread, so an answer function must not touch test state without
    // synchronisation.
    AnswerFn answer;
    std::unique_ptr<Platform::Socket> socket;
    std::atomic<bool> stop{false};
    std::atomic<int> requests{0};
    std::thread thread;
};

class Discovery : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings are a global that other tests use too, so the whole structure is copied
        // here and put back in TearDown.
        saved = theSettings;
        theSettings.connectionAdapterIP = static_cast<int32_t>(kLoopback);
        theSettings.connectionPort = 0; // any free port
    }
    void TearDown() override
    {
        // Stopped before the settings are restored, so that they do not change under a list that
        // is still started.
        list.Stop();
        theSettings = saved;
    }
    // The target has to be set before Start, so that the first request already goes to the
    // responder. USB scanning stays off, which leaves the simulator and whatever the responder
    // reports.
    void StartAgainst(int port)
    {
        list.GetNetEnum().SetTarget("127.0.0.1", port);
        list.Start(false, true, &listener);
    }

    SettingsData saved;
    ControllerList list;
    listtest::CountingListener listener;
};

} // namespace

TEST(DiscoveryFrames, IdentifyRequest)
{
    uint8_t request[512];
    NetEnum::BuildRequest(request, 1);
    EXPECT_EQ(request[0], 0xBB);
    EXPECT_EQ(request[1], 0x01);
    EXPECT_EQ(request[4], 0xFF);
    EXPECT_EQ(request[6], 1);
    // The checksum is the byte sum cut to 8 bits: 0xBB + 0x01 + 0xFF + 1 = 0x1BC, stored as 0xBC.
    EXPECT_EQ(request[7], static_cast<uint8_t>(0xBB + 0x01 + 0xFF + 1));
    // The array was never initialised, so the zeros must have been written by BuildRequest.
    for (int i = 8; i < 512; ++i)
        ASSERT_EQ(request[i], 0) << i;
    NetEnum::BuildRequest(request, 0); // after 255 the sequence wraps to 0
    EXPECT_EQ(request[6], 0);
    EXPECT_EQ(request[7], static_cast<uint8_t>(0xBB + 0x01 + 0xFF));
}

TEST(DiscoveryFrames, ValidReplyBecomesANetworkEntry)
{
    uint8_t request[512];
    NetEnum::BuildRequest(request, 9);
    const Bytes reply = Reply().To(request);
    DeviceInfo info;
    // The 9 is the sequence number expected, and the sender text has to agree with the address
    // inside the reply. The bytes 00 1A 2B 3C 4D 5E are read lowest first, giving 0x5E4D3C2B1A00.
    ASSERT_TRUE(NetEnum::ParseReply(reply.data(), 512, 9, "127.0.0.1", info));
    EXPECT_TRUE(info.reachable);
    EXPECT_EQ(info.kind, kKindNetBoard);
    EXPECT_EQ(info.model, 50);
    EXPECT_EQ(info.serial, 777);
    EXPECT_EQ(info.version, 20180612);
    EXPECT_TRUE(info.dhcp);
    EXPECT_EQ(info.mac, 0x5E4D3C2B1A00ull);
    EXPECT_EQ(info.ip, kLoopback);
    EXPECT_EQ(info.netmask, 0x00FFFFFFu);
    EXPECT_EQ(info.port, 4357);
    EXPECT_EQ(info.ident, "IP:127.0.0.1:4357 MAC:0:1a:2b:3c:4d:5e");
    EXPECT_EQ(Description(&info), "NET, Korvander HALDEN3/4, Serial: 777, IP:127.0.0.1");
}

// Each case changes one thing in a valid reply, so a refusal can be traced to that change.
// Subtypes 5 and 10 lie just outside the accepted range, and 511 and 513 bytes just beside the
// required length.
TEST(DiscoveryFrames, InvalidAndForeignRepliesAreRefused)
{
    uint8_t request[512];
    NetEnum::BuildRequest(request, 9);
    struct Case {
        const char* what;
        std::function<void(Bytes&)> spoil;
        int length;
        const char* sender;
        int model; // 0: refused
    };
    // Seals the frame again after the change; otherwise the checksum would cause the refusal and
    // hide the check that is meant. The accepted subtypes also rely on the old value in byte 7 not
    // counting towards the new sum.
    auto subType = [](int32_t value) {
        return [value](Bytes& frame) {
            Frame::PutI32(frame.data(), 8, value);
            frame[7] = Frame::Checksum(frame.data());
        };
    };
    auto byte = [](int offset, uint8_t value) {
        return [offset, value](Bytes& frame) {
            frame[static_cast<size_t>(offset)] = value;
            frame[7] = Frame::Checksum(frame.data());
        };
    };
    const Case cases[] = {
        {"subtype 6", subType(6), 512, "127.0.0.1", 49},
        {"subtype 8", subType(8), 512, "127.0.0.1", 51},
        {"subtype 9", subType(9), 512, "127.0.0.1", 52},
        {"subtype 5", subType(5), 512, "127.0.0.1", 0},
        {"subtype 10", subType(10), 512, "127.0.0.1", 0},
        {"511 bytes", nullptr, 511, "127.0.0.1", 0},
        {"513 bytes", nullptr, 513, "127.0.0.1", 0},
        {"stale sequence", byte(6, 8), 512, "127.0.0.1", 0},
        {"wrong checksum", [](Bytes& frame) { frame[7] ^= 1; }, 512, "127.0.0.1", 0},
        {"duplicate status", byte(0, 0xCE), 512, "127.0.0.1", 0},
        {"other command", byte(1, 0x02), 512, "127.0.0.1", 0},
        {"claims another address", nullptr, 512, "127.0.0.2", 0},
        {"no sender", nullptr, 512, "", 0},
    };
    for (const Case& c : cases) {
        Bytes reply = Reply().To(request);
        if (c.spoil)
            c.spoil(reply);
        // Gives the 513-byte case real memory to read. The parser learns the length only from its
        // argument, so the padding does not affect the other cases.
        reply.resize(600, 0);
        DeviceInfo info;
        const bool accepted = NetEnum::ParseReply(reply.data(), c.length, 9, c.sender, info);
        EXPECT_EQ(accepted, c.model != 0) << c.what;
        if (accepted) {
            EXPECT_EQ(info.model, c.model) << c.what;
        }
    }
    DeviceInfo info;
    EXPECT_FALSE(NetEnum::ParseReply(nullptr, 512, 9, "127.0.0.1", info));
}

// Both replies leave from one socket with the same serial and MAC, so the port written in the
// reply is what separates the entries, not the port it was sent from.
TEST_F(Discovery, TwoPortsGiveTwoEntriesAndTheListenerHearsOfThem)
{
    Responder board([](const uint8_t* request) {
        Reply first;
        Reply second = first;
        second.port = 4358;
        return std::vector<Bytes>{first.To(request), second.To(request)};
    });
    StartAgainst(board.Port());
    // The simulator and the two ports.
    ASSERT_TRUE(listtest::WaitUntil([&] { return list.GetCount() == 3; }));
    EXPECT_EQ(Description(list.GetEntry(1)), "NET, Korvander HALDEN3/4, Serial: 777, IP:127.0.0.1");
    EXPECT_EQ(list.GetEntry(1)->ident, "IP:127.0.0.1:4357 MAC:0:1a:2b:3c:4d:5e");
    EXPECT_EQ(list.GetEntry(2)->ident, "IP:127.0.0.1:4358 MAC:0:1a:2b:3c:4d:5e");
    // One call each for clearing the list, adding the simulator and adding the two boards.
    EXPECT_GE(listener.calls.load(), 4);

    // Later answers refresh the entries rather than add to them.
    const int requests = board.Requests();
    // Two more requests guarantee one full round of answers sent after the count was taken.
    ASSERT_TRUE(listtest::WaitUntil([&] { return board.Requests() >= requests + 2; }));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(Discovery, InvalidForeignAndStaleRepliesAddNothing)
{
    Responder board([](const uint8_t* request) {
        std::vector<Bytes> replies;
        for (int32_t subType : {5, 10}) {
            Reply reply;
            reply.subType = subType;
            replies.push_back(reply.To(request));
        }
        Reply elsewhere; // claims an address it does not send from
        elsewhere.ip = 0x0501A8C0;
        replies.push_back(elsewhere.To(request));
        Bytes stale = Reply().To(request);
        // The cast makes the sequence wrap: a request numbered 0 gets a reply numbered 255. The
        // frame is sealed again so that only its age is wrong.
        stale[6] = static_cast<uint8_t>(request[6] - 1);
        stale[7] = Frame::Checksum(stale.data());
        replies.push_back(stale);
        Bytes broken = Reply().To(request);
        broken[7] ^= 0x10;
        replies.push_back(broken);
        Bytes shortened = Reply().To(request);
        shortened.pop_back();
        replies.push_back(shortened);
        Bytes longer = Reply().To(request);
        longer.push_back(0);
        replies.push_back(longer);
        // Too short to hold even the sequence number and checksum.
        replies.push_back(Bytes(3, 0xAA));
        Reply marker; // the one valid reply, sent last
        marker.serial = 5;
        replies.push_back(marker.To(request));
        return replies;
    });
    StartAgainst(board.Port());
    // Waits for two or more, not exactly two, so that a wrongly accepted reply ends the wait at
    // once and fails the count below rather than running into the time limit. The marker's serial
    // of 5 tells it from the bad replies, which carry the default 777.
    ASSERT_TRUE(listtest::WaitUntil([&] { return list.GetCount() >= 2; }));
    const int requests = board.Requests();
    ASSERT_TRUE(listtest::WaitUntil([&] { return board.Requests() >= requests + 2; }));
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->serial, 5);
}

TEST_F(Discovery, FindsTheFakeBoardAndForgetsItOnceItFallsSilent)
{
    list.SetClocks(&listtest::SteadyNow, nullptr);
    // The clock stands still while the board answers, so however many replies arrive, the entry
    // was last seen at 5000.
    listtest::steadyNow = 5000;
    auto board = std::make_unique<fakeboard::FakeBoard>();
    StartAgainst(board->UdpPort());
    ASSERT_TRUE(listtest::WaitUntil([&] { return list.GetCount() == 2; }));
    EXPECT_EQ(Description(list.GetEntry(1)), "NET, Korvander HALDEN3, Serial: 123, IP:127.0.0.1");
    EXPECT_EQ(list.GetEntry(1)->port, 4357);

    board.reset(); // the cable is pulled
    // The discovery thread must end before the clock moves; a reply still being handled could
    // otherwise refresh the entry at the new time.
    list.GetNetEnum().stopThread(2500);
    // 6000 - 5000 = 1000 ms is still within the limit; at 6001 the entry is dropped.
    listtest::steadyNow = 6000;
    list.timerCallback();
    EXPECT_EQ(list.GetCount(), 2);
    listtest::steadyNow = 6001;
    // Read after the first timerCallback, so the one extra call belongs to the removal.
    const int calls = listener.calls.load();
    list.timerCallback();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(listener.calls.load(), calls + 1);
}

TEST_F(Discovery, AnAdapterAddressThatIsNotLocalEndsTheThreadSilently)
{
    // Replaces the loopback address from SetUp, and has to do so before the discovery starts.
    theSettings.connectionAdapterIP = static_cast<int32_t>(0x010071CBu); // 203.113.0.1
    // This board would answer properly, so the empty result comes from the adapter address and not
    // from a lack of boards. That it counts no requests shows that none reached it.
    Responder board([](const uint8_t* request) { return std::vector<Bytes>{Reply().To(request)}; });
    StartAgainst(board.Port());
    ASSERT_TRUE(listtest::WaitUntil([&] { return !list.GetNetEnum().isThreadRunning(); }));
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(board.Requests(), 0);
}
