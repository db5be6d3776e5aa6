/*
 * Runs the program as a separate process and works it from outside. ProgramSession writes a
 * profile, starts the display and the process, and asks for the state of the window through
 * ControlClient, which ParseUi turns into items with their places on the screen. The click helpers
 * wait for a fit item, send pointer input through Xdo to its centre and, in the "Until" forms,
 * poll for the effect. Start has to come before anything that uses the process or the window; the
 * control client exists from the constructor on. The session's polls for items and replies leave
 * their reason in why when they give up.
 */
#include "app/shell/kit/ProgramDriver.h"

#include "commands/text/TextLine.h"
#include "commands/text/TextProcessor.h"
#include "core/CodePage.h"
#include "platform/control/ControlSocket.h"

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <thread>

namespace korvtest::e2e {

namespace DriverDetail {

// Bounds the connecting and then, counted anew, the sending of the line.
constexpr int kConnectMs = 5000;
constexpr int kQuietMs = 20;
constexpr int kAcknowledgeMs = 10000;

// Empty parts are kept, so fields keep their places: "a,,b" split at ',' gives "a", "" and "b". An
// empty text gives one empty part, so the result has at least one element and back() is valid on
// it.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return parts;
        start = end + 1;
    }
}

// A path element without its sibling number ("Label#2" is "Label").
std::string Plain(const std::string& element)
{
    const size_t mark = element.rfind('#');
    // A '#' at the very end, or one followed by anything but digits, belongs to the name: "Label#"
    // and "Label#2a" stay whole.
    if (mark == std::string::npos || mark + 1 >= element.size())
        return element;
    for (size_t i = mark + 1; i < element.size(); ++i)
        if (element[i] < '0' || element[i] > '9')
            return element;
    return element.substr(0, mark);
}

// A pattern can name one sibling ("Label#2") or, without the number, whichever of them comes first
// ("Label").
bool ElementMatches(const std::string& element, const std::string& wanted)
{
    return element == wanted || Plain(element) == wanted;
}

// Compares the last names first, then looks for the others from the left, each behind the place of
// the one before. Taking the leftmost place is enough, since it leaves the most elements for the
// rest. For "main/a/b/c" and "a/c" the last names agree, at moves from "main" to "a", and the
// pattern is found.
bool PathMatches(const std::string& path, const std::string& pattern)
{
    const std::vector<std::string> elements = Split(path, '/');
    const std::vector<std::string> wanted = Split(pattern, '/');
    if (wanted.empty() || !ElementMatches(elements.back(), wanted.back()))
        return false;
    size_t at = 0;
    for (size_t i = 0; i + 1 < wanted.size(); ++i) {
        while (at + 1 < elements.size() && !ElementMatches(elements[at], wanted[i]))
            ++at;
        // The last element is the item itself and cannot serve as its own ancestor: "c/c" does not
        // find "main/c", because at arrives at the last element.
        if (at + 1 >= elements.size())
            return false;
        ++at;
    }
    return true;
}

std::string LineBytes(const std::string& line)
{
    const juce::String text = juce::String::fromUTF8(line.c_str());
    // Four bytes for each character and one more, so that an empty line has a buffer too.
    std::vector<char> buffer(static_cast<size_t>(text.length()) * 4 + 1);
    const int length = StringToCodePage(text, buffer.data(), static_cast<int>(buffer.size()), theCodePageEncoder);
    return std::string(buffer.data(), static_cast<size_t>(length)) + "\n";
}

// The output is kept as well as the exit code, because Move reads the pointer's place from it.
RunResult Xdotool(std::vector<std::string> arguments)
{
    arguments.insert(arguments.begin(), "xdotool");
    return RunAndCapture(arguments, 20000);
}

} // namespace DriverDetail

// The condition is asked before the clock is read, so it is asked at least once, even with a
// timeout of 0, and once more after the last sleep. With 250 ms and a poll of 100 ms a quick
// condition is asked at about 0, 100, 200 and 300 ms. A slow condition can overrun the bound, as
// nothing interrupts it.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
    }
}

// ---------------------------------------------------------------- the "ui" reply

std::string UiItem::Name() const
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The pointer leads into items and is valid only as long as the snapshot; whoever polls has to
// copy the item out.
const UiItem* UiSnapshot::Find(const std::string& pattern) const
{
    for (const UiItem& item : items)
        if (DriverDetail::PathMatches(item.path, pattern))
            return &item;
    return nullptr;
}

