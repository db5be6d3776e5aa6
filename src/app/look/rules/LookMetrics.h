#pragma once
// The sizes and positions the look-and-feel draws at: title bars and their
// buttons, menus, toolbars, progress bars, toggle buttons and slider boxes.
// Plain arithmetic; the drawing code measures text and passes the widths in.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct KitRect {
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    bool operator==(const KitRect& o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
    bool operator!=(const KitRect& o) const { return !(*this == o); }
};

struct KitRectF {
    float x = 0;
    float y = 0;
    float w = 0;
    float h = 0;
};

namespace LookMetrics {

// ---- Document windows

// Where the title-bar buttons of a document window go. Each is a square of
// side dialogSize + 4, vertically centred in the bar (top at least 4). On
// the left the close button comes first at x + 4, then minimise, then
// maximise; on the right the close button ends a quarter button before the
// right edge, then maximise and minimise follow leftwards. A button that is
// not there takes no room.
struct TitleBarButtons {
    KitRect close, minimise, maximise;
};
TitleBarButtons PlaceTitleBarButtons(int x, int y, int w, int h, int dialogSize, bool onLeft, bool hasMinimise,
                                     bool hasMaximise, bool hasClose);

// The window name followed by "(R)" while the settings are read-only.
juce::String TitleBarText(const juce::String& windowName, bool readOnly);

// Font heights of the title (0.75 of the bar height, at most 32, kept within
// 0.1 .. 10000) and of the program path (0.6 of it, at most 28).
float TitleFontHeight(int barHeight);
float PathFontHeight(int barHeight);

// The title's place in a bar of w x h: the buttons keep 5 x dialogSize at the
// right (buttonsLeft); a main window's menu bar on its title bar keeps the
// room up to its right edge (reserved); the title ends at buttonsLeft and is
// at most textWidth wide within the room left.
struct TitlePlacement {
    int buttonsLeft = 0;
    int reserved = 0;
    float width = 0;
    KitRectF area;
};
TitlePlacement PlaceTitle(int w, int h, int dialogSize, int menuBarRight, float textWidth, float fontHeight);

// The program path left of the title: the room between the reserved part
// and the title, less dialogSize of gap.
float PathSpace(float titleX, int reserved, int dialogSize);
// How many characters to drop from the start of a path of that width and
// length so that "..." plus the rest fits roughly; 0 when it fits. At most
// the whole path.
int PathCharactersToDrop(float space, float pathWidth, int characterCount);
// Where the path goes: right-aligned to end at left + space.
KitRectF PathArea(float titleX, int reserved, float space, float width, int barHeight, float fontHeight);

// ---- Title-bar buttons

// Sphere and shape of a title-bar button of a bar whose buttons are
// dialogSize + 4 wide.
KitRectF TitleButtonSphere(int dialogSize);
KitRectF TitleButtonShapeArea(int dialogSize);

// ---- Menus

// A separator is 50 x 10; an item menuSize high and text width plus two
// menu sizes wide.
void PopupMenuItemSize(bool isSeparator, float textWidth, int menuSize, int& width, int& height);
// The menu-bar text colour's alpha: halved while the bar is disabled, full
// while its menu is open or the mouse is on the item, 0.8 otherwise.
uint8_t MenuBarItemAlpha(uint8_t textAlpha, bool barEnabled, bool highlighted);

// ---- Toolbars

// The toolbar label's font height (0.85 h, at most 14) and line count.
float ToolbarLabelFontHeight(int h);
int ToolbarLabelLines(int h, float fontHeight);

// ---- Progress bars

enum class ProgressLook { Nothing, Bar, Busy };
// Nothing at or below 0 (and for NaN), a bar below 1, the busy stripes at 1
// and above.
ProgressLook ClassifyProgress(double progress);
// Width of the bar for a progress below 1 in a bar w wide.
float ProgressBarFill(int w, double progress);
// The left x of every stripe of the busy animation at a millisecond counter
// value: stripes 2h apart, moving by one pixel every 15 ms.
std::vector<int> ProgressStripeStarts(int w, int h, uint32_t millisecondCounter);

// ---- Toggle buttons

struct ToggleMetrics {
    float fontHeight = 0; // min(0.75 h, 15)
    float tickSize = 0;   // 1.1 font height
    KitRectF tickBox;     // at x 4, centred
    KitRect textArea;     // right of the tick box
};
ToggleMetrics MeasureToggle(int w, int h);
// The component property that makes a toggle an independent check box,
// drawn as a square box with the tick; without it a toggle is drawn as a
// glass sphere, the look of one choice of several. The widget kit sets it
// on the options of rows that are not exclusive.
inline constexpr const char* kCheckBoxProperty = "korvCheckBox";

// ---- Alert windows

// Where an alert window draws its icon: inside the box, in the icon column
// the window keeps left of its text (iconColumn wide, starting at the text
// area's top-left corner), no higher than the title and message
// (textHeight: the window's text layout) so that it stays clear of the
// fields and buttons below them.
KitRect AlertIconArea(int textAreaX, int textAreaY, int iconColumn, int textHeight);

// ---- Slider boxes

// A box with "+" and "-" buttons: the text takes w - b, the buttons b = min(w, 40).
void SliderBoxLayout(int w, int h, KitRect& textBox, KitRect& buttons);

} // namespace LookMetrics
