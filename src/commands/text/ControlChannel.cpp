#include "commands/text/ControlChannel.h"

#include "hooks/MainFormHooks.h"
#include "commands/text/CommandLineHandover.h"
#include "commands/text/LineSplitter.h"
#include "commands/text/ProgramText.h"
#include "commands/text/TextProcessor.h"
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
// How long the reply of a client that is sent away may take (it is not
// read by then: the connection closes anyway).
constexpr int kDismissReplyMs = 20;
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
    int64_t arrivedMs = 0;
    int64_t lastActivityMs = 0;
    int64_t halfLineSinceMs = -1; // when the unfinished line began; -1: none
    bool ended = false;   // the peer closed its side, or reading failed
    bool deaf = false;    // did not take a reply in time: gets no more
    bool overdue = false; // held a part of a line too long: closes once its lines are done
    bool answered = false; // a line of it was carried out

    bool HoldsHalfLine() const { return splitter.Pending() > 0 || splitter.IsDiscarding(); }
    bool HoldsUnread() const { return !lines.empty() || (HoldsHalfLine() && !overdue); }
    bool Reads() const { return !ended && !overdue && lines.size() < kMaxWaitingLines; }
};

struct ControlSocketChannel::Closing {
    std::unique_ptr<Platform::ControlConnection> connection;
    int64_t untilMs = 0;
    bool done = false; // the peer hung up, or reading failed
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
    options.halfLineMs = std::max(options.halfLineMs, 1);
    options.newcomerWaitMs = std::max(options.newcomerWaitMs, 0);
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

const char* ControlSocketChannel::HalfLineReply()
{
    return "Refused: a line was not finished in time; the connection is closed";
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
        bool linesWaiting = false;
        bool timed = false; // something ends by time: look again soon
        CollectDescriptors(descriptors, linesWaiting, timed);
        const int idleWaitMs = stopWake.Valid() && !timed ? kIdleWaitMs : kPollMs;
        refusedInRound = 0;
        if (Platform::WaitAnyReadable(descriptors, linesWaiting ? 0 : idleWaitMs, ready))
            ReadReady(ready);
        SettleNewcomers();
        CarryOutLines();
        EndOverdue();
        if (refusedInRound > 0)
            Log("Control socket: " + juce::String(refusedInRound) + " connection(s) refused, all "
                + juce::String(options.maxConnections) + " places being taken");
        connectionCount = static_cast<int>(clients.size());
        newcomerCount = static_cast<int>(newcomers.size());
    }
    clients.clear();
    newcomers.clear();
    closing.clear();
    connectionCount = 0;
    newcomerCount = 0;
}

void ControlSocketChannel::CollectDescriptors(std::vector<int>& descriptors, bool& linesWaiting, bool& timed) const
{
    descriptors.clear();
    descriptors.push_back(server->Descriptor());
    for (const auto& client : clients) {
        descriptors.push_back(client->Reads() ? client->connection->Descriptor() : -1);
        linesWaiting = linesWaiting || !client->lines.empty();
        timed = timed || client->halfLineSinceMs >= 0;
    }
    for (const auto& newcomer : newcomers)
        descriptors.push_back(newcomer->Reads() ? newcomer->connection->Descriptor() : -1);
    for (const Closing& going : closing)
        descriptors.push_back(going.done ? -1 : going.connection->Descriptor());
    descriptors.push_back(stopWake.Descriptor());
    timed = timed || !newcomers.empty() || !closing.empty();
}

void ControlSocketChannel::ReadReady(const std::vector<bool>& ready)
{
    // What has arrived is read first, before newcomers are taken.
    size_t at = 1;
    for (const auto& client : clients)
        if (ready[at++])
            ReadArrived(*client);
    for (const auto& newcomer : newcomers)
        if (ready[at++])
            ReadArrived(*newcomer);
    for (size_t i = 0; i < closing.size(); ++i)
        if (ready[at++])
            DrainClosing(i);
    if (ready[0])
        AcceptWaiting();
}

