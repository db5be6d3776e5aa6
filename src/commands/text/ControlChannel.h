#pragma once
// The command object's text channel on the control socket: a thread named
// "Command" that serves the socket's connections, cuts their bytes into
// lines, decodes each (bytes all below 0x80 as they are, any other line as
// Windows-1252 with its five undefined bytes made '_', a zero byte ending
// the text) and answers on the connection that asked.
//
// Up to maxConnections clients hold a place and are served side by side. A
// complete line that has arrived from a client with a place is always
// carried out, even when its client no longer reads or has gone; an "estop"
// line goes before the other lines of its round (unless an "estop off" of
// its own client comes before it). Every line that is carried out is
// answered: a query with its answer, an action or a parameter write with an
// acknowledgement (TextProcessor.h).
//
// A newcomer takes a free place, or that of the longest idle client that
// holds nothing unread and has been idle for idleGraceMs. Without one it
// waits newcomerWaitMs for a place: its lines are read meanwhile, and every
// "estop" among them (up to an "estop off") is carried out at once, place or
// not; at the end of the wait its other lines are refused with RefusedReply.
// An e-stop therefore never depends on a free place.
//
// A line must end within halfLineMs of its first byte: a client that holds
// a part of a line longer is told so (HalfLineReply) and closed, so that a
// client that stopped in the middle of a line holds no place for long.
// Whoever is refused or closed by the channel reads its reply and then the
// end of the stream: the channel ends its writing side and takes what the
// client still sends until it hangs up (at most kCloseDrainMs), so no
// client meets a reset instead of the reply.
//
// A line longer than 1023 bytes is dropped whole with a reply saying so. A
// client that does not take its reply within 250 ms loses that reply and
// gets no more; its lines are still carried out before its connection
// closes. A client of another user is refused. A line that begins with the
// hand-over mark carries a later program start's command line
// (CommandLineHandover.h) and is acknowledged like an action.
//
// When the socket cannot be had (its path is taken, the folder is not
// private) the reason goes to the log and the program runs without it.
#include "commands/dispatch/Command.h"
#include "platform/control/ControlSocket.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LineSplitter;

class ControlSocketChannel final : public CommandTextChannel, private juce::Thread {
public:
    struct Options {
        // Empty: the default location of this user, its folder prepared.
        std::string socketPath;
        // A decoded line to its reply (empty: none); empty function:
        // ProcessControlText(line, true).
        std::function<juce::String(const juce::String&)> processLine;
        // A handed-over command line; empty function: HandleCommandLine
        // posted to the message thread.
        std::function<void(const juce::String&)> handOver;
        // Where refusals and failures go; empty function: the main form's log.
        std::function<void(const juce::String&)> log;
        int maxConnections = 8;
        int idleGraceMs = kIdleGraceMs;
        int halfLineMs = kHalfLineMs;
        int newcomerWaitMs = kNewcomerWaitMs;
    };

    static constexpr int kReplyTimeoutMs = 250;
    // How long the thread sleeps at most while nothing arrives: Stop wakes
    // it at once; without a wake descriptor it looks every kPollMs.
    static constexpr int kPollMs = 100;
    static constexpr int kIdleWaitMs = 2000;
    static constexpr int kIdleGraceMs = 5000;
    static constexpr int kHalfLineMs = 1000;
    // Shorter than the clients' usual wait for a reply (control-send: 5 s),
    // so that they read the refusal rather than run out of time.
    static constexpr int kNewcomerWaitMs = 2000;
    static constexpr int kCloseDrainMs = 1000;
    // Newcomers waiting for a place, and connections being closed in order;
    // beyond these the oldest one goes first.
    static constexpr size_t kMaxNewcomers = 128;
    static constexpr size_t kMaxClosing = 64;

    explicit ControlSocketChannel(Options options);
    ~ControlSocketChannel() override;

    // Opens the socket and starts the thread; without the socket only logs.
    void Start() override;
    // Asks the thread to end and waits for it: timeoutMs, then (logged) a
    // while longer. The thread is never killed: each of its waits is
    // bounded, so it ends by itself.
    void Stop(int timeoutMs) override;

    bool IsListening() const { return listening.load(); }
    const std::string& SocketPath() const { return path; }
    // Connections with a place now, and newcomers waiting for one (for tests).
    int ConnectionCount() const { return connectionCount.load(); }
    int NewcomerCount() const { return newcomerCount.load(); }

    // The reply to a line that was too long.
    static const char* TooLongReply();
    // The reply to a line that found no place within the newcomer's wait.
    static const char* RefusedReply();
    // The reply to a client that did not finish a line in time.
    static const char* HalfLineReply();

private:
    struct Client;
    struct Closing;
    using ClientList = std::vector<std::unique_ptr<Client>>;

    void run() override;
    // The descriptors to wait for, in the order ReadReady takes them.
    void CollectDescriptors(std::vector<int>& descriptors, bool& linesWaiting, bool& timed) const;
    void ReadReady(const std::vector<bool>& ready);
    void AcceptWaiting();
    // Whether a newcomer can have a place now (an idle client may make room).
    bool TakePlace();
    // The idlest client that may make room, or -1.
    int ClientToMakeRoom();
    // Carries out a newcomer's e-stop lines and places or refuses it; false
    // when it is no longer a newcomer.
    bool SettleNewcomer(std::unique_ptr<Client>& newcomer, int64_t now);
    void SettleNewcomers();
    // Reads what has arrived into the client's lines (bounded per round).
    void ReadArrived(Client& client);
    // Carries out the client's "estop" lines (at most `most`) ahead of its
    // other lines; true when more of them wait.
    bool RunEStopLines(Client& client, size_t most);
    void CarryOutLines();
    void HandleLine(Client& client, const std::string& bytes);
    void Reply(Client& client, const juce::String& text);
    // A newcomer's end without a place: refused, unless all it sent was
    // carried out.
    void SendAway(Client& newcomer);
    // The reply (when not empty), then an orderly close (see above).
    void Dismiss(Client& client, const juce::String& reply);
    void CloseInOrder(std::unique_ptr<Platform::ControlConnection> connection);
    void DrainClosing(size_t index);
    void EndOverdue();
    void Log(const juce::String& text) const;
    bool WaitForThread(int timeoutMs);

    Options options;
    std::string path;
    std::unique_ptr<Platform::ControlServer> server;
    Platform::WakeDescriptor stopWake; // raised by Stop
    // The thread's own.
    ClientList clients;   // with a place
    ClientList newcomers; // waiting for one
    std::vector<Closing> closing;
    int refusedInRound = 0;
    std::atomic<bool> listening{false};
    std::atomic<int> connectionCount{0};
    std::atomic<int> newcomerCount{0};
};

// The channel the shell hands to the command object (CommandSetup's
// makeTextChannel): the default socket and the program's line handling.
std::unique_ptr<CommandTextChannel> MakeControlSocketChannel();
