/*
 * Keeps numbered values in a vector from oldest to newest, with one entry per number as long as
 * SetRange gets distinct numbers, which a run from first upward is. Searches are linear, which
 * suits lists this short.
 */
#include "interpreter/params/ParamList.h"

#include <algorithm>

namespace Interpreter {

void ParamList::Set(int number, double value)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [number](const Entry& entry) { return entry.number == number; });
    if (found == entries.end()) {
        entries.push_back({number, value});
        return;
    }
    found->value = value;
    // Moves the updated entry to the back and keeps the order of the others: updating 1 in 1, 2, 3
    // gives 2, 3, 1.
    std::rotate(found, found + 1, entries.end());
}

void ParamList::SetRange(int first, const double* values, int count)
{
    // A call saves into an empty list (its return clears it): nothing to look for.
    if (entries.empty()) {
        for (int i = 0; i < count; ++i)
            entries.push_back({first + i, values[i]});
        return;
    }
    for (int i = 0; i < count; ++i)
        Set(first + i, values[i]);
}

void ParamList::ApplyTo(double* values, int count) const
{
    if (values == nullptr)
        return;
    for (const Entry& entry : entries) {
        if (entry.number > 0 && entry.number < count)
            values[entry.number] = entry.value;
    }
}

const double* ParamList::Find(int number) const
{
    for (const Entry& entry : entries) {
        if (entry.number == number)
            return &entry.value;
    }
    return nullptr;
}

void ParamList::CopyFrom(const ParamList& other)
{
    if (&other == this)
        return;
    entries = other.entries;
}

} // namespace Interpreter
