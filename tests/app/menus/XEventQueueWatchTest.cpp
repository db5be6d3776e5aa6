// Events that a round trip to the X server took off the socket before JUCE
// read it wait in Xlib's queue; the watch has them read. Here a click is
// sent to the window's own X window and a round trip takes it into the
// queue at once, as a timer's focus or pointer query does in the program.
#include "app/menus/XEventNudge.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

// JUCE's own X declarations, after every other header (X's macros would
// break them), as juce_gui_basics.h includes them when asked to.
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/keysym.h>
#undef SIZEOF
#undef KeyPress
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
#include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.h>

namespace {

struct CountingPad : juce::Component {
    int presses = 0;
    void mouseDown(const juce::MouseEvent&) override { ++presses; }
};

// A button press at (x, y) of the window, handed to the X server and taken
// back off the socket into Xlib's queue before JUCE's loop sees the socket.
void SendPressAndTakeItIntoTheQueue(juce::ComponentPeer& peer, int x, int y)
{
    auto* xlib = juce::X11Symbols::getInstance();
    ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
    const auto handle = reinterpret_cast<::Window>(peer.getNativeHandle());
    XEvent event{};
    XButtonEvent& button = event.xbutton;
    button.type = ButtonPress;
    button.display = display;
    button.window = handle;
    button.root = xlib->xRootWindow(display, xlib->xDefaultScreen(display));
    button.x = x;
    button.y = y;
    button.button = Button1;
    button.same_screen = True;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    xlib->xSendEvent(display, handle, False, ButtonPressMask, &event);
    xlib->xSync(display, False);
}

} // namespace

TEST(XEventQueueWatch, AnEventTakenOffTheSocketByARoundTripIsStillRead)
{
    KORV_REQUIRE_DISPLAY();
    CountingPad pad;
    korvtest::gui::TestWindow window(pad, 120, 80);
    ASSERT_NE(window.Peer(), nullptr);
    // The window's first paints and their completion events are over, so
    // that no later X event reads the queue by chance.
    korvtest::gui::PumpUntil([] { return false; }, 500);

    XEventQueueWatch watch(window.Top());
    const juce::Point<int> inside = pad.localPointToGlobal(juce::Point<int>(20, 20))
                                    - window.Top().getScreenPosition();
    SendPressAndTakeItIntoTheQueue(*window.Peer(), inside.x, inside.y);
    EXPECT_TRUE(XEventsWaitInQueue());
    // Nothing else reaches the socket: without the watch the press waits.
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return pad.presses == 1; }));
    EXPECT_FALSE(XEventsWaitInQueue());
}
