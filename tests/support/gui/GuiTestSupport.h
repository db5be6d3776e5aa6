#pragma once
// What the GUI test programs share: the test main (GuiTestMain.cpp, linked
// instead of the headless one into every test program of a GUI library) sets
// up JUCE as an application does, so that windows open under Xvfb; these
// helpers put a component on the desktop, send it mouse and wheel events
// through its window's peer, wait for posted messages and look at pixels.
//
//   TEST(MyWidget, ClickReports)
//   {
//       KORV_REQUIRE_DISPLAY();                 // skipped without an X display
//       MyWidget widget;
//       korvtest::gui::TestWindow window(widget, 200, 40);
//       window.Click(widget, {10, 10});
//       korvtest::gui::DrainMessages();
//       ...
//   }
//
// Everything runs on the test's main thread, which is JUCE's message thread.
#include "support/WindowTests.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include <functional>

namespace korvtest::gui {

// Sets JUCEApplicationBase::createInstance (to a factory that is never
// called), as an application has it; JUCE installs its X error handlers only
// then. Called by the test main before JUCE is initialised.
void InstallTestApplication();

// Whether an X display is there to open windows on (DISPLAY set and JUCE
// finds a screen). Without one, opening a window would crash.
bool HasDisplay();

// Runs the message loop until done() answers true or timeoutMs passed (a
// safety net, not a timing); true when done() did.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000);
// Runs the message loop until everything posted before the call has been
// delivered.
void DrainMessages();
// Closes the alert windows that are open (answered as dismissed) and
// delivers what that posts; answers how many there were.
int CloseAlertWindows();

// The component painted into an image of its own size (scale 1).
juce::Image Snapshot(juce::Component& component);
// Whether every pixel of the image has the same colour (an empty image is flat).
bool IsOneFlatColour(const juce::Image& image);
// Number of different pixel colours, counted up to limit.
int CountColours(const juce::Image& image, int limit = 1000);
// The contrast ratio of two opaque colours by their relative luminance
// (1 for the same colour, 21 for black on white); 4.5 reads as normal text.
double ContrastRatio(juce::Colour a, juce::Colour b);
// How well what is drawn on a face (a text, an icon) stands out from it.
// The painted pixels inside the frame (frame pixels in from the edges) are
// composited over backdrop; the face's luminance is their median (it covers
// most of the area; a gradient stays near it). contrast is the ratio
// against the face that a dozen pixels reach, bounds the box of the pixels
// of ratio 3 or more.
struct Ink {
    double contrast = 1.0;
    juce::Rectangle<int> bounds;
};
Ink MeasureInk(const juce::Image& image, juce::Colour backdrop, int frame = 3);

// A top-level window on the desktop holding the component under test as its
// only child at (0, 0) with the given size, at (100, 400) on the screen so
// that drags of some hundred pixels stay on it (a drag that leaves the
// screen in JUCE's unbounded mode is re-centred). Mouse events go through the
// window's peer, so they take JUCE's real path (hit testing, mouse listeners,
// click counting, drags). Event times come from a clock of its own that moves
// on 1000 ms between separate clicks (never a double click by accident) and
// 50 ms inside a double click.
class TestWindow {
public:
    TestWindow(juce::Component& content, int width, int height);
    ~TestWindow();
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    juce::Component& Top() { return top; }
    juce::ComponentPeer* Peer() const { return top.getPeer(); }

    // Positions are in the target's own coordinates.
    void Move(juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys = {});
    void Press(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void DragTo(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void Release(juce::Component& target, juce::Point<int> at, juce::ModifierKeys keys = {});
    void Click(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);
    void DoubleClick(juce::Component& target, juce::Point<int> at);
    // A wheel notch (deltaY 1 is up), with keyboard modifiers held.
    void Wheel(juce::Component& target, juce::Point<int> at, float deltaX, float deltaY,
               juce::ModifierKeys keys = {}, bool reversed = false);

private:
    juce::Point<float> PeerPosition(juce::Component& target, juce::Point<int> at) const;
    void Send(juce::Component& target, juce::Point<int> at, juce::ModifierKeys mods, int64_t advanceMs);

    juce::Component top;
    juce::Component& content;
    int64_t clock;
};

} // namespace korvtest::gui

// Skips the test when there is no X display to open windows on (fails it
// where windows are required: KORV_REQUIRE_WINDOWS=1, as scripts/test sets).
#define KORV_REQUIRE_DISPLAY()                                                 \
    do {                                                                       \
        if (!korvtest::gui::HasDisplay())                                      \
            KORV_SKIP_WINDOW_TEST("no X display (run under xvfb-run)");        \
    } while (false)
