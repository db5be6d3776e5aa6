// Comment commands of a running program: messages, the message dialog,
// printing, log and probe files, and starting whitelisted programs.
#include "motion/engine/MotionEngine.h"

#include "hooks/MainFormHooks.h"
#include "motion/engine/CommentFilePath.h"
#include "interpreter/machine/MachineState.h"
#include "core/CodePage.h"
#include "settings/SettingsData.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// These numbers are compared with commentKind in the command record, so they must stay in step
// with whatever fills it. A kind not listed here does nothing.
enum CommentKind : int {
    kMsg = 1,
    kMsgDlg = 2,
    kPrint = 3,
    kLog = 4,
    kLogOpen = 5,
    kLogAppend = 6,
    kLogClose = 7,
    kProbeOpen = 8,
    kProbeClose = 9,
    kExec = 10,
    kExecWait = 11,
};

constexpr int kExecWaitPeriodMs = 25;
constexpr int kExecPollMs = 2;
constexpr int kExecTerminateGraceMs = 500;

// Opens a file for the log or probe lines: only a regular file (created when
// missing) is taken; a folder, a device, a pipe, a socket or a link is
// refused, and opening never blocks on one. Truncated when not appending.
std::FILE* OpenRegularFile(const juce::String& name, bool append)
{
    const std::string path = name.toStdString();
    if (path.empty())
        return nullptr;
    // O_NONBLOCK makes opening a pipe without a reader fail at once instead of hanging the run.
    // O_TRUNC is left out on purpose: nothing is emptied until the check below has shown a regular
    // file.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | (append ? O_APPEND : 0);
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return nullptr;
    struct stat info;
    // The check asks about the open descriptor, not the path, so it holds for the very file that
    // will be written even if the name is changed meanwhile.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!append && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    // fdopen with "w" does not truncate, hence the ftruncate above. Once it succeeds the stream
    // owns the descriptor, and fclose closes both; only on failure is the descriptor closed here.
    std::FILE* file = ::fdopen(fd, append ? "a" : "w");
    if (file == nullptr)
        ::close(fd);
    return file;
}

// Takes the pointer by reference and nulls it, so closing twice or closing what was never open
// does no harm, and later writes see that there is no file.
void CloseFile(std::FILE*& file)
{
    if (file != nullptr)
        std::fclose(file);
    file = nullptr;
}

// The whitelist holds one entry per line; surrounding blanks are cut and empty lines dropped.
juce::StringArray WhitelistEntries(const juce::String& whitelist)
{
    juce::StringArray lines;
    lines.addLines(whitelist);
    juce::StringArray entries;
    for (const juce::String& line : lines) {
        const juce::String entry = line.trim();
        if (entry.isNotEmpty())
            entries.add(entry);
    }
    return entries;
}

// "%lf " of a value, with '.' whatever the locale.
void AppendFixed(std::string& out, double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    out.append(buffer, result.ptr);
    out.push_back(' ');
}

} // namespace

// Returns the path to start, or an empty string when the word is not allowed. An entry without a
// slash allows just that bare word: "tool" admits "tool" but not "/tmp/tool". An entry with a
// slash is compared by resolved path, so it also admits a bare word for which FindInPath returns
// that same path.
std::string ResolveWhitelistedProgram(const std::string& word, const juce::String& whitelist)
{
    if (word.empty())
        return {};
    const juce::StringArray entries = WhitelistEntries(whitelist);
    const bool hasPath = word.find('/') != std::string::npos;
    const std::string program = hasPath ? Platform::ResolveExecutable(word) : Platform::FindInPath(word);
    if (program.empty())
        return {};
    for (const juce::String& entry : entries) {
        const std::string text = entry.toStdString();
        if (text.find('/') == std::string::npos) {
            if (!hasPath && text == word)
                return program;
        } else if (Platform::ResolveExecutable(text) == program) {
            return program;
        }
    }
    return {};
}

void MotionEngine::CloseCommentFiles()
{
    CloseFile(logFile);
    CloseFile(probeFile);
}

