#pragma once
// One line sent to a control socket on a connection of its own, and how
// it fared: for tests that send crowds of such clients at the program.
#include "platform/control/ControlSocket.h"

#include <string>

namespace korvtest {

struct Shot {
    std::string end; // "answered", "timed out", "closed", "reset", or why it did not get that far
    std::string reply;
};

inline Shot OneShot(const std::string& path, const std::string& line, int replyWaitMs = 60000)
{
    std::string error;
    const auto connection = Platform::ConnectControlSocket(path, 30000, error);
    if (connection == nullptr)
        return {"no connection: " + error, {}};
    const std::string bytes = line + "\n";
    if (!connection->SendAll(bytes.data(), bytes.size(), 30000))
        return {"not sent: " + connection->FailureText(), {}};
    Shot shot;
    using End = Platform::ControlConnection::ReplyEnd;
    switch (connection->ReadReplyEnd(replyWaitMs, 20, shot.reply)) {
    case End::Answered: shot.end = "answered"; break;
    case End::TimedOut: shot.end = "timed out"; break;
    case End::Closed: shot.end = "closed"; break;
    case End::Failed: shot.end = "reset"; break;
    }
    return shot;
}

} // namespace korvtest
