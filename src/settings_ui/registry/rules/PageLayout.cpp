/*
 * Stacks a page's children from top to bottom with one running cursor. LayOut places the title,
 * then passes the cursor from child to child, so each position depends on the visible rows before
 * it. PlaceKitRow and PlaceOther take height and gap from the cursor, which never hands out more
 * than the area has left.
 */
#include "settings_ui/registry/rules/PageLayout.h"

#include <algorithm>

namespace SettingsPageLayout {

namespace {

// The running position of the layout: y and the height left of the area.
struct Cursor {
    int y = kAreaY;
    int left = kAreaHeight;

    // Moves down by amount, at most the height left, which it uses up; a
    // negative amount moves up and gives the height back.
    void Advance(int amount)
    {
        // y + left stays 15 + 3000 = 3015. A row of height 22 at y 48 leaves the cursor at 81; a
        // space above of -33 then brings the next row back to 48.
        const int step = std::min(amount, left);
        y += step;
        left -= step;
    }
    int Clip(int height) const { return std::min(height, left); }
};

Placement PlaceKitRow(const Child& child, int areaWidth, Cursor& cursor)
{
    Placement placement;
    placement.placed = true;
    int x = kAreaX;
    int width = areaWidth;
    // A preferred width of 0 also skips the space above, the left offset and the unit label.
    if (child.preferredWidth != 0) {
        cursor.Advance(child.spaceAbove);
        x = kAreaX + child.leftOffset;
        if (child.hasUnitLabel) {
            placement.unitLabelPlaced = true;
            placement.unitLabel = {x + child.preferredWidth - kUnitLabelInset, cursor.y, kUnitLabelWidth, child.height};
        }
        // With an area of 430 and an offset of 100, a preferred 400 becomes 330; an offset beyond
        // the area gives 0, not a negative width.
        width = std::max(0, std::min(child.preferredWidth, areaWidth - child.leftOffset));
    }
    const int height = cursor.Clip(child.height);
    placement.bounds = {x, cursor.y, width, height};
    cursor.Advance(height);
    cursor.Advance(child.kind == Child::Kind::KitLabel ? kLabelGap : kRowGap);
    return placement;
}

Placement PlaceOther(const Child& child, Cursor& cursor)
{
    Placement placement;
    placement.placed = true;
    const int height = cursor.Clip(child.current.height);
    placement.bounds = {child.current.x, cursor.y, child.current.width, height};
    cursor.Advance(height);
    cursor.Advance(kRowGap);
    return placement;
}

} // namespace

int AreaWidth(int pageWidth) { return pageWidth - kAreaRightMargin; }

Result LayOut(int pageWidth, const std::vector<Child>& children)
{
    Result result;
    const int areaWidth = AreaWidth(pageWidth);
    Cursor cursor;
    result.title = {kAreaX, cursor.y, areaWidth, kTitleHeight};
    cursor.Advance(kTitleHeight);
    cursor.Advance(kTitleGap);

    result.children.reserve(children.size());
    for (const Child& child : children) {
        // Skipped children still get an empty placement, so that result and child indexes match.
        if (!child.visible || child.kind == Child::Kind::PlainLabel)
            result.children.push_back({});
        else if (child.kind == Child::Kind::Other)
            result.children.push_back(PlaceOther(child, cursor));
        else
            result.children.push_back(PlaceKitRow(child, areaWidth, cursor));
    }
    result.pageHeight = cursor.y;
    return result;
}

} // namespace SettingsPageLayout