// Keeps the order of the reply, so the first one found is the one that Find returns. The pointers
// lead into items here too.
std::vector<const UiItem*> UiSnapshot::FindAll(const std::string& pattern) const
{
    std::vector<const UiItem*> found;
    for (const UiItem& item : items)
        if (DriverDetail::PathMatches(item.path, pattern))
            found.push_back(&item);
    return found;
}

const UiItem* UiSnapshot::FindByText(const std::string& text, const std::string& within) const
{
    // The item's own name is put behind within to make a full pattern, so within is compared with
    // the ancestors alone: for "main/box/ok" and "box" the pattern is "box/ok". The text has to be
    // equal, not just contained.
    for (const UiItem& item : items)
        if (item.text == text && (within.empty() || DriverDetail::PathMatches(item.path, within + "/" + item.Name())))
            return &item;
    return nullptr;
}

const UiItem* UiSnapshot::Focused() const
{
    for (const UiItem& item : items)
        if (item.Focused())
            return &item;
    return nullptr;
}

std::optional<UiSnapshot> ParseUi(const std::string& reply)
{
    // Part of a reply would parse as a window with fewer items, and a wait could then take a
    // component for gone.
    if (!IsWholeUiReply(reply))
        return std::nullopt;
    UiSnapshot snapshot;
    snapshot.raw = reply;
    std::vector<std::string> lines = DriverDetail::Split(reply, '\n');
    // The items begin on the second line.
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> fields = DriverDetail::Split(lines[i], '\t');
        // Also drops the empty part that Split leaves behind a final newline.
        if (fields.size() < 5)
            continue;
        UiItem item;
        item.path = fields[0];
        item.type = fields[1];
        // A number that cannot be read leaves the 0 from UiItem in place; ClickableByPattern then
        // refuses the item when its width or height is 0.
        std::sscanf(fields[2].c_str(), "%d %d %d %d", &item.x, &item.y, &item.w, &item.h);
        item.flags = fields[3];
        item.text = fields[4];
        snapshot.items.push_back(std::move(item));
    }
    return snapshot;
}

// ---------------------------------------------------------------- control client

bool ControlClient::Send(const std::string& line, std::string* why) const
{
    std::string error;
    const auto connection = Platform::ConnectControlSocket(path, DriverDetail::kConnectMs, error);
    if (connection == nullptr) {
        // The reason is optional: Param and the session's polls ask without one.
        if (why != nullptr)
            *why = error;
        return false;
    }
    const std::string bytes = DriverDetail::LineBytes(line);
    if (!connection->SendAll(bytes.data(), bytes.size(), DriverDetail::kConnectMs)) {
        if (why != nullptr)
            *why = "the program did not take \"" + line + "\"";
        return false;
    }
    // Every action is acknowledged: taken, or why not.
    std::string reply;
    if (!connection->ReadReply(DriverDetail::kAcknowledgeMs, DriverDetail::kQuietMs, reply)) {
        if (why != nullptr)
            *why = "no acknowledgement of \"" + line + "\" within " + std::to_string(DriverDetail::kAcknowledgeMs)
                   + " ms";
        return false;
    }
    // The whole reply is compared, so any other text counts as not taken and is passed on in why.
    if (reply != kTakenReply) {
        if (why != nullptr)
            *why = "\"" + line + "\" was not taken: " + reply;
        return false;
    }
    return true;
}

