/*
 * Carries a program start's arguments to an already running program and acts on them there. On the
 * sending side the arguments are made absolute, quoted into one line, prefixed with a mark and
 * written to the control socket, and the reply decides between success and an error text. On the
 * receiving side the socket's thread recognises the mark and strips it, and the remaining line is
 * then either opened as a file or passed to the text protocol. Quoting and marking must stay in
 * step with the code that reads them back.
 */
#include "commands/text/CommandLineHandover.h"

#include "commands/text/LineSplitter.h"
#include "commands/text/ProgramText.h"
#include "commands/text/TextActions.h"
#include "commands/text/TextLine.h"
#include "commands/text/TextProcessor.h"
#include "core/Utf8.h"
#include "platform/control/ControlSocket.h"

#include <unistd.h>

namespace {

// Bytes no text line of a client begins with: the start-of-heading control
// byte and a name.
constexpr char kHandOverMark[] = "\x01" "commandline ";
constexpr int kSkipAfterSettings = 10; // ".settings" and the character after it
constexpr int kConnectTimeoutMs = 1000;
constexpr int kSendTimeoutMs = 1000;
// Longer than the running program lets a line wait for a place, so that a
// refusal arrives as its text.
constexpr int kAcknowledgeTimeoutMs = 5000;
constexpr int kQuietMs = 20;

// An empty argument becomes a pair of quotes, since otherwise it would vanish between the joining
// blanks. Backslashes are counted rather than copied, because how many to write depends on the
// character after them.
juce::String QuoteArgument(const juce::String& argument)
{
    if (argument.isNotEmpty() && !argument.containsAnyOf(" \t\""))
        return argument;
    juce::String quoted = "\"";
    int backslashes = 0;
    for (auto p = argument.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes before a quote are doubled and the quote escaped.
        const int copies = c == '"' ? backslashes * 2 + 1 : backslashes;
        // One backslash before a quote gives 1 * 2 + 1 = 3 backslashes and then the quote; before
        // any other character the run is copied unchanged.
        quoted += juce::String::repeatedString("\\", copies);
        quoted += c;
        backslashes = 0;
    }
    // A trailing run stands before the closing quote, so it is doubled too, or it would escape
    // that quote.
    quoted += juce::String::repeatedString("\\", backslashes * 2);
    return quoted + "\"";
}

// The running program may have a different working folder, so a relative name has to be resolved
// in this process. Anything that names no existing file stays as typed, as it may be command text.
juce::String AbsoluteWhereAFile(const juce::String& argument)
{
    if (argument.isEmpty() || argument.startsWithChar('/'))
        return argument;
    const juce::File file(juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + argument);
    return file.existsAsFile() ? file.getFullPathName() : argument;
}

// A missing command object or entry counts as disabled.
bool IsOpenEnabled()
{
    const Command* command = theCommand.load();
    const CommandEntry* entry = command != nullptr ? command->GetEntry(3) : nullptr;
    return entry != nullptr && entry->enabled;
}

} // namespace

void HandleCommandLine(const juce::String& commandLine)
{
    const int settings = commandLine.indexOfIgnoreCase(".settings");
    if (settings >= 0) {
        // For "x.settings estop" the word is found at 1, so the text starts at 11: "estop".
        ProcessControlText(commandLine.substring(settings + kSkipAfterSettings), false);
        return;
    }
    const juce::String path = StripArgumentQuotes(commandLine);
    const juce::File file = OpenArgumentToFile(path);
    if (file != juce::File() && file.existsAsFile()) {
        if (IsOpenEnabled())
            PostTextAction({TextKeyword::Open, file.getFullPathName()});
        // Returns even when opening is disabled, so a file's path never reaches the text protocol.
        return;
    }
    ProcessControlText(commandLine, false);
}

juce::String JoinCommandLine(const juce::StringArray& arguments)
{
    juce::StringArray quoted;
    for (const juce::String& argument : arguments)
        quoted.add(QuoteArgument(argument));
    return quoted.joinIntoString(" ");
}

std::string HandOverLine(const juce::String& commandLine) { return kHandOverMark + commandLine.toStdString(); }

bool ReadHandOverLine(const std::string& bytes, juce::String& commandLine)
{
    // Leaves out the literal's terminating zero, which is not sent.
    const size_t mark = sizeof kHandOverMark - 1;
    if (bytes.compare(0, mark, kHandOverMark) != 0)
        return false;
    commandLine = StringFromUtf8OrCp1252(bytes.data() + mark, bytes.size() - mark);
    return true;
}

bool SendCommandLineToRunningInstance(const juce::StringArray& arguments, juce::String* error)
{
    return SendCommandLineToRunningInstance(Platform::DefaultControlSocketLocation().path, arguments, error);
}

bool SendCommandLineToRunningInstance(const std::string& socketPath, const juce::StringArray& arguments,
                                      juce::String* error)
{
    // Done before quoting, since a leading quote would hide the '/' of an absolute path.
    juce::StringArray absolute;
    for (const juce::String& argument : arguments)
        absolute.add(AbsoluteWhereAFile(argument));
    const std::string line = HandOverLine(JoinCommandLine(absolute));
    auto fail = [&](const juce::String& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // A line end inside would make the receiver see two lines, the second without the mark.
    if (line.size() > LineSplitter::kMaxLineBytes || line.find('\n') != std::string::npos)
        return fail("the command line is too long or holds a line end");
    std::string reason;
    std::unique_ptr<Platform::ControlConnection> connection =
        Platform::ConnectControlSocket(socketPath, kConnectTimeoutMs, reason);
    if (connection == nullptr)
        return fail(juce::String(reason));
    // Checked before anything is sent, so another user's process never receives the arguments.
    if (connection->PeerUid() != ::geteuid())
        return fail("the program at " + juce::String(socketPath) + " is not this user's");
    const std::string bytes = line + "\n";
    if (!connection->SendAll(bytes.data(), bytes.size(), kSendTimeoutMs))
        return fail("the running program did not take the command line");
    std::string reply;
    switch (connection->ReadReplyEnd(kAcknowledgeTimeoutMs, kQuietMs, reply)) {
    case Platform::ControlConnection::ReplyEnd::Answered: break;
    case Platform::ControlConnection::ReplyEnd::TimedOut:
        return fail("the running program did not acknowledge the command line within "
                    + juce::String(kAcknowledgeTimeoutMs) + " ms");
    case Platform::ControlConnection::ReplyEnd::Closed:
        return fail("the running program closed the connection without taking the command line");
    case Platform::ControlConnection::ReplyEnd::Failed:
        return fail("the connection to the running program failed (" + juce::String(connection->FailureText())
                    + ")");
    }
    // A refusal also counts as Answered, so the text itself must match; trim drops the line end
    // that a refusal carries.
    if (reply != kTakenReply)
        return fail("the running program did not take the command line: " + juce::String(reply).trim());
    return true;
}
