#pragma once
// Form_DlgGCode, the dialog a running G-code program asks for values with,
// and OpenGCodeDialog, its message-thread entry.
//
// The dialog works on the shared wait record of the request (see
// rules/GCodeDialogRules.h): it keeps its own reference for as long as it
// exists, writes the answer only into the record, and releases the waiting
// side exactly once, when its window goes (OK, Cancel, the close button, or
// the window deleted at shutdown). When the waiting side has given up (its
// thread was asked to exit) the dialog closes itself.
#include "dialogs/machine/MachineDialog.h"
#include "dialogs/machine/rules/GCodeDialogRules.h"

#include <functional>
#include <memory>
#include <vector>

class Form_DlgGCode : public MachineDialog, private juce::Timer {
public:
    // How often the dialog looks whether the waiting side gave up.
    static constexpr int kAbandonPollMs = 200;

    explicit Form_DlgGCode(std::shared_ptr<GCodeDialogSession> session);
    ~Form_DlgGCode() override;

    void buttonClicked(juce::Button* button) override;

    int GetFieldCount() const { return static_cast<int>(fields.size()); }
    MySlider& Field(int index) { return *fields[static_cast<size_t>(index)]; }
    const GCodeDialogRules::Layout& GetLayout() const { return layout; }
    const MySeparatorV& GetColumnSeparator() const { return columnSeparator; }
    // Looks at once whether the waiting side gave up (the timer's check).
    void CheckAbandoned();

private:
    void timerCallback() override;
    void Close(int result) override;
    void Finish();

    std::shared_ptr<GCodeDialogSession> session;
    GCodeDialogRules::Layout layout;
    MySeparatorH separator;
    MySeparatorV columnSeparator;
    std::vector<std::unique_ptr<MySlider>> fields;
    MySeparatorH separator2;
    bool finished = false;
};

// Shows the dialog of the record in a window that stays on top and is
// remembered as a dialog, titled "Korvander " and the request's title. The
// window is not modal and the main form not made busy, so that Stop and the
// emergency stop stay usable while a program waits. Without a request the
// waiting side is released at once. Message thread.
void OpenGCodeDialog(const std::shared_ptr<GCodeDialogSession>& session);

// The opener the interpreter calls on its own thread: posts OpenGCodeDialog
// to the message thread and returns. Without a message loop the request is
// released unanswered.
void PostGCodeDialog(const std::shared_ptr<GCodeDialogSession>& session);