std::optional<std::string> ControlClient::Ask(const std::string& line, int timeoutMs, std::string* why) const
{
    std::string error;
    const auto connection = Platform::ConnectControlSocket(path, DriverDetail::kConnectMs, error);
    if (connection == nullptr) {
        if (why != nullptr)
            *why = error;
        return std::nullopt;
    }
    const std::string bytes = DriverDetail::LineBytes(line);
    if (!connection->SendAll(bytes.data(), bytes.size(), DriverDetail::kConnectMs)) {
        if (why != nullptr)
            *why = "the program did not take \"" + line + "\"";
        return std::nullopt;
    }
    std::string reply;
    // The line goes through the text command parser, so "ui" is recognised with a filter behind it
    // as well as alone.
    const bool ui = ParseTextLine(juce::String::fromUTF8(line.c_str())).keyword == TextKeyword::Ui;
    const bool got = ui ? connection->ReadReply(timeoutMs, DriverDetail::kQuietMs, reply, &IsWholeUiReply)
                        : connection->ReadReply(timeoutMs, DriverDetail::kQuietMs, reply);
    // For "ui" a finished read is not enough: a reply that is not whole is reported like one that
    // never came.
    if (!got || (ui && !IsWholeUiReply(reply))) {
        if (why != nullptr)
            *why = "no reply to \"" + line + "\" within " + std::to_string(timeoutMs) + " ms";
        return std::nullopt;
    }
    // Only the start of the reply is looked at. Without this check a refusal would pass for an
    // answer, and Param would read it as 0.
    if (reply.rfind("Refused: ", 0) == 0) {
        if (why != nullptr)
            *why = "\"" + line + "\" was refused: " + reply;
        return std::nullopt;
    }
    return reply;
}

std::optional<UiSnapshot> ControlClient::Ui(const std::string& filter, std::string* why) const
{
    // The same bound as Ask's default, written out because why comes after it.
    const std::optional<std::string> reply = Ask(filter.empty() ? std::string("ui") : "ui " + filter, 10000, why);
    return reply ? ParseUi(*reply) : std::nullopt;
}

std::optional<double> ControlClient::Param(const std::string& name) const
{
    const std::optional<std::string> reply = Ask("param " + name);
    if (!reply)
        return std::nullopt;
    // Text that does not begin with a number reads as 0 here; an empty result means that there was
    // no reply or a refusal.
    return juce::String(*reply).trim().getDoubleValue();
}

// ---------------------------------------------------------------- xdotool

namespace Xdo {

// Runs xdotool itself, so it needs a working display, where CanRun only looks for the command.
bool Available()
{
    return DriverDetail::Xdotool({"version"}).exitCode == 0;
}

bool Move(int x, int y)
{
    // xdotool's --sync waits for the pointer to move, for many seconds when
    // it stands there already.
    const auto where = DriverDetail::Xdotool({"getmouselocation", "--shell"});
    // The newline ends the number: for x = 10 the text "X=10" alone would also be found in
    // "X=100".
    if (where.exitCode == 0 && where.output.find("X=" + std::to_string(x) + "\n") != std::string::npos
        && where.output.find("Y=" + std::to_string(y) + "\n") != std::string::npos)
        return true;
    return DriverDetail::Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)}).exitCode == 0;
}

bool Click(int x, int y, int button)
{
    // No click after a failed move, as it would land wherever the pointer happens to be.
    return Move(x, y) && DriverDetail::Xdotool({"click", std::to_string(button)}).exitCode == 0;
}

bool DoubleClick(int x, int y)
{
    // One xdotool call sends both clicks 80 ms apart. Two calls would add the start of a process
    // to the gap, which could then be too long for a double click.
    return Move(x, y) && DriverDetail::Xdotool({"click", "--repeat", "2", "--delay", "80", "1"}).exitCode == 0;
}

bool ButtonDown(int x, int y, int button)
{
    return Move(x, y) && DriverDetail::Xdotool({"mousedown", std::to_string(button)}).exitCode == 0;
}

bool ButtonUp(int button)
{
    return DriverDetail::Xdotool({"mouseup", std::to_string(button)}).exitCode == 0;
}

bool HoldButtonUntil(int x, int y, const std::function<bool()>& condition, int timeoutMs)
{
    if (!ButtonDown(x, y))
        return false;
    const bool held = WaitUntil(condition, timeoutMs);
    // Let go after a timeout as well, or the button would stay down for the calls that follow. The
    // result tells only about the condition.
    ButtonUp();
    return held;
}

bool Key(const std::string& keys)
{
    return DriverDetail::Xdotool({"key", keys}).exitCode == 0;
}

bool KeyDown(const std::string& keys)
{
    return DriverDetail::Xdotool({"keydown", keys}).exitCode == 0;
}

bool KeyUp(const std::string& keys)
{
    return DriverDetail::Xdotool({"keyup", keys}).exitCode == 0;
}

bool HoldKeyUntil(const std::string& keys, const std::function<bool()>& condition, int timeoutMs)
{
    if (!KeyDown(keys))
        return false;
    const bool held = WaitUntil(condition, timeoutMs);
    // Released on a timeout too; a modifier left down would change the meaning of every later key.
    KeyUp(keys);
    return held;
}

