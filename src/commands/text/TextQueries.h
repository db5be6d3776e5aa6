#pragma once
// The answers of the text protocol's queries, from a sample of the machine
// status, the engine's control word and the program.
//
// Forms: an integer "%d", a real "%lf" (six decimals, '.' whatever the
// locale, NaN and infinity as the C library writes them), a word "%08X";
// "posmachine" and "pos" are nine lines "X: %lf" .. "W: %lf". The text for
// standard output ends in '\n'; the reply on the socket is the same without
// that final '\n'.
#include "commands/text/TextLine.h"
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <cstdint>

struct ControlStatusSample {
    double machine[9] = {};      // machine position, NaN where unknown
    double speed = 0.0;          // path speed, units per second
    double accel = 0.0;
    double spindleAsSet = 0.0;
    double spindleIndexRpm = 0.0;
    double spindleEncoderRpm = 0.0;
    int spindleEncoderDirection = 0; // -1, 0, 1
    uint16_t input = 0, jog = 0, limit = 0, jogPot = 0;
    uint16_t aux[4] = {};
    uint32_t output = 0;
    int32_t bufferFree = 0;
    double bufferUtilisation = 0.0; // 0 .. 1
    int ctrl = 0;                   // the engine's control word
    int units = 0;                  // the setting: 1 shows inches
    int spindleDisplay = 0;         // the setting displaySpindleRPM
};

// Where the queries read from. Any thread; nothing here takes a lock the
// engine holds across a long exchange.
class ControlStatusSource {
public:
    virtual ~ControlStatusSource() = default;
    virtual ControlStatusSample Sample() = 0;
    // Machine to work coordinates, an active program transformation undone
    // as well.
    virtual AxisVector ToWork(const AxisVector& machine) = 0;
    virtual int ProgramLineCount() = 0;
    // The program line of the command the controller executes now (-1 when
    // none); frees the ring records the controller has passed.
    virtual int CurrentProgramLine() = 0;
};

// The standard-output text of a query; empty for a keyword that is no query.
juce::String AnswerQuery(const TextRequest& request, ControlStatusSource& source);

juce::String FormatIntegerAnswer(long long value);
juce::String FormatRealAnswer(double value);
juce::String FormatWordAnswer(uint32_t value);
// "%lf" without the line end.
std::string FormatFixed6(double value);

// What one reply may hold, its line end included.
constexpr int kReplyBufferBytes = 1024;

// The socket's form of an answer: without its final '\n'; empty when the
// rest would not fit the 1024-byte reply buffer.
juce::String ReplyTextOf(const juce::String& answer);
