// The Input/Output page: the 36 Invert toggles in their four groups, what a
// click stores, and the order of the rows.
#include "IOPagesFixture.h"

#include "settings_ui/pages/Form_Settings_IO.h"

using namespace iopagestest;
using IOPageRules::LineGroup;

namespace io_page_test {

class InputOutputPage : public IOPagesFixture {};

// What one row must show and edit. The flag points into the record given to AllLines, so a Line
// can be used only while that record stays in place.
struct Line {
    LineGroup group;
    int index;
    juce::String caption;
    int32_t* flag;
};

// All 36 lines, with the flag each must edit in the given record.
std::vector<Line> AllLines(SettingsData& s)
{
    std::vector<Line> lines;
    // Captions count from 1 but the index and the flag array from 0, so index 0 is "Input Pin 1:".
    for (int i = 0; i < 8; ++i)
        lines.push_back({LineGroup::Input, i, "Input Pin " + juce::String(i + 1) + ":", &s.ioInputInvert[i]});
    for (int i = 0; i < 8; ++i)
        lines.push_back({LineGroup::Output, i, "Output Pin " + juce::String(i + 1) + ":", &s.ioOutputInvert[i]});
    for (int i = 0; i < 9; ++i)
        lines.push_back({LineGroup::Limit, i, "Limit Pin " + juce::String(i + 1) + ":", &s.ioLimitInvert[i]});
    for (int i = 0; i < 8; ++i)
        lines.push_back({LineGroup::Jog, i, "Jog Pin " + juce::String(i + 1) + ":", &s.ioJogInvert[i]});
    // The last three jog lines have names instead of numbers but follow on in the same array,
    // which makes 8 + 8 + 9 + 11 = 36 lines.
    lines.push_back({LineGroup::Jog, 8, "Jog Pin SHIFT:", &s.ioJogInvert[8]});
    lines.push_back({LineGroup::Jog, 9, "Jog Pin ALT1:", &s.ioJogInvert[9]});
    lines.push_back({LineGroup::Jog, 10, "Jog Pin ALT2:", &s.ioJogInvert[10]});
    return lines;
}

} // namespace io_page_test

using namespace io_page_test;

TEST_F(InputOutputPage, EveryToggleShowsOnlyAStoredOneAndStoresItsClick)
{
    KORV_REQUIRE_DISPLAY();
    SettingsData edited = copy;
    // The flags point into the same record that the dialog edits, so the effect of a click can be
    // read through line.flag.
    const std::vector<Line> lines = AllLines(edited);
    ASSERT_EQ(lines.size(), 36u);
    for (int32_t stored : {0, 1, 2, -1}) {
        // All flags are set before the page is built, because the toggles are expected to show the
        // stored values as soon as it exists.
        for (const Line& line : lines)
            *line.flag = stored;
        Form_Settings dialog(&edited, noPages, command.get());
        Form_Settings_IO page(&dialog);
        for (const Line& line : lines) {
            SCOPED_TRACE(line.caption + " " + juce::String(stored));
            Form_Settings_IO::LineRow* row = page.Row(line.group, line.index);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->captionLabel.getText(), line.caption);
            juce::ToggleButton* invert = row->invert.GetOption(0);
            ASSERT_NE(invert, nullptr);
            EXPECT_EQ(invert->getButtonText(), "Invert");
            EXPECT_EQ(invert->getToggleState(), stored == 1);
            EXPECT_EQ(*line.flag, stored); // kept until clicked
            const SettingsData before = edited;
            // triggerClick only posts a message, so the queue has to be drained before the flag is
            // read.
            invert->triggerClick();
            korvtest::gui::DrainMessages();
            // A stored 1 shows as on and goes to 0. The values 0, 2 and -1 show as off and go to
            // 1.
            EXPECT_EQ(*line.flag, stored == 1 ? 0 : 1);
            // Only this line's flag changed.
            EXPECT_EQ(DifferentKeys(before, edited).size(), 1);
            // The second click does not bring back an odd value: a stored 2 goes to 1 and then to
            // 0. The flag is therefore set back by hand before the next line's turn.
            invert->triggerClick();
            korvtest::gui::DrainMessages();
            EXPECT_EQ(*line.flag, stored == 1 ? 1 : 0);
            *line.flag = stored;
        }
    }
}

TEST_F(InputOutputPage, ThirtySixRowsInFourGroups)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_IO page(&dialog);
    page.setBounds(0, 0, 590, 400);
    // After the base's separator: the rows and three separators in order (the
    // captions, plain labels, are children too but not rows).
    std::vector<juce::Component*> rows;
    for (juce::Component* child : page.getChildren())
        if (dynamic_cast<MyBaseComp*>(child) != nullptr && child != page.getChildComponent(1))
            rows.push_back(child);
    // The loop below indexes rows by the positions in expected, so a wrong count has to end the
    // test here.
    ASSERT_EQ(rows.size(), 36u + 3u);
    std::vector<juce::Component*> expected;
    for (auto& row : page.inputs)
        expected.push_back(&row);
    expected.push_back(&page.inputSeparator);
    for (auto& row : page.outputs)
        expected.push_back(&row);
    expected.push_back(&page.outputSeparator);
    for (auto& row : page.limits)
        expected.push_back(&row);
    expected.push_back(&page.limitSeparator);
    for (auto& row : page.jogs)
        expected.push_back(&row);
    // A row moves y on by 22 + 11 = 33 and a separator by 6 + 11 = 17. The eight inputs thus put
    // the first separator at 65 + 8 * 33 = 329 and the first output at 346.
    int y = 65;
    for (size_t i = 0; i < expected.size(); ++i) {
        juce::Component* child = rows[i];
        EXPECT_EQ(child, expected[i]) << i;
        EXPECT_EQ(child->getY(), y) << i;
        const bool separator = dynamic_cast<MySeparatorH*>(child) != nullptr;
        EXPECT_EQ(child->getHeight(), separator ? 6 : 22);
        y += child->getHeight() + 11;
    }
    // The page takes its height from its rows, not from the 400 it was given: 65 + 36 * 33 + 3 *
    // 17 = 1304, with the gap after the last row included.
    EXPECT_EQ(page.getHeight(), y);
    // These bounds are relative to the row, which itself starts at 150, so the toggle sits at x
    // 170 on the page.
    EXPECT_EQ(page.inputs[0].invert.getBounds(), juce::Rectangle<int>(20, 0, 150, 22));
    EXPECT_EQ(page.inputs[0].getBounds(), juce::Rectangle<int>(150, 65, 420, 22));
}
