#pragma once
// The default layout of a settings page, as plain arithmetic over its
// children in child order: a caption column of 150 pixels on the left, the
// title on top, then every visible row stacked under the last with a gap.
//
// Rows of the widget kit honour their preferred width (0: the whole area
// width), their height, their left offset and their space above (a negative
// space above moves a row up onto an earlier row's line); a bold kit label
// is followed by a gap of 6, every other kit row by 11. Plain toolkit labels
// (the title among them) are left where they are; any other child keeps its
// x and width and is stacked like a row with a gap of 11. Hidden children
// take no room. The page's height becomes the bottom of its last row plus
// that row's gap.
#include <vector>

namespace SettingsPageLayout {

inline constexpr int kAreaX = 150;
inline constexpr int kAreaY = 15;
inline constexpr int kAreaRightMargin = 170; // area width = page width - 170
inline constexpr int kAreaHeight = 3000;
inline constexpr int kTitleHeight = 22;
inline constexpr int kTitleGap = 11;
inline constexpr int kLabelGap = 6;
inline constexpr int kRowGap = 11;
inline constexpr int kUnitLabelWidth = 100;
inline constexpr int kUnitLabelInset = 4; // the unit label starts this far inside the value area's right edge

struct Box {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Box& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

struct Child {
    enum class Kind {
        PlainLabel, // a toolkit label that is no kit widget: left where it is
        KitLabel,   // MyLabel: gap 6
        Kit,        // any other kit widget: gap 11
        Other,      // keeps x and width, stacked with gap 11
    };
    Kind kind = Kind::Kit;
    bool visible = true;
    int preferredWidth = 0; // kit rows; 0 = the area width
    int height = 22;
    int leftOffset = 0;
    int spaceAbove = 0;
    bool hasUnitLabel = false;
    Box current;            // Other: its x and width are kept
};

struct Placement {
    bool placed = false;    // false: the child is not moved
    Box bounds;
    bool unitLabelPlaced = false;
    Box unitLabel;
};

struct Result {
    Box title;
    std::vector<Placement> children; // one per child, in the same order
    int pageHeight = 0;
};

int AreaWidth(int pageWidth);
Result LayOut(int pageWidth, const std::vector<Child>& children);

} // namespace SettingsPageLayout
