/*
 * Answers status queries by taking one sample of the machine and formatting the requested part as
 * text. AnswerQuery picks the field, the position helpers convert coordinates and units, and the
 * Format functions add the final line end. ReplyTextOf later takes that line end off for the
 * socket. Work coordinates and program line numbers are not in the sample and are asked from the
 * source separately.
 */
#include "commands/text/TextQueries.h"

#include <charconv>
#include <cstdio>

namespace {

constexpr double kMmPerInch = 25.4;
constexpr int kEStopBegin = 8, kEStopDone = 9;
constexpr int kPauseBegin = 1, kPauseDone = 2;

// The order has to match the axis indexes of AxisVector and of the sample's machine array, since
// NineLines pairs letter and value by index.
const char kAxisLetters[] = "XYZABCUVW";

AxisVector MachineOf(const ControlStatusSample& sample)
{
    AxisVector position;
    for (int axis = 0; axis < kAxisCount; ++axis)
        *position.AxisPtr(axis) = sample.machine[axis];
    return position;
}

// The position a query shows: work or machine, in inches when the setting
// says so (the rotary axes never converted).
AxisVector ShownPosition(bool work, const ControlStatusSample& sample, ControlStatusSource& source)
{
    AxisVector position = MachineOf(sample);
    // The work conversion comes before the inch conversion, because ToWork expects the machine
    // position as sampled.
    if (work)
        position = source.ToWork(position);
    if (sample.units == 1)
        position.MmToInch();
    return position;
}

juce::String NineLines(const AxisVector& position)
{
    juce::String text;
    for (int axis = 0; axis < kAxisCount; ++axis)
        text << kAxisLetters[axis] << ": " << FormatFixed6(position.GetAxis(axis)) << "\n";
    return text;
}

double ShownSpindle(const ControlStatusSample& sample)
{
    switch (sample.spindleDisplay) {
    case 1: return sample.spindleIndexRpm;
    // The direction gives the speed its sign, so a direction of 0 shows 0 whatever the encoder
    // speed is.
    case 2: return sample.spindleEncoderRpm * sample.spindleEncoderDirection;
    default: return sample.spindleAsSet;
    }
}

// The bit has to be 0 to 31, as a shift by the word's width or more is undefined. Word 0x0005
// gives 1 for bit 2 and 0 for bit 1.
juce::String Bit(uint32_t word, int bit) { return FormatIntegerAnswer((word >> bit) & 1u); }

} // namespace

std::string FormatFixed6(double value)
{
    // The largest double has 309 digits before the point; with sign, point and six decimals that
    // is 317 characters, so 400 are enough. to_chars writes no terminating zero, hence the string
    // is built from the end pointer.
    char buffer[400];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (written.ec != std::errc())
        return {};
    return std::string(buffer, written.ptr);
}

juce::String FormatIntegerAnswer(long long value) { return juce::String(value) + "\n"; }

juce::String FormatRealAnswer(double value) { return juce::String(FormatFixed6(value)) + "\n"; }

juce::String FormatWordAnswer(uint32_t value)
{
    // Eight digits, the line end and the terminating zero need 10 bytes. The 16-bit words are
    // widened first, so 0x1F is written as 0000001F.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%08X\n", static_cast<unsigned>(value));
    return buffer;
}

juce::String ReplyTextOf(const juce::String& answer)
{
    // Only one line end is dropped; those between the nine lines of a position stay.
    const juce::String reply = answer.endsWithChar('\n') ? answer.dropLastCharacters(1) : answer;
    if (reply.getNumBytesAsUTF8() >= static_cast<size_t>(kReplyBufferBytes))
        return {};
    return reply;
}

juce::String AnswerQuery(const TextRequest& request, ControlStatusSource& source)
{
    // Checked before sampling, so a keyword that is no query never touches the source.
    if (!IsQueryKeyword(request.keyword))
        return {};
    // One sample serves the whole answer, so the units and the values they scale belong to the
    // same moment.
    const ControlStatusSample s = source.Sample();
    const double lengthScale = s.units == 1 ? 1.0 / kMmPerInch : 1.0;
    switch (request.keyword) {
    // The begin and the done state both count, so the answer is already 1 while the stop is still
    // being carried out.
    case TextKeyword::IsEStop: return FormatIntegerAnswer(s.ctrl == kEStopBegin || s.ctrl == kEStopDone ? 1 : 0);
    case TextKeyword::IsPause: return FormatIntegerAnswer(s.ctrl == kPauseBegin || s.ctrl == kPauseDone ? 1 : 0);
    case TextKeyword::PosMachine: return NineLines(ShownPosition(false, s, source));
    case TextKeyword::Pos: return NineLines(ShownPosition(true, s, source));
    case TextKeyword::PosMachineAxis:
    case TextKeyword::PosAxis:
        return FormatRealAnswer(
            ShownPosition(request.keyword == TextKeyword::PosAxis, s, source).GetAxis(request.index));
    // Per second becomes per minute: 25.4 mm/s shows 1524 in millimetres and 60 in inches. The
    // acceleration below is scaled for the units only and stays based on seconds.
    case TextKeyword::Speed: return FormatRealAnswer(s.speed * 60.0 * lengthScale);
    case TextKeyword::Accel: return FormatRealAnswer(s.accel * lengthScale);
    case TextKeyword::Spindle: return FormatRealAnswer(ShownSpindle(s));
    case TextKeyword::Input: return FormatWordAnswer(s.input);
    case TextKeyword::InputBit: return Bit(s.input, request.index);
    case TextKeyword::Jog: return FormatWordAnswer(s.jog);
    case TextKeyword::JogBit: return Bit(s.jog, request.index);
    case TextKeyword::JogPot: return FormatIntegerAnswer(s.jogPot);
    case TextKeyword::Limit: return FormatWordAnswer(s.limit);
    case TextKeyword::LimitBit: return Bit(s.limit, request.index);
    case TextKeyword::Output: return FormatWordAnswer(s.output);
    case TextKeyword::OutputBit: return Bit(s.output, request.index);
    // The aux index counts from 1 and the array from 0, so valid indexes are 1 to 4.
    case TextKeyword::Aux: return FormatIntegerAnswer(s.aux[request.index - 1]);
    case TextKeyword::Buffer: return FormatIntegerAnswer(s.bufferFree);
    case TextKeyword::BufferPercent: return FormatRealAnswer(s.bufferUtilisation);
    case TextKeyword::LineCount: return FormatIntegerAnswer(source.ProgramLineCount());
    case TextKeyword::Line: return FormatIntegerAnswer(source.CurrentProgramLine());
    default: return {};
    }
}
