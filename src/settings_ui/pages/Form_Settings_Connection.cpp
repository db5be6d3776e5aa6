/*
 * Edits how controllers are searched for, and shows what the running scan finds. The constructor
 * loads the stored choices, starts the scan list's timer and adds the detail rows hidden. A click
 * passes the reported device to ShowDetails, which fills and reveals the rows that apply; a double
 * click tries to store the device as primary. Changing a connection type also restarts the search.
 * The scan list calls back into the page, so it is detached before the widgets go.
 */
#include "settings_ui/pages/Form_Settings_Connection.h"

#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/rules/ConnectionPageRules.h"

namespace {

constexpr int kOptionWidth = 110;
constexpr int kTextWidth = 400;

// Read-only stops typing, and disabling also greys the field and keeps it from taking input; the
// text is still set from code.
void MakeDisplayOnly(MyTextEditor& editor)
{
    editor.width = kTextWidth;
    editor.setReadOnly(true);
    editor.setEnabled(false);
}

} // namespace

Form_Settings_Connection::Form_Settings_Connection(Form_Settings* dialog) : Form_SettingsBase(*dialog, kTreePath)
{
    connectionUsb.captionLabel.setText(Caption("Connection"), juce::dontSendNotification);
    connectionUsb.AddOption(Text("USB"), settings->connectionTypeUSB == 1, false, kOptionWidth);
    connectionUsb.listener = this;
    addAndMakeVisible(connectionUsb);

    connectionNetwork.AddOption(Text("Network"), settings->connectionTypeNetwork == 1, false, kOptionWidth);
    connectionNetwork.listener = this;
    addAndMakeVisible(connectionNetwork);

    adapterIp.captionLabel.setText(Caption("Adapter IP"), juce::dontSendNotification);
    // The address is stored as a signed 32-bit number. The cast keeps its bits, so one with the
    // top bit set, negative in the settings, reaches the widget as the same address.
    adapterIp.SetAddress(static_cast<uint32_t>(settings->connectionAdapterIP));
    adapterIp.listener = this;
    addAndMakeVisible(adapterIp);

    addAndMakeVisible(separator1);

    primaryController.captionLabel.setText(Caption("Primary Controller"), juce::dontSendNotification);
    MakeDisplayOnly(primaryController);
    primaryController.setText(ConnectionPageRules::PrimaryDescription(*settings), false);
    addAndMakeVisible(primaryController);

    addAndMakeVisible(separator2);

    scanList.scanListener = this;
    scanList.startTimer(kScanRefreshMs);
    addAndMakeVisible(scanList);

    info.captionLabel.setText(Caption("Info"), juce::dontSendNotification);
    MakeDisplayOnly(info);
    // Added without being made visible, like the other detail rows below: they stay hidden until
    // ShowDetails has something to put in them.
    addChildComponent(info);
    path.captionLabel.setText(Caption("Path"), juce::dontSendNotification);
    MakeDisplayOnly(path);
    addChildComponent(path);
    ip.captionLabel.setText(Caption("IP"), juce::dontSendNotification);
    ip.SetAddress(0);
    ip.setEnabled(false);
    addChildComponent(ip);
    mask.captionLabel.setText(Caption("Mask"), juce::dontSendNotification);
    mask.SetAddress(ConnectionPageRules::kDefaultMask);
    mask.setEnabled(false);
    addChildComponent(mask);
    mac.captionLabel.setText(Caption("MAC"), juce::dontSendNotification);
    mac.SetAddress(0);
    mac.setEnabled(false);
    addChildComponent(mac);
    dhcp.captionLabel.setText(Caption("DHCP"), juce::dontSendNotification);
    dhcp.AddOption({}, false, false, kOptionWidth);
    dhcp.setEnabled(false);
    addChildComponent(dhcp);
}

Form_Settings_Connection::~Form_Settings_Connection()
{
    // Members are destroyed in reverse order, so the detail rows go before scanList. Without this
    // a late callback could reach widgets that no longer exist.
    scanList.stopTimer();
    scanList.scanListener = nullptr;
}

void Form_Settings_Connection::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    if (index != 0)
        return;
    if (sender == &connectionUsb)
        settings->connectionTypeUSB = state ? 1 : 0;
    else if (sender == &connectionNetwork)
        settings->connectionTypeNetwork = state ? 1 : 0;
    else
        return;
    // Both flags are passed whichever one changed, so the new search covers the full current
    // choice.
    scanList.RestartSearch(settings->connectionTypeUSB != 0, settings->connectionTypeNetwork != 0);
}

void Form_Settings_Connection::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender == &adapterIp)
        settings->connectionAdapterIP = value;
}

void Form_Settings_Connection::controllerClicked(MyBaseComp*, DeviceInfo* device)
{
    ShowDetails(device);
}

// Copies what it needs out of the device into a Details value and compares that with what is on
// screen, so the device pointer is not kept after the call. A null device is passed on to
// DetailsOf as well.
void Form_Settings_Connection::ShowDetails(const DeviceInfo* device)
{
    const ConnectionPageRules::Details details = ConnectionPageRules::DetailsOf(device);
    // The list asks again and again while it is empty: nothing to redo then.
    if (detailsShown && details == lastDetails)
        return;
    // Needed beside lastDetails: before the first call the rows have not been filled, even if the
    // first details happen to equal a default Details.
    detailsShown = true;
    lastDetails = details;
    info.setText(details.infoShown ? details.infoText : juce::String(), false);
    info.setVisible(details.infoShown);
    path.setText(details.pathShown ? details.pathText : juce::String(), false);
    path.setVisible(details.pathShown);
    ip.SetAddress(details.ip);
    mask.SetAddress(details.mask);
    mac.SetAddress(details.mac);
    dhcp.SetOptionState(0, details.dhcp);
    // The four network rows appear and disappear together, on one flag.
    for (juce::Component* row : {static_cast<juce::Component*>(&ip), static_cast<juce::Component*>(&mask),
                                 static_cast<juce::Component*>(&mac), static_cast<juce::Component*>(&dhcp)})
        row->setVisible(details.networkShown);
    // Visibility changed above, so the layout is run again for the rows now shown.
    resized();
}

void Form_Settings_Connection::controllerDoubleClicked(MyBaseComp*, DeviceInfo* device)
{
    // With no device, or when ChoosePrimary refuses it, the description on screen stays as it was.
    if (device == nullptr || !ConnectionPageRules::ChoosePrimary(*settings, *device))
        return;
    primaryController.setText(ConnectionPageRules::PrimaryDescription(*settings), false);
}
