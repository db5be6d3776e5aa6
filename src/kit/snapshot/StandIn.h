#pragma once
// What a program needs that opens windows without being the application:
// the GUI tests and tools/ui-snapshot.
namespace UiSnapshot {

// Sets JUCEApplicationBase::createInstance to a factory that is never called,
// as the application has it: JUCE installs its X error handlers only then
// (without them the first window under a server without a window manager,
// such as Xvfb, dies with BadAtom). Call before JUCE is initialised.
void InstallStandInApplication();

// Whether there is an X display to open windows on: DISPLAY is set and JUCE
// finds a screen. Opening a window without one crashes. Needs JUCE
// initialised; the answer of the first call is kept.
bool HasDisplay();

} // namespace UiSnapshot
