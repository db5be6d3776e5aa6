#pragma once
// When the framework's pointer poll may slow down again. JUCE's desktop
// looks where the pointer is every 100 ms while any global mouse listener
// lives (every text editor is one), and once it saw the pointer move
// without a mouse event (outside the window, or between two events) every
// 20 ms, until the next real mouse event: an idle window then wakes 50
// times a second for nothing. The window looks at the pointer now and then;
// PointerRest says when the pointer has come to rest after moving, so that
// the poll is set back to its slow pace once per rest. Never while the user
// tracks the pointer (a menu or dialog is up, a button is held): then the
// fast poll serves them.
#include <optional>

namespace MenuRules {

class PointerRest {
public:
    struct Point {
        float x = 0, y = 0;
        bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    };

    // One look at the pointer; true when the poll should be set back now:
    // the pointer stands where the last look saw it, it moved since the
    // last time this said true, and nothing tracks it (tracking: a modal
    // component shows or a mouse button is down).
    bool Look(Point pointer, bool tracking);

private:
    std::optional<Point> last;
    bool moved = true; // the poll's pace at the start is not known
};

} // namespace MenuRules
