/*
 * Routes one line of the text protocol to the environment and builds the reply the socket sends
 * back. ProcessText parses the line and tries actions first, then parameters, then "ui", and hands
 * what is left to AnswerQuery. Actions pass a check of the command's enabled state before they are
 * posted, so a refusal is known at once, while the action itself runs later. No state is kept
 * between lines; whatever lasts lies behind TextEnvironment.
 */
#include "commands/text/TextProcessor.h"

#include <cstdlib>

int CommandOfAction(TextKeyword keyword)
{
    switch (keyword) {
    case TextKeyword::Start: return 230;
    case TextKeyword::Stop: return 231;
    case TextKeyword::Pause: return 232;
    case TextKeyword::Open: return 3;
    case TextKeyword::GCode: return 226;
    case TextKeyword::Close: return 2;
    case TextKeyword::Exit: return 154;
    default: return 0;
    }
}

juce::File OpenArgumentToFile(const juce::String& argument)
{
    if (argument.isEmpty())
        return {};
    if (argument.startsWithChar('/'))
        return juce::File(argument);
    // Not getChildFile, which would read a leading '~' as the home folder.
    return juce::File(juce::File::getCurrentWorkingDirectory().getFullPathName() + "/" + argument);
}

namespace {

// A refusal names what it refused, a file name or a word of the line; in
// UTF-8 that may be up to three times the line's bytes, so its end is cut
// where the reply would no longer fit the reply buffer.
juce::String NotTaken(const juce::String& why)
{
    // The limit is strict because the line end has to fit in the buffer too: a reply of 1023 bytes
    // passes whole, one of 1024 is cut.
    const juce::String reply = kNotTakenPrefix + why;
    if (reply.getNumBytesAsUTF8() < static_cast<size_t>(kReplyBufferBytes))
        return reply;
    const juce::String cutMark = "...";
    // With 1024 bytes this leaves 1024 - 1 - 3 = 1020 for the text, so the cut reply with its mark
    // takes at most 1023.
    const size_t room = static_cast<size_t>(kReplyBufferBytes) - 1 - cutMark.getNumBytesAsUTF8();
    size_t bytes = 0;
    int kept = 0;
    // Bytes are summed for the limit but characters are counted for substring, which indexes
    // characters; a multi-byte character is thus kept whole or dropped whole.
    for (auto c = reply.getCharPointer(); !c.isEmpty(); ++c, ++kept) {
        bytes += juce::CharPointer_UTF8::getBytesRequiredFor(*c);
        if (bytes > room)
            break;
    }
    return reply.substring(0, kept) + cutMark;
}

// The acknowledgement: taken, or why not.
juce::String PostActionWhenAllowed(const juce::String& line, const TextRequest& request, TextEnvironment& environment)
{
    const int command = CommandOfAction(request.keyword);
    // Command 0 means the action has no enabled state to ask for, so it goes straight on to be
    // posted.
    if (command != 0 && !environment.IsCommandEnabled(command))
        return NotTaken("\"" + line.upToFirstOccurrenceOf(" ", false, false) + "\" is disabled now");
    TextAction action{request.keyword, {}};
    switch (request.keyword) {
    case TextKeyword::Open: {
        const juce::File file = OpenArgumentToFile(request.argument);
        // An empty argument gives the empty File and is refused here together with folders and
        // missing files.
        if (file == juce::File() || !file.existsAsFile())
            return NotTaken("no file \"" + request.argument + "\"");
        action.argument = file.getFullPathName();
        break;
    }
    case TextKeyword::GCode: action.argument = GCodeArgumentToProgram(request.argument); break;
    case TextKeyword::Mdi: action.argument = request.argument; break;
    default: break;
    }
    environment.PostAction(action);
    return kTakenReply;
}

juce::String Answer(const juce::String& answer, TextEnvironment& environment)
{
    if (answer.isEmpty())
        return {};
    // The full answer is printed first; ReplyTextOf may still return an empty reply when it is too
    // long for the socket.
    environment.PrintToStdout(answer);
    return ReplyTextOf(answer);
}

} // namespace

bool IsWholeUiReply(const std::string& reply)
{
    if (reply.compare(0, 3, "ui ") != 0)
        return false;
    // atoll stops at the first character that is no digit, here the count line's own end.
    const long long count = std::atoll(reply.c_str() + 3);
    long long lineEnds = 0;
    for (const char c : reply)
        lineEnds += c == '\n' ? 1 : 0;
    // The count line's end is counted too, hence "greater than": "ui 2" with its two lines has 3
    // line ends, and 3 > 2. A reply cut off inside the number has none yet and is not whole.
    return lineEnds > count;
}

juce::String ProcessText(const juce::String& line, TextEnvironment& environment)
{
    const TextRequest request = ParseTextLine(line);
    if (request.keyword == TextKeyword::None)
        return {};
    if (IsActionKeyword(request.keyword))
        return PostActionWhenAllowed(line, request, environment);
    if (request.keyword == TextKeyword::Param) {
        const ParamArgument argument = ParseParamArgument(request.argument);
        if (argument.form == ParamArgument::Form::Invalid)
            return NotTaken("a parameter line is \"param NAME\" or \"param NAME=VALUE\"");
        if (argument.form == ParamArgument::Form::Write) {
            environment.WriteParameter(argument);
            return kTakenReply;
        }
        // A read that gave no value leaves the reply empty, which differs from a read that gave 0
        // or NaN.
        const std::optional<double> value = environment.ReadParameter(argument);
        return value.has_value() ? Answer(FormatRealAnswer(*value), environment) : juce::String();
    }
    if (request.keyword == TextKeyword::Ui)
        return environment.DescribeWindows(request.argument).value_or(juce::String());
    return Answer(AnswerQuery(request, environment.Status()), environment);
}
