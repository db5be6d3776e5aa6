#pragma once
// The diagnostic reports of this computer, its controller and its USB and
// HID devices: the facts gathered now, on the calling thread, and the texts
// built from them (rules/ReportTexts.h). Nothing is cached between calls.
//
// The controller's record is read under the machine-state lock (a
// disconnect on another thread cannot free it meanwhile), each counter once;
// the HID reports are copies the HID reader hands out.
#include "dialogs/reports/rules/ReportTexts.h"
#include "parts/rules/OpenGlFacts.h"

namespace Reports {

ComputerFacts GatherComputerFacts();
ControllerFacts GatherControllerFacts();
DeviceListFacts GatherDeviceListFacts();

juce::String ReportComputer();
juce::String ReportController();
juce::String ReportUsbDevices();

} // namespace Reports
