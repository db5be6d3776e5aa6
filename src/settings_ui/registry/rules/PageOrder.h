#pragma once
// The rules of the settings page list that are not pixels: where a page goes
// in the ordered registry, which row the dialog opens on, and the texts the
// list and a page's title show for a page's translated name.
//
// Order keys compare as strings, code point by code point, case-sensitively:
// two digits for a top-level page, the parent's key and one digit for a
// sub-page, so "02" < "021" < "024" < "10".
#include <juce_core/juce_core.h>

#include <functional>

namespace SettingsPageOrder {

// The index at which an entry with key goes into a list of count entries
// sorted ascending by their keys (keyAt(i)): a binary search that puts an
// entry behind the entries with an equal key.
int InsertionIndex(int count, const std::function<juce::String(int)>& keyAt, const juce::String& key);

// The row the dialog opens on: the remembered row limited to the list.
int ClampPageNumber(int remembered, int pageCount);

// A page's title: the text after the first ':' of its translated name (a
// sub-page), else the whole name.
juce::String TitleText(const juce::String& translatedName);

// What a row of the page list shows: a sub-page's own name (after the first
// ':', blanks trimmed) indented, a top-level page's whole name.
struct ListRowText {
    juce::String text;
    int x = 0;
};
inline constexpr int kTopLevelRowX = 6;
inline constexpr int kSubPageRowX = 36;
ListRowText ListRow(const juce::String& translatedName);

} // namespace SettingsPageOrder
