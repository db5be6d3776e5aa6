// Table-driven tests of the line reader: tests/data/interpreter/reader_cases.txt
// holds input lines with the parsed line or the exact error they must give.
//
// File format:
//   == title ==          starts a section with a fresh interpreter
//   :: key values        changes the section's interpreter (see ApplyDirective)
//   input => expected    one case; cases of a section run in order on the
//                        same interpreter (reader state carries over)
//   anything else        a comment
// Input escapes: \s space, \t \n \r \v \f, \\ backslash, \xHH a byte,
// \{N:text} text repeated N times.
// Expected: the DescribeParsedLine text; "result=2 " before it for a
// cancelled dialog; "error[Detector] message" for an error, Detector being
// the reader operation that recorded it. In "subs" mode the result and the
// registered O-word records ("result=0 100:1@0" is name 100, kind 1, line 0).
#include "interpreter/Interp.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using Interpreter::InterpCls;

namespace {

const std::string kReaderPrefix = "Interpreter::LineReaderCls::";

std::string Trim(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Inputs take every escape; expected texts only \s and \{N:text}, since
// DescribeParsedLine writes \" and \xHH itself.
std::string Unescape(const std::string& text, bool allEscapes)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char code = text[++i];
        if (!allEscapes && code != 's' && code != '{') {
            out += '\\';
            out += code;
            continue;
        }
        switch (code) {
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 'v': out += '\v'; break;
        case 'f': out += '\f'; break;
        case '\\': out += '\\'; break;
        case 'x':
            if (i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
                out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
                i += 2;
            }
            break;
        case '{': {
            const auto colon = text.find(':', i);
            const auto close = text.find('}', colon);
            const int count = std::atoi(text.substr(i + 1, colon - i - 1).c_str());
            const std::string repeated = Unescape(text.substr(colon + 1, close - colon - 1), allEscapes);
            for (int k = 0; k < count; ++k)
                out += repeated;
            i = close;
            break;
        }
        default: out += '\\'; out += code; break;
        }
    }
    return out;
}

