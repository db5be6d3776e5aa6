#include "commands/operations/gui/ProgramOperationsGui.h"

#include "commands/files/FileKinds.h"

#include <gtest/gtest.h>

namespace {

TEST(ChooserPatterns, TheFirstEntryOfEachKind)
{
    EXPECT_EQ(juce::String("*"), ChooserPatterns(FileKind::FilterText(FileKind::Any)));
    EXPECT_EQ(juce::String("*.nc;*.tap;*.cnc;*.iso;*.gcode;*.ncf;*.txt"),
              ChooserPatterns(FileKind::FilterText(FileKind::GCode)));
    EXPECT_EQ(juce::String("*.settings"), ChooserPatterns(FileKind::FilterText(FileKind::Settings)));
    EXPECT_EQ(juce::String("*"), ChooserPatterns("*"));
    EXPECT_EQ(juce::String("*"), ChooserPatterns(""));
}

} // namespace
