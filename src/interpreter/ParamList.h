#pragma once
// A short list of numbered-parameter values: the #1..#30 a call frame saves
// around a call, and the numbered assignments of one parsed line.
#include <forward_list>

namespace Interpreter {

class ParamList {
public:
    struct Entry {
        int number;
        double value;
    };

    ParamList() = default;
    ~ParamList() { Clear(); }
    ParamList(const ParamList&) = delete;
    ParamList& operator=(const ParamList&) = delete;

    // An existing entry of that number gets the value and moves to the head;
    // otherwise a new entry is added at the head.
    void Set(int number, double value);
    // Writes every entry with 0 < number < count into values.
    void ApplyTo(double* values, int count) const;
    // The value of number, or null when the list has none.
    const double* Find(int number) const;
    void Clear() { entries.clear(); }
    bool IsEmpty() const { return entries.empty(); }
    // A deep copy of other, in the same order.
    void CopyFrom(const ParamList& other);

    // Newest first.
    std::forward_list<Entry>::const_iterator begin() const { return entries.begin(); }
    std::forward_list<Entry>::const_iterator end() const { return entries.end(); }

private:
    std::forward_list<Entry> entries;
};

} // namespace Interpreter
