// The registration of every settings page: one static store per page with
// its tree path and order key. The registry sorts them by key, so the order
// of these lines decides nothing. A page still to be built is registered as
// a PendingPageStore (title only); replace its line by
// SettingsPageListStore<PageClass> once the class exists.
#include "settings_ui/pages/SettingsPageRegistrations.h"

#include "settings_ui/pages/Form_Settings_Connection.h"
#include "settings_ui/pages/Form_Settings_Control.h"
#include "settings_ui/pages/Form_Settings_General.h"
#include "settings_ui/pages/Form_Settings_IO.h"
#include "settings_ui/pages/Form_Settings_IOCoolant.h"
#include "settings_ui/pages/Form_Settings_IOExt.h"
#include "settings_ui/pages/Form_Settings_IOSpindle.h"
#include "settings_ui/pages/Form_Settings_Jogging.h"
#include "settings_ui/pages/Form_Settings_UserInterfaceShortcuts.h"
#include "settings_ui/pages/Form_SettingsPendingPage.h"

namespace {

SettingsPageListStore<Form_Settings_General> generalPage{"Set/General", "00"};
SettingsPageListStore<Form_Settings_Connection> connectionPage{"Set/Connection", "01"};
PendingPageStore userInterfacePage{"Set/User Interface", "02"};
PendingPageStore positionPage{"Set/User Interface:Position", "021"};
PendingPageStore geometryPage{"Set/User Interface:Geometry", "022"};
PendingPageStore colorsPage{"Set/User Interface:Colors", "023"};
SettingsPageListStore<Form_Settings_UserInterfaceShortcuts> shortcutsPage{"Set/User Interface:Shortcuts", "024"};
PendingPageStore motorsPage{"Set/Motors", "10"};
PendingPageStore stepsPerUnitPage{"Set/Motors:StepsPerUnit", "101"};
PendingPageStore speedPage{"Set/Motors:Speed", "102"};
PendingPageStore accelerationPage{"Set/Motors:Acceleration", "103"};
PendingPageStore backlashPage{"Set/Motors:Backlash", "104"};
PendingPageStore motorLimitsPage{"Set/Motors:Limits", "105"};
PendingPageStore limitSwitchesPage{"Set/Motors:Limit Switches", "106"};
PendingPageStore motionPage{"Set/Motion", "20"};
PendingPageStore motionRangePage{"Set/Motion:Range", "201"};
PendingPageStore blendPage{"Set/Motion:Blend", "202"};
PendingPageStore kinematicPage{"Set/Motion:Kinematic", "203"};
PendingPageStore motionAdvancedPage{"Set/Motion:Advanced", "204"};
SettingsPageListStore<Form_Settings_Control> controlPage{"Set/Control", "30"};
SettingsPageListStore<Form_Settings_Jogging> joggingPage{"Set/Control:Jogging", "301"};
SettingsPageListStore<Form_Settings_IO> ioPage{"Set/Input//Output", "40"};
SettingsPageListStore<Form_Settings_IOSpindle> spindlePage{"Set/Input//Output:Spindle", "401"};
SettingsPageListStore<Form_Settings_IOCoolant> coolantPage{"Set/Input//Output:Coolant", "402"};
SettingsPageListStore<Form_Settings_IOExt> extendedIoPage{"Set/Input//Output:I2C, TX, Enc, RC", "403"};
PendingPageStore programOptionsPage{"Set/Program Options", "50"};
PendingPageStore homeOptionsPage{"Set/Program Options:Home", "501"};
PendingPageStore measureOptionsPage{"Set/Program Options:Measure", "502"};
PendingPageStore scriptsPage{"Set/Program Options:Scripts", "503"};
PendingPageStore driversPage{"Set/Motor Drivers", "60"};

} // namespace

void LinkSettingsPages() {}
