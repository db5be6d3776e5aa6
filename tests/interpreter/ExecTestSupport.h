#pragma once
// Shared pieces of the executor tests: a heap interpreter, a sink for the
// motion and segment callbacks, and a brief text of each record.
#include "core/NumberText.h"
#include "interpreter/reader/CodeDefs.h"
#include "interpreter/Interp.h"
#include "interpreter/run/RecordJson.h"
#include "interpreter/record/MotionCmd.h"

#include "interpreter/InterpTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace exectest {

// A plain interpreter whose positions start at zero.
inline std::unique_ptr<Interpreter::InterpCls> MakeInterp()
{
    auto interp = interptest::NewInterp();
    interp->runtime.machinePosition.Zero();
    interp->runtime.syncPosition.Zero();
    interp->runtime.workPosition.Zero();
    return interp;
}

inline std::string Num(double value)
{
    char buffer[kNumberTextSize];
    if (!std::isfinite(value))
        return "nan";
    SPrintNumber(buffer, value);
    std::string text = buffer;
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

// "MoveLine@2 (0,0,0)->(10,0,0) v=10" for moves (A..W appended when set
// and not 0), "Type@line {payload}" for the others; '@-' for line -1.
inline std::string Brief(const MotionCmd::Data& record)
{
    std::string json = Interpreter::RecordToJson(record);
    std::string name = record.type == MotionCmd::Marker ? "Marker" : MotionCmd::Typ2Str(record.type).toStdString();
    std::string text = name + "@" + (record.line >= 0 ? std::to_string(record.line + 1) : std::string("-"));
    if (record.IsMove()) {
        const auto& m = record.move;
        auto xyz = [](const double* p) { return "(" + Num(p[0]) + "," + Num(p[1]) + "," + Num(p[2]) + ")"; };
        text += " " + xyz(m.start) + "->" + xyz(m.end);
        static const char letters[] = "XYZABCUVW";
        for (int i = 3; i < 9; ++i) {
            if (std::isfinite(m.end[i]) && m.end[i] != 0.0)
                text += std::string(" ") + letters[i] + Num(m.end[i]);
        }
        text += " v=" + Num(m.speed);
        return text;
    }
    // The payload part of the JSON object, without type and line.
    const std::size_t lineKey = json.find("\"line\":");
    const std::size_t afterLine = json.find_first_of(",}", lineKey);
    if (afterLine != std::string::npos && json[afterLine] == ',')
        text += " {" + json.substr(afterLine + 1);
    return text;
}

struct Segment {
    int line;
    double x, y, z;
    int kind;
    double feed;
};

// Collects what an interpreter hands to its owner. refuseAt: the index of the
// first record the motion callback refuses (-1 never).
struct RecordSink {
    std::vector<MotionCmd::Data> records;
    std::vector<Segment> segments;
    int refuseAt = -1;
    bool refuseSegments = false;

    void Attach(Interpreter::InterpCls& interp, bool withSegments = false)
    {
        interp.motionCallback = &RecordSink::OnMotion;
        interp.motionUser = this;
        if (withSegments) {
            interp.segmentCallback = &RecordSink::OnSegment;
            interp.segmentUser = this;
        }
    }

    static bool OnMotion(void* user, const MotionCmd::Data* record)
    {
        auto* sink = static_cast<RecordSink*>(user);
        if (sink->refuseAt >= 0 && static_cast<int>(sink->records.size()) >= sink->refuseAt)
            return false;
        sink->records.push_back(*record);
        return true;
    }

    static bool OnSegment(void* user, int line, const double position[kAxisCount], int kind, double feed)
    {
        auto* sink = static_cast<RecordSink*>(user);
        if (sink->refuseSegments)
            return false;
        sink->segments.push_back({line, position[0], position[1], position[2], kind, feed});
        return true;
    }

    std::vector<std::string> Briefs() const
    {
        std::vector<std::string> out;
        for (const MotionCmd::Data& record : records)
            out.push_back(Brief(record));
        return out;
    }

    std::string Dump() const
    {
        std::string text;
        for (const MotionCmd::Data& record : records)
            text += Brief(record) + "\n";
        return text;
    }
};

// Fills a parsed line by hand, as the reader would: codes into the slots of
// their groups, words with their values, one item each.
class LineBuilder {
public:
    explicit LineBuilder(Interpreter::InterpCls& interp, const char* text = "test line")
        : line(interp.parsedLine)
    {
        line.Reset();
        line.text = text;
    }

    LineBuilder& G(int code) // code times 10
    {
        const GCodeDef* row = FindGCodeDef(code);
        line.slots[row != nullptr ? row->group : 1] = code;
        ++line.itemCount;
        return *this;
    }
    LineBuilder& M(int number)
    {
        const MCodeDef* row = FindMCodeDef(number);
        line.slots[row != nullptr ? Interpreter::kMSlotFirst + row->group : Interpreter::kUserMSlot] = number;
        ++line.itemCount;
        return *this;
    }
    LineBuilder& W(char letter, double value)
    {
        static const char letters[] = "XYZABCUVWIJKPQRDEHL@^";
        Interpreter::WordSlot* slot = nullptr;
        switch (letter) {
        case 'F': slot = &line.F; break;
        case 'S': slot = &line.S; break;
        case 'T': slot = &line.T; break;
        default:
            for (int i = 0; letters[i] != '\0'; ++i) {
                if (letters[i] == letter)
                    slot = &line.words[i];
            }
        }
        slot->present = 1;
        slot->value = value;
        ++line.itemCount;
        return *this;
    }
    LineBuilder& N(int value)
    {
        line.N = {1, value};
        ++line.itemCount;
        return *this;
    }
    LineBuilder& Comment(const char* text, bool inParens = true)
    {
        line.comment.Assign(text);
        line.commentInParens = inParens ? 1 : 0;
        return *this;
    }
    LineBuilder& FromScript()
    {
        line.fromScript = 1;
        return *this;
    }

private:
    Interpreter::ParsedLine& line;
};

// A program text in a fresh interpreter whose positions start at zero and
// whose records the sink collects; the base of the program runs of the tests.
struct LoadedProgram {
    explicit LoadedProgram(const std::string& program)
        : text(std::make_unique<Interpreter::LineListCls>()), interp(MakeInterp())
    {
        text->SetText(program.data(), program.size());
        text->BuildLineIndex();
        interp->Init(text.get(), nullptr, nullptr);
        interp->runtime.machinePosition.Zero();
        interp->runtime.syncPosition.Zero();
        interp->runtime.workPosition.Zero();
        sink.Attach(*interp);
    }

    // ScanLine over the whole text; the result that ended the pre-pass.
    int PrePass()
    {
        int result = 0;
        while (result == 0)
            result = interp->ScanLine();
        return result;
    }

    std::unique_ptr<Interpreter::LineListCls> text;
    std::unique_ptr<Interpreter::InterpCls> interp;
    RecordSink sink;
};

// A program text and an interpreter prepared to run it, comment commands on.
struct ProgramRun : LoadedProgram {
    explicit ProgramRun(const std::string& program) : LoadedProgram(program) { interp->setup.commentCommands = 1; }

    // Pre-pass and reset; the pre-pass result.
    int Prepare()
    {
        const int result = PrePass();
        interp->Reset();
        return result;
    }

    // ProcessLine until it returns non-zero (at most limit lines).
    int Lines(int limit = 1000)
    {
        int result = 0;
        for (int i = 0; result == 0 && i < limit; ++i)
            result = interp->ProcessLine();
        return result;
    }

    // The whole run as a machine would make it: pre-pass, reset, program
    // begin, lines, program end with the result. The result.
    int Whole(int limit = 1000)
    {
        int result = PrePass();
        if (result == 1)
            return result;
        interp->Reset();
        result = interp->exec.Cmd_Program_Begin();
        if (result == 0)
            result = Lines(limit);
        interp->exec.Cmd_Program_End(result);
        return result;
    }
};

inline AxisVector Axes(double x, double y, double z)
{
    AxisVector v;
    v.Zero();
    v.X = x;
    v.Y = y;
    v.Z = z;
    return v;
}

} // namespace exectest
