// The registration of every settings page: one static store per page with
// its tree path and order key. The registry sorts them by key, so the order
// of these lines decides nothing.
#include "settings_ui/pages/SettingsPageRegistrations.h"

#include "settings_ui/pages/Form_Settings_02UserInterface.h"
#include "settings_ui/pages/Form_Settings_02UserInterfaceGeometry.h"
#include "settings_ui/pages/Form_Settings_02UserInterfacePosition.h"
#include "settings_ui/pages/Form_Settings_Connection.h"
#include "settings_ui/pages/Form_Settings_Control.h"
#include "settings_ui/pages/Form_Settings_Drivers.h"
#include "settings_ui/pages/Form_Settings_General.h"
#include "settings_ui/pages/Form_Settings_IO.h"
#include "settings_ui/pages/Form_Settings_IOCoolant.h"
#include "settings_ui/pages/Form_Settings_IOExt.h"
#include "settings_ui/pages/Form_Settings_IOSpindle.h"
#include "settings_ui/pages/Form_Settings_Jogging.h"
#include "settings_ui/pages/Form_Settings_Motion.h"
#include "settings_ui/pages/Form_Settings_MotionAdvanced.h"
#include "settings_ui/pages/Form_Settings_MotionBlend.h"
#include "settings_ui/pages/Form_Settings_MotionKinematic.h"
#include "settings_ui/pages/Form_Settings_Motors.h"
#include "settings_ui/pages/Form_Settings_MotorsAxisValues.h"
#include "settings_ui/pages/Form_Settings_MotorsBacklash.h"
#include "settings_ui/pages/Form_Settings_MotorsLimit.h"
#include "settings_ui/pages/Form_Settings_MotorsLimitSwitches.h"
#include "settings_ui/pages/Form_Settings_ProgramOptions.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsHome.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsMeasure.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsScripts.h"
#include "settings_ui/pages/Form_Settings_UserInterfaceColors.h"
#include "settings_ui/pages/Form_Settings_UserInterfaceShortcuts.h"

namespace {

// Each store is built during static initialisation. There are 30 of them, matching the snapshot
// entries 0 to 29 in SettingsSnapshots.cpp, so a further page needs an entry there as well to be
// drawn on its own.
SettingsPageListStore<Form_Settings_General> generalPage{"Set/General", "00"};
SettingsPageListStore<Form_Settings_Connection> connectionPage{"Set/Connection", "01"};
SettingsPageListStore<Form_Settings_02UserInterface> userInterfacePage{"Set/User Interface", "02"};
// A colon in the path puts a page under a group, and its key is the group's key plus one digit.
// Compared as text, "02" < "021" < "024" < "10", so the sub-pages fall between their group and the
// next one; as numbers, 21 would come after 10.
SettingsPageListStore<Form_Settings_02UserInterfacePosition> positionPage{"Set/User Interface:Position", "021"};
SettingsPageListStore<Form_Settings_02UserInterfaceGeometry> geometryPage{"Set/User Interface:Geometry", "022"};
SettingsPageListStore<Form_Settings_UserInterfaceColors> colorsPage{"Set/User Interface:Colors", "023"};
// The same path stands as kTreePath in the page's class, so a rename has to change both.
SettingsPageListStore<Form_Settings_UserInterfaceShortcuts> shortcutsPage{"Set/User Interface:Shortcuts", "024"};
// The order comes from the key alone; the 03 in the class name has no part in it.
SettingsPageListStore<Form_Settings_03Motors> motorsPage{"Set/Motors", "10"};
SettingsPageListStore<Form_Settings_MotorsSPU> stepsPerUnitPage{"Set/Motors:StepsPerUnit", "101"};
SettingsPageListStore<Form_Settings_MotorsSpeed> speedPage{"Set/Motors:Speed", "102"};
SettingsPageListStore<Form_Settings_MotorsAcceleration> accelerationPage{"Set/Motors:Acceleration", "103"};
SettingsPageListStore<Form_Settings_MotorsBacklash> backlashPage{"Set/Motors:Backlash", "104"};
SettingsPageListStore<Form_Settings_MotorsLimit> motorLimitsPage{"Set/Motors:Limits", "105"};
// One digit leaves room up to "109" here: a key "1010" would sort as text between "101" and "102".
SettingsPageListStore<Form_Settings_31LimitLimitSwitches> limitSwitchesPage{"Set/Motors:Limit Switches", "106"};
SettingsPageListStore<Form_Settings_Motion> motionPage{"Set/Motion", "20"};
SettingsPageListStore<Form_Settings_MotionRange> motionRangePage{"Set/Motion:Range", "201"};
SettingsPageListStore<Form_Settings_MotionBlend> blendPage{"Set/Motion:Blend", "202"};
// The message of the identity kinematics panel is looked up under a text key that begins with this
// path, so the two belong together in a rename.
SettingsPageListStore<Form_Settings_MotionKinematic> kinematicPage{"Set/Motion:Kinematic", "203"};
SettingsPageListStore<Form_Settings_MotionAdvanced> motionAdvancedPage{"Set/Motion:Advanced", "204"};
SettingsPageListStore<Form_Settings_Control> controlPage{"Set/Control", "30"};
SettingsPageListStore<Form_Settings_Jogging> joggingPage{"Set/Control:Jogging", "301"};
// The slash inside the group's name is doubled, unlike the separator after Set, and the sub-pages
// below repeat the group's spelling.
SettingsPageListStore<Form_Settings_IO> ioPage{"Set/Input//Output", "40"};
SettingsPageListStore<Form_Settings_IOSpindle> spindlePage{"Set/Input//Output:Spindle", "401"};
SettingsPageListStore<Form_Settings_IOCoolant> coolantPage{"Set/Input//Output:Coolant", "402"};
SettingsPageListStore<Form_Settings_IOExt> extendedIoPage{"Set/Input//Output:I2C, TX, Enc, RC", "403"};
SettingsPageListStore<Form_Settings_ProgramOptions> programOptionsPage{"Set/Program Options", "50"};
SettingsPageListStore<Form_Settings_ProgramOptionsHome> homeOptionsPage{"Set/Program Options:Home", "501"};
SettingsPageListStore<Form_Settings_ProgramOptionsMeasure> measureOptionsPage{"Set/Program Options:Measure", "502"};
SettingsPageListStore<Form_Settings_ProgramOptionsScripts> scriptsPage{"Set/Program Options:Scripts", "503"};
SettingsPageListStore<Form_Settings_Drivers> driversPage{"Set/Motor Drivers", "60"};

} // namespace

// The body is empty because the reference alone does the work: without one, a linker taking this
// file from a static library may leave it out, and the stores above with it. The stores are built
// before this call runs, so calling it more than once changes nothing.
void LinkSettingsPages() {}
