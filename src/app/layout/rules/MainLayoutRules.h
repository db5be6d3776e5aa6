#pragma once
// Where the main layout puts its toolbars, its left column's panels and the
// 3D view, as plain arithmetic over the sizes the components report.
#include "kit/look/rules/LookMetrics.h"

namespace MainLayoutRules {

// ---- Layout_Main: four toolbars around the split area.

struct ToolbarUse {
    bool top = false;    // displayToolbarButtons or file items
    bool left = false;   // the same for the left toolbar
    bool bottom = false; // file items only
    bool right = false;
};

struct ToolbarPlacement {
    KitRect top, left, bottom, right; // empty when the toolbar is not in use
    KitRect splitArea;
};

// The layout of width x height: h is taken one pixel taller; the top toolbar
// takes min(h, toolbarSize) at the top, the bottom one the same at the
// bottom, then the left and right ones min(w, toolbarSize) of what is left
// between them; the split gets the rest.
ToolbarPlacement PlaceToolbars(int width, int height, int toolbarSize, const ToolbarUse& use);

// ---- Layout_MainLeft: position tabs, state tabs, jog buttons, jog panel.

struct LeftColumnInput {
    int width = 0;
    int height = 0;
    int positionRows = 4;      // displayNumberOfPosRows
    int positionRowHeight = 0; // what the position panels report
    int jogPanelMode = 1;      // displayJogPanel: 0 none, 1 jog panel, 2 jog buttons and jog panel
    int jogPanelHeight = 0;    // the jog panel's preferred height
};

struct LeftColumnPlacement {
    KitRect positionTab;
    KitRect stateTab;
    KitRect jog;      // empty and hidden unless jogPanelMode is 2
    KitRect jogPanel; // empty and hidden when jogPanelMode is 0
    bool jogVisible = false;
    bool jogPanelVisible = false;
};

LeftColumnPlacement PlaceLeftColumn(const LeftColumnInput& input);

// ---- Layout_MainRight: the 3D view one pixel inside its area at the top
// and at the bottom, applied a little after the last change.

// The view's bounds from its panel's bounds (the first panel's when the
// listing shows, else the whole area): y one lower, height 2 smaller (0
// below 3), a negative width 0.
KitRect InsetViewBounds(const KitRect& panel);

// The panel the view's bounds come from: the first panel's bounds when the
// listing shows, else the whole area.
KitRect ViewPanel(const KitRect& area, const KitRect& firstBounds, bool listingVisible);

// Whether a new layout of the right area leaves the view where it stands:
// it already stands one pixel inside the panel the layout gives it. Such a
// view is not first stretched to its panel and corrected later, since each
// change of its size makes the renderer rebuild its buffers.
bool ViewStaysPut(const KitRect& viewBounds, const KitRect& newPanel);

// ---- Toolbar hints.

// A hint for a button at buttonLeft (in form coordinates) of buttonWidth,
// whose centre is at centreY: to the button's left (placement 4) when its
// centre lies within 150 pixels of the form's right edge, else to its right
// (placement 8).
struct HintPoint {
    int x = 0;
    int y = 0;
    int placement = 8;
};
inline constexpr int kHintLeft = 4;
inline constexpr int kHintRight = 8;
HintPoint PlaceHint(int buttonLeft, int buttonWidth, int centreY, int formWidth);

} // namespace MainLayoutRules
