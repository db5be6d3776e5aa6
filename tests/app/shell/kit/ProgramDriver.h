#pragma once
// The end-to-end kit: the real program on an X server of the test's own,
// driven as a user drives it (xdotool moves, clicks and keys) and read back
// over its control socket, including the "ui" query that names every
// showing component with its place on the screen.
//
//   korvtest::e2e::ProgramSession program;        // Xvfb, profile, runtime folder
//   ASSERT_TRUE(program.Start()) << program.Why(); // up, window shown, splash gone
//   const auto increase = program.WaitForItem("feed/increase");
//   ASSERT_TRUE(increase) << program.Why();
//   korvtest::e2e::Xdo::Click(increase->CentreX(), increase->CentreY());
//   EXPECT_TRUE(program.WaitUntilUi("feed/percent", [](const UiItem& i) { return i.text == "110.0%"; }));
//
// Every wait polls with a generous bound (kWaitMs); no fixed sleep decides
// a test.
#include "app/shell/ProgramProcess.h"
#include "support/WindowTests.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvtest::e2e {

// The bound of every wait for the program (a loaded machine is slow).
constexpr int kWaitMs = 60000;
constexpr int kPollMs = 100;

// Polls condition every pollMs until it holds or timeoutMs passed; its last
// answer.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs, int pollMs = kPollMs);

// One line of the "ui" reply (the format is src/app/shell/UiDescription.h).
struct UiItem {
    std::string path;  // "main/.../feed/increase"
    std::string type;  // the C++ class
    int x = 0, y = 0, w = 0, h = 0;
    std::string flags; // e f h t m a, or "-"
    std::string text;

    int CentreX() const { return x + w / 2; }
    int CentreY() const { return y + h / 2; }
    bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
    bool Enabled() const { return Has('e'); }
    bool Focused() const { return Has('f'); }
    // A click at the centre reaches it (nothing covers it).
    bool Reachable() const { return Has('h'); }
    bool Toggled() const { return Has('t'); }
    // The last element of the path.
    std::string Name() const;
};

// A parsed "ui" reply.
struct UiSnapshot {
    std::vector<UiItem> items;

    // The first item that the pattern names: its '/'-separated names, the
    // last of them the item's own name and the others names of its
    // ancestors, in order but not necessarily adjacent ("feed/increase"
    // finds "main/.../Comp_StateTab/.../feed/increase").
    const UiItem* Find(const std::string& pattern) const;
    std::vector<const UiItem*> FindAll(const std::string& pattern) const;
    // The first item whose text is text (a toolbar button's "Program/Start",
    // a dialog's "OK"), under within when within is not empty.
    const UiItem* FindByText(const std::string& text, const std::string& within = {}) const;
    // The item that has the keyboard focus, or null.
    const UiItem* Focused() const;
    // The reply as it came, for failure messages.
    std::string raw;
};
// Parses a whole "ui" reply; nothing when it is not one.
std::optional<UiSnapshot> ParseUi(const std::string& reply);

// The program's control socket, one connection per line (as control-send
// does): lines go as the protocol's code page, replies come back as text.
class ControlClient {
public:
    explicit ControlClient(std::string socketPath) : path(std::move(socketPath)) {}

    // Sends an action or a parameter write and reads its acknowledgement;
    // false when it could not be sent or was not taken (why tells).
    bool Send(const std::string& line, std::string* why = nullptr) const;
    // Sends a query or a parameter read and returns its reply; nothing when
    // none came within timeoutMs.
    std::optional<std::string> Ask(const std::string& line, int timeoutMs = 10000, std::string* why = nullptr) const;
    // "ui" (with a filter when given), parsed.
    std::optional<UiSnapshot> Ui(const std::string& filter = {}, std::string* why = nullptr) const;
    // A parameter read ("param NAME") as a number.
    std::optional<double> Param(const std::string& name) const;

    const std::string& Path() const { return path; }

private:
    std::string path;
};

// xdotool on the display that DISPLAY names (PrivateDisplay sets it). Each
// call waits for xdotool to end; --sync waits until the X server has moved
// the pointer or mapped the window.
namespace Xdo {
bool Available();
bool Move(int x, int y);
// Moves to (x, y) and clicks button (1 left, 3 right).
bool Click(int x, int y, int button = 1);
bool DoubleClick(int x, int y);
// Moves to (x, y) and presses the mouse button; ButtonUp lets it go.
bool ButtonDown(int x, int y, int button = 1);
bool ButtonUp(int button = 1);
// Holds the mouse button down at (x, y) until condition holds (bounded),
// then lets go; whether it held.
bool HoldButtonUntil(int x, int y, const std::function<bool()>& condition, int timeoutMs = kWaitMs);
// A key or chord in xdotool's names: "Escape", "ctrl+Right", "F5".
bool Key(const std::string& keys);
bool KeyDown(const std::string& keys);
bool KeyUp(const std::string& keys);
// Holds keys down until condition holds (bounded), then lets go; whether
// it held.
bool HoldKeyUntil(const std::string& keys, const std::function<bool()>& condition, int timeoutMs = kWaitMs);
bool Type(const std::string& text);
// Gives the X window the input focus and raises it (no window manager runs
// on the test's display, so nothing else would).
bool Focus(const std::string& window);
} // namespace Xdo

