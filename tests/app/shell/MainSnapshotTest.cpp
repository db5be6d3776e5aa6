// tools/ui-snapshot --show main: the picture of the main window.
#include "kit/look/rules/ColorTables.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

TEST(MainSnapshot, TheToolDrawsTheMainWindow)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir dir;
    const juce::File png = dir.file("main.png");
    juce::ChildProcess tool;
    ASSERT_TRUE(tool.start(juce::StringArray{KORV_UI_SNAPSHOT, "--show", "main", "--size", "1000x700",
                                             png.getFullPathName()}));
    const juce::String output = tool.readAllProcessOutput();
    ASSERT_TRUE(tool.waitForProcessToFinish(120000));
    ASSERT_EQ(tool.getExitCode(), 0u) << output;
    const juce::Image image = juce::ImageFileFormat::loadFrom(png);
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 1000);
    EXPECT_EQ(image.getHeight(), 700);
    // The title bar runs along the top between the menus and the title (set 1).
    const juce::Colour title(paletteTitle.Get(1));
    EXPECT_EQ(image.getPixelAt(500, 6), title);
    EXPECT_EQ(image.getPixelAt(500, 4 + 24 - 1), title);
    EXPECT_NE(image.getPixelAt(500, 4 + 24 + 3), title); // the top toolbar below it
    EXPECT_GT(korvtest::gui::CountColours(image, 200), 50);
}
