#include "view3d/glx/GlxProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

// JUCE's own X declarations after every other header, as juce_gui_basics.h
// includes them when asked to (X's macros would break the others).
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

bool DisplayOffersGlx()
{
    juce::XWindowSystem* system = juce::XWindowSystem::getInstance();
    ::Display* display = system != nullptr ? system->getDisplay() : nullptr;
    if (display == nullptr)
        return true;
    int opcode = 0, event = 0, error = 0;
    juce::XWindowSystemUtilities::ScopedXLock lock;
    return juce::X11Symbols::getInstance()->xQueryExtension(display, "GLX", &opcode, &event, &error) != 0;
}
