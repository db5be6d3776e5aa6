#pragma once
// The text control protocol's lines: what one line asks for. Keywords are
// compared exactly and with case; five of them ("open ", "gcode ", "mdi ",
// "param ", "ui ") are prefixes with an argument after one blank, every other one
// must be the whole line (no blanks around it, no carriage return). A line
// that is empty or begins with "/", "-" or "profile" (any case) is a profile
// option of a command line and is ignored; so is a line that matches
// nothing.
#include <juce_core/juce_core.h>

#include <optional>

enum class TextKeyword {
    None,
    // Actions, carried out later on the message thread.
    EStop,    // engages the emergency stop (never releases it)
    EStopOff, // releases an engaged emergency stop
    Start,
    Stop,
    Pause,
    Open,
    GCode,
    Close,
    Exit,
    Show,
    Hide,
    Mdi,
    // A parameter read or write.
    Param,
    // Queries, answered at once.
    IsEStop,
    IsPause,
    PosMachine,     // all nine axes
    Pos,
    PosMachineAxis, // index: axis 0 .. 8
    PosAxis,
    Speed,
    Accel,
    Spindle,
    Input,
    InputBit,       // index: bit 0 .. 7
    Jog,
    JogBit,         // index: bit 0 .. 10 (8 "joga2", 9 "joga1", 10 "jogs")
    JogPot,
    Limit,
    LimitBit,       // index: bit 0 .. 8
    Output,
    OutputBit,      // index: bit 0 .. 7
    Aux,            // index: 1 .. 4
    Buffer,
    BufferPercent,
    LineCount,
    Line,
    // The windows' visible components with their screen places, for tests
    // and tools that drive the window ("ui", or "ui " and a filter text).
    Ui,
};

struct TextRequest {
    TextKeyword keyword = TextKeyword::None;
    int index = 0;         // axis, bit or aux number, as the keyword says
    juce::String argument; // of a prefix keyword, without its surrounding quotes
};

// The request of one line (keyword None when the line is ignored).
TextRequest ParseTextLine(const juce::String& line);

// Empty, or a profile option: "/", "-" or "profile" in any case at its start.
bool IsProfileOptionOrEmpty(const juce::String& line);

bool IsActionKeyword(TextKeyword keyword);
bool IsQueryKeyword(TextKeyword keyword);

// Whether the line is answered (a query, or a parameter read), so that a
// client knows to wait for the reply.
bool LineExpectsReply(const juce::String& line);

// The argument of a prefix keyword: every leading and every trailing '"'
// removed, nothing else (blanks stay).
juce::String StripArgumentQuotes(const juce::String& argument);

// The program text of a "gcode " argument: split at every '|' and '\', the
// pieces (empty ones kept) joined with '\n'.
juce::String GCodeArgumentToProgram(const juce::String& argument);

// A "param " argument: NAME to read, NAME=VALUE to write.
struct ParamArgument {
    enum class Form { Invalid, Read, Write };
    Form form = Form::Invalid;
    juce::String name;  // trimmed
    long long index = 0; // the name's leading decimal number, 0 when it has none
    double value = 0.0; // of a write
};
// Split at every '='; exactly one token is a read and two a write, with a
// non-empty name. Any other form is Invalid.
ParamArgument ParseParamArgument(const juce::String& argument);

// The leading decimal number of a text as the C library reads one (blanks
// skipped, a sign, digits; 0 without digits), held at the limits of long
// long rather than overflowing.
long long LeadingInteger(const juce::String& text);
// The leading real number of a text as the C library reads one (blanks
// skipped, reading stops at the first character that cannot continue a
// number, "inf" and "nan" taken), with '.' as the decimal point whatever the
// locale; 0 without a number.
double LeadingReal(const juce::String& text);
