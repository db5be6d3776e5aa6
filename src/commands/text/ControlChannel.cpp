#include "commands/text/ControlChannel.h"

#include "app/hooks/MainFormHooks.h"
#include "commands/text/CommandLineHandover.h"
#include "commands/text/LineSplitter.h"
#include "commands/text/ProgramText.h"
#include "core/CodePage.h"

#include <juce_events/juce_events.h>

#include <algorithm>

namespace {

constexpr size_t kReadBytes = 4096;
// Connections taken per round, so a flood of them cannot hold the thread.
constexpr int kAcceptsPerRound = 64;
constexpr int kFinalStopMs = 5000;

} // namespace

struct ControlSocketChannel::Client {
    std::unique_ptr<Platform::ControlConnection> connection;
    LineSplitter splitter;
    uint64_t lastActivity = 0;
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
}

ControlSocketChannel::~ControlSocketChannel()
{
    signalThreadShouldExit();
    stopThread(kFinalStopMs);
    server.reset();
}

const char* ControlSocketChannel::TooLongReply() { return "Line longer than 1023 bytes: dropped"; }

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
    startThread(juce::Thread::Priority::low);
}

void ControlSocketChannel::Stop(int timeoutMs)
{
    signalThreadShouldExit();
    if (stopThread(timeoutMs)) {
        server.reset();
        listening = false;
    }
}

void ControlSocketChannel::run()
{
    std::vector<int> descriptors;
    std::vector<bool> ready;
    while (!threadShouldExit()) {
        descriptors.clear();
        descriptors.push_back(server->Descriptor());
        for (const auto& client : clients)
            descriptors.push_back(client->connection->Descriptor());
        if (!Platform::WaitAnyReadable(descriptors, kPollMs, ready))
            continue;
        // The clients of this round first, by index, before new ones join.
        const size_t served = clients.size();
        std::vector<bool> keep(served, true);
        for (size_t i = 0; i < served && !threadShouldExit(); ++i)
            if (ready[i + 1])
                keep[i] = Serve(*clients[i]);
        for (size_t i = served; i-- > 0;)
            if (!keep[i])
                clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(i));
        if (ready[0])
            AcceptWaiting();
        connectionCount = static_cast<int>(clients.size());
    }
    clients.clear();
    connectionCount = 0;
}

void ControlSocketChannel::AcceptWaiting()
{
    for (int taken = 0; taken < kAcceptsPerRound; ++taken) {
        std::string refusal;
        std::unique_ptr<Platform::ControlConnection> connection = server->Accept(refusal);
        if (connection != nullptr)
            AddClient(std::move(connection));
        else if (!refusal.empty())
            Log("Control socket: " + juce::String(refusal));
        else
            return;
    }
}

void ControlSocketChannel::AddClient(std::unique_ptr<Platform::ControlConnection> connection)
{
    if (static_cast<int>(clients.size()) >= options.maxConnections) {
        const auto idlest = std::min_element(clients.begin(), clients.end(), [](const auto& a, const auto& b) {
            return a->lastActivity < b->lastActivity;
        });
        clients.erase(idlest);
    }
    auto client = std::make_unique<Client>();
    client->connection = std::move(connection);
    client->lastActivity = ++activityClock;
    clients.push_back(std::move(client));
}

bool ControlSocketChannel::Serve(Client& client)
{
    char buffer[kReadBytes];
    const long got = client.connection->Receive(buffer, sizeof buffer);
    if (got == -1)
        return true; // nothing after all
    if (got <= 0)
        return false; // closed, or failed
    client.lastActivity = ++activityClock;
    bool keep = true;
    client.splitter.Feed(
        buffer, static_cast<size_t>(got),
        [&](const std::string& line) {
            if (keep && !threadShouldExit())
                keep = HandleLine(client, line);
        },
        [&] {
            if (keep)
                keep = Reply(client, TooLongReply());
        });
    return keep;
}

bool ControlSocketChannel::HandleLine(Client& client, const std::string& bytes)
{
    juce::String commandLine;
    if (ReadHandOverLine(bytes, commandLine)) {
        options.handOver(commandLine);
        return true;
    }
    const juce::String text = StringFromCodePage(bytes.data(), static_cast<int>(bytes.size()));
    const juce::String reply = options.processLine(text);
    return reply.isEmpty() || Reply(client, reply);
}

bool ControlSocketChannel::Reply(Client& client, const juce::String& text)
{
    const std::string bytes = text.toStdString();
    if (client.connection->SendAll(bytes.data(), bytes.size(), kReplyTimeoutMs))
        return true;
    Log("Control socket: a client did not take its reply in time and was disconnected");
    return false;
}

std::unique_ptr<CommandTextChannel> MakeControlSocketChannel()
{
    return std::make_unique<ControlSocketChannel>(ControlSocketChannel::Options{});
}
