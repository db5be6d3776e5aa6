#include "app/menus/HeldModifierKeys.h"

#include "app/menus/rules/JogKeys.h"
#include "app/menus/rules/KeyRules.h"

// JUCE's own X declarations after every other header, as juce_gui_basics.h
// includes them when asked to (X's macros would break the others).
#include <juce_gui_basics/juce_gui_basics.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xmd.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>
#undef SIZEOF
#undef KeyPress
#include <juce_gui_basics/native/x11/juce_linux_X11_Symbols.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

int ReadHeldModifierKeys()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstanceWithoutCreating();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return juce::ModifierKeys::currentModifiers.getRawFlags() & JogKeys::kModifierMask;
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned int mask = 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    juce::X11Symbols& x = *juce::X11Symbols::getInstance();
    // The events this round trip takes into Xlib's queue are read by the
    // main window's queue watch (XEventNudge.h).
    if (x.xQueryPointer(display, x.xDefaultRootWindow(display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                        &mask)
        == False)
        return juce::ModifierKeys::currentModifiers.getRawFlags() & JogKeys::kModifierMask;
    return KeyRules::ModifierFlagsOfXMask(mask);
}
