#pragma once
// A short list of numbered-parameter values: the #1..#30 a call frame saves
// around a call, and the numbered assignments of one parsed line.
#include <vector>

namespace Interpreter {

class ParamList {
public:
    struct Entry {
        int number;
        double value;
    };
    // Newest first.
    using const_iterator = std::vector<Entry>::const_reverse_iterator;

    ParamList() = default;
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    // An existing entry of that number gets the value and becomes the
    // newest; otherwise a new entry is added as the newest.
    void Set(int number, double value);
    // Set(first + i, values[i]) for i from 0 to count - 1, in that order:
    // how a call saves #1..#30.
    void SetRange(int first, const double* values, int count);
    // Writes every entry with 0 < number < count into values.
    void ApplyTo(double* values, int count) const;
    // The value of number, or null when the list has none.
    const double* Find(int number) const;
    // Empties the list; the storage is kept, so that the lists filled on
    // every line and every call do not allocate again.
    void Clear() { entries.clear(); }
    bool IsEmpty() const { return entries.empty(); }
    // A deep copy of other, in the same order.
    void CopyFrom(const ParamList& other);

    const_iterator begin() const { return entries.crbegin(); }
    const_iterator end() const { return entries.crend(); }

private:
    std::vector<Entry> entries; // oldest first
};

} // namespace Interpreter