bool Type(const std::string& text)
{
    return DriverDetail::Xdotool({"type", "--delay", "30", text}).exitCode == 0;
}

bool Focus(const std::string& window)
{
    // The result of raising is not looked at; the focus alone decides the answer.
    DriverDetail::Xdotool({"windowraise", window});
    return DriverDetail::Xdotool({"windowfocus", "--sync", window}).exitCode == 0;
}

} // namespace Xdo

// ---------------------------------------------------------------- session

ProgramSession::ProgramSession() : ProgramSession(Options{}) {}

ProgramSession::ProgramSession(Options givenOptions) : options(std::move(givenOptions))
{
    ::chmod(runtime.dir().getFullPathName().toRawUTF8(), 0700);
    // A random title lets Start tell this session's window from those of other programs on a
    // shared display.
    title = "KorvE2E-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
    // Needs the title, which goes into the profile, and may change it.
    WriteProfile();
    // The client stores only the path and connects for each line, so it can be made before the
    // socket exists.
    control = std::make_unique<ControlClient>(
        runtime.dir().getChildFile("korvander/control.sock").getFullPathName().toStdString());
}

ProgramSession::~ProgramSession()
{
    // The program ends while its X server is still there. The folders it uses are members, so they
    // outlast this body.
    process.reset();
    display.reset();
}

// Looked up once and kept for the life of the test process; both commands have to be found.
bool ProgramSession::CanRun()
{
    // xdotool itself needs a display to answer: asked only whether it is there.
    static const bool can = RunAndCapture({"sh", "-c", "command -v Xvfb && command -v xdotool"}).exitCode == 0;
    return can;
}

// Starts from the profile that MakeProfile writes. A whole settings file from the options then
// replaces its settings and the extra lines are not used; otherwise those lines are added to the
// settings, if there are any.
void ProgramSession::WriteProfile()
{
    profile = MakeProfile(root.dir(), title);
    if (options.settingsFile) {
        // Start builds its window pattern from title, so title has to follow the file.
        title = "Korvander";
        const std::string& text = *options.settingsFile;
        profile.getChildFile("Settings.settings").replaceWithData(text.data(), text.size());
        return;
    }
    if (options.settings.empty())
        return;
    const juce::File file = profile.getChildFile("Settings.settings");
    juce::String text = file.loadFileAsString();
    juce::String extra;
    for (const std::string& line : options.settings)
        extra << "  " << juce::String(line) << "\n";
    // The lines go in just before the closing tag, behind the settings that are there already.
    file.replaceWithText(text.replace("</Settings>", extra + "</Settings>"));
}

bool ProgramSession::Start()
{
    // A display from an earlier Start is kept, so a second start uses the same X server.
    if (options.ownDisplay && display == nullptr) {
        display = std::make_unique<PrivateDisplay>();
        if (!display->Started()) {
            why = "Xvfb did not start";
            return false;
        }
    }
    // "-P <folder>/<name>" chooses the profile <folder>/Profiles/<name>.
    std::vector<std::string> arguments = {"-P", root.dir().getChildFile("Test").getFullPathName().toStdString()};
    arguments.insert(arguments.end(), options.arguments.begin(), options.arguments.end());
    juce::File executable;
    if (!options.launcher.empty()) {
        // The launcher's first word becomes the executable, and its other words go in front of the
        // program's path. With "/usr/bin/prlimit", "--nice=0", "--" the arguments are "--nice=0",
        // "--", the program, "-P" and the profile.
        executable = juce::File(options.launcher.front());
        std::vector<std::string> launched(options.launcher.begin() + 1, options.launcher.end());
        launched.push_back(KORV_PROGRAM);
        arguments.insert(arguments.begin(), launched.begin(), launched.end());
    }
    process = std::make_unique<ProgramProcess>(arguments, runtime.dir(), options.environment, executable);
    if (!process->Started()) {
        why = "the program could not be started";
        return false;
    }
    // The anchors ask for the whole caption, so a longer one that merely contains the title does
    // not match.
    const std::string pattern = "^" + title.toStdString() + "$";
    // The waits run one after the other, each with its own bound, so together they can take up to
    // 180 s; the first that fails ends them.
    const bool ready = process->WaitForOutput("Korvander is ready", kWaitMs)
                       && process->WaitForWindow(pattern, true, kWaitMs)
                       && process->WaitForOutput("Splash closed", kWaitMs);
    if (!ready) {
        why = "the program did not become ready:\n" + process->Output();
        return false;
    }
    window = process->Windows(pattern, true).front();
    // The socket serves once the window is complete; the splash's window
    // goes a moment after its log line.
    const bool answering = WaitUntil([this] {
        const std::optional<UiSnapshot> ui = control->Ui();
        // No answer yet is only a reason to ask again.
        if (!ui || ui->Find("main") == nullptr)
            return false;
        if (options.otherWindowsAtStart)
            return true;
        // A path without '/' is a window of its own, not a component inside one.
        for (const UiItem& item : ui->items)
            if (item.path.find('/') == std::string::npos && item.path != "main")
                return false; // the splash (or another window) is still up
        return true;
    });
    if (!answering) {
        why = "the program's \"ui\" query did not show its main window alone:\n" + process->Output();
        return false;
    }
    return true;
}

