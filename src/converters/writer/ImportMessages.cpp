/*
 * Collects left-out items by their text and turns them into readable messages. AddLeftOut merges
 * repeats into the first item of the same text, and Messages formats what was gathered without
 * changing it.
 */
#include "converters/writer/ImportMessages.h"

void ImportMessages::AddLeftOut(int line, const juce::String& what)
{
    ++count;
    // Known kinds are searched before the limit is tested, so a repeat is still merged when the
    // list is full.
    for (Kind& kind : kinds)
        if (kind.what == what) {
            ++kind.repeats;
            return;
        }
    if (kinds.size() >= kMaxMessages) {
        ++uncounted;
        return;
    }
    kinds.push_back({what, line > 0 ? line : 0, 0});
}

std::vector<juce::String> ImportMessages::Messages() const
{
    std::vector<juce::String> all;
    all.reserve(kinds.size() + 1);
    for (const Kind& kind : kinds) {
        juce::String text;
        if (kind.firstLine > 0) {
            text = "line " + juce::String(kind.firstLine);
            if (kind.repeats > 0)
                text += " and " + juce::String(static_cast<juce::int64>(kind.repeats)) + " more";
            text += ": " + kind.what;
        } else {
            text = kind.what;
            if (kind.repeats > 0)
                text += " (" + juce::String(static_cast<juce::int64>(kind.repeats + 1)) + " times)";
        }
        all.push_back(text);
    }
    if (uncounted > 0)
        all.push_back("... and " + juce::String(static_cast<juce::int64>(uncounted)) + " more");
    return all;
}

juce::String ImportMessages::LeftOutClause(const std::vector<juce::String>& messages)
{
    if (messages.empty())
        return {};
    juce::String clause = "; left out: ";
    for (size_t i = 0; i < messages.size(); ++i)
        clause += (i > 0 ? "; " : "") + messages[i];
    return clause;
}
