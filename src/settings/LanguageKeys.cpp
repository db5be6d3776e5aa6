// The fixed translation keys in the order the language file template lists
// them. Keys must be spelled exactly as the windows, dialogs and settings pages
// pass them to the translator. "Set/Motors/Invert" is listed twice on purpose,
// after the enable pin and after the axis output options.
#include "settings/LanguageKeys.h"

namespace LanguageKeys {
namespace {

// Keys without a '/' are their own default text, so "OK" falls back to "OK". A dialog with its own
// "Enable" or "Disable", such as "DlgTrans/Enable", has a separate line in the file, and
// translating the word here does not change that line.
const char* const kGeneral[] = {
    "OK",
    "Cancel",
    "Apply",
    "Close",
    "True",
    "False",
    "On",
    "Off",
    "Enable",
    "Disable",
    "Script",
    "Firmware",
    "Info",
    "Warning",
    "Error",
    "Alert",
    "Active",
};

// A key can also be the front part of others: "Wnd/Main" stands beside "Wnd/Main/Active G-Codes".
// They are independent entries, and only the last part counts for the default, here "Main" and
// "Active G-Codes".
const char* const kWnd[] = {
    "Wnd/Work",
    "Wnd/Machine",
    "Wnd/Motors",
    "Wnd/GCode",
    "Wnd/Main",
    "Wnd/Main/Active G-Codes",
    "Wnd/Main/Active M-Codes",
    "Wnd/Main/Other Codes",
    "Wnd/IO",
    "Wnd/IO/Output",
    "Wnd/IO/Input",
    "Wnd/IO/Limit",
    "Wnd/IO/Jog",
    "Wnd/IO/Ctrl",
    "Wnd/IO/Aux",
};

// "Update" also occurs under DlgPoints and DlgToolTable. The prefix keeps the three apart, so each
// can be translated differently while all of them default to "Update".
const char* const kDlgEdit[] = {
    "DlgEdit/Update",
    "DlgEdit/Verify",
};

// "Disable" and "Enable" repeat words of the general table under this prefix, so both versions
// appear in the written file.
const char* const kDlgTrans[] = {
    "DlgTrans/Transformation",
    "DlgTrans/Copy",
    "DlgTrans/Reset",
    "DlgTrans/Disable",
    "DlgTrans/Enable",
};

// Each pairing of extents or center with a target is one whole phrase, six in all, and each is
// translated as a unit. Spaces and hyphens belong to the key: "DlgShift/Center To G-Code Line"
// defaults to "Center To G-Code Line".
const char* const kDlgShift[] = {
    "DlgShift/Shift",
    "DlgShift/Copy From",
    "DlgShift/Zero",
    "DlgShift/Extents To Zero",
    "DlgShift/Extents To Position",
    "DlgShift/Extents To G-Code Line",
    "DlgShift/Center To Zero",
    "DlgShift/Center To Position",
    "DlgShift/Center To G-Code Line",
};

// Stays an array even with one entry, because group() accepts only arrays and takes the count,
// here 1, from the type.
const char* const kDlgScale[] = {
    "DlgScale/Scale",
};

// The title defaults to "Rotate" and the planes to "XY Plane" and "UV Plane"; the prefix never
// shows up in a default text.
const char* const kDlgRotate[] = {
    "DlgRotate/Rotate",
    "DlgRotate/XY Plane",
    "DlgRotate/UV Plane",
};

// Defaults to "Mirror", as does "Set/User Interface:Geometry/Mirror", yet the two are separate
// keys with separate translations.
const char* const kDlgMirror[] = {
    "DlgMirror/Mirror",
};

// The space and the three dots in "Load ..." and "Save ..." are part of the key. Changing them
// here alone makes a new key, and translations stored under the old spelling no longer match it.
const char* const kDlgPoints[] = {
    "DlgPoints/Points",
    "DlgPoints/Source",
    "DlgPoints/Destination",
    "DlgPoints/Zero",
    "DlgPoints/G-Code Line",
    "DlgPoints/Position",
    "DlgPoints/Camera",
    "DlgPoints/Add",
    "DlgPoints/Update",
    "DlgPoints/Delete",
    "DlgPoints/Load ...",
    "DlgPoints/Save ...",
};

// "Load ..." is spelled as in the points and tool tables but needs its own translation, since a
// key is compared as a whole and not by its last part.
const char* const kDlgWarp[] = {
    "DlgWarp/Warp",
    "DlgWarp/Resolution",
    "DlgWarp/Count",
    "DlgWarp/Load ...",
    "DlgWarp/Reset",
    "DlgWarp/Disable",
    "DlgWarp/Enable",
};

// "DlgToolTable/Tool" is the beginning of "DlgToolTable/Tool Table". This does no harm, because
// the set of written keys compares complete strings, not prefixes.
const char* const kDlgToolTable[] = {
    "DlgToolTable/Tool Table",
    "DlgToolTable/Tool",
    "DlgToolTable/No",
    "DlgToolTable/Diameter",
    "DlgToolTable/Name",
    "DlgToolTable/Offset",
    "DlgToolTable/Add",
    "DlgToolTable/Update",
    "DlgToolTable/Delete",
    "DlgToolTable/Load ...",
    "DlgToolTable/Save ...",
};

// "Copy From" and "Zero" also stand under DlgShift. Keep the prefix when moving an entry between
// tables, as it is part of the key and existing language files hold it.
const char* const kDlgCoord[] = {
    "DlgCoord/Copy From",
    "DlgCoord/Zero",
    "DlgCoord/Absolute Position",
    "DlgCoord/Work Position",
    "DlgCoord/Work Offset",
    "DlgCoord/G-Code Extents",
    "DlgCoord/G-Code Center",
    "DlgCoord/G-Code Line",
};

// The prefix "DlgCamera" also begins "DlgCameraOffset", but the '/' after it ends the name, so the
// two sections cannot collide.
const char* const kDlgCamera[] = {
    "DlgCamera/Camera",
};

// The numbers are part of the keys, so "Point 1" and "Point 2" are two entries and a translation
// has to carry its own number.
const char* const kDlgCameraOffset[] = {
    "DlgCameraOffset/Camera Offset",
    "DlgCameraOffset/Point 1",
    "DlgCameraOffset/Point 2",
};

// "DHCP", "IP", "Mask" and "MAC" return under "Set/Connection" in the settings. Abbreviations get
// a line like any other text, so a language may replace them.
const char* const kDlgControllerParams[] = {
    "DlgControllerParams/Controller Parameters",
    "DlgControllerParams/DHCP",
    "DlgControllerParams/IP",
    "DlgControllerParams/Mask",
    "DlgControllerParams/Port",
    "DlgControllerParams/MAC",
};

// "USB" is also the last part of "Set/Connection/USB"; both default to "USB" and are written as
// two lines in different sections.
const char* const kDlgLog[] = {
    "DlgLog/Log",
    "DlgLog/Clear",
    "DlgLog/Computer",
    "DlgLog/Device",
    "DlgLog/USB",
};

// The parentheses in "Metric (mm)" are harmless: Classify looks only at the start of a line, and
// these lines start with "Set/". A key that itself began with '(' or ';' would be ignored when the
// file is read back.
const char* const kSettings1[] = {
    "Set/General",
    "Set/General/Description",
    "Set/General/Units",
    "Set/General/Metric (mm)",
    "Set/General/Imperial (in)",
    "Set/General/Machine Type",
    "Set/General/Notes",
    "Set/General/Password",
};

// "Set/Connection" and "Set/Connection/Connection" both default to "Connection" but are two keys.
// Removing one as a seeming duplicate would drop its line from the template.
const char* const kSettings2[] = {
    "Set/Connection",
    "Set/Connection/Connection",
    "Set/Connection/USB",
    "Set/Connection/Network",
    "Set/Connection/Adapter IP",
    "Set/Connection/Primary Controller",
    "Set/Connection/Info",
    "Set/Connection/Path",
    "Set/Connection/IP",
    "Set/Connection/Mask",
    "Set/Connection/MAC",
    "Set/Connection/DHCP",
};

// The ':' has no special meaning to DefaultText. "Set/User Interface:Position" therefore defaults
// to "User Interface:Position", while "Set/User Interface:Position/Row" defaults to "Row". All
// these parts form one group, so the written file has no blank line between, say, the position and
// geometry keys. "WorkPosition" has no space, and its default text has none either.
const char* const kSettings3[] = {
    "Set/User Interface",
    "Set/User Interface/Display Resolution",
    "Set/User Interface/Display Refresh",
    "Set/User Interface/Display 3D Refresh",
    "Set/User Interface/Line Limit",
    "Set/User Interface/Time Limit",
    "Set/User Interface/Loop Limit",
    "Set/User Interface/Menu Size",
    "Set/User Interface/Toolbar Size",
    "Set/User Interface/Toolbar Buttons",
    "Set/User Interface/Toolbar Hints",
    "Set/User Interface/Hide",
    "Set/User Interface/Show",
    "Set/User Interface/Position Size",
    "Set/User Interface/Main State",
    "Set/User Interface/Speed Panel",
    "Set/User Interface/Speed Size",
    "Set/User Interface/Spindle Panel",
    "Set/User Interface/Spindle Size",
    "Set/User Interface/Spindle RPM",
    "Set/User Interface/As Set",
    "Set/User Interface/From Index",
    "Set/User Interface/From Encoder",
    "Set/User Interface/Native",
    "Set/User Interface/Uses M-Code",
    "Set/User Interface/Active",
    "Set/User Interface/G-Codes",
    "Set/User Interface/M-Codes",
    "Set/User Interface/Other",
    "Set/User Interface/Jog Panel",
    "Set/User Interface/Jog Size",
    "Set/User Interface/Fixed",
    "Set/User Interface/XY Cross",
    "Set/User Interface/UV Cross",
    "Set/User Interface/IO State",
    "Set/User Interface/Native File Dialogs",
    "Set/User Interface/Dialog Options",
    "Set/User Interface/Non Modal",
    "Set/User Interface/Modal",
    "Set/User Interface/G-Code Text Size",
    "Set/User Interface/Handle Size",
    "Set/User Interface/Run Time Correction",
    "Set/User Interface/Spindle Command",
    "Set/User Interface/Coolant Command",
    "Set/User Interface/Command History",
    "Set/User Interface/Auto Reload",
    "Set/User Interface:Position",
    "Set/User Interface:Position/Number of Rows",
    "Set/User Interface:Position/Number of Decimals",
    "Set/User Interface:Position/Row",
    "Set/User Interface:Position/Buttons",
    "Set/User Interface:Position/WorkPosition",
    "Set/User Interface:Position/AbsPosition",
    "Set/User Interface:Geometry",
    "Set/User Interface:Geometry/Select Preset",
    "Set/User Interface:Geometry/Normal",
    "Set/User Interface:Geometry/Mirror",
    "Set/User Interface:Geometry/Lathe",
    "Set/User Interface:Geometry/Foam Cutter",
    "Set/User Interface:Geometry/Rotate & Mirror",
    "Set/User Interface:Geometry/Axis System",
    "Set/User Interface:Geometry/Link",
    "Set/User Interface:Geometry/Axis",
    "Set/User Interface:Geometry/Origin",
    "Set/User Interface:Geometry/Orientation",
    "Set/User Interface:Colors",
    "Set/User Interface:Colors/Color set",
    "Set/User Interface:Colors/Dark",
    "Set/User Interface:Colors/Medium",
    "Set/User Interface:Colors/Light",
    "Set/User Interface:Colors/Custom",
    "Set/User Interface:Colors/Custom Color",
    "Set/User Interface:Colors/Custom Work",
    "Set/User Interface:Colors/Custom Machine",
    "Set/User Interface:Colors/Custom Motors",
    "Set/User Interface:Colors/Custom GCode",
    "Set/User Interface:Colors/Reset",
    "Set/User Interface:Colors/3D Colors",
    "Set/User Interface:Colors/Background",
    "Set/User Interface:Colors/Axes",
    "Set/User Interface:Colors/Grid",
    "Set/User Interface:Colors/Limits",
    "Set/User Interface:Colors/Extents",
    "Set/User Interface:Colors/Extents Feed",
    "Set/User Interface:Colors/Gauges",
    "Set/User Interface:Colors/Alpha",
    "Set/User Interface:Colors/Thickness",
    "Set/User Interface:Colors/Traverse",
    "Set/User Interface:Colors/Line",
    "Set/User Interface:Colors/Arc",
    "Set/User Interface:Colors/Sync",
    "Set/User Interface:Colors/Probe",
    "Set/User Interface:Colors/Selected",
    "Set/User Interface:Colors/Hover",
    "Set/User Interface:Colors/Completed",
    "Set/User Interface:Colors/History",
    "Set/User Interface:Colors/Position",
    "Set/User Interface:Colors/Simulation",
    "Set/User Interface:Colors/G28",
    "Set/User Interface:Colors/G30",
    "Set/User Interface:Colors/Wire",
    "Set/User Interface:Colors/Wire Skin",
    "Set/User Interface:Colors/G-Code Colors",
    "Set/User Interface:Colors/Line No",
    "Set/User Interface:Colors/G Word",
    "Set/User Interface:Colors/M Word",
    "Set/User Interface:Colors/Axis Word",
    "Set/User Interface:Colors/IJKR Word",
    "Set/User Interface:Colors/N Word",
    "Set/User Interface:Colors/O Word",
    "Set/User Interface:Colors/S Word",
    "Set/User Interface:Colors/T Word",
    "Set/User Interface:Colors/F Word",
    "Set/User Interface:Colors/Numbers",
    "Set/User Interface:Colors/Param",
    "Set/User Interface:Colors/Expression",
    "Set/User Interface:Colors/Comment",
    "Set/User Interface:Colors/Script",
    "Set/User Interface:Colors/Other",
    "Set/User Interface:Shortcuts",
    "Set/User Interface:Shortcuts/Action",
    "Set/User Interface:Shortcuts/Code",
    "Set/User Interface:Shortcuts/MDI",
    "Set/User Interface:Shortcuts/Pin",
};

// The repeated "Set/Motors/Invert" gives two lines with the same translation in the template, and
// AllKeys returns it twice. ReadTexts passes both lines on in file order, so a translator who
// changes one should change the other too. In "Set/Motors:StepsPerUnit/StepsPerUnit" only the part
// after the last '/' is the default, "StepsPerUnit".
const char* const kSettings4[] = {
    "Set/Motors",
    "Set/Motors/Step Width",
    "Set/Motors/Enable Pin",
    "Set/Motors/Enable",
    "Set/Motors/Invert",
    "Set/Motors/On E-Stop",
    "Set/Motors/Dynamic",
    "Set/Motors/Motor",
    "Set/Motors/Axis Output",
    "Set/Motors/Reverse",
    "Set/Motors/Invert",
    "Set/Motors:StepsPerUnit",
    "Set/Motors:StepsPerUnit/StepsPerUnit",
    "Set/Motors:Speed",
    "Set/Motors:Speed/Max Speed",
    "Set/Motors:Acceleration",
    "Set/Motors:Acceleration/Max Acceleration",
    "Set/Motors:Acceleration/Max Deceleration",
    "Set/Motors:Backlash",
    "Set/Motors:Backlash/Backlash",
    "Set/Motors:Backlash/External",
    "Set/Motors:Backlash/Internal",
    "Set/Motors:Backlash/Simulation",
    "Set/Motors:Limits",
    "Set/Motors:Limits/Limit",
    "Set/Motors:Limit Switches",
    "Set/Motors:Limit Switches/Limit",
};

// "Set/Motion:Range" and "Set/Motion:Range/Range" follow the same pattern: the first defaults to
// "Motion:Range", the second to "Range". "Disable" here is separate from both the general word and
// the dialog ones.
const char* const kSettings5[] = {
    "Set/Motion",
    "Set/Motion/Maximum Speed",
    "Set/Motion/Max Acceleration",
    "Set/Motion/Max Deceleration",
    "Set/Motion:Range",
    "Set/Motion:Range/Range",
    "Set/Motion:Range/Axis",
    "Set/Motion:Blend",
    "Set/Motion:Blend/CAM Tolerance",
    "Set/Motion:Blend/Blend Backlash",
    "Set/Motion:Blend/Disable",
    "Set/Motion:Blend/Precise",
    "Set/Motion:Blend/Loose",
    "Set/Motion:Blend/Blend Tolerance",
    "Set/Motion:Blend/Join Angle",
    "Set/Motion:Blend/Break Angle",
    "Set/Motion:Kinematic",
    "Set/Motion:Kinematic/Kinematic",
    "Set/Motion:Advanced",
    "Set/Motion:Advanced/Cycle Time",
    "Set/Motion:Advanced/Motion Engine Buffer",
    "Set/Motion:Advanced/Device Buffer",
    "Set/Motion:Advanced/Device Max Packet",
    "Set/Motion:Advanced/Read Ahead",
    "Set/Motion:Advanced/Curve Tolerance",
};

// The defaults are taken literally, so "Range Min" is followed by a plain "Max", and "PotCenter"
// stays one word. Better English wording means a changed key, which has to change wherever it is
// passed to the translator as well.
const char* const kSettings6[] = {
    "Set/Control",
    "Set/Control/E-Stop Pin",
    "Set/Control/Error Pin",
    "Set/Control/Enable",
    "Set/Control/Invert",
    "Set/Control:Jogging",
    "Set/Control:Jogging/Step Distance",
    "Set/Control:Jogging/Timeout",
    "Set/Control:Jogging/Keyboard",
    "Set/Control:Jogging/PotCenter",
    "Set/Control:Jogging/Handwheel",
    "Set/Control:Jogging/PPR",
    "Set/Control:Jogging/Reverse",
    "Set/Control:Jogging/Step Mode",
    "Set/Control:Jogging/Speed Factor",
    "Set/Control:THC",
    "Set/Control:THC/Axis",
    "Set/Control:THC/Dec Pin",
    "Set/Control:THC/Inc Pin",
    "Set/Control:THC/OK Pin",
    "Set/Control:THC/Range Min",
    "Set/Control:THC/Max",
    "Set/Control:THC/Speed",
};

// Every real slash in a text is doubled. "Set/Input//Output:Spindle/Output Pin - On//Off" loses
// all up to its last single '/', and the rest becomes "Output Pin - On/Off"; with one slash there
// the default would be just "Off". The commas in "I2C, TX, Enc, RC" are plain text, since a line
// is split only at '='.
const char* const kSettings7[] = {
    "Set/Input//Output",
    "Set/Input//Output/Input Pin",
    "Set/Input//Output/Output Pin",
    "Set/Input//Output/Limit Pin",
    "Set/Input//Output/Jog Pin",
    "Set/Input//Output/Invert",
    "Set/Input//Output:Spindle",
    "Set/Input//Output:Spindle/Output Pin - On//Off",
    "Set/Input//Output:Spindle/Output Pin - Direction",
    "Set/Input//Output:Spindle/Output Pin - Speed",
    "Set/Input//Output:Spindle/Min",
    "Set/Input//Output:Spindle/Max",
    "Set/Input//Output:Spindle/Use PWM",
    "Set/Input//Output:Spindle/Freq",
    "Set/Input//Output:Spindle/Use RC Servo",
    "Set/Input//Output:Spindle/Start Time",
    "Set/Input//Output:Spindle/Stop Time",
    "Set/Input//Output:Spindle/Encoder",
    "Set/Input//Output:Spindle/PPR",
    "Set/Input//Output:Spindle/Reverse",
    "Set/Input//Output:Spindle/Index PPR",
    "Set/Input//Output:Spindle/Invert",
    "Set/Input//Output:Spindle/Debounce",
    "Set/Input//Output:Coolant",
    "Set/Input//Output:Coolant/Mist",
    "Set/Input//Output:Coolant/Output Pin - Mist",
    "Set/Input//Output:Coolant/Flood",
    "Set/Input//Output:Coolant/Output Pin - Flood",
    "Set/Input//Output:I2C, TX, Enc, RC",
    "Set/Input//Output:I2C, TX, Enc, RC/I2C",
    "Set/Input//Output:I2C, TX, Enc, RC/Frequency",
    "Set/Input//Output:I2C, TX, Enc, RC/TX",
    "Set/Input//Output:I2C, TX, Enc, RC/Baudrate",
    "Set/Input//Output:I2C, TX, Enc, RC/Encoder",
    "Set/Input//Output:I2C, TX, Enc, RC/PPR",
    "Set/Input//Output:I2C, TX, Enc, RC/Reverse",
    "Set/Input//Output:I2C, TX, Enc, RC/RCServo",
    "Set/Input//Output:I2C, TX, Enc, RC/RC Servo Lo",
    "Set/Input//Output:I2C, TX, Enc, RC/RC Servo Hi",
    "Set/Input//Output:I2C, TX, Enc, RC/Ext",
    "Set/Input//Output:I2C, TX, Enc, RC/SEL1 Pin",
    "Set/Input//Output:I2C, TX, Enc, RC/SEL2 Pin",
    "Set/Input//Output:I2C, TX, Enc, RC/Invert",
};

// "Input Pin" also ends a key of the input and output table, and "Position" ends others. The
// longer path, here "Set/Program Options:Measure/Input Pin", is what tells them apart.
const char* const kSettings8[] = {
    "Set/Program Options",
    "Set/Program Options/Traverse Speed",
    "Set/Program Options/Traverse Speed ABC",
    "Set/Program Options/Feed Speed",
    "Set/Program Options/Home Speed",
    "Set/Program Options/Probe Speed",
    "Set/Program Options/Spindle Speed",
    "Set/Program Options/G-Code Folders",
    "Set/Program Options/G-Code Exec Whitelist",
    "Set/Program Options:Home",
    "Set/Program Options:Home/Order",
    "Set/Program Options:Home/Direction",
    "Set/Program Options:Home/Position",
    "Set/Program Options:Home/Switch Hysteresis",
    "Set/Program Options:Measure",
    "Set/Program Options:Measure/Sensor 1",
    "Set/Program Options:Measure/Sensor 2",
    "Set/Program Options:Measure/Input Pin",
    "Set/Program Options:Measure/Probe Parameters",
    "Set/Program Options:Measure/Probe Size XY",
    "Set/Program Options:Measure/Safe Z Distance",
    "Set/Program Options:Measure/Safe XY Distance",
    "Set/Program Options:Measure/Fixed Sensor",
    "Set/Program Options:Measure/Sensor Position",
    "Set/Program Options:Measure/Movable Sensor",
    "Set/Program Options:Measure/Size Z",
    "Set/Program Options:Scripts",
    "Set/Program Options:Scripts/Command",
    "Set/Program Options:Scripts/Edit Script",
    "Set/Program Options:Scripts/M-Code",
};

// The last group of the settings section. No blank line follows it from the group loop; the one
// after it comes from the step between sections.
const char* const kSettings9[] = {
    "Set/Motor Drivers",
    "Set/Motor Drivers/Microstepping",
    "Set/Motor Drivers/Current",
};

// The whole sentence is the key and, having no '/', its own default. A message with a slash must
// double it, and one with '=' outside double quotes cannot be used: its line would hold two '='
// and SplitTextLine would reject it.
const char* const kMsg[] = {
    "Help file does not exist!",
};

// Takes the array by reference so that N comes from its type: kDlgEdit gives a count of 2. Adding
// or removing a key needs no other change, and a bare pointer, whose length is unknown, does not
// compile.
template <size_t N>
KeyGroup group(const char* const (&keys)[N])
{
    return KeyGroup{keys, static_cast<int>(N)};
}

} // namespace

// The order of this list is the order of the written file. A new table has to be entered here, or
// neither the template nor AllKeys will know its keys. The menu section has no groups; its flag
// makes the writer fetch the entries from the command table instead.
const std::vector<Section>& Sections()
{
    // Built once, on the first call, and thread-safe by the rules for local statics. Callers share
    // this one list and may keep the reference while the program runs. The nine settings groups
    // share one header and are parted by eight blank lines.
    static const std::vector<Section> sections{
        {"General", {group(kGeneral)}, false},
        {"Wnd", {group(kWnd)}, false},
        {"Menu", {}, true},
        {"DlgEdit", {group(kDlgEdit)}, false},
        {"DlgTrans", {group(kDlgTrans)}, false},
        {"DlgShift", {group(kDlgShift)}, false},
        {"DlgScale", {group(kDlgScale)}, false},
        {"DlgRotate", {group(kDlgRotate)}, false},
        {"DlgMirror", {group(kDlgMirror)}, false},
        {"DlgPoints", {group(kDlgPoints)}, false},
        {"DlgWarp", {group(kDlgWarp)}, false},
        {"DlgToolTable", {group(kDlgToolTable)}, false},
        {"DlgCoord", {group(kDlgCoord)}, false},
        {"DlgCamera", {group(kDlgCamera)}, false},
        {"DlgCameraOffset", {group(kDlgCameraOffset)}, false},
        {"DlgControllerParams", {group(kDlgControllerParams)}, false},
        {"DlgLog", {group(kDlgLog)}, false},
        {"Settings", {group(kSettings1), group(kSettings2), group(kSettings3),
                      group(kSettings4), group(kSettings5), group(kSettings6),
                      group(kSettings7), group(kSettings8), group(kSettings9)}, false},
        {"Msg", {group(kMsg)}, false},
    };
    return sections;
}

// Flattens the sections into one list in template order. Menu keys are absent, because that
// section has no groups, and repeated keys stay repeated, so the size is the number of listed
// entries and not of distinct keys.
std::vector<juce::String> AllKeys()
{
    // A fresh list of strings for each call, so the caller may sort or change it without affecting
    // the tables.
    std::vector<juce::String> keys;
    for (const auto& section : Sections())
        for (const auto& group : section.groups)
            for (int i = 0; i < group.count; ++i)
                keys.emplace_back(group.keys[i]);
    return keys;
}

} // namespace LanguageKeys