std::optional<UiSnapshot> ProgramSession::Ui(const std::string& filter)
{
    // Leaves the reason for a failure in why. The polls below call the client directly, so their
    // early misses do not overwrite it.
    return control->Ui(filter, &why);
}

std::optional<UiItem> ProgramSession::WaitForItem(const std::string& pattern,
                                                  const std::function<bool(const UiItem&)>& accept, int timeoutMs)
{
    std::optional<UiItem> found;
    std::string last;
    const bool seen = WaitUntil(
        [&] {
            const std::optional<UiSnapshot> ui = control->Ui();
            if (!ui)
                return false;
            // Every match is tried, since the first may be one that accept turns down while a
            // later sibling fits.
            for (const UiItem* item : ui->FindAll(pattern))
                if (!accept || accept(*item)) {
                    // A copy, because the snapshot that item points into ends with this round.
                    found = *item;
                    return true;
                }
            // The latest reply that could be parsed goes into the message; it stays empty when
            // there was none.
            last = ui->raw;
            return false;
        },
        timeoutMs);
    if (!seen) {
        why = "no item \"" + pattern + "\" as wanted within " + std::to_string(timeoutMs) + " ms; last \"ui\":\n" + last;
        return std::nullopt;
    }
    return found;
}

std::optional<UiItem> ProgramSession::ClickableByPattern(const std::string& pattern)
{
    // The centre of an item without width or height would be on its edge, with nothing there to
    // click.
    return WaitForItem(pattern, [](const UiItem& i) { return i.Enabled() && i.Reachable() && i.w > 0 && i.h > 0; });
}

std::optional<UiItem> ProgramSession::ClickableByText(const std::string& text, const std::string& within)
{
    std::optional<UiItem> found;
    const bool seen = WaitUntil([&] {
        const std::optional<UiSnapshot> ui = control->Ui();
        // Only the first item with the text counts in each round: while it is disabled or covered
        // the wait goes on, even if a later item shows the same text.
        const UiItem* item = ui ? ui->FindByText(text, within) : nullptr;
        if (item == nullptr || !item->Enabled() || !item->Reachable())
            return false;
        found = *item;
        return true;
    });
    if (!seen)
        why = "no enabled, reachable item showing \"" + text + "\"";
    return found;
}

// Returns when the click is sent, not when the program has acted on it; ClickItemUntil waits for
// that.
bool ProgramSession::ClickItem(const std::string& pattern, int button)
{
    const std::optional<UiItem> item = ClickableByPattern(pattern);
    return item && Xdo::Click(item->CentreX(), item->CentreY(), button);
}

bool ProgramSession::ClickText(const std::string& text, const std::string& within, int button)
{
    const std::optional<UiItem> item = ClickableByText(text, within);
    return item && Xdo::Click(item->CentreX(), item->CentreY(), button);
}

// Clicks once and polls only the effect. Clicking again on each round could undo the first click,
// for instance on a toggle.
bool ProgramSession::ClickUntil(const std::function<std::optional<UiItem>()>& find, const std::function<bool()>& done)
{
    const std::optional<UiItem> item = find();
    if (!item)
        return false;
    if (!Xdo::Click(item->CentreX(), item->CentreY()))
        return false;
    if (WaitUntil(done))
        return true;
    why = "the click on \"" + item->path + "\" never took effect";
    return false;
}