void MotionEngine::OutputComment(int, const MotionCmd::Data& rec)
{
    const std::string bytes = rec.comment.Text();
    const juce::String text = StringFromCodePage(bytes.data(), static_cast<int>(bytes.size()));
    switch (rec.comment.commentKind) {
    case kMsg: {
        {
            // The inner block releases textLock before the text is posted, so the lock is not held
            // during the hook call.
            const juce::ScopedLock held(textLock);
            statusMessage = text;
        }
        MainFormHooks::PostStatusText(text);
        break;
    }
    case kMsgDlg: {
        {
            const juce::ScopedLock held(textLock);
            statusMessage = text;
        }
        // Both flags are set before the dialog is requested, so an answer arriving before
        // ShowAlert returns already finds them set.
        waitForController = true;
        msgdlgOpen = true;
        // "Title|Text" is split at the first bar. With no bar, or with one at the very start, the
        // whole text is the message and the title stays empty.
        const int bar = text.indexOfChar('|');
        const juce::String title = bar > 0 ? text.substring(0, bar) : juce::String();
        const juce::String message = bar > 0 ? text.substring(bar + 1) : text;
        if (!MainFormHooks::ShowAlert(3, title, message, &MessageDialogClosed))
            msgdlgOpen = false; // nobody can answer it: the run goes on
        break;
    }
    case kPrint:
        std::cout << text.toStdString() << std::endl;
        MainFormHooks::PostLog(text);
        break;
    case kLog:
        // Without an open log file the line is dropped silently. The flush after each line hands
        // it to the system at once, so it is not lost in the buffer if the process dies.
        if (logFile != nullptr) {
            const std::string line = text.toStdString() + "\n";
            std::fputs(line.c_str(), logFile);
            std::fflush(logFile);
        }
        break;
    case kLogOpen:
    case kLogAppend:
        // The old file is closed first, so after a refused name or a failed open no log is open
        // and later lines do not land in the previous file. A refused name arrives as an empty
        // path, which OpenRegularFile turns into null.
        CloseFile(logFile);
        logFile = OpenRegularFile(AllowedCommentFilePath(text), rec.comment.commentKind == kLogAppend);
        if (logFile == nullptr)
            MainFormHooks::PostLog("Log file cannot be opened: " + text);
        break;
    case kLogClose: CloseFile(logFile); break;
    case kProbeOpen:
        CloseFile(probeFile);
        probeFile = OpenRegularFile(AllowedCommentFilePath(text), false);
        if (probeFile == nullptr)
            MainFormHooks::PostLog("Probe file cannot be opened: " + text);
        break;
    case kProbeClose: CloseFile(probeFile); break;
    case kExec:
    case kExecWait: RunExec(text.toStdString(), rec.comment.commentKind == kExecWait); break;
    default: break;
    }
}

void MotionEngine::RunExec(const std::string& text, bool wait)
{
    const std::vector<std::string> words = Platform::SplitCommandWords(text);
    if (words.empty())
        return;
    // Only the first word is checked against the whitelist. The resolved path is what gets
    // started, while the words go along as the program wrote them.
    const std::string program =
        ResolveWhitelistedProgram(words.front(), GetSettingText(theSettings.gcodeExecWhitelist));
    if (program.empty()) {
        const juce::String message = juce::String(words.front()) + " is not on whitelist!";
        MainFormHooks::PostLog(message);
        MainFormHooks::PostStatusText(message);
        return;
    }
    Platform::ChildProcess child;
    std::string error;
    if (!Platform::SpawnProcess(program, words, child, error)) {
        MainFormHooks::PostLog(juce::String(words.front()) + " could not be started: " + juce::String(error));
        return;
    }
    if (wait)
        WaitForProcess(child);
    else
        Platform::DetachProcess(child);
}

// Waits for the program in periods of 25 ms, looking every 2 ms whether it
// ended; an exit request or a stop ends the wait and the program.
void MotionEngine::WaitForProcess(Platform::ChildProcess& child)
{
    // The engine's exit flag counts only when the engine thread itself is waiting; on another
    // thread just ctrl can cut the wait short.
    const bool onEngineThread = juce::Thread::getCurrentThreadId() == getThreadId();
    for (;;) {
        const bool exitAsked = onEngineThread && threadShouldExit();
        if (exitAsked || ctrl.load() >= 4) {
            Platform::TerminateProcess(child, kExecTerminateGraceMs);
            return;
        }
        // With these constants waited runs 0, 2, ... 24, which makes 13 looks and at least 26 ms
        // of sleep per round. Exit and stop are tested once per round, so they may be noticed that
        // much later.
        for (int waited = 0; waited < kExecWaitPeriodMs; waited += kExecPollMs) {
            if (Platform::PollProcessEnded(child))
                return;
            juce::Thread::sleep(kExecPollMs);
        }
    }
}

// Writes the nine probe values as one line and flushes it; does nothing without an open probe file
// or a machine state.
void MotionEngine::WriteProbeLine(bool zeroWhenInvalid)
{
    if (probeFile == nullptr)
        return;
    const MachineState* machine = theMachineState;
    if (machine == nullptr)
        return;
    const bool valid = machine->probeValid;
    std::string line;
    for (int i = 0; i < 9; ++i) {
        double value = machine->probe[i];
        // The probe command fills the values with NaN beforehand, and those become 0 here. So do
        // tiny ones: -0.00000004 would otherwise print as "-0.000000". With zeroWhenInvalid a
        // failed probe gives nine zeros; without it the finite values are kept and only the mark
        // below tells.
        if (!std::isfinite(value) || std::fabs(value) < 1e-7 || (zeroWhenInvalid && !valid))
            value = 0.0;
        AppendFixed(line, value);
    }
    // Each value ends in a blank, so an invalid line closes with "0.000000 ;INVALID" when its last
    // value is zero.
    if (!valid)
        line += ";INVALID";
    line += "\n";
    std::fputs(line.c_str(), probeFile);
    std::fflush(probeFile);
}