// The program started on a display and profile of the test's own; the
// destructor ends it (SIGKILL when it is still running) and its display.
class ProgramSession {
public:
    struct Options {
        std::vector<std::string> arguments;       // after "-P <profile folder>"
        std::map<std::string, std::string> environment;
        // Settings file lines put into the profile before the start
        // ("<displayPanelGCode>1</displayPanelGCode>"); the title and the
        // simulated controller are always set.
        std::vector<std::string> settings;
        // When set, the whole settings file instead (a damaged one, say):
        // the window then has the default title.
        std::optional<std::string> settingsFile;
        // Another window (an alert) may show beside the main window when
        // the start is complete.
        bool otherWindowsAtStart = false;
        bool ownDisplay = true; // false: the display the test runs on
        // Words before the program, the first a full path: a program that
        // runs it with other limits or capabilities ("/usr/bin/prlimit",
        // "--nice=0", "--") and then becomes it (the process id stays).
        std::vector<std::string> launcher;
    };

    ProgramSession();
    explicit ProgramSession(Options options);
    ~ProgramSession();
    ProgramSession(const ProgramSession&) = delete;
    ProgramSession& operator=(const ProgramSession&) = delete;

    // Xvfb and xdotool are there (else the test skips).
    static bool CanRun();

    // Starts the program and waits (bounded) until it is ready: the log says
    // so, its main window is mapped, the splash has gone and "ui" answers
    // with the main window. False with the reason in Why().
    bool Start();
    const std::string& Why() const { return why; }

    ProgramProcess& Process() { return *process; }
    const ControlClient& Control() const { return *control; }
    const juce::File& Profile() const { return profile; }
    const juce::File& Root() const { return root.dir(); }
    PrivateDisplay* Display() { return display.get(); }
    // The main window's X id and its title.
    const std::string& Window() const { return window; }
    const juce::String& Title() const { return title; }

    // The current "ui" reply (with a filter when given).
    std::optional<UiSnapshot> Ui(const std::string& filter = {});
    // Waits until the pattern finds an item (for which accept holds, when
    // given); the item, or nothing (Why() tells what was last seen).
    std::optional<UiItem> WaitForItem(const std::string& pattern,
                                      const std::function<bool(const UiItem&)>& accept = {}, int timeoutMs = kWaitMs);
    bool WaitUntilUi(const std::string& pattern, const std::function<bool(const UiItem&)>& accept,
                     int timeoutMs = kWaitMs)
    {
        return WaitForItem(pattern, accept, timeoutMs).has_value();
    }
    // Waits until the item is showing, enabled and reachable, then clicks
    // its centre; false when it never was.
    bool ClickItem(const std::string& pattern, int button = 1);
    bool ClickText(const std::string& text, const std::string& within = {}, int button = 1);
    // Clicks the item (by path pattern, or by its text within a path) once
    // and waits (bounded) until done holds; whether it did.
    bool ClickItemUntil(const std::string& pattern, const std::function<bool()>& done);
    bool ClickTextUntil(const std::string& text, const std::string& within, const std::function<bool()>& done);
    // Gives the main window the keyboard (a click on its title bar's free
    // part and the X input focus).
    bool FocusMainWindow();
    // Waits until a query's reply satisfies accept.
    bool WaitForReply(const std::string& line, const std::function<bool(const std::string&)>& accept,
                      int timeoutMs = kWaitMs);

    // A second start of the program with these arguments alone (a file to
    // open) and the same runtime folder: it finds the running one there,
    // hands them over and ends. Its exit code and output (-1 when it did not
    // end).
    RunResult HandOver(const std::vector<std::string>& arguments);

    // Ends the program by SIGTERM and waits; its exit code (-1: not ended).
    int Terminate(int timeoutMs = kWaitMs);
    std::string Output() const { return process != nullptr ? process->Output() : std::string(); }

private:
    void WriteProfile();
    // The item's place on the screen once it shows, enabled and reachable.
    std::optional<UiItem> ClickableByPattern(const std::string& pattern);
    std::optional<UiItem> ClickableByText(const std::string& text, const std::string& within);
    bool ClickUntil(const std::function<std::optional<UiItem>()>& find, const std::function<bool()>& done);

    Options options;
    std::unique_ptr<PrivateDisplay> display;
    TempDir root;
    TempDir runtime;
    juce::String title;
    juce::File profile;
    std::unique_ptr<ProgramProcess> process;
    std::unique_ptr<ControlClient> control;
    std::string window;
    std::string why;
};

// The steps of the teardown in the order the program's output shows them
// ("Teardown: ..." lines, without "parameters saved" and the details after
// a ':').
std::vector<std::string> TeardownSteps(const std::string& output);
// The full teardown of a clean quit.
const std::vector<std::string>& FullTeardown();

// Whether a document window's caption as drawn (the "ui" reply's text) is
// title followed by " - " and path, the path whole or, where the title bar
// had to cut it short, "..." and its end.
bool CaptionNames(const std::string& caption, const std::string& title, const std::string& path);

// A control query's reply as a number (NaN when none came).
double QueryNumber(ProgramSession& program, const std::string& query);
// The ui query's whole reply, for a failure's message (empty when none came).
std::string UiDump(ProgramSession& program);

} // namespace korvtest::e2e

// Skips the test when the program cannot be driven here (fails it where
// windows are required, KORV_SKIP_WINDOW_TEST).
#define KORV_REQUIRE_E2E()                                                                      \
    do {                                                                                        \
        if (!korvtest::e2e::ProgramSession::CanRun())                                           \
            KORV_SKIP_WINDOW_TEST("Xvfb or xdotool is not installed (scripts/setup adds them)"); \
    } while (false)
