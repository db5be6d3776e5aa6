// control-send: sends text lines to the running program's control socket
// and prints the reply of each line that has one (a query or a parameter
// read), one reply per line of output.
//
//   control-send [--socket PATH] [--timeout MS] LINE...
//
// Lines go over as Windows-1252, the protocol's code page (characters it
// lacks become '_'). Exit status: 0 when every expected reply came, 1 when
// one did not come in time or the program closed the connection, 2 for bad
// arguments or no program to talk to (nobody listens, or what listens is
// not a program of this user: the socket's folder is not private to this
// user, or the peer runs as another user; nothing is sent to it then).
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

// What arrives within timeoutMs, then whatever follows without a pause (a
// "ui" reply: until it is whole). False when nothing came.
bool ReadReply(Platform::ControlConnection& connection, const juce::String& line, int timeoutMs, std::string& reply)
{
    if (ParseTextLine(line).keyword == TextKeyword::Ui)
        return connection.ReadReply(timeoutMs, kQuietMs, reply, &IsWholeUiReply);
    return connection.ReadReply(timeoutMs, kQuietMs, reply);
}

} // namespace

int main(int argc, char** argv)
{
    std::string socketPath = Platform::DefaultControlSocketLocation().path;
    int timeoutMs = 2000;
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
    int status = 0;
    for (const std::string& argument : lines) {
        const juce::String line = juce::String::fromUTF8(argument.c_str());
        const std::string bytes = LineBytes(line);
        if (!connection->SendAll((bytes + "\n").data(), bytes.size() + 1, timeoutMs)) {
            std::cerr << "control-send: the program did not take \"" << argument << "\"\n";
            return 1;
        }
        // An over-long line is answered with the reason it was dropped.
        if (!LineExpectsReply(line) && bytes.size() <= LineSplitter::kMaxLineBytes)
            continue;
        std::string reply;
        if (!ReadReply(*connection, line, timeoutMs, reply)) {
            std::cerr << "control-send: no reply to \"" << argument << "\"\n";
            status = 1;
            continue;
        }
        if (reply.empty() || reply.back() != '\n')
            reply += "\n";
        std::cout << reply << std::flush;
    }
    return status;
}
