#pragma once
// Bracket expressions of lines that are read again and again (loop bodies,
// subs): the steps one successful reading took, kept so that the same text
// read again at the same place is evaluated from its steps instead of from
// its characters. The steps are the reader's own, in its order (values
// pushed, operators and functions applied to the values on top, the checks
// of every value read), so the arithmetic and its result are the same. A
// step that would fail is never taken from the record: the reader then reads
// the text as it always does and reports what it finds there.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Interpreter {

struct ExprStep {
    enum Kind : uint8_t {
        kConstant,    // push value
        kNumbered,    // push numbered parameter code
        kNamed,       // push the named parameter names[code]
        kNegate,      // the value on top changes its sign
        kBinary,      // the two values on top combined by operator code
        kFunction,    // function code of the count values on top
        kCheckFinite, // a value read completely: refused when not finite on a machine run
    };
    Kind kind;
    int32_t code;
    int32_t count;
    double value;
};

// The steps of one reading as they are taken. A reading that does anything
// the steps cannot replay (a parameter number or a name computed from other
// values, a function that reads its own argument text) is marked unusable.
class ExprTrace {
public:
    // Most values on the stack at once: a reading that needs more is not kept.
    static constexpr int kMaxDepth = 64;

    void Add(ExprStep::Kind kind, int32_t code = 0, double value = 0.0, int32_t count = 0);
    void AddNamed(std::string_view name);
    void MarkUnusable() { usable = false; }
    bool Usable() const { return usable && depth == 1; }
    std::size_t Size() const { return steps.size(); }

    const std::vector<ExprStep>& Steps() const { return steps; }
    const std::string& Name(int index) const { return names[static_cast<std::size_t>(index)]; }

private:
    std::vector<ExprStep> steps;
    std::vector<std::string> names;
    int depth = 0;
    bool usable = true;
};

// The expression that began with text at a position of a line, read at a
// nesting depth of values, and the steps of its reading.
struct ExprRecord {
    uint64_t key = 0;
    int32_t pos = 0;
    int32_t nesting = 0;
    std::string text; // from its '[' to its ']'
    ExprTrace trace;
};

// A fixed number of records, each key in one slot. An expression is recorded
// the second time it is met in a row at its slot, so that a program read
// once (a CAM program) pays only for the look-up.
class ExprCache {
public:
    // The key of the text at pos (its first characters), the position and
    // the nesting depth. text is a line of at most lineSize bytes, ended by
    // a NUL or by its size.
    static uint64_t KeyAt(const char* text, int pos, int lineSize, int nesting);
    // The key of the expression at pos of a line known by its program text
    // and line index.
    static uint64_t KeyOfSource(const void* source, int line, int pos, int nesting);

    // The record of key whose text stands at pos of text, or null.
    const ExprRecord* Find(uint64_t key, const char* text, int pos, int nesting) const;
    // True when key was met last time at its slot (so it is worth recording);
    // otherwise remembers it and gives false.
    bool MetBefore(uint64_t key);
    // Keeps the reading of the length bytes at pos of text under key.
    void Store(uint64_t key, const char* text, int pos, int length, int nesting, ExprTrace&& trace);

private:
    static constexpr int kSlots = 128;
    struct Slot {
        ExprRecord record;
        bool recorded = false;
        uint64_t candidate = 0;
    };
    Slot& SlotOf(uint64_t key);
    std::unique_ptr<Slot[]> slots; // made when the first expression is met
};

} // namespace Interpreter
