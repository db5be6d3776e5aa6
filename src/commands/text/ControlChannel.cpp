#include "commands/text/ControlChannel.h"

#include "hooks/MainFormHooks.h"
#include "commands/text/CommandLineHandover.h"
#include "commands/text/LineSplitter.h"
#include "commands/text/ProgramText.h"
#include "core/CodePage.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <deque>

namespace {

constexpr size_t kReadBytes = 4096;
// Bytes read from one client per round, so one flooding client cannot hold
// the thread while others wait.
constexpr size_t kReadBytesPerRound = 64 * 1024;
// Connections taken per round, so a flood of them cannot hold the thread.
constexpr int kAcceptsPerRound = 64;
// Lines carried out per client and round, so that an e-stop arriving on
// another connection waits for a few lines at most, not for a long burst.
constexpr size_t kLinesPerRound = 16;
// A client with this many lines waiting is not read from until they are
// carried out (its bytes wait in the socket meanwhile).
constexpr size_t kMaxWaitingLines = 1024;
constexpr int kFinalStopMs = 5000;
// How long a refused newcomer's reply may take (it is not read by then:
// the connection closes anyway).
constexpr int kRefusalReplyMs = 20;
const char* const kEStopLine = "estop";
const char* const kEStopOffLine = "estop off";

int64_t NowMs() { return static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes()); }

} // namespace

struct ControlSocketChannel::Client {
    struct Entry {
        bool tooLong = false; // the reply owed for a dropped line
        std::string bytes;    // a complete line otherwise
    };
    std::unique_ptr<Platform::ControlConnection> connection;
    LineSplitter splitter;
    std::deque<Entry> lines; // arrived, not yet carried out
    int64_t lastActivityMs = 0;
    bool ended = false; // the peer closed its side, or reading failed
    bool deaf = false;  // did not take a reply in time: gets no more

    bool HoldsUnread() const { return !lines.empty() || splitter.Pending() > 0 || splitter.IsDiscarding(); }
};

ControlSocketChannel::ControlSocketChannel(Options givenOptions)
    : juce::Thread("Command"), options(std::move(givenOptions))
{
    if (!options.processLine)
        options.processLine = [](const juce::String& line) { return ProcessControlText(line, true); };
    if (!options.handOver)
        options.handOver = [](const juce::String& commandLine) {
            juce::MessageManager::callAsync([commandLine] { HandleCommandLine(commandLine); });
        };
    if (options.maxConnections < 1)
        options.maxConnections = 1;
    options.idleGraceMs = std::max(options.idleGraceMs, 0);
}

ControlSocketChannel::~ControlSocketChannel()
{
    Stop(kFinalStopMs);
    // Each wait of the thread is bounded; one that still runs here is a
    // fault, and a killed thread would end the process.
    if (isThreadRunning())
        stopThread(kFinalStopMs);
    server.reset();
}

const char* ControlSocketChannel::TooLongReply() { return "Line longer than 1023 bytes: dropped"; }

const char* ControlSocketChannel::RefusedReply()
{
    return "Refused: every connection of the control socket is taken; try again";
}

void ControlSocketChannel::Log(const juce::String& text) const
{
    if (options.log)
        options.log(text);
    else
        MainFormHooks::PostLog(text);
}

void ControlSocketChannel::Start()
{
    if (server != nullptr)
        return;
    std::string error;
    path = options.socketPath;
    if (path.empty()) {
        const Platform::ControlSocketLocation location = Platform::DefaultControlSocketLocation();
        path = location.path;
        if (!Platform::PrepareControlFolder(location.folder, error)) {
            Log("Control socket not opened: " + juce::String(error) + "; the program runs without it");
            return;
        }
    }
    server = Platform::ControlServer::Listen(path, error);
    if (server == nullptr) {
        Log("Control socket not opened: " + juce::String(error) + "; the program runs without it");
        return;
    }
    listening = true;
    stopWake.Lower(); // raised by an earlier Stop
    startThread(juce::Thread::Priority::low);
}

bool ControlSocketChannel::WaitForThread(int timeoutMs)
{
    return waitForThreadToExit(std::max(timeoutMs, 0));
}

void ControlSocketChannel::Stop(int timeoutMs)
{
    signalThreadShouldExit();
    stopWake.Raise();
    if (!WaitForThread(timeoutMs)) {
        Log("Control socket: its thread is still ending after " + juce::String(timeoutMs) + " ms; waiting for it");
        if (!WaitForThread(kFinalStopMs))
            return;
    }
    server.reset();
    listening = false;
}

void ControlSocketChannel::run()
{
    std::vector<int> descriptors;
    std::vector<bool> ready;
    while (!threadShouldExit()) {
        descriptors.clear();
        descriptors.push_back(server->Descriptor());
        bool linesWaiting = false;
        for (const auto& client : clients) {
            const bool full = client->lines.size() >= kMaxWaitingLines;
            descriptors.push_back(client->ended || full ? -1 : client->connection->Descriptor());
            linesWaiting = linesWaiting || !client->lines.empty();
        }
        descriptors.push_back(stopWake.Descriptor());
        const int idleWaitMs = stopWake.Valid() ? kIdleWaitMs : kPollMs;
        if (Platform::WaitAnyReadable(descriptors, linesWaiting ? 0 : idleWaitMs, ready)) {
            // What has arrived is read first, before newcomers are taken.
            const size_t served = clients.size();
            for (size_t i = 0; i < served; ++i)
                if (ready[i + 1])
                    ReadArrived(*clients[i]);
            if (ready[0])
                AcceptWaiting();
        }
        CarryOutLines();
        clients.erase(std::remove_if(clients.begin(), clients.end(),
                                     [](const auto& c) { return (c->ended || c->deaf) && c->lines.empty(); }),
                      clients.end());
        connectionCount = static_cast<int>(clients.size());
    }
    clients.clear();
    connectionCount = 0;
}

