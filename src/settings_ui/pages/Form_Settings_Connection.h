#pragma once
// "Set/Connection": how controllers are searched for (USB, network, the
// network adapter's address) and which found controller is the primary one.
// While the page exists its scan list keeps the machine's controller
// released and the search running; a click on a found controller shows its
// details, a double click makes it the primary controller of the copy.
// Nothing of a found entry is kept beyond the call that reports it: the
// list may change at any time.
#include "kit/widgets/MyAddressWidgets.h"
#include "kit/widgets/MyControllerScan.h"
#include "kit/widgets/MyWidgets.h"
#include "settings_ui/pages/rules/ConnectionPageRules.h"
#include "settings_ui/registry/Form_SettingsBase.h"

class Form_Settings;

class Form_Settings_Connection : public Form_SettingsBase,
                                 public MyBaseComp::Listener,
                                 public MyControllerScan::Listener {
public:
    static constexpr const char* kTreePath = "Set/Connection";
    static constexpr int kScanRefreshMs = 250;

    explicit Form_Settings_Connection(Form_Settings* dialog);
    ~Form_Settings_Connection() override;

    void myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int count) override;
    void myValueChanged(MyBaseComp* sender, int value) override;
    void controllerClicked(MyBaseComp* sender, DeviceInfo* device) override;
    void controllerDoubleClicked(MyBaseComp* sender, DeviceInfo* device) override;

    MyRadioButton connectionUsb;
    MyRadioButton connectionNetwork;
    MyIPComponent adapterIp;
    MySeparatorH separator1;
    MyTextEditor primaryController;
    MySeparatorH separator2;
    MyControllerScan scanList;
    MyTextEditor info;
    MyTextEditor path;
    MyIPComponent ip;
    MyIPComponent mask;
    MyMACComponent mac;
    MyRadioButton dhcp;

private:
    void ShowDetails(const DeviceInfo* device);

    bool detailsShown = false;
    ConnectionPageRules::Details lastDetails; // what the rows show now
};