void ControlSocketChannel::AcceptWaiting()
{
    for (int taken = 0; taken < kAcceptsPerRound; ++taken) {
        std::string refusal;
        std::unique_ptr<Platform::ControlConnection> connection = server->Accept(refusal);
        if (connection == nullptr) {
            if (refusal.empty())
                break;
            Log("Control socket: " + juce::String(refusal));
            continue;
        }
        auto client = std::make_unique<Client>();
        client->connection = std::move(connection);
        client->arrivedMs = client->lastActivityMs = NowMs();
        if (TakePlace()) {
            clients.push_back(std::move(client));
            continue;
        }
        if (newcomers.size() >= kMaxNewcomers) {
            SendAway(*newcomers.front());
            newcomers.erase(newcomers.begin());
        }
        // Its line is often here already: an e-stop among it runs now.
        ReadArrived(*client);
        if (SettleNewcomer(client, client->arrivedMs))
            newcomers.push_back(std::move(client));
    }
}

bool ControlSocketChannel::TakePlace()
{
    if (static_cast<int>(clients.size()) < options.maxConnections)
        return true;
    const int room = ClientToMakeRoom();
    if (room < 0)
        return false;
    auto& leaving = clients[static_cast<size_t>(room)];
    if (!leaving->ended)
        CloseInOrder(std::move(leaving->connection));
    clients.erase(clients.begin() + room);
    return true;
}

int ControlSocketChannel::ClientToMakeRoom()
{
    const int64_t now = NowMs();
    int idlest = -1;
    for (size_t i = 0; i < clients.size(); ++i) {
        Client& client = *clients[i];
        // Bytes that have arrived but were not read yet count as unread too.
        if (client.Reads())
            ReadArrived(client);
        if (client.HoldsUnread())
            continue;
        if (client.ended || client.deaf || client.overdue)
            return static_cast<int>(i); // going anyway
        if (now - client.lastActivityMs < options.idleGraceMs)
            continue;
        if (idlest < 0 || client.lastActivityMs < clients[static_cast<size_t>(idlest)]->lastActivityMs)
            idlest = static_cast<int>(i);
    }
    return idlest;
}

bool ControlSocketChannel::SettleNewcomer(std::unique_ptr<Client>& newcomer, int64_t now)
{
    Client& client = *newcomer;
    if (RunEStopLines(client, kLinesPerRound))
        return true; // more of them next round: an e-stop line is never refused
    const bool needsPlace = !client.lines.empty();
    if (needsPlace && TakePlace()) {
        clients.push_back(std::move(newcomer));
        return false;
    }
    if (now - client.arrivedMs < options.newcomerWaitMs && !(client.ended && !needsPlace))
        return true;
    SendAway(client);
    return false;
}

void ControlSocketChannel::SendAway(Client& newcomer)
{
    // One whose e-stop was carried out and that holds nothing more is owed
    // no refusal: it only reads the end of the stream after its answer.
    if (newcomer.answered && !newcomer.HoldsUnread()) {
        Dismiss(newcomer, {});
        return;
    }
    if (!newcomer.ended || !newcomer.lines.empty())
        ++refusedInRound;
    Dismiss(newcomer, RefusedReply());
}

void ControlSocketChannel::SettleNewcomers()
{
    const int64_t now = NowMs();
    ClientList waiting;
    for (auto& newcomer : newcomers)
        if (SettleNewcomer(newcomer, now))
            waiting.push_back(std::move(newcomer));
    newcomers.swap(waiting);
}

void ControlSocketChannel::ReadArrived(Client& client)
{
    char buffer[kReadBytes];
    for (size_t read = 0; read < kReadBytesPerRound && client.Reads();) {
        const long got = client.connection->Receive(buffer, sizeof buffer);
        if (got == -1)
            return; // nothing more now
        if (got <= 0) {
            client.ended = true; // closed, or failed
            return;
        }
        read += static_cast<size_t>(got);
        const int64_t now = NowMs();
        client.lastActivityMs = now;
        bool lineEnded = false;
        client.splitter.Feed(
            buffer, static_cast<size_t>(got),
            [&](const std::string& line) {
                client.lines.push_back({false, line});
                lineEnded = true;
            },
            [&] { client.lines.push_back({true, {}}); });
        // The clock of a half line starts with its first byte.
        if (!client.HoldsHalfLine())
            client.halfLineSinceMs = -1;
        else if (lineEnded || client.halfLineSinceMs < 0)
            client.halfLineSinceMs = now;
    }
}

