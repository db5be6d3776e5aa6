#pragma once
// The long-lived objects of the machine side, created and deleted in the
// main window's fixed order; the application's main window calls these, and
// so do hosts and tests that run without a window.
//
// Creation order: the controller list, the kinematics (after the kinematics
// parameters are read from the settings), the machine state, the motion
// engine, the command layer, the preview, the listing, the 3D view and the
// main form. Deletion runs the other way round as far as the machine side is
// concerned: the engine, the machine state (its driver disconnected and
// deleted under its lock first), the kinematics, the controller list; then
// the HID devices are closed. Each
// global pointer is cleared before its object is deleted, so a thread that
// tests it afterwards finds null.
#include <juce_core/juce_core.h>

namespace AppLifecycle {

// Creates every object that does not exist yet, in order; false when they
// already existed.
bool CreateSingletons();
// Deletes them in order; nothing when they do not exist.
void DeleteSingletons();
// Whether CreateSingletons ran and DeleteSingletons did not yet.
bool SingletonsExist();

// Connects to the controller configured in the settings.
void ConnectConfiguredController();

// The start-up steps after the objects exist: theInterp prepared for the
// profile (include paths, its three tables and the system named parameters,
// which the private interpreters of the preview, the exporters and the
// syntax check take over from it), then the HID devices of "Usb.txt" opened.
// Returns the message of a table that could not be read, else empty text.
juce::String PrepareMachineInterpreter(const juce::File& profileFolder);

// Installs the kinematics the settings choose: the registry entry of
// motionKinematics, else id 1, with the entry's parameter values applied.
// Also run after settings were applied: the object is always a new one, so
// threads still using the previous one are never disturbed.
void ApplyKinematicsSettings();

} // namespace AppLifecycle