double ParseValue(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

std::string DescribeSubs(InterpCls& interp)
{
    std::vector<std::string> records;
    for (const auto& record : interp.runtime.subs.GetRecords()) {
        records.push_back(std::string(record->name) + ":" + std::to_string(record->kind) + "@" +
                          std::to_string(record->startLine));
    }
    std::sort(records.begin(), records.end());
    std::string out;
    for (const std::string& record : records)
        out += " " + record;
    return out;
}

std::string ShortName(const char* functionName)
{
    std::string name = functionName;
    if (name.compare(0, kReaderPrefix.size(), kReaderPrefix) == 0)
        name = name.substr(kReaderPrefix.size());
    return name;
}

class Section {
public:
    Section() { Fresh(); }

    void Fresh()
    {
        interp = std::make_unique<InterpCls>();
        interp->Init(nullptr, nullptr, nullptr);
        fromScript = false;
        subsMode = false;
    }

    // Returns an empty text, or what is wrong with the directive.
    std::string ApplyDirective(const std::string& text)
    {
        std::istringstream in(text);
        std::string key;
        in >> key;
        std::string a;
        std::string b;
        std::string c;
        in >> a >> b >> c;
        Interpreter::RuntimeState& runtime = interp->runtime;
        Interpreter::InterpSetup& setup = interp->setup;
        if (key == "machine")
            setup.machinePositions = static_cast<uint8_t>(std::atoi(a.c_str()));
        else if (key == "optional")
            setup.optionalBlock = static_cast<uint8_t>(std::atoi(a.c_str()));
        else if (key == "dialogs")
            setup.showDialogs = static_cast<uint8_t>(std::atoi(a.c_str()));
        else if (key == "script")
            fromScript = std::atoi(a.c_str()) != 0;
        else if (key == "state")
            runtime.readerState = std::atoi(a.c_str());
        else if (key == "top") {
            runtime.top = std::atoi(a.c_str());
            if (runtime.top >= 0 && runtime.top <= Interpreter::kMaxFrameIndex)
                runtime.frames[runtime.top].name.Assign(b.c_str());
        } else if (key == "line")
            runtime.frames[0].lineCounter = std::atoi(a.c_str());
        else if (key == "skip")
            runtime.skipName.Assign(a.c_str());
        else if (key == "inch")
            runtime.modal.units = std::atoi(a.c_str());
        else if (key == "param")
            runtime.numbered[std::atoi(a.c_str())] = ParseValue(b);
        else if (key == "local") {
            const int frame = runtime.top >= 0 ? runtime.top : 0;
            runtime.frames[frame].locals.Set(a, ParseValue(b));
        } else if (key == "system") {
            const int unitClass = c.empty() ? Interpreter::kUnitPlain : std::atoi(c.c_str());
            runtime.systemParams.Set(a, ParseValue(b), Interpreter::kSystemIdPlain, nullptr, unitClass);
        } else if (key == "work") {
            runtime.workPosition = {ParseValue(a), ParseValue(b), ParseValue(c), 0, 0, 0, 0, 0, 0};
        } else if (key == "mode")
            subsMode = a == "subs";
        else
            return "unknown directive '" + key + "'";
        return "";
    }

    // The description of what reading the line gave.
    std::string Run(const std::string& input, std::string& traceProblem)
    {
        const std::string line = Unescape(input, true);
        // A heap copy of exactly the line's bytes (terminated only when it is
        // shorter than the reader's 512), so that an over-read is caught.
        const std::size_t size = std::min<std::size_t>(line.size() + 1, Interpreter::kLineTextSize);
        std::unique_ptr<char[]> bytes(new char[size]);
        std::copy_n(line.data(), std::min(line.size(), size), bytes.get());
        if (line.size() < size)
            bytes[line.size()] = '\0';

        interp->error.Clear();
        const int result = subsMode ? interp->reader.ReadSubs(bytes.get())
                                    : interp->reader.ReadLine(bytes.get(), fromScript);
        const char* outer = subsMode ? "ReadSubs" : "ReadLine";
        std::string out;
        if (result == 1) {
            const auto& trace = interp->error.GetTrace();
            if (trace.empty())
                return "error without trace: " + std::string(interp->error.message);
            std::string detector;
            for (const auto& entry : trace)
                detector = ShortName(entry.functionName);
            if (ShortName(trace.front().functionName) != outer)
                traceProblem = "newest trace entry " + ShortName(trace.front().functionName);
            out = "error[" + detector + "] " + interp->error.message;
        } else if (subsMode) {
            out = "result=" + std::to_string(result) + DescribeSubs(*interp);
        } else {
            out = (result == 0 ? "" : "result=" + std::to_string(result) + " ") +
                  Interpreter::DescribeParsedLine(interp->parsedLine);
        }
        if (subsMode)
            ++interp->runtime.frames[0].lineCounter;
        return out;
    }

    std::unique_ptr<InterpCls> interp;
    bool fromScript = false;
    bool subsMode = false;
};

TEST(ReaderCases, EveryCaseOfTheTableReadsAsExpected)
{
    const juce::File file = korvtest::dataDir().getChildFile("interpreter/reader_cases.txt");
    ASSERT_TRUE(file.existsAsFile());
    std::istringstream in(korvtest::readFile(file));
    Section section;
    std::string line;
    int lineNumber = 0;
    int cases = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("==", 0) == 0) {
            section.Fresh();
            continue;
        }
        if (line.rfind("::", 0) == 0) {
            const std::string problem = section.ApplyDirective(Trim(line.substr(2)));
            EXPECT_EQ("", problem) << "line " << lineNumber;
            continue;
        }
        const auto arrow = line.find(" => ");
        if (arrow == std::string::npos)
            continue;
        const std::string input = line.substr(0, arrow);
        const std::string expected = Unescape(Trim(line.substr(arrow + 4)), false);
        std::string traceProblem;
        const std::string actual = section.Run(input, traceProblem);
        EXPECT_EQ(expected, actual) << "line " << lineNumber << ": " << input;
        EXPECT_EQ("", traceProblem) << "line " << lineNumber << ": " << input;
        ++cases;
    }
    EXPECT_GT(cases, 300);
}

} // namespace