bool ControlSocketChannel::RunEStopLines(Client& client, size_t most)
{
    // Up to the client's first "estop off": after it the order decides.
    size_t done = 0;
    for (auto entry = client.lines.begin(); entry != client.lines.end();) {
        if (!entry->tooLong && entry->bytes == kEStopOffLine)
            return false;
        if (entry->tooLong || entry->bytes != kEStopLine) {
            ++entry;
            continue;
        }
        if (done == most)
            return true;
        entry = client.lines.erase(entry);
        HandleLine(client, kEStopLine);
        ++done;
    }
    return false;
}

void ControlSocketChannel::CarryOutLines()
{
    // An e-stop first: the first "estop" of each client.
    for (const auto& client : clients)
        RunEStopLines(*client, 1);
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
    client.answered = true;
    juce::String commandLine;
    if (ReadHandOverLine(bytes, commandLine)) {
        options.handOver(commandLine);
        Reply(client, kTakenReply);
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

void ControlSocketChannel::Dismiss(Client& client, const juce::String& reply)
{
    if (client.connection == nullptr)
        return;
    if (!client.ended && !client.deaf && reply.isNotEmpty()) {
        const std::string bytes = reply.toStdString() + "\n";
        client.connection->SendAll(bytes.data(), bytes.size(), kDismissReplyMs);
    }
    if (client.ended)
        client.connection.reset(); // it hung up: nothing to drain
    else
        CloseInOrder(std::move(client.connection));
}

void ControlSocketChannel::CloseInOrder(std::unique_ptr<Platform::ControlConnection> connection)
{
    // The client reads the end of the stream; what it still sends is taken
    // until it hangs up, so closing never resets the connection under it.
    connection->ShutdownWrite();
    if (closing.size() >= kMaxClosing)
        closing.erase(closing.begin());
    closing.push_back({std::move(connection), NowMs() + kCloseDrainMs, false});
}

void ControlSocketChannel::DrainClosing(size_t index)
{
    Closing& going = closing[index];
    char buffer[kReadBytes];
    for (size_t read = 0; read < kReadBytesPerRound;) {
        const long got = going.connection->Receive(buffer, sizeof buffer);
        if (got == -1)
            return;
        if (got <= 0) {
            going.done = true;
            return;
        }
        read += static_cast<size_t>(got);
    }
}

void ControlSocketChannel::EndOverdue()
{
    const int64_t now = NowMs();
    for (const auto& client : clients)
        if (client->halfLineSinceMs >= 0 && now - client->halfLineSinceMs >= options.halfLineMs && !client->ended)
            client->overdue = true;
    ClientList staying;
    for (auto& client : clients) {
        if (client->lines.empty() && client->overdue && !client->ended) {
            Log("Control socket: a client that did not finish a line within " + juce::String(options.halfLineMs)
                + " ms was disconnected");
            Dismiss(*client, HalfLineReply());
        } else if (client->lines.empty() && client->deaf && !client->ended) {
            CloseInOrder(std::move(client->connection));
        } else if (!(client->lines.empty() && client->ended)) {
            staying.push_back(std::move(client));
        }
    }
    clients.swap(staying);
    closing.erase(std::remove_if(closing.begin(), closing.end(),
                                 [now](const Closing& going) { return going.done || now >= going.untilMs; }),
                  closing.end());
}

std::unique_ptr<CommandTextChannel> MakeControlSocketChannel()
{
    return std::make_unique<ControlSocketChannel>(ControlSocketChannel::Options{});
}
