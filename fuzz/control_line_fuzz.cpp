// Feeds arbitrary bytes to the control socket's line handling as a client's
// stream, cut into reads where the input says, and checks: the lines are
// exactly the stream's '\n'-ended pieces of at most 1023 bytes (longer ones
// dropped whole and reported), every action posted comes from a line that
// is exactly its keyword (or begins with its prefix), and every reply fits
// the reply buffer.
#include "FuzzCheck.h"
#include "commands/text/LineSplitter.h"
#include "commands/text/TextProcessor.h"
#include "core/CodePage.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

class FixedStatus final : public ControlStatusSource {
public:
    ControlStatusSample Sample() override
    {
        ControlStatusSample s;
        for (double& axis : s.machine)
            axis = 1e300; // the longest numbers
        s.units = 1;
        return s;
    }
    AxisVector ToWork(const AxisVector& machine) override { return machine; }
    int ProgramLineCount() override { return 0; }
    int CurrentProgramLine() override { return -1; }
};

class Environment final : public TextEnvironment {
public:
    std::vector<TextAction> posted;
    FixedStatus status;

    bool IsCommandEnabled(int) override { return true; }
    void PostAction(const TextAction& action) override { posted.push_back(action); }
    std::optional<double> ReadParameter(const ParamArgument&) override { return 1.0; }
    void WriteParameter(const ParamArgument& argument) override { Check(argument.form == ParamArgument::Form::Write); }
    ControlStatusSource& Status() override { return status; }
    void PrintToStdout(const juce::String&) override {}
};

const char* WholeLineOf(TextKeyword keyword)
{
    switch (keyword) {
    case TextKeyword::EStop: return "estop";
    case TextKeyword::EStopOff: return "estop off";
    case TextKeyword::Start: return "start";
    case TextKeyword::Stop: return "stop";
    case TextKeyword::Pause: return "pause";
    case TextKeyword::Close: return "close";
    case TextKeyword::Exit: return "exit";
    case TextKeyword::Show: return "show";
    case TextKeyword::Hide: return "hide";
    default: return nullptr;
    }
}

void CheckAction(const juce::String& line, const TextAction& action)
{
    if (const char* whole = WholeLineOf(action.keyword)) {
        Check(line == whole);
        return;
    }
    switch (action.keyword) {
    case TextKeyword::Mdi: Check(line.startsWith("mdi ")); break;
    case TextKeyword::GCode: Check(line.startsWith("gcode ") && !action.argument.containsAnyOf("|\\")); break;
    case TextKeyword::Open: Check(line.startsWith("open ")); break;
    default: Check(false);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte cuts the rest into reads of 1 .. 256 bytes.
    const size_t step = static_cast<size_t>(data[0]) + 1;
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);

    std::vector<std::string> lines;
    int tooLong = 0;
    LineSplitter splitter;
    for (size_t at = 0; at < stream.size(); at += step)
        splitter.Feed(
            stream.data() + at, std::min(step, stream.size() - at), [&](const std::string& line) { lines.push_back(line); },
            [&] { ++tooLong; });

    // The same cut done plainly on the whole stream.
    std::vector<std::string> expected;
    int expectedTooLong = 0;
    size_t start = 0;
    for (;;) {
        const size_t newline = stream.find('\n', start);
        const size_t end = newline == std::string::npos ? stream.size() : newline;
        if (end - start > LineSplitter::kMaxLineBytes)
            ++expectedTooLong;
        else if (newline != std::string::npos)
            expected.push_back(stream.substr(start, end - start));
        if (newline == std::string::npos)
            break;
        start = newline + 1;
    }
    Check(lines == expected);
    Check(tooLong == expectedTooLong);

    for (const std::string& bytes : lines) {
        Check(bytes.size() <= LineSplitter::kMaxLineBytes && bytes.find('\n') == std::string::npos);
        const juce::String line = StringFromCodePage(bytes.data(), static_cast<int>(bytes.size()));
        Environment environment;
        const juce::String reply = ProcessText(line, environment);
        Check(reply.getNumBytesAsUTF8() < 1024);
        Check(environment.posted.size() <= 1);
        for (const TextAction& action : environment.posted)
            CheckAction(line, action);
        if (!environment.posted.empty() || reply.isNotEmpty())
            Check(!IsProfileOptionOrEmpty(line));
    }
    return 0;
}