void ControlSocketChannel::AcceptWaiting()
{
    int refused = 0;
    for (int taken = 0; taken < kAcceptsPerRound; ++taken) {
        std::string refusal;
        std::unique_ptr<Platform::ControlConnection> connection = server->Accept(refusal);
        if (connection != nullptr) {
            if (!AddClient(std::move(connection)))
                ++refused;
        } else if (!refusal.empty()) {
            Log("Control socket: " + juce::String(refusal));
        } else {
            break;
        }
    }
    if (refused > 0)
        Log("Control socket: " + juce::String(refused) + " connection(s) refused, all "
            + juce::String(options.maxConnections) + " places being taken");
}

int ControlSocketChannel::ClientToMakeRoom()
{
    const int64_t now = NowMs();
    int idlest = -1;
    for (size_t i = 0; i < clients.size(); ++i) {
        Client& client = *clients[i];
        // Bytes that have arrived but were not read yet count as unread too.
        if (!client.ended)
            ReadArrived(client);
        if (client.HoldsUnread())
            continue;
        if (client.ended || client.deaf)
            return static_cast<int>(i); // going anyway
        if (now - client.lastActivityMs < options.idleGraceMs)
            continue;
        if (idlest < 0 || client.lastActivityMs < clients[static_cast<size_t>(idlest)]->lastActivityMs)
            idlest = static_cast<int>(i);
    }
    return idlest;
}

bool ControlSocketChannel::AddClient(std::unique_ptr<Platform::ControlConnection> connection)
{
    if (static_cast<int>(clients.size()) >= options.maxConnections) {
        const int room = ClientToMakeRoom();
        if (room < 0) {
            const std::string reply = std::string(RefusedReply()) + "\n";
            connection->SendAll(reply.data(), reply.size(), kRefusalReplyMs);
            connection->ShutdownWrite();
            return false;
        }
        clients.erase(clients.begin() + room);
    }
    auto client = std::make_unique<Client>();
    client->connection = std::move(connection);
    client->lastActivityMs = NowMs();
    clients.push_back(std::move(client));
    return true;
}

void ControlSocketChannel::ReadArrived(Client& client)
{
    char buffer[kReadBytes];
    for (size_t read = 0; read < kReadBytesPerRound && !client.ended && client.lines.size() < kMaxWaitingLines;) {
        const long got = client.connection->Receive(buffer, sizeof buffer);
        if (got == -1)
            return; // nothing more now
        if (got <= 0) {
            client.ended = true; // closed, or failed
            return;
        }
        read += static_cast<size_t>(got);
        client.lastActivityMs = NowMs();
        client.splitter.Feed(
            buffer, static_cast<size_t>(got), [&](const std::string& line) { client.lines.push_back({false, line}); },
            [&] { client.lines.push_back({true, {}}); });
    }
}

void ControlSocketChannel::CarryOutLines()
{
    // An e-stop first: the first "estop" of each client, unless that
    // client's "estop off" comes before it (then the order decides).
    for (const auto& client : clients) {
        for (auto entry = client->lines.begin(); entry != client->lines.end(); ++entry) {
            if (entry->tooLong)
                continue;
            if (entry->bytes == kEStopOffLine)
                break;
            if (entry->bytes == kEStopLine) {
                client->lines.erase(entry);
                HandleLine(*client, kEStopLine);
                break;
            }
        }
    }
    for (const auto& client : clients) {
        for (size_t done = 0; done < kLinesPerRound && !client->lines.empty() && !threadShouldExit(); ++done) {
            const Client::Entry entry = std::move(client->lines.front());
            client->lines.pop_front();
            if (entry.tooLong)
                Reply(*client, TooLongReply());
            else
                HandleLine(*client, entry.bytes);
        }
    }
}

void ControlSocketChannel::HandleLine(Client& client, const std::string& bytes)
{
    juce::String commandLine;
    if (ReadHandOverLine(bytes, commandLine)) {
        options.handOver(commandLine);
        return;
    }
    const juce::String text = StringFromCodePage(bytes.data(), static_cast<int>(bytes.size()));
    const juce::String reply = options.processLine(text);
    if (reply.isNotEmpty())
        Reply(client, reply);
}

void ControlSocketChannel::Reply(Client& client, const juce::String& text)
{
    if (client.deaf || client.ended)
        return;
    const std::string bytes = text.toStdString();
    if (client.connection->SendAll(bytes.data(), bytes.size(), kReplyTimeoutMs))
        return;
    client.deaf = true;
    Log("Control socket: a client did not take its reply in time and was disconnected");
}

std::unique_ptr<CommandTextChannel> MakeControlSocketChannel()
{
    return std::make_unique<ControlSocketChannel>(ControlSocketChannel::Options{});
}
