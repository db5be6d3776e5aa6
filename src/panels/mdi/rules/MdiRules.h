#pragma once
// What the MDI line decides without pixels: how typed text is normalised,
// the history with its storage in the settings store, the size of the
// history pop-up, and what running a line does (through a port to the
// machine and the command table, so it is tested without either).
// Message thread only.
#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

namespace MdiRules {

// Lines of the text after its leading white space; a line ends at "\n",
// "\r" or "\r\n".
juce::StringArray SplitLines(const juce::String& text);

// The text as the MDI line keeps it: G-code lines in upper case with a
// decimal comma between digits turned into a point. Lines that begin with
// "/", "!" or "(" stay as typed, and so do comments inside a line and the
// commas between a bracket's function arguments.
juce::String Normalise(const juce::String& text);

struct Entry {
    juce::String text;
    int commandId = 0; // 0: a G-code line
    bool operator==(const Entry& o) const { return text == o.text && commandId == o.commandId; }
};

class History {
public:
    static constexpr int limit = 50;

    // Nothing when the text equals one of the three newest; else at the
    // front, the oldest dropped beyond the limit.
    void Add(const juce::String& text, int commandId);
    // At the end unless it equals the last entry (loading).
    void Append(const juce::String& text, int commandId = 0);
    void Clear() { entries.clear(); }
    const std::vector<Entry>& Entries() const { return entries; }
    int Size() const { return static_cast<int>(entries.size()); }

private:
    std::vector<Entry> entries;
};

// The value an entry is stored as: its text, with "|" and the id for a
// command.
juce::String StoredForm(const Entry& entry);

// The command table as loading sees it: the display name of a command id,
// false when the table has no such entry.
using DisplayNameOf = std::function<bool(int id, juce::String& name)>;

// The history from the stored values (index 0 the newest). A logged
// command ("//name|id") is kept when the id names a command of that
// display name; an alias line ("/alias|id") comes back as the alias with
// its id.
History Load(const juce::StringArray& values, const DisplayNameOf& displayNameOf);

// The pop-up's size for an MDI line of this width and n entries.
struct Size {
    int width = 0, height = 0;
    bool operator==(const Size& o) const { return width == o.width && height == o.height; }
};
Size PopupSize(int mdiWidth, int entries);

// ---- Running a line.
class Port {
public:
    virtual ~Port() = default;
    virtual bool IsConnected() = 0;
    virtual bool IsFirmwareAccepted() = 0;
    virtual bool CanRunCode() = 0;
    // The interpreter's error text, empty when the line is sound.
    virtual juce::String CheckGCode(const juce::String& text) = 0;
    virtual bool RunCode(const juce::String& text) = 0;
    // The bound command whose MDI text names the line; 0 none.
    virtual int FindAliasCommand(const juce::String& line) = 0;
    virtual bool HasCommand(int id) = 0;
    // Recomputes the command's state (every command for 0) and answers
    // whether it is enabled.
    virtual bool RefreshAndIsEnabled(int id) = 0;
    virtual void ExecuteCommand(int id) = 0;
    virtual void Alert(const juce::String& title, const juce::String& message) = 0;
    virtual juce::String Translate(const juce::String& text) { return text; }
};

enum class Outcome { Ran, RanCommand, Refused, Nothing };

// Runs a line: "/alias" through the command table, anything else as
// G-code after the machine's checks; a refusal shows the alert. What ran
// enters the history.
Outcome Execute(const juce::String& text, Port& port, History& history);

// Return at the prompt: a "//" line runs only as the entry picked from the
// history just before (same text, its command id); everything else goes to
// Execute.
Outcome ReturnPressed(const juce::String& text, const Entry& picked, Port& port, History& history);

} // namespace MdiRules
