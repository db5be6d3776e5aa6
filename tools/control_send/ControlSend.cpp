// control-send: sends text lines to the running program's control socket,
// one at a time, and reads the reply to each before the next: the answer of
// a query or parameter read, which it prints (one reply per line of
// output), or the acknowledgement of an action or parameter write, which it
// checks.
//
//   control-send [--socket PATH] [--timeout MS] LINE...
//
// Lines go over as Windows-1252, the protocol's code page (characters it
// lacks become '_'). A line the protocol does not know is not sent (the
// program would ignore it without a word). Every line that was not taken is
// told on standard error, saying what happened: refused (all places taken),
// not taken (its command disabled, say), dropped as too long, not known,
// the connection reset or closed, or no answer within the time-out; a
// refusal, a failed connection or a missing answer ends the run, since what
// comes back after it could not be told apart.
//
// Exit status: 0 when every line was taken (and every answer came), 1 when
// one was not, 2 for bad arguments or no program to talk to (nobody
// listens, or what listens is not a program of this user: the socket's
// folder is not private to this user, or the peer runs as another user;
// nothing is sent to it then).
#include "commands/text/LineSplitter.h"
#include "commands/text/TextLine.h"
#include "commands/text/TextProcessor.h"
#include "core/CodePage.h"
#include "platform/control/ControlSocket.h"

#include <juce_core/juce_core.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kQuietMs = 20; // a reply written at once arrives at once; this only joins split reads
// Longer than the program lets a newcomer's line wait for a place, so that a
// refusal arrives as its text rather than as a time-out.
constexpr int kDefaultTimeoutMs = 5000;
const char* const kRefusedPrefix = "Refused: ";
const char* const kTooLongPrefix = "Line longer than";

int Usage(const char* why)
{
    std::cerr << "control-send: " << why << "\nusage: control-send [--socket PATH] [--timeout MS] LINE...\n";
    return 2;
}

std::string LineBytes(const juce::String& line)
{
    std::vector<char> buffer(static_cast<size_t>(line.length()) * 4 + 1);
    const int length = StringToCodePage(line, buffer.data(), static_cast<int>(buffer.size()), theCodePageEncoder);
    return std::string(buffer.data(), static_cast<size_t>(length));
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::string WithoutLineEnd(std::string text)
{
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

enum class Outcome { Taken, NotTaken, Ended };

class Sender {
public:
    Sender(Platform::ControlConnection& connection, int timeoutMs) : connection(connection), timeoutMs(timeoutMs) {}

    Outcome Send(const std::string& argument)
    {
        const juce::String line = juce::String::fromUTF8(argument.c_str());
        const std::string bytes = LineBytes(line);
        const bool tooLong = bytes.size() > LineSplitter::kMaxLineBytes;
        if (!tooLong && ParseTextLine(line).keyword == TextKeyword::None)
            return Tell(argument, "is not a line the program knows; not sent", Outcome::NotTaken);
        if (!connection.SendAll((bytes + "\n").data(), bytes.size() + 1, timeoutMs))
            return Tell(argument, "could not be sent: " + Failure("the program did not read it in time"),
                        Outcome::Ended);
        std::string reply;
        using End = Platform::ControlConnection::ReplyEnd;
        const End end = ParseTextLine(line).keyword == TextKeyword::Ui
                            ? connection.ReadReplyEnd(timeoutMs, kQuietMs, reply, &IsWholeUiReply)
                            : connection.ReadReplyEnd(timeoutMs, kQuietMs, reply);
        switch (end) {
        case End::Answered: return Judge(argument, line, reply);
        case End::TimedOut:
            return Tell(argument, "got no answer within " + std::to_string(timeoutMs) + " ms", Outcome::Ended);
        case End::Closed:
            return Tell(argument, "got no answer: the program closed the connection", Outcome::Ended);
        case End::Failed:
            return Tell(argument, "got no answer: the connection was reset (" + Failure("failed") + ")",
                        Outcome::Ended);
        }
        return Outcome::Ended;
    }

private:
    Outcome Judge(const std::string& argument, const juce::String& line, const std::string& reply)
    {
        const std::string text = WithoutLineEnd(reply);
        if (StartsWith(text, kRefusedPrefix))
            return Tell(argument, "was refused: " + text, Outcome::Ended);
        if (StartsWith(text, kNotTakenPrefix) || StartsWith(text, kTooLongPrefix))
            return Tell(argument, "was not taken: " + text, Outcome::NotTaken);
        if (LineExpectsReply(line) || ParseTextLine(line).keyword == TextKeyword::Ui) {
            std::cout << text << "\n" << std::flush;
            return Outcome::Taken;
        }
        if (text == kTakenReply)
            return Outcome::Taken;
        return Tell(argument, "got an answer that is no acknowledgement: " + text, Outcome::Ended);
    }

    std::string Failure(const char* otherwise) const
    {
        return connection.FailureText().empty() ? std::string(otherwise) : connection.FailureText();
    }

    static Outcome Tell(const std::string& argument, const std::string& what, Outcome outcome)
    {
        std::cerr << "control-send: \"" << argument << "\" " << what << "\n";
        return outcome;
    }

    Platform::ControlConnection& connection;
    int timeoutMs;
};

} // namespace

int main(int argc, char** argv)
{
    std::string socketPath = Platform::DefaultControlSocketLocation().path;
    int timeoutMs = kDefaultTimeoutMs;
    std::vector<std::string> lines;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--socket" && i + 1 < argc) {
            socketPath = argv[++i];
        } else if (argument == "--timeout" && i + 1 < argc) {
            timeoutMs = std::atoi(argv[++i]);
            if (timeoutMs <= 0 || timeoutMs > 600000)
                return Usage("the time-out is not 1 .. 600000 ms");
        } else if (argument == "--") {
            lines.insert(lines.end(), argv + i + 1, argv + argc);
            break;
        } else {
            lines.push_back(argument);
        }
    }
    if (lines.empty())
        return Usage("no line to send");
    for (const std::string& line : lines)
        if (line.find('\n') != std::string::npos)
            return Usage("a line may not hold a line end");

    std::string error;
    std::unique_ptr<Platform::ControlConnection> connection = Platform::ConnectControlSocket(socketPath, 2000, error);
    if (connection == nullptr) {
        std::cerr << "control-send: " << error << "\n";
        return 2;
    }
    Sender sender(*connection, timeoutMs);
    int status = 0;
    for (const std::string& argument : lines) {
        const Outcome outcome = sender.Send(argument);
        if (outcome != Outcome::Taken)
            status = 1;
        if (outcome == Outcome::Ended)
            break;
    }
    return status;
}
