// "colours": the four colour sets side by side, each column on its own
// background with its own text colour, one swatch per table.
#include "kit/look/rules/ColorTables.h"
#include "kit/snapshot/SnapshotPage.h"

namespace UiSnapshot {

namespace {

// Draws a static chart from the colour tables: paint lists the table names on the left, then calls
// PaintSet once per set, which reads that set's value from every table. Names and swatches line up
// because both compute a row's y from the same header and row heights. The factory derives the
// page size from the same constants, so another table or set makes the page grow with it.
constexpr int kNameWidth = 170;
constexpr int kColumnWidth = 210;
constexpr int kRowHeight = 26;
constexpr int kHeaderHeight = 40;

const char* const kSetNames[kColourSetCount] = {"Set 0 (dark)", "Set 1 (default)", "Set 2 (light)", "Set 3 (custom)"};

class ColoursPage : public juce::Component {
public:
    // Opaque promises JUCE that paint covers the whole area, so the fillAll there has to stay.
    ColoursPage() { setOpaque(true); }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colour(0xFF202020u));
        g.setFont(juce::Font(14.0f));
        for (int row = 0; row < kColorTableCount; ++row) {
            g.setColour(juce::Colours::white);
            g.drawText(theColorTables[row].name, 8, kHeaderHeight + row * kRowHeight, kNameWidth - 12, kRowHeight,
                       juce::Justification::centredLeft);
        }
        for (int set = 0; set < kColourSetCount; ++set)
            PaintSet(g, set, kNameWidth + set * kColumnWidth);
    }

private:
    static void PaintSet(juce::Graphics& g, int set, int x)
    {
        const juce::Colour background(paletteBackground.Get(set));
        const juce::Colour text(paletteText.Get(set));
        g.setColour(background);
        g.fillRect(x, 0, kColumnWidth - 6, kHeaderHeight + kColorTableCount * kRowHeight + 8);
        g.setColour(text);
        g.setFont(juce::Font(15.0f, juce::Font::bold));
        g.drawText(kSetNames[set], x + 8, 8, kColumnWidth - 20, 24, juce::Justification::centredLeft);
        g.setFont(juce::Font(juce::Font::getDefaultMonospacedFontName(), 13.0f, juce::Font::plain));
        for (int row = 0; row < kColorTableCount; ++row) {
            const juce::uint32 argb = theColorTables[row].table->Get(set);
            // The swatch ends at x + 68 and the hex text runs from x + 78 to x + 198, inside the
            // 204-pixel panel.
            const juce::Rectangle<int> swatch(x + 8, kHeaderHeight + row * kRowHeight + 3, 60, kRowHeight - 6);
            g.setColour(juce::Colour(argb));
            g.fillRect(swatch);
            g.setColour(text.withAlpha(0.6f));
            g.drawRect(swatch);
            g.setColour(text);
            // toHexString drops leading zeros: 0x0000FF00 comes back as "ff00" and is padded to
            // "0000FF00".
            g.drawText("0x" + juce::String::toHexString(argb).paddedLeft('0', 8).toUpperCase(), swatch.getRight() + 10,
                       swatch.getY(), kColumnWidth - 90, swatch.getHeight(), juce::Justification::centredLeft);
        }
    }
};

} // namespace

std::unique_ptr<juce::Component> MakeColoursPage(const Context&)
{
    auto page = std::make_unique<ColoursPage>();
    // Four sets give a width of 170 + 4 * 210 = 1010 pixels.
    page->setSize(kNameWidth + kColourSetCount * kColumnWidth, kHeaderHeight + kColorTableCount * kRowHeight + 16);
    return page;
}

} // namespace UiSnapshot
