/*
 * Keeps numbered values in a singly linked list in which each number occurs once, because Set
 * updates an existing entry instead of adding a second.
 */
#include "interpreter/ParamList.h"

namespace Interpreter {

void ParamList::Set(int number, double value)
{
    auto before = entries.before_begin();
    for (auto it = entries.begin(); it != entries.end(); before = it, ++it) {
        if (it->number == number) {
            it->value = value;
            // Relinks the node after before without allocating: setting 1 in the order 3, 2, 1
            // gives 1, 3, 2. The head has no need to move.
            if (it != entries.begin())
                entries.splice_after(entries.before_begin(), entries, before);
            return;
        }
    }
    entries.push_front({number, value});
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
