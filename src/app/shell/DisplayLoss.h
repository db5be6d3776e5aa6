#pragma once
// A lost X display (the server ended, the connection broke) ends the
// program as a quit does: the machine stopped in order, every thread of the
// program ended, the settings saved, and a non-zero exit status.
//
// Xlib's default answer to a broken connection is exit() from inside the
// failing call, which would run the process's static destructors while the
// motion engine's thread still runs. Once installed:
// - the message thread (or a thread that holds the message manager's lock,
//   which stands in for it) finding the broken connection never goes back
//   into the display's libraries: it ends the program in place (endInPlace);
// - any other thread (the 3D view's render thread) hands the end to the
//   message thread and returns from the failed call (Xlib's calls on the
//   broken connection do nothing from then on): waiting there, it would
//   keep the framework's locks that the message thread may need before it
//   comes to the end. Should it crash in the display's libraries later, while
//   the end goes on, it waits there until the process ends.
// A watch bounds it all: should the end not have begun kBeginMs after the
// loss, it stops the machine (stopMachine, from its own thread) and ends the
// process; once begun, the end has kEndMs to finish before the process ends
// in any case.
//
// A quit that was already under way when the display went (EndBegins) goes
// on as it was: the thread that finds the loss then returns to Xlib, whose
// calls on the broken connection do nothing from then on, and the quit's
// own steps end the process without the display (Lost, EndProcess).
#include <functional>

namespace DisplayLoss {

constexpr int kBeginMs = 10000;
constexpr int kEndMs = 60000;

struct Handlers {
    // The end without the display: does not return (it ends the process).
    std::function<void()> endInPlace;
    // The watch's stop of the machine, from a thread of its own while the
    // message thread does not answer; bounded.
    std::function<void()> stopMachine;
    // Only where this Xlib cannot be kept from ending the process (it has no
    // exit handler): what must stop before Xlib's exit, on the message thread.
    std::function<void()> emergency;
};

// After the framework has opened the display; message thread.
void Install(Handlers handlers);
// Stops watching (before the framework closes the display).
void Uninstall();
// The program's own quit begins its teardown: a display lost from now on
// leaves the end to it.
void EndBegins();
// Whether the display has been lost.
bool Lost();
// From the crash handler: a crash (a fault inside the display's libraries,
// whose GL driver reads a reply the broken connection never gave) while the
// display's connection stands closed is the display's loss and ends the
// program as that does: this does not return then. False while the
// connection stands (the crash is one of another kind).
bool EndIfTheDisplayWent();
// The end of a run whose display was lost, once the program's own shutdown
// is done (every thread of its own ended, the settings saved): the
// framework's own farewell to the display would talk to a connection that
// is gone, which this Xlib does not survive, so the process ends here.
[[noreturn]] void EndProcess(int exitCode);

} // namespace DisplayLoss
