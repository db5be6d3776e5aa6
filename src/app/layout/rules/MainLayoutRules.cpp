/*
 * Divides the main window by cutting strips off a shrinking remainder: a running width and height
 * lose what one part takes before the next is placed, so the order of the steps decides who gets
 * the corners and who gives way when room is short. The remaining functions derive the 3D view's
 * inset bounds from its panel and choose the side for a toolbar hint. Nothing is stored between
 * calls.
 */
#include "app/layout/rules/MainLayoutRules.h"

#include <algorithm>

namespace MainLayoutRules {

ToolbarPlacement PlaceToolbars(int width, int height, int toolbarSize, const ToolbarUse& use)
{
    ToolbarPlacement placement;
    int w = width;
    // With 800 x 600, size 40 and four toolbars, h starts at 601, the side toolbars are 521 high
    // and the split area is {40, 40, 720, 521}.
    int h = height + 1;
    int t = 0, l = 0;
    if (use.top) {
        t = std::min(h, toolbarSize);
        placement.top = {0, 0, w, t};
        h -= t;
    }
    if (use.bottom) {
        const int b = std::min(h, toolbarSize);
        h -= b;
        placement.bottom = {0, h + t, w, b};
    }
    if (use.left) {
        l = std::min(w, toolbarSize);
        placement.left = {0, t, l, h};
        w -= l;
    }
    if (use.right) {
        const int r = std::min(w, toolbarSize);
        w -= r;
        placement.right = {w + l, t, r, h};
    }
    placement.splitArea = {l, t, w, h};
    return placement;
}

LeftColumnPlacement PlaceLeftColumn(const LeftColumnInput& in)
{
    LeftColumnPlacement placement;
    const int x0 = std::min(in.width, 1);
    const int y0 = std::min(in.height, 1);
    const int w = in.width - x0;
    int h = in.height - y0;

    // The position tab gives way first, leaving 220 pixels below it: 4 rows of 60 want 273, but a
    // height of 400 gives 399 - 220 = 179.
    int p = std::min(in.positionRows * in.positionRowHeight + 33, h - 220);
    p = std::min(p, h);
    placement.positionTab = {x0, y0, w, p};
    h -= p;
    const int gap = std::min(h, 3);
    h -= gap;
    int y = y0 + p + gap;

    int j = 0, q = 0;
    if (in.jogPanelMode == 2) {
        placement.jogVisible = true;
        placement.jogPanelVisible = true;
        j = 120;
        q = in.jogPanelHeight;
    } else if (in.jogPanelMode == 1) {
        placement.jogPanelVisible = true;
        q = in.jogPanelHeight;
    }
    // The state tab takes what the jog parts leave. With h 523, mode 1 and a jog panel of 100 it
    // gets 420.
    const int s = std::min(h, h - j - q - 3);
    placement.stateTab = {x0, y, w, s};
    y += s;
    h -= s;
    if (in.jogPanelMode == 0)
        return placement;
    if (in.jogPanelMode == 2) {
        const int jogHeight = std::min(h, 120);
        placement.jog = {x0, y, w, jogHeight};
        y += jogHeight;
        h -= jogHeight;
    }
    const int top = std::min(h, 1);
    // Starts one pixel left of the tabs, undoing their inset, and stops 18 pixels short of the
    // column's right edge.
    placement.jogPanel = {x0 - 1, y + top, w + 1 - std::min(w + 1, 18), std::min(h - top, q)};
    return placement;
}

KitRect InsetViewBounds(const KitRect& panel)
{
    return {panel.x, panel.y + 1, std::max(0, panel.w), panel.h < 3 ? 0 : panel.h - 2};
}

KitRect ViewPanel(const KitRect& area, const KitRect& firstBounds, bool listingVisible)
{
    return listingVisible ? firstBounds : area;
}

bool ViewStaysPut(const KitRect& viewBounds, const KitRect& newPanel)
{
    return viewBounds == InsetViewBounds(newPanel);
}

HintPoint PlaceHint(int buttonLeft, int buttonWidth, int centreY, int formWidth)
{
    const int half = buttonWidth / 2;
    if (buttonLeft + half > formWidth - 150)
        return {buttonLeft, centreY, kHintLeft};
    // Twice the half width, so an odd width of 41 puts the point at 40.
    return {buttonLeft + 2 * half, centreY, kHintRight};
}

} // namespace MainLayoutRules
