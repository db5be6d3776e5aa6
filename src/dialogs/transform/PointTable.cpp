/*
 * Paints rows and cells and builds the fixed columns for table models that supply the text,
 * without keeping any state.
 */
#include "dialogs/transform/PointTable.h"

namespace PointTable {

void PaintRowBackground(juce::Graphics& g, int row, int width, int height, bool selected)
{
    // Selection wins over the striping; rows count from 0, so rows 1, 3 and 5 are the grey ones.
    if (selected)
        g.fillAll(juce::Colours::lightblue);
    else if (row % 2 == 1)
        g.fillAll(juce::Colour(0xffeeeeeeu));
    juce::ignoreUnused(width, height);
}

void PaintCell(juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.setColour(juce::Colours::black);
    g.setFont(14.0f);
    g.drawText(text, 2, 0, width - 4, height, juce::Justification::centredLeft, true);
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x33)));
    g.fillRect(width - 1, 0, 1, height);
}

void SetUp(juce::TableListBox& table, juce::TableListBoxModel& model, const juce::StringArray& columns)
{
    table.setModel(&model);
    table.setColour(juce::ListBox::outlineColourId, juce::Colours::grey);
    table.setOutlineThickness(1);
    table.setMultipleSelectionEnabled(false);
    // Column ids start at 1 because the header does not accept 0. Equal minimum and maximum widths
    // keep the columns from being resized.
    for (int i = 0; i < columns.size(); ++i)
        table.getHeader().addColumn(columns[i], i + 1, kColumnWidth, kColumnWidth, kColumnWidth,
                                    juce::TableHeaderComponent::notSortable);
}

} // namespace PointTable
