/*
 * Lays out the shared parts of the program dialogs and takes an edit of the transformation from a
 * button press to the rebuilt preview. A derived dialog places its rows with the Add functions,
 * registers its buttons with AddChangeButton and hands its edit to Change, which asks the host for
 * the busy state, runs the edit and shows a refusal. FinishApply follows a successful edit and may
 * end in Close, after which the dialog can be gone. A timer repeats the busy check, so the buttons
 * follow a machine that starts or stops while the dialog is open.
 */
#include "dialogs/transform/frame/ProgramDialog.h"

#include "hooks/MainFormHooks.h"
#include "kit/look/rules/ColorTables.h"
#include "kit/widgets/MySlider.h"
#include "kit/windows/MyDocumentWindow.h"
#include "core/NumberText.h"
#include "dialogs/transform/rules/DialogText.h"
#include "settings/SettingsData.h"

#include <cmath>

namespace {

constexpr int kBusyPollMs = 250;

juce::String BusyText()
{
    return "The machine is running: the program transformation, the warp points and the tool table cannot be "
           "changed now.";
}

} // namespace

ProgramDialog::ProgramDialog(ProgramDialogHost& dialogHost, const juce::String& name) : host(dialogHost)
{
    setName(name);
    setComponentID(name);
    // Ticks are delivered by the message loop, so none can reach BusyStateChanged while a derived
    // constructor is still running on the message thread.
    startTimer(kBusyPollMs);
}

ProgramDialog::~ProgramDialog()
{
    // A tick walks changeButtons, so the timer ends before the members are destroyed.
    stopTimer();
}

void ProgramDialog::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colour(paletteBackground.Active()));
}

void ProgramDialog::AddTitle(const juce::String& titleKey, int x, int width)
{
    title.setText(DialogText::Tr(titleKey), juce::dontSendNotification);
    title.setFont(juce::Font(20.0f, juce::Font::bold));
    title.setJustificationType(juce::Justification::centredLeft);
    title.setColour(juce::Label::textColourId, KitTextColour());
    title.setBounds(x, 0, width, 22);
    addAndMakeVisible(title);
}

void ProgramDialog::AddSeparator(MySeparatorH& separator, int x, int y, int width)
{
    separator.setBounds(x, y, width, separator.height);
    addAndMakeVisible(separator);
}

void ProgramDialog::AddButton(juce::TextButton& button, const juce::String& text, juce::Rectangle<int> bounds)
{
    button.setButtonText(text);
    button.setBounds(bounds);
    button.addListener(this);
    addAndMakeVisible(button);
}

void ProgramDialog::AddCaptionLabel(juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                                    float fontHeight, bool bold)
{
    label.setText(text, juce::dontSendNotification);
    label.setFont(juce::Font(fontHeight, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType(juce::Justification::centredLeft);
    label.setColour(juce::Label::textColourId, KitTextColour());
    label.setBounds(bounds);
    addAndMakeVisible(label);
}

void ProgramDialog::AddNumberRow(MySlider& field, const juce::String& caption, const juce::String& unit, int x, int y,
                                 int width)
{
    field.width = width;
    field.captionLabel.setText(caption, juce::dontSendNotification);
    field.listener = this;
    field.setBounds(x, y, width, field.height);
    addAndMakeVisible(field);
    if (unit.isNotEmpty()) {
        // The unit stands right of the field, not beside its caption.
        field.extraLabel.attachToComponent(nullptr, false);
        field.extraLabel.setText(unit, juce::dontSendNotification);
        field.extraLabel.setBounds(x + 146, y, 100, 22);
        addAndMakeVisible(field.extraLabel);
    }
}

void ProgramDialog::AddChangeButton(juce::Component& button)
{
    // The stored SafePointer turns null when its button is destroyed, and RefreshBusyState skips
    // it then. A button added after the first refresh keeps its own enabled state until the busy
    // state next flips.
    changeButtons.emplace_back(&button);
}

void ProgramDialog::SetDialogSize(int width, int buttonRowY)
{
    setSize(width, buttonRowY + 26 + 11 + theSettings.displayMenuDlgSize);
}

bool ProgramDialog::ApplyOption()
{
    return theSettings.displayDialogOptionApply != 0;
}

bool ProgramDialog::InchDisplay()
{
    return theSettings.units == 1;
}

juce::String ProgramDialog::ApplyText() const
{
    return DialogText::Tr(ApplyOption() ? "Apply" : "OK");
}

juce::String ProgramDialog::CloseText() const
{
    return DialogText::Tr(ApplyOption() ? "Close" : "Cancel");
}

void ProgramDialog::RefreshBusyState()
{
    const bool busy = host.IsInterpreterBusy();
    // shownBusy starts as false, so without busyKnown a first look at an idle machine would count
    // as no change and BusyStateChanged would not be called.
    if (busyKnown && busy == shownBusy)
        return;
    busyKnown = true;
    shownBusy = busy;
    for (auto& button : changeButtons)
        if (button != nullptr)
            button->setEnabled(!busy);
    // Called after the loop, so what a derived dialog disables here is not enabled again by it.
    BusyStateChanged(busy);
}

void ProgramDialog::timerCallback()
{
    RefreshBusyState();
}

TransformSteps::Outcome ProgramDialog::Change(const std::function<TransformSteps::Outcome()>& edit)
{
    // The state is asked afresh because the buttons may lag behind by up to one poll of 250 ms.
    if (host.IsInterpreterBusy()) {
        RefreshBusyState();
        ShowError(BusyText());
        return TransformSteps::Outcome::Refuse(BusyText());
    }
    // Preset to a refusal: when the host cannot run the edit, the lambda is not called and this
    // text is what the caller gets. That is why the result of RunProgramChange needs no check.
    TransformSteps::Outcome outcome =
        TransformSteps::Outcome::Refuse("The preview could not be stopped; nothing was changed.");
    host.RunProgramChange([&] { outcome = edit(); });
    // Commands are refreshed only once the host has finished the change, and not for an edit that
    // reports no change.
    if (outcome.changed)
        host.ProgramChanged();
    if (outcome.Refused())
        ShowError(outcome.error);
    return outcome;
}

void ProgramDialog::ReloadPreview()
{
    if (theSettings.displayAutoReload1 != 0 && host.IsPreviewLoaded())
        host.RestartPreview();
}

void ProgramDialog::ShowError(const juce::String& text) const
{
    MainFormHooks::ShowMessage("Korvander " + getName(), text);
}

void ProgramDialog::FinishApply()
{
    ReloadPreview();
    if (!ApplyOption())
        Close(kOk);
}

void ProgramDialog::Close(int result)
{
    // Recorded first, because the members no longer exist once the window has closed.
    closeResult = result;
    if (MyDocumentWindow* window = FindDocumentWindow(this))
        window->CloseWithResult(result); // deletes this dialog: nothing may follow
}

double ShownValue(const MySliderBase& field)
{
    const double value = field.GetValue();
    const juce::String text = SliderRules::FormatValue(value, field.GetRange().decimals);
    const double shown = StrToDouble(text.toRawUTF8());
    // When the shown text does not read back as a finite number, the unrounded value is used
    // instead.
    return std::isfinite(shown) ? shown : value;
}

juce::String SwitchButtonText(const juce::String& area, bool on)
{
    // The area is the key's prefix: "Warp" with the switch on asks for "Warp/Disable", which
    // without a translator comes out as "Disable".
    return DialogText::Tr(area + (on ? "/Disable" : "/Enable"));
}
