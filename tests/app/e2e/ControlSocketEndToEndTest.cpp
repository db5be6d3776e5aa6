// The running program's control socket under crowds of clients, each a
// real connection of its own (threads of the test for the busy ones): an
// "estop" line from a newcomer engages the e-stop whatever the others do
// (lines stopped half-way, steady polling, silent connections, a flood of
// one-shot clients), every client that is turned away reads why instead of
// meeting a reset, and control-send says truthfully whether its line was
// taken.
#include "app/shell/ProgramProcess.h"
#include "app/shell/kit/ProgramDriver.h"
#include "platform/control/ControlSocket.h"
#include "support/ControlShot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using korvtest::e2e::ProgramSession;

const char* const kRefused = "Refused: ";

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

using korvtest::OneShot;
using korvtest::Shot;

std::unique_ptr<Platform::ControlConnection> Connect(const std::string& path)
{
    std::string error;
    auto connection = Platform::ConnectControlSocket(path, 30000, error);
    EXPECT_NE(connection, nullptr) << error;
    return connection;
}

// Keeps one connection and asks "isestop" again and again at a poller's
// pace, on a thread of its own, until stopped; remembers the last answer.
class SteadyPoller {
public:
    explicit SteadyPoller(const std::string& path) : thread([this, path] { Run(path); }) {}
    ~SteadyPoller() { Stop(); }
    void Stop()
    {
        stop = true;
        if (thread.joinable())
            thread.join();
    }
    int Answers() const { return answers.load(); }
    bool Failed() const { return failed.load(); }
    bool SawEngaged() const { return engaged.load(); }

private:
    void Run(const std::string& path)
    {
        std::string error;
        const auto connection = Platform::ConnectControlSocket(path, 30000, error);
        while (connection != nullptr && !stop) {
            std::string reply;
            if (!connection->SendAll("isestop\n", 8, 30000)
                || connection->ReadReplyEnd(30000, 20, reply) != Platform::ControlConnection::ReplyEnd::Answered
                || (reply != "0" && reply != "1"))
                break;
            engaged = engaged || reply == "1";
            ++answers;
            std::this_thread::sleep_for(std::chrono::milliseconds(300)); // a poller's pace, not a wait
        }
        failed = !stop;
    }

    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::atomic<bool> engaged{false};
    std::atomic<int> answers{0};
    std::thread thread;
};

bool EStopIs(ProgramSession& program, bool engaged)
{
    return program.WaitForReply("isestop", [engaged](const std::string& r) { return r == (engaged ? "1" : "0"); });
}

// The newcomer's "estop" is acknowledged as taken.
void ExpectEStopTaken(const std::string& path, const std::string& crowd)
{
    const Shot stop = OneShot(path, "estop");
    EXPECT_EQ(stop.end, "answered") << crowd;
    EXPECT_EQ(stop.reply, "OK") << crowd;
}

// A query of a newcomer: answered, or refused with the text; never a reset.
void ExpectTextForAQuery(const std::string& path, const std::string& crowd)
{
    const Shot ask = OneShot(path, "posmachinex");
    EXPECT_EQ(ask.end, "answered") << crowd;
    EXPECT_FALSE(ask.reply.empty()) << crowd;
}

void Release(ProgramSession& program)
{
    std::string why;
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] { return program.Control().Send("estop off", &why); })) << why;
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();
}

} // namespace

TEST(ControlSocketEndToEnd, HalfLinesAndSteadyPollersNeverKeepAnEStopOut)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::string path = program.Control().Path();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();

    // Eight clients stopped in the middle of a line ("es", then nothing).
    {
        std::vector<std::unique_ptr<Platform::ControlConnection>> holders;
        for (int i = 0; i < 8; ++i) {
            holders.push_back(Connect(path));
            ASSERT_NE(holders.back(), nullptr);
            ASSERT_TRUE(holders.back()->SendAll("es", 2, 5000));
        }
        ExpectEStopTaken(path, "half lines");
        // The holders are told and closed in order once their time is up.
        for (auto& holder : holders) {
            std::string told;
            EXPECT_EQ(holder->ReadReplyEnd(30000, 20, told), Platform::ControlConnection::ReplyEnd::Answered);
            EXPECT_TRUE(StartsWith(told, kRefused)) << told;
        }
    }
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();
    Release(program);

    // Eight clients that each keep a connection and poll.
    std::vector<std::unique_ptr<SteadyPoller>> pollers;
    for (int i = 0; i < 8; ++i)
        pollers.push_back(std::make_unique<SteadyPoller>(path));
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        for (const auto& poller : pollers)
            if (poller->Answers() == 0 || poller->Failed())
                return false;
        return true;
    }));
    ExpectEStopTaken(path, "pollers");
    // The pollers themselves see it engaged: it did not wait for them to go.
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return pollers.front()->SawEngaged(); }));
    const Shot ask = OneShot(path, "posmachinex");
    EXPECT_EQ(ask.end, "answered");
    EXPECT_TRUE(StartsWith(ask.reply, kRefused)) << ask.reply;
    for (auto& poller : pollers) {
        poller->Stop();
        EXPECT_FALSE(poller->Failed());
    }
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

