#pragma once
// Form_ControllerParams, the controller network parameters dialog: reads
// the connected board's DHCP flag, address, mask, port and MAC when it is
// made, and sends changed ones on OK.
//
// OK checks the values first (rules/NetworkParams.h), asks to confirm, and
// closes only after a successful write; a refused value or a failed
// transfer is reported and the dialog stays open with the values as typed.
// Without a board, or when the read failed, every field and OK are disabled
// and the reason is shown under the title. Message thread only.
#include "dialogs/machine/MachineDialog.h"
#include "dialogs/machine/rules/NetworkParams.h"
#include "kit/widgets/MyAddressWidgets.h"

#include <functional>

class Form_ControllerParams : public MachineDialog {
public:
    // Asks the user a yes/no question; answer runs later (or never) with the
    // choice. The default is an alert window.
    using ConfirmFn = std::function<void(const juce::String& question, std::function<void(bool yes)> answer)>;
    // Shows a message; the default is the main form's message.
    using MessageFn = std::function<void(const juce::String& text)>;

    explicit Form_ControllerParams(NetworkParams::DeviceAccess& access = NetworkParams::MachineDevice(),
                                   ConfirmFn confirm = nullptr, MessageFn message = nullptr);
    ~Form_ControllerParams() override;

    void buttonClicked(juce::Button* button) override;

    // The values as the widgets show them now.
    NetworkParameters Shown() const;
    bool WasRead() const { return read; }

    MyRadioButton& GetDhcp() { return dhcp; }
    MyIPComponent& GetAddress() { return address; }
    MyIPComponent& GetMask() { return mask; }
    MySlider& GetPort() { return port; }
    MyMACComponent& GetMac() { return mac; }
    const juce::Label& GetStatus() const { return status; }

private:
    void Show(const NetworkParameters& parameters);
    void SendConfirmed(const NetworkParameters& parameters);

    NetworkParams::DeviceAccess& access;
    ConfirmFn confirm;
    MessageFn message;
    MySeparatorH separator;
    MyRadioButton dhcp;
    MyIPComponent address;
    MyIPComponent mask;
    MySlider port;
    MyMACComponent mac;
    MySeparatorH separator2;
    juce::Label status;
    bool read = false;
    bool asking = false; // a confirmation is open
};
