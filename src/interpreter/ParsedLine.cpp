/*
 * Resets and copies the record of one parsed line. ResetScalars covers the plain fields and is
 * shared by the constructor and Reset, which also empties the lists and texts; a new plain field
 * therefore belongs there, and in CopyFrom if copies need it.
 */
#include "interpreter/ParsedLine.h"

#include <limits>

namespace Interpreter {

ParsedLine::ParsedLine()
{
    ResetScalars();
}

void ParsedLine::ResetScalars()
{
    errorCode = 0;
    programEnd = 0;
    fromScript = 0;
    text = nullptr;
    pos = 0;
    itemCount = 0;
    commandCount = 0;
    for (int32_t& slot : slots)
        slot = kSlotEmpty;
    for (WordSlot& word : words)
        word = {0, 0.0};
    N = {0, 0};
    F = {0, 0.0};
    S = {0, 0.0};
    T = {0, 0.0};
    M = {0, 0.0};
    commentInParens = 0;
    scriptComplete = 0;
    oWordType = 0;
    // NaN compares unequal even to itself, so this state has to be tested with isnan, not with ==.
    oWordValue = std::numeric_limits<double>::quiet_NaN();
    reexecute = 0;
}

void ParsedLine::Reset()
{
    ResetScalars();
    numberedAssignments.Clear();
    namedAssignments.Clear();
    comment.Free();
    scriptText.Free();
    oWordName.Free();
}

void ParsedLine::CopyFrom(const ParsedLine& other)
{
    if (&other == this)
        return;
    errorCode = other.errorCode;
    programEnd = other.programEnd;
    fromScript = other.fromScript;
    // The copy does not take over other's text pointer or read position, so it cannot be read on
    // from where other stopped.
    text = nullptr;
    pos = 0;
    itemCount = other.itemCount;
    for (int i = 0; i < kSlotCount; ++i)
        slots[i] = other.slots[i];
    for (int i = 0; i < kWordCount; ++i)
        words[i] = other.words[i];
    N = other.N;
    F = other.F;
    S = other.S;
    T = other.T;
    M = other.M;
    numberedAssignments.CopyFrom(other.numberedAssignments);
    namedAssignments.Clear();
    namedAssignments.CopyFrom(other.namedAssignments);
    // Assign copies the characters into this line's own buffer, so either line can be reset
    // without touching the other.
    comment.Assign(other.comment);
    commentInParens = other.commentInParens;
    scriptText.Assign(other.scriptText);
    scriptComplete = other.scriptComplete;
    oWordType = other.oWordType;
    oWordName.Assign(other.oWordName);
    oWordValue = other.oWordValue;
    reexecute = 0;
}

} // namespace Interpreter