TEST(ControlSocketEndToEnd, SilentConnectionsAndAFloodNeverKeepAnEStopOut)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::string path = program.Control().Path();
    ASSERT_TRUE(EStopIs(program, false)) << program.Why();

    // Fifty connections held open that send nothing.
    {
        std::vector<std::unique_ptr<Platform::ControlConnection>> silent;
        for (int i = 0; i < 50; ++i) {
            silent.push_back(Connect(path));
            ASSERT_NE(silent.back(), nullptr);
        }
        ExpectEStopTaken(path, "silent connections");
        ExpectTextForAQuery(path, "silent connections");
    }
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();
    Release(program);

    // 200 one-shot clients at once, one of them with "estop".
    constexpr int kClients = 200;
    constexpr int kStopper = 100;
    std::vector<Shot> shots(kClients);
    std::vector<std::thread> threads;
    for (int i = 0; i < kClients; ++i)
        threads.emplace_back(
            [&, i] { shots[static_cast<size_t>(i)] = OneShot(path, i == kStopper ? "estop" : "posmachinex"); });
    for (auto& thread : threads)
        thread.join();
    int answered = 0;
    for (int i = 0; i < kClients; ++i) {
        const Shot& shot = shots[static_cast<size_t>(i)];
        EXPECT_EQ(shot.end, "answered") << "client " << i;
        if (i == kStopper)
            EXPECT_EQ(shot.reply, "OK");
        else if (!StartsWith(shot.reply, kRefused))
            ++answered;
    }
    std::cout << "[ figures  ] " << answered << " of " << kClients - 1 << " queries answered, the rest refused\n";
    EXPECT_TRUE(EStopIs(program, true)) << program.Why();

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

// control-send with every place held by pollers: its query is refused and
// it says so (status 1, no refusal printed as the answer); its "estop" is
// taken (status 0).
TEST(ControlSocketEndToEnd, ControlSendSaysWhetherItsLineWasTaken)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::string path = program.Control().Path();
    const korvtest::RunResult free = korvtest::RunAndCapture({KORV_CONTROL_SEND, "--socket", path, "isestop"});
    EXPECT_EQ(free.exitCode, 0) << free.output;
    EXPECT_EQ(free.output, "0\n");

    std::vector<std::unique_ptr<SteadyPoller>> pollers;
    for (int i = 0; i < 8; ++i)
        pollers.push_back(std::make_unique<SteadyPoller>(path));
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
        for (const auto& poller : pollers)
            if (poller->Answers() == 0 || poller->Failed())
                return false;
        return true;
    }));
    const korvtest::RunResult refused = korvtest::RunAndCapture({KORV_CONTROL_SEND, "--socket", path, "isestop"});
    EXPECT_EQ(refused.exitCode, 1) << refused.output;
    EXPECT_EQ(refused.output.rfind("control-send: \"isestop\" was refused: Refused: ", 0), 0u) << refused.output;
    const korvtest::RunResult stop = korvtest::RunAndCapture({KORV_CONTROL_SEND, "--socket", path, "estop"});
    EXPECT_EQ(stop.exitCode, 0) << stop.output;
    EXPECT_EQ(stop.output, "");
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] { return pollers.front()->SawEngaged(); }));
    for (auto& poller : pollers)
        poller->Stop();

    // A disabled action is not taken, and the tool says so.
    const korvtest::RunResult start = korvtest::RunAndCapture({KORV_CONTROL_SEND, "--socket", path, "start"});
    EXPECT_EQ(start.exitCode, 1) << start.output;
    EXPECT_NE(start.output.find("\"start\" was not taken: Not taken: "), std::string::npos) << start.output;

    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
