#pragma once
// The command object's text channel on the control socket: a thread named
// "Command" that serves the socket's connections, cuts their bytes into
// lines, decodes each (bytes all below 0x80 as they are, any other line as
// Windows-1252 with its five undefined bytes made '_', a zero byte ending
// the text) and answers on the connection that asked.
//
// Up to maxConnections clients are served side by side. A complete line
// that has arrived is always carried out, even when its client no longer
// reads or has gone; an "estop" line goes before the other lines of its
// round (unless an "estop off" of its own client comes before it). When all
// places are taken, a newcomer gets the place of the longest idle client
// that holds nothing unread (no bytes waiting, no part of a line) and has
// been idle for idleGraceMs; without such a client the newcomer is refused
// with a reply (RefusedReply) and closed. A line longer than 1023 bytes is
// dropped whole with a reply saying so. A client that does not take its
// reply within 250 ms loses that reply and gets no more; its lines are still
// carried out before its connection closes. A client of another user is
// refused. A line that begins with the hand-over mark carries a later
// program start's command line (CommandLineHandover.h).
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
    };

    static constexpr int kReplyTimeoutMs = 250;
    // How long the thread sleeps at most while nothing arrives: Stop wakes
    // it at once; without a wake descriptor it looks every kPollMs.
    static constexpr int kPollMs = 100;
    static constexpr int kIdleWaitMs = 2000;
    static constexpr int kIdleGraceMs = 5000;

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
    // Connections served now (for tests).
    int ConnectionCount() const { return connectionCount.load(); }

    // The reply to a line that was too long.
    static const char* TooLongReply();
    // The reply to a connection that was refused because all places are taken.
    static const char* RefusedReply();

private:
    struct Client;

    void run() override;
    void AcceptWaiting();
    // False when the newcomer was refused.
    bool AddClient(std::unique_ptr<Platform::ControlConnection> connection);
    // The idlest client that may make room, or -1.
    int ClientToMakeRoom();
    // Reads what has arrived into the client's lines (bounded per round).
    void ReadArrived(Client& client);
    void CarryOutLines();
    void HandleLine(Client& client, const std::string& bytes);
    void Reply(Client& client, const juce::String& text);
    void Log(const juce::String& text) const;
    bool WaitForThread(int timeoutMs);

    Options options;
    std::string path;
    std::unique_ptr<Platform::ControlServer> server;
    Platform::WakeDescriptor stopWake; // raised by Stop
    std::vector<std::unique_ptr<Client>> clients; // the thread's own
    std::atomic<bool> listening{false};
    std::atomic<int> connectionCount{0};
};

// The channel the shell hands to the command object (CommandSetup's
// makeTextChannel): the default socket and the program's line handling.
std::unique_ptr<CommandTextChannel> MakeControlSocketChannel();
