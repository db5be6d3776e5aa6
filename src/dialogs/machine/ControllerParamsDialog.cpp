/*
 * Shows a controller's network settings in a fixed-size dialog and writes them back after a
 * confirmation. The constructor lays out the widgets, reads the device once and lets the result
 * decide which of them are enabled. An OK click gathers the values with Shown, checks them and
 * asks the question; the answer arrives through a callback, which leads to SendConfirmed. The
 * flags read and asking guard that path, so nothing is sent without a successful read, and one
 * question is open at a time.
 */
#include "dialogs/machine/ControllerParamsDialog.h"

#include "dialogs/transform/rules/DialogText.h"
#include "hooks/MainFormHooks.h"

#include <cmath>

namespace {

void AskInAlert(const juce::String& question, std::function<void(bool yes)> answer)
{
    // Returns at once; the callback gets 1 for OK, and any other result counts as no.
    juce::AlertWindow::showOkCancelBox(juce::MessageBoxIconType::QuestionIcon, "Korvander", question,
                                       DialogText::Tr("OK"), DialogText::Tr("Cancel"), nullptr,
                                       juce::ModalCallbackFunction::create([answer](int result) {
                                           answer(result == 1);
                                       }));
}

void ShowOnForm(const juce::String& text)
{
    MainFormHooks::ShowMessage("Korvander", text);
}

// Puts bytes[0] in the lowest byte: 01 02 03 04 05 06 packs to 0x060504030201. Shown unpacks in
// the same order, so both must change together.
uint64_t PackedMac(const uint8_t (&bytes)[6])
{
    uint64_t packed = 0;
    for (int i = 5; i >= 0; --i)
        packed = (packed << 8) | bytes[i];
    return packed;
}

} // namespace

Form_ControllerParams::Form_ControllerParams(NetworkParams::DeviceAccess& device, ConfirmFn ask, MessageFn show)
    : access(device), confirm(ask ? std::move(ask) : ConfirmFn(&AskInAlert)),
      message(show ? std::move(show) : MessageFn(&ShowOnForm))
{
    setName("Controller Parameters");
    setComponentID("DlgControllerParams");
    AddTitle(DialogText::Tr("DlgControllerParams/Controller Parameters"), 80, 280);
    AddSeparator(separator, {80, 33, 250, 6});

    dhcp.captionLabel.setText(DialogText::Caption("DlgControllerParams/DHCP"), juce::dontSendNotification);
    dhcp.AddOption({}, true, false, 80);
    dhcp.setBounds(80, 39, 280, 22);
    addAndMakeVisible(dhcp);
    address.captionLabel.setText(DialogText::Caption("DlgControllerParams/IP"), juce::dontSendNotification);
    address.setBounds(80, 72, 280, 22);
    addAndMakeVisible(address);
    mask.captionLabel.setText(DialogText::Caption("DlgControllerParams/Mask"), juce::dontSendNotification);
    mask.setBounds(80, 105, 280, 22);
    addAndMakeVisible(mask);
    port.width = 110;
    port.captionLabel.setText(DialogText::Caption("DlgControllerParams/Port"), juce::dontSendNotification);
    port.SetRange(1, 65535, 1, 1, 1000, 4357);
    port.setBounds(80, 138, 110, 22);
    addAndMakeVisible(port);
    mac.captionLabel.setText(DialogText::Caption("DlgControllerParams/MAC"), juce::dontSendNotification);
    mac.setBounds(80, 171, 280, 22);
    addAndMakeVisible(mac);
    AddSeparator(separator2, {80, 204, 250, 6});
    AddButtons(180, 216);

    status.setFont(juce::Font(13.0f));
    status.setJustificationType(juce::Justification::centredLeft);
    status.setColour(juce::Label::textColourId, juce::Colour(0xffff6060));
    status.setBounds(0, 216, 175, 26);
    // Added hidden; it becomes visible only when the read fails. It ends at x 175, just short of
    // the 180 given to AddButtons.
    addChildComponent(status);
    SetDialogSize(360, 216);

    const NetworkParams::ReadResult result = NetworkParams::Read(access);
    read = result.read;
    Show(result.parameters);
    // Cancel is not in this list, so a failed read does not disable the way out.
    for (juce::Component* widget : {static_cast<juce::Component*>(&dhcp), static_cast<juce::Component*>(&address),
                                    static_cast<juce::Component*>(&mask), static_cast<juce::Component*>(&mac),
                                    static_cast<juce::Component*>(&GetOkButton())})
        widget->setEnabled(read);
    // The port is display only, even after a good read, yet Shown still reads it back and it is
    // sent with the rest.
    port.setEnabled(false);
    if (!read) {
        status.setText("Not read from the controller", juce::dontSendNotification);
        status.setTooltip(result.error);
        status.setVisible(true);
    }
}

Form_ControllerParams::~Form_ControllerParams() = default;

void Form_ControllerParams::Show(const NetworkParameters& parameters)
{
    dhcp.SetOptionState(0, parameters.dhcp);
    address.SetAddress(parameters.address);
    mask.SetAddress(parameters.netmask);
    port.SetValue(static_cast<double>(parameters.port));
    mac.SetAddress(PackedMac(parameters.mac));
}

NetworkParameters Form_ControllerParams::Shown() const
{
    NetworkParameters p;
    const juce::ToggleButton* option = dhcp.GetOption(0);
    p.dhcp = option != nullptr && option->getToggleState();
    p.address = address.GetAddress();
    p.netmask = mask.GetAddress();
    // The slider holds a double, so the value is rounded to the nearest whole port rather than cut
    // off.
    p.port = static_cast<int32_t>(std::lround(port.GetValue()));
    const uint64_t packed = mac.GetAddress();
    for (int i = 0; i < 6; ++i)
        p.mac[i] = static_cast<uint8_t>(packed >> (8 * i));
    return p;
}

void Form_ControllerParams::buttonClicked(juce::Button* button)
{
    // Tested before the guards below, so Cancel works without a read and while a question is open.
    if (button == &GetCancelButton()) {
        Close(kCancel);
        return;
    }
    if (button != &GetOkButton() || !read || asking)
        return;
    const NetworkParameters wanted = Shown();
    const juce::String problem = NetworkParams::Check(wanted);
    if (problem.isNotEmpty()) {
        message(problem);
        return;
    }
    // With DHCP on the question leaves out address and mask, but wanted still carries them to the
    // write.
    const juce::String question =
        wanted.dhcp ? juce::String("Send the network settings to the controller (DHCP on)?")
                    : "Send the network settings to the controller: address " + NetworkParams::AddressText(wanted.address)
                          + ", mask " + NetworkParams::AddressText(wanted.netmask) + "?";
    // Set before the call, because a ConfirmFn that answers immediately clears it inside confirm;
    // setting it afterwards would block OK for good.
    asking = true;
    juce::Component::SafePointer<Form_ControllerParams> self(this);
    // wanted is captured by value, so exactly the checked values are sent even if the fields
    // change meanwhile. The dialog may be gone when the answer comes, hence the SafePointer.
    confirm(question, [self, wanted](bool yes) {
        if (self == nullptr)
            return;
        // Cleared on either answer and before sending, so that OK can be tried again after a no or
        // a failed write.
        self->asking = false;
        if (yes)
            self->SendConfirmed(wanted);
    });
}

void Form_ControllerParams::SendConfirmed(const NetworkParameters& parameters)
{
    // An empty text means success; after a failure the dialog stays open with its fields
    // untouched.
    const juce::String failure = NetworkParams::Write(access, parameters);
    if (failure.isNotEmpty()) {
        message(failure);
        return;
    }
    Close(kOk);
}