bool ProgramSession::ClickItemUntil(const std::string& pattern, const std::function<bool()>& done)
{
    return ClickUntil([&] { return ClickableByPattern(pattern); }, done);
}

bool ProgramSession::ClickTextUntil(const std::string& text, const std::string& within,
                                    const std::function<bool()>& done)
{
    return ClickUntil([&] { return ClickableByText(text, within); }, done);
}

bool ProgramSession::FocusMainWindow()
{
    // The window id is empty until Start has found the window.
    return !window.empty() && Xdo::Focus(window);
}

bool ProgramSession::WaitForReply(const std::string& line, const std::function<bool(const std::string&)>& accept,
                                  int timeoutMs)
{
    // Stays "(none)" when no reply came at all, which tells silence from an unwanted answer in the
    // message.
    std::string last = "(none)";
    const bool seen = WaitUntil(
        [&] {
            const std::optional<std::string> reply = control->Ask(line);
            if (reply)
                last = *reply;
            return reply && accept(*reply);
        },
        timeoutMs);
    if (!seen)
        why = "\"" + line + "\" never answered as wanted; last reply: " + last;
    return seen;
}

RunResult ProgramSession::HandOver(const std::vector<std::string>& arguments)
{
    ProgramProcess second(arguments, runtime.dir(), options.environment);
    RunResult result;
    // Waits first, so that the output read next includes what was printed up to the end.
    result.exitCode = second.Wait(kWaitMs);
    result.output = second.Output();
    return result;
}

int ProgramSession::Terminate(int timeoutMs)
{
    // Nothing started gives the same -1 as a program that did not end in time.
    if (process == nullptr)
        return -1;
    process->Signal(SIGTERM);
    return process->Wait(timeoutMs);
}

std::vector<std::string> TeardownSteps(const std::string& output)
{
    std::vector<std::string> steps;
    juce::StringArray lines;
    lines.addLines(juce::String(output));
    for (const juce::String& line : lines)
        if (line.startsWith("Teardown: ")) {
            // What follows the prefix is the step: "Teardown: done" gives "done", and "Teardown:
            // settings saved: x" gives "settings saved", cut at the ':' below.
            const juce::String step = line.fromFirstOccurrenceOf("Teardown: ", false, false);
            if (step != "parameters saved")
                steps.push_back(step.upToFirstOccurrenceOf(":", false, false).toStdString());
        }
    return steps;
}

// In the form that TeardownSteps returns, so the two lists can be compared directly, order
// included.
const std::vector<std::string>& FullTeardown()
{
    static const std::vector<std::string> steps = {
        "text control channel stopped", "timers stopped",        "program closed",       "3D view deleted",
        "listing deleted",              "main form deleted",     "preview loader deleted", "command layer deleted",
        "machine side deleted",         "settings saved",        "done"};
    return steps;
}

// For the title "T" and the path "/home/a/part.nc" both "T - /home/a/part.nc" and "T -
// ...a/part.nc" are accepted: the nine characters behind the dots equal the path from position 6
// on.
bool CaptionNames(const std::string& caption, const std::string& title, const std::string& path)
{
    const std::string start = title + " - ";
    if (caption.rfind(start, 0) != 0)
        return false;
    const std::string shown = caption.substr(start.size());
    if (shown == path)
        return true;
    const std::string cut = "...";
    // At least two characters have to follow the dots, as a single one would fit too many paths.
    if (shown.rfind(cut, 0) != 0 || shown.size() <= cut.size() + 1)
        return false;
    const std::string end = shown.substr(cut.size());
    // The length is tested first: with a longer end the subtraction would wrap around. An end as
    // long as the path is refused too, since nothing was cut then.
    return end.size() < path.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
}

double QueryNumber(ProgramSession& program, const std::string& query)
{
    const std::optional<std::string> reply = program.Control().Ask(query);
    // NaN equals no number, so a missing reply fails a comparison for equality where a 0 might
    // pass for an answer.
    return reply ? juce::String(*reply).getDoubleValue() : std::nan("");
}

std::string UiDump(ProgramSession& program)
{
    // Asks anew, so it shows the window at the time of this call, which may be later than the
    // failure it is printed for.
    return program.Ui().value_or(UiSnapshot{}).raw;
}

} // namespace korvtest::e2e
