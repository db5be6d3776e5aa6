#pragma once
// What an import left out and why: the parts of a drawing that the importer
// read but does not build (a label, a slot, an entity out of range), each
// with the line of the file where it stands when the importer knows it.
//
// Items of the same kind are told once, with the first line and how many
// more there were; after kMaxMessages kinds the rest are only counted. The
// converter hands Messages() to its thread (ImportThread::PostMessages),
// which puts them into the log, into the message the user sees when the
// import has finished and into the comment at the top of the program. A
// left-out item does not make an import fail.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <vector>

class ImportMessages {
public:
    static constexpr size_t kMaxMessages = 20;

    // An item without a line (or a whole sentence of the importer's own).
    void AddMessage(const juce::String& text) { AddLeftOut(0, text); }
    // An item that stands at line (counted from 1; 0 when not known). what
    // tells what it is and what became of it, e.g. "G85 slot not drilled".
    void AddLeftOut(int line, const juce::String& what);

    // One text per kind of item, in the order they were first met:
    // "line 12: G85 slot not drilled", "line 12 and 4 more lines: ...",
    // then "... and N more" when kinds were only counted.
    std::vector<juce::String> Messages() const;
    // The messages as the end of a failure's reason: "; left out: " and
    // the messages separated by "; ", or nothing when there are none. An
    // import that fails because it makes nothing names what it left out.
    static juce::String LeftOutClause(const std::vector<juce::String>& messages);
    // Items added, repeats included.
    size_t Count() const { return count; }
    bool Empty() const { return count == 0; }

private:
    struct Kind {
        juce::String what;
        int firstLine = 0;
        size_t repeats = 0; // beyond the first
    };
    std::vector<Kind> kinds;
    size_t count = 0;
    size_t uncounted = 0; // items of kinds beyond kMaxMessages
};
