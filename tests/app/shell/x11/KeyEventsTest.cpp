// The keyboard jog through the real key path: X key events sent to the
// main window's own X window (only this process receives them, so the
// shared test display sees nothing), read by JUCE into its key and modifier
// state, and from there by the window's jog poll.
#include "app/menus/MainWindowKeys.h"
#include "app/shell/MainWindow.h"
#include "motion/engine/MotionEngine.h"
#include "settings/SettingsData.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "../../support/ShellProfile.h"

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

constexpr int kKeyPressEvent = 2; // X's KeyPress, which JUCE's headers undefine
constexpr int kKeyReleaseEvent = 3;

class RealKeysFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.displayX = theSettings.displayY = theSettings.displayW = theSettings.displayH = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
        theSettings.jogSpeed = 20.0;
    }
    void TearDown() override
    {
        window.reset();
        korvtest::gui::DrainMessages();
    }

    bool Build()
    {
        window = std::make_unique<MainWindow>();
        engine = theMotionEngine.load();
        if (engine == nullptr || window->getPeer() == nullptr)
            return false;
        // The real focus may go to another test program's window on the
        // same display; the X events below reach this window all the same.
        window->GetKeys()->GetPort().hasFocus = [] { return true; };
        if (!korvtest::gui::PumpUntil([&] { return engine->GetPassCount() >= 2; }))
            return false;
        // The pointer off the window, and the crossing events it causes
        // handled: they carry the server's modifier state (none), which
        // would overwrite the modifiers the test's key events set.
        auto* x = juce::X11Symbols::getInstance();
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        x->xWarpPointer(display, 0, x->xRootWindow(display, x->xDefaultScreen(display)), 0, 0, 0, 0, 1, 1);
        x->xFlush(display);
        korvtest::gui::PumpUntil([] { return false; }, 500);
        return true;
    }

    // One key event with the modifier mask X reports beside it; JUCE has
    // handled it when this returns.
    void Send(unsigned long keysym, bool press, unsigned int state)
    {
        auto* x = juce::X11Symbols::getInstance();
        ::Display* display = juce::XWindowSystem::getInstance()->getDisplay();
        const auto handle = reinterpret_cast<::Window>(window->getPeer()->getNativeHandle());
        XEvent event{};
        XKeyEvent& key = event.xkey;
        key.type = press ? kKeyPressEvent : kKeyReleaseEvent;
        key.display = display;
        key.window = handle;
        key.root = x->xRootWindow(display, x->xDefaultScreen(display));
        key.subwindow = 0;
        key.time = ++time;
        key.state = state;
        key.keycode = x->xKeysymToKeycode(display, static_cast<KeySym>(keysym));
        key.same_screen = True;
        ASSERT_NE(key.keycode, 0u) << keysym;
        x->xSendEvent(display, handle, False, press ? KeyPressMask : KeyReleaseMask, &event);
        x->xFlush(display); // not XSync: it would take the event off the socket JUCE waits on
        // JUCE reads X events when its socket turns readable; a round trip
        // made meanwhile (its focus and pointer queries) can take the event
        // into Xlib's queue first, where it waits for the next event. A
        // harmless client message is that next event.
        bool handled = false;
        for (int tries = 0; tries < 50 && !handled; ++tries) {
            handled = korvtest::gui::PumpUntil([&] { return StateShows(keysym) == press; }, 100);
            if (!handled)
                Nudge(display, handle);
        }
        EXPECT_TRUE(handled) << keysym << (press ? " press" : " release");
    }

    static void Nudge(::Display* display, ::Window handle)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = handle;
        event.xclient.message_type = XA_INTEGER; // no protocol of JUCE's: ignored
        event.xclient.format = 32;
        juce::X11Symbols::getInstance()->xSendEvent(display, handle, False, NoEventMask, &event);
        juce::X11Symbols::getInstance()->xFlush(display);
    }

    static bool StateShows(unsigned long keysym)
    {
        const juce::ModifierKeys mods = juce::ModifierKeys::currentModifiers;
        switch (keysym) {
        case XK_Control_L: return mods.isCtrlDown();
        case XK_Shift_L: return mods.isShiftDown();
        case XK_Alt_L: return mods.isAltDown();
        case XK_Left: return juce::KeyPress::isKeyCurrentlyDown(juce::KeyPress::leftKey);
        default: return false;
        }
    }

    int JogDir()
    {
        double speed = 0.0;
        return engine->GetJogDir(speed);
    }

    korvtest::ShellProfile profile;
    korvtest::LogCapture log;
    std::unique_ptr<MainWindow> window;
    MotionEngine* engine = nullptr;
    unsigned long time = 1000;
};

} // namespace

TEST_F(RealKeysFixture, CtrlLeftFromXJogsAndOnlyTheExactModifiersCount)
{
    KORV_REQUIRE_DISPLAY();
    ASSERT_TRUE(Build());
    Send(XK_Control_L, true, 0);
    Send(XK_Left, true, ControlMask);
    EXPECT_EQ(JogDir(), 0x1);
    Send(XK_Left, false, ControlMask);
    EXPECT_EQ(JogDir(), 0);
    Send(XK_Control_L, false, ControlMask);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return engine->GetState() == MotionEngine::Idle; }));

    // Shift with Left (bound with Ctrl only), and Ctrl+Alt+Left: no jog.
    Send(XK_Shift_L, true, 0);
    Send(XK_Left, true, ShiftMask);
    EXPECT_EQ(JogDir(), 0);
    Send(XK_Left, false, ShiftMask);
    Send(XK_Shift_L, false, ShiftMask);
    Send(XK_Control_L, true, 0);
    Send(XK_Alt_L, true, ControlMask);
    Send(XK_Left, true, ControlMask | Mod1Mask);
    EXPECT_EQ(JogDir(), 0);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    // Alt let go while Left stays down: now it is Ctrl+Left.
    Send(XK_Alt_L, false, ControlMask | Mod1Mask);
    EXPECT_EQ(JogDir(), 0x1);
    Send(XK_Left, false, ControlMask);
    Send(XK_Control_L, false, ControlMask);
    EXPECT_EQ(JogDir(), 0);
}
