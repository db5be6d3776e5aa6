// tools/ui-snapshot's "alert" and "alert-info": the alerts the main form
// shows (a G-code error with the warning icon; an information message).
#include "app/mainform/MainForm.h"
#include "app/snapshot/SnapshotPage.h"

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeAlertPage(const Context&)
{
    return MakeAlert(2, "Error in G-code!", "Line 12: the word Q is not allowed in this line (G1 X10 Q3).");
}

std::unique_ptr<juce::Component> MakeInfoAlertPage(const Context&)
{
    return MakeAlert(3, "Korvander", "The program was saved.");
}

} // namespace UiSnapshot
