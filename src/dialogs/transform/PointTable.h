#pragma once
// The look of the warp and point-pair tables: a light blue selected row,
// every second row light grey, black cell text with a fixed count of
// decimals and a faint line at each cell's right edge.
#include <juce_gui_basics/juce_gui_basics.h>

namespace PointTable {

inline constexpr int kColumnWidth = 93;

void PaintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected);
// The cell's text (empty for none), then the separator line.
void PaintCell(juce::Graphics& g, const juce::String& text, int width, int height);
// Adds the columns of the given names, ids from 1, each 93 wide.
void SetUp(juce::TableListBox& table, juce::TableListBoxModel& model, const juce::StringArray& columns);

} // namespace PointTable
