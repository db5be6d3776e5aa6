#pragma once
// The interpreter of the text control protocol's lines: one function that
// handles a line from the control socket or from a command line, over an
// environment that says which commands are enabled, carries actions and
// parameter work to the message thread, reads the status and prints.
//
// Order of one line: an empty line and a profile option are ignored; then
// the keyword decides. An action is posted only when its command is enabled
// ("start" 230, "stop" 231, "pause" 232, "open " 3 with an existing file,
// "gcode " 226, "close" 2, "exit" 154; "estop", "estop off", "show", "hide"
// and "mdi " always). The socket's reply to an action or a parameter write
// says whether it was taken: TakenReply when it was posted, NotTakenPrefix
// and the reason when it was not; a sender thus knows its line was not lost.
// A parameter read is answered. A query prints its answer to standard output
// and gives the same without the final line end as the reply; "ui" (a test's
// and a tool's look at the windows, often many kilobytes) only replies.
// Anything else does nothing and gets no reply.
#include "commands/text/TextLine.h"
#include "commands/text/TextQueries.h"

#include <juce_core/juce_core.h>

#include <optional>

// One posted action: the keyword and, for "open " (the full path), "gcode "
// (the program text) and "mdi " (the line), its argument.
struct TextAction {
    TextKeyword keyword = TextKeyword::None;
    juce::String argument;
};

class TextEnvironment {
public:
    virtual ~TextEnvironment() = default;
    // The command row's enabled state as the rules last computed it; false
    // for a missing row.
    virtual bool IsCommandEnabled(int id) = 0;
    // Runs the action later on the message thread, also when called there.
    virtual void PostAction(const TextAction& action) = 0;
    // A read done on the message thread; nothing when it could not be done
    // in time (the line then gets no answer).
    virtual std::optional<double> ReadParameter(const ParamArgument& argument) = 0;
    // A write done on the message thread (posted when called elsewhere).
    virtual void WriteParameter(const ParamArgument& argument) = 0;
    virtual ControlStatusSource& Status() = 0;
    virtual void PrintToStdout(const juce::String& text) = 0;
    // The "ui" query's reply (UiDescription in the window side writes it),
    // made on the message thread; nothing when there are no windows to
    // describe or it could not be made in time (the line then gets no
    // answer).
    virtual std::optional<juce::String> DescribeWindows(const juce::String& filter) { return std::nullopt; }
};

// The reply to an action or a parameter write that was taken (posted to run).
inline constexpr const char* kTakenReply = "OK";
// The start of the reply to one that was not taken, the reason following.
inline constexpr const char* kNotTakenPrefix = "Not taken: ";

// Whether reply holds the whole reply of a "ui" query: its count line
// "ui N" and the N lines after it, each with its line end.
bool IsWholeUiReply(const std::string& reply);

// Handles one line; returns the reply for the socket (empty: none).
juce::String ProcessText(const juce::String& line, TextEnvironment& environment);

// The command whose enabled state an action needs; 0 for none.
int CommandOfAction(TextKeyword keyword);

// The path an "open " argument names: absolute as given, or relative to the
// current working folder.
juce::File OpenArgumentToFile(const juce::String& argument);
