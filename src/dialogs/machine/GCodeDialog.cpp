/*
 * Shows a running program's request for values and brings the answer back through a shared session
 * record. PostGCodeDialog moves the request to the message thread, OpenGCodeDialog builds the
 * window, and the constructor creates a field for each requested value. OK stores the shown values
 * with Accept; the other ways out go through Release, which leaves the request unaccepted. The
 * finished flag lets only the first of these paths signal the record, and a timer closes the
 * dialog once the record is marked abandoned.
 */
#include "dialogs/machine/GCodeDialog.h"

#include "kit/windows/MyDocumentWindow.h"
#include "dialogs/transform/frame/ProgramDialog.h"
#include "hooks/CommandHooks.h"

#include <limits>

namespace {

juce::String TitleOf(const GCodeDialogSession& session)
{
    if (session.request == nullptr)
        return "ERROR";
    return juce::String::fromUTF8(session.request->title.CStr());
}

} // namespace

Form_DlgGCode::Form_DlgGCode(std::shared_ptr<GCodeDialogSession> waitRecord) : session(std::move(waitRecord))
{
    const GCodeDialogRequest* request = session->request.get();
    const int count = request != nullptr ? static_cast<int>(request->fields.size()) : 0;
    layout = GCodeDialogRules::LayoutFor(count);
    setName(TitleOf(*session));
    setComponentID("DlgGCode");
    // Cleared at the start, so Cancel and the close button leave the request unanswered without
    // doing anything more.
    session->accepted = false;

    AddTitle(TitleOf(*session), 0, layout.width);
    AddSeparator(separator, {0, 33, layout.width - 30, 6});
    if (layout.twoColumns)
        AddSeparator(columnSeparator, {310, 39, 8, 33 * layout.firstColumnRows});
    if (request != nullptr) {
        int index = 0;
        for (const GCodeDialogField& item : request->fields) {
            auto field = std::make_unique<MySlider>();
            const GCodeDialogRules::FieldRange range = GCodeDialogRules::RangeOf(item);
            field->width = 150;
            field->captionLabel.setText(juce::String::fromUTF8(item.label) + ":", juce::dontSendNotification);
            field->SetRange(range.minimum, range.maximum, range.interval, range.step, range.span,
                            std::numeric_limits<double>::quiet_NaN());
            field->SetValue(GCodeDialogRules::InitialValue(item, request->inchUnits));
            field->listener = this;
            const GCodeDialogRules::Position at = GCodeDialogRules::FieldPosition(layout, index);
            field->setBounds(at.x, at.y, 150, 22);
            addAndMakeVisible(*field);
            // Fields are kept in request order because OK sends their values by position and
            // Accept pairs them up by index.
            fields.push_back(std::move(field));
            ++index;
        }
    }
    AddSeparator(separator2, {0, layout.separatorY, layout.width - 30, 6});
    AddButtons(layout.width - 180, layout.buttonY);
    SetDialogSize(layout.width, layout.buttonY);
    startTimer(kAbandonPollMs);
}

Form_DlgGCode::~Form_DlgGCode()
{
    stopTimer();
    Finish(); // a window deleted without a button still releases the wait
}

// Both Close and the destructor come here. After OK the flag is already set, so an accepted answer
// is not followed by a second signal.
void Form_DlgGCode::Finish()
{
    if (finished)
        return;
    finished = true;
    GCodeDialogRules::Release(*session);
    PostCommandRefresh();
}

void Form_DlgGCode::buttonClicked(juce::Button* button)
{
    if (button == &GetOkButton()) {
        if (!finished) {
            std::vector<double> shown;
            for (const auto& field : fields)
                shown.push_back(ShownValue(*field));
            finished = true;
            GCodeDialogRules::Accept(*session, shown);
            PostCommandRefresh();
        }
        Close(kOk);
    } else if (button == &GetCancelButton()) {
        Close(kCancel);
    }
}

// Finish runs first because the base Close deletes the dialog when it sits in a window, and the
// session could not be reached afterwards.
void Form_DlgGCode::Close(int result)
{
    Finish();
    MachineDialog::Close(result);
}

void Form_DlgGCode::CheckAbandoned()
{
    if (session->abandoned.load())
        Close(kClosedByWindow);
}

void Form_DlgGCode::timerCallback()
{
    // The check may delete this dialog, so no member may be touched after it.
    CheckAbandoned();
}

void OpenGCodeDialog(const std::shared_ptr<GCodeDialogSession>& session)
{
    if (session == nullptr)
        return;
    if (session->request == nullptr || session->abandoned.load()) {
        // No window is needed here, but the record still has to be signalled for the side that
        // waits on it.
        GCodeDialogRules::Release(*session);
        return;
    }
    auto* dialog = new Form_DlgGCode(session);
    auto* window = new MyDocumentWindow(dialog, true, false, 0, 0, true);
    window->setName("Korvander " + dialog->getName());
    window->setVisible(true);
    window->toFront(true);
    // Neither modal nor behind the busy overlay: the program may still have
    // moves under way, and Stop and the emergency stop of the main window
    // must stay within reach while the dialog waits for its answer.
}

void PostGCodeDialog(const std::shared_ptr<GCodeDialogSession>& session)
{
    if (session == nullptr)
        return;
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        GCodeDialogRules::Release(*session);
        return;
    }
    // The lambda holds its own reference, so the record stays alive until the dialog has taken its
    // share.
    juce::MessageManager::callAsync([session] { OpenGCodeDialog(session); });
}
