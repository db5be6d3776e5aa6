#pragma once
// A lost X display (the server ended, the connection broke) ends the
// program as a quit does: the machine stopped, every thread ended in
// order, the settings saved, and a non-zero exit status.
//
// Xlib's default answer to a broken connection is exit() from inside the
// failing call, which would run the process's static destructors while the
// motion engine's thread still runs. Once installed, the broken connection
// is only noted: Xlib's calls on it do nothing from then on, the display's
// events are no longer waited for, and onLost runs on the message thread to
// start the quit. Should the program still run kGiveUpMs later, the
// process ends at once with status 1.
#include <functional>

namespace DisplayLoss {

constexpr int kGiveUpMs = 120000;

// After the framework has opened the display; message thread. emergency
// runs, on the message thread, only where this Xlib cannot be kept from
// ending the process (no exit handler): it stops what must be stopped
// before Xlib's exit.
void Install(std::function<void()> onLost, std::function<void()> emergency);
// Stops watching (before the framework closes the display).
void Uninstall();
// Whether the display has been lost.
bool Lost();
// The end of a run whose display was lost, once the program's own shutdown
// is done (every thread of its own ended, the settings saved): the
// framework's own farewell to the display would talk to a connection that
// is gone, which this Xlib does not survive, so the process ends here.
[[noreturn]] void EndProcess(int exitCode);

} // namespace DisplayLoss
