// The table of system names and their registration in an interpreter's
// system map, and the unit conversions of program-side readers and writers.
#include "interpreter/params/SystemParams.h"

#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <initializer_list>
#include <limits>

namespace Interpreter {

namespace {

constexpr double kMmPerInch = 25.4;
// The position of a letter is the axis index used throughout: 0 to 2 are X Y Z, 3 to 5 are A B C,
// 6 to 8 are U V W.
constexpr char kAxisNames[] = "xyzabcuvw";

bool IsRotaryAxis(int axis)
{
    return axis >= 3 && axis <= 5;
}

// Collects definitions in call order; the adding methods return the builder, so that the table can
// be written as one chain. Each run states its first id, so runs may stand in any order without
// changing an id.
class TableBuilder {
public:
    // One name per id from firstId on (0: plain values), all of one class.
    TableBuilder& Names(int32_t firstId, int32_t unitClass, std::initializer_list<const char*> names)
    {
        int32_t id = firstId;
        for (const char* name : names) {
            Add(name, id, unitClass);
            // Id 0 marks plain values and is shared by all names of the run, so it must not count
            // up.
            if (firstId != 0)
                ++id;
        }
        return *this;
    }

    // prefix + axis letter + suffix for X to W; A B C are angles where the
    // others are lengths (or the steps-per classes 4 and 3).
    TableBuilder& Axes(int32_t firstId, const char* prefix, const char* suffix = "",
                       int32_t linearClass = kUnitLength, int32_t rotaryClass = kUnitAngle,
                       SystemParamBinding binding = SystemParamBinding::None, bool persistent = false)
    {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            const std::string name = std::string(prefix) + kAxisNames[axis] + suffix;
            // Axes(83, "_workoff_") gives _workoff_x the id 83 and _workoff_w the id 91. The
            // reference points into the vector and holds only until the next Add, which may move
            // the elements.
            SystemParamDef& def = Add(name, firstId != 0 ? firstId + axis : 0,
                                      IsRotaryAxis(axis) ? rotaryClass : linearClass);
            def.binding = binding;
            // BoundVariable uses the axis to pick a component; an unbound definition has none and
            // keeps -1.
            def.axis = binding != SystemParamBinding::None ? static_cast<int8_t>(axis) : int8_t{-1};
            def.persistent = persistent;
        }
        return *this;
    }

    // prefix + 1 to count, plain numbers.
    TableBuilder& Numbered(int32_t firstId, const char* prefix, int count)
    {
        // Names count from 1 while ids count from firstId: _motoroutputorder_1 is id 351 and
        // _motoroutputorder_9 is id 359.
        for (int i = 0; i < count; ++i)
            Add(std::string(prefix) + std::to_string(i + 1), firstId + i, kUnitPlain);
        return *this;
    }

    // For bindings to a single variable: the axis stays -1, so a binding that picks an axis
    // component must go through Axes.
    TableBuilder& Bound(int32_t id, const char* name, SystemParamBinding binding)
    {
        Add(name, id, kUnitPlain).binding = binding;
        return *this;
    }

    // Marks the last kAxisCount definitions after adding them, so it relies on Axes appending
    // exactly that many at the end. The mark makes InitialValue return NaN instead of 0.
    TableBuilder& StartingUnset(int32_t firstId, const char* prefix)
    {
        Axes(firstId, prefix);
        for (std::size_t i = defs.size() - kAxisCount; i < defs.size(); ++i)
            defs[i].startsUnset = true;
        return *this;
    }

    // Moves the table out of the builder, so this has to be the last call on it.
    std::vector<SystemParamDef> Take() { return std::move(defs); }

private:
    // Every definition starts unbound, without an axis, not persistent and not unset; callers
    // change that through the returned reference before they add the next one.
    SystemParamDef& Add(std::string name, int32_t id, int32_t unitClass)
    {
        defs.push_back({std::move(name), id, unitClass, SystemParamBinding::None, -1, false, false});
        return defs.back();
    }

    std::vector<SystemParamDef> defs;
};

// The ids are a contract with GetLookupParam and SetLookupParam, which pick fields by number: 83
// to 91 are read as workOffsets.GetAxis(id - 83). Inserting or moving a name inside a run shifts
// the ids after it, and those names would then read other fields. The setting ids 351 to 548 must
// also agree with kSettingRuns.
std::vector<SystemParamDef> BuildTable()
{
    using B = SystemParamBinding;
    TableBuilder t;
    t.Axes(1, "_")
        .Axes(10, "_machine_")
        .Names(19, kUnitPlain, {"_probe"})
        .Axes(20, "_probe_work_")
        .StartingUnset(29, "_probe_")
        .Names(38, kUnitPlain,
               {"_units", "_plane", "_distancemode", "_distancemode_ijk", "_distancemode_abc", "_polarmode",
                "_cyclereturnmode", "_feedmode"})
        .Names(46, kUnitLength, {"_feedspeed", "_feedspeed_upm", "_feedspeed_upr"})
        .Names(49, kUnitPlain, {"_spindlemode", "_spindlespeed", "_spindlespeed_rpm"})
        .Names(52, kUnitSurfaceSpeed, {"_spindlespeed_css"})
        .Names(53, kUnitPlain,
               {"_selected_tool", "_current_tool", "_spindle", "_spindle_on", "_spindle_cw", "_spindle_ccw", "_mist",
                "_flood", "_output"})
        .Names(62, kUnitPlain, {"_coord_system_num"})
        .Axes(63, "_coord_system_")
        .Names(72, kUnitPlain, {"_coord_system_rot"})
        .Names(73, kUnitPlain,
               {"_trans_en", "_trans_a0", "_trans_b0", "_trans_c0", "_trans_a1", "_trans_b1", "_trans_c1", "_warp_en",
                "_custom_en", "_workoff"})
        .Axes(83, "_workoff_", "", kUnitLength, kUnitAngle, B::WorkOffsets, true)
        .Names(92, kUnitPlain, {"_tooloff"})
        .Axes(93, "_tooloff_")
        .Names(112, kUnitLength, {"_selected_tool_dia"})
        .Axes(113, "_selected_tool_off_")
        .Names(102, kUnitLength, {"_current_tool_dia"})
        .Axes(103, "_current_tool_off_")
        .Names(122, kUnitPlain, {"_lathemode", "_axisoff"})
        .Axes(124, "_axisoff_")
        .Names(133, kUnitPlain, {"_axisscale", "_axisscale_i", "_axisscale_j", "_axisscale_k"})
        .Names(137, kUnitLength, {"_axisscale_x", "_axisscale_y", "_axisscale_z"})
        .Names(140, kUnitPlain, {"_axisrot"})
        .Names(141, kUnitAngle, {"_axisrot_ang"})
        .Names(142, kUnitLength, {"_axisrot_x", "_axisrot_y", "_axisrot_z"})
        .Names(145, kUnitPlain, {"_toolcomp"})
        .Names(146, kUnitLength, {"_toolcomp_dia"})
        .Names(147, kUnitPlain, {"_blendmode"})
        .Names(148, kUnitLength, {"_blend_tol", "_blend_camtol"})
        .Axes(150, "_home1_", "", kUnitLength, kUnitAngle, B::Home1, true)
        .Axes(159, "_home2_", "", kUnitLength, kUnitAngle, B::Home2, true)
        .Names(168, kUnitPlain, {"_motion", "_level"})
        .Names(172, kUnitLength, {"_cam_offset_x", "_cam_offset_y"})
        .Names(0, kUnitPlain, {"_lastm", "_lastm_p", "_lastm_q", "_lastm_r"})
        .Names(174, kUnitPlain, {"_returnvalue"})
        .Names(175, kUnitPlain, {"_hw_isinit", "_hw_isvalid", "_hw_serial", "_hw_version"})
        .Axes(179, "_hw_motor_")
        .Axes(188, "_hw_machine_")
        .Names(197, kUnitLength, {"_hw_speed", "_hw_accel"})
        .Names(199, kUnitPlain,
               {"_hw_spindle", "_hw_bufferavail", "_hw_bufferempty", "_hw_bufferutil", "_hw_sourceidx"})
        .Names(204, kUnitPlain, {"_line", "_progress", "_runtime", "_linecount", "_linecurent"})
        .Names(209, kUnitPlain,
               {"_hw_output", "_hw_output_freq1", "_hw_output_duty1", "_hw_output_freq2", "_hw_output_duty2",
                "_hw_output_freq3", "_hw_output_duty3", "_hw_extin1", "_hw_extin2", "_hw_extout1", "_hw_extout2",
                "_hw_input", "_hw_limit", "_hw_jog", "_hw_jogpot", "_hw_ctrl", "_hw_aux1", "_hw_aux2", "_hw_aux3",
                "_hw_aux4", "_hw_error", "_hw_spindleidx_rpm", "_hw_spindleidx_val", "_hw_spindle_rpm",
                "_hw_spindle_dir", "_hw_spindle_val", "_hw_mpg_rpm", "_hw_mpg_dir", "_hw_mpg_val", "_hw_enc_rpm",
                "_hw_enc_dir", "_hw_enc_val"})
        .Names(291, kUnitPlain, {"_file_size", "_file_linecount"})
        .Names(293, kUnitLength, {"_file_totallen"})
        .Names(294, kUnitPlain, {"_file_totaltime", "_file_linelimit", "_file_looplimit"})
        .Axes(297, "_file_min_")
        .Axes(306, "_file_max_")
        .Axes(315, "_file_mintrav_")
        .Axes(324, "_file_maxtrav_")
        .Axes(333, "_file_minfeed_")
        .Axes(342, "_file_maxfeed_")
        .Numbered(351, "_motoroutputorder_", kAxisCount)
        .Axes(360, "_motorspu_", "", kUnitStepsPerLength, kUnitStepsPerAngle)
        .Axes(369, "_motorspeed_")
        .Axes(378, "_motoracc_")
        .Axes(387, "_motordec_")
        .Axes(396, "_motorlimit_", "m")
        .Axes(405, "_motorlimit_", "p")
        .Axes(414, "_motorlimit_", "m_en", kUnitPlain, kUnitPlain)
        .Axes(423, "_motorlimit_", "p_en", kUnitPlain, kUnitPlain)
        .Names(432, kUnitLength, {"_motion_maxspeed", "_motion_maxacc", "_motion_maxdec"})
        .Axes(435, "_motionrange_", "m")
        .Axes(444, "_motionrange_", "p")
        .Axes(453, "_motionrange_", "m_en", kUnitPlain, kUnitPlain)
        .Axes(462, "_motionrange_", "p_en", kUnitPlain, kUnitPlain)
        .Axes(471, "_home_order_", "", kUnitPlain, kUnitPlain)
        .Axes(480, "_home_dir_", "", kUnitPlain, kUnitPlain)
        .Axes(489, "_home_pos_")
        .Names(498, kUnitLength, {"_homeswitch_hysteresis"})
        .Axes(499, "_limit_", "m_pin", kUnitPlain, kUnitPlain)
        .Axes(508, "_limit_", "p_pin", kUnitPlain, kUnitPlain)
        .Names(517, kUnitPlain, {"_sensor1_pin", "_sensor2_pin"})
        .Bound(519, "_jog_speed", B::JogSpeed)
        .Bound(520, "_jog_step", B::JogStep)
        .Names(521, kUnitLength, {"_speed_traverse", "_speed_traverseabc", "_speed_feed", "_speed_home", "_speed_probe"})
        .Names(526, kUnitPlain, {"_speed_spindle", "_ovrd_speedfeed", "_ovrd_speedtraverse", "_ovrd_spindle"})
        .Names(530, kUnitLength,
               {"_sensor_x", "_sensor_y", "_sensor_z", "_sensor_sizeZ", "_sensor_sizeXY", "_sensor_distZ",
                "_sensor_distXY"})
        .Names(537, kUnitPlain,
               {"_io_spindle_onoff", "_io_spindle_dir", "_io_spindle_speed", "_io_spindle_speed_min",
                "_io_spindle_speed_max", "_io_spindle_pwm", "_io_spindle_pwm_freq", "_io_spindle_rc",
                "_io_spindle_start", "_io_spindle_stop", "_io_coolant_mist", "_io_coolant_flood"})
        .Names(549, kUnitPlain, {"_selected_gcode"})
        .Axes(550, "_selected_gcode_")
        .Names(559, kUnitPlain, {"_selected_gcode_line"})
        .Names(170, kUnitPlain, {"_display", "_doexec"})
        .Names(0, kUnitPlain, {"_start_firstline", "_start_lastline", "_toolnumber_dlg"})
        .Axes(0, "_coord_", "_dlg")
        .Axes(0, "_coord_", "_en_dlg", kUnitPlain, kUnitPlain);
    return t.Take();
}

// The address that the map keeps as boundValue. Offsets and homes point into this interpreter's
// own modal state, so the interpreter must outlive the entries; the two jog values point into the
// global settings, which all interpreters share. Null means that the parameter has no bound
// variable.
double* BoundVariable(InterpCls& interp, const SystemParamDef& def)
{
    ModalState& modal = interp.runtime.modal;
    switch (def.binding) {
    case SystemParamBinding::WorkOffsets: return modal.workOffsets.AxisPtr(def.axis);
    case SystemParamBinding::Home1: return modal.home1.AxisPtr(def.axis);
    case SystemParamBinding::Home2: return modal.home2.AxisPtr(def.axis);
    case SystemParamBinding::JogSpeed: return &theSettings.jogSpeed;
    case SystemParamBinding::JogStep: return &theSettings.jogStep;
    case SystemParamBinding::None: break;
    }
    return nullptr;
}

// The value handed to Set for a name that was not loaded from a file. Id 174 (_returnvalue) starts
// from numbered[0], the same cell that a read of this id returns; the other definitions start at 0
// unless they are marked as unset.
double InitialValue(const InterpCls& interp, const SystemParamDef& def)
{
    if (def.startsUnset)
        return std::numeric_limits<double>::quiet_NaN();
    return def.systemId == 174 ? interp.runtime.numbered[0] : 0.0;
}

// Units 1 is inch, the state that _units reports as 20.
bool IsInch(const InterpCls& interp)
{
    return interp.runtime.modal.units == 1;
}

} // namespace

// Built on the first call and then shared by all interpreters. The language runs the
// initialisation of a local static once, even when several threads arrive together, and the table
// is constant afterwards.
const std::vector<SystemParamDef>& SystemParamDefs()
{
    static const std::vector<SystemParamDef> table = BuildTable();
    return table;
}

// In inch mode a length of 50.8 mm becomes 2, and 400 steps per mm become 10160 steps per inch: a
// count per length grows where the length shrinks. Angles, plain numbers and surface speeds pass
// unchanged, as does everything in millimetre mode.
double StoredToProgramUnits(const InterpCls& interp, int32_t unitClass, double stored)
{
    if (!IsInch(interp))
        return stored;
    if (unitClass == kUnitLength)
        return stored / kMmPerInch;
    if (unitClass == kUnitStepsPerLength)
        return stored * kMmPerInch;
    return stored;
}

// The inverse of StoredToProgramUnits: in inch mode 2 becomes 50.8 mm and 10160 steps per inch
// become 400 per mm. Both functions must treat the same classes, or a value read and written back
// would change.
double ProgramUnitsToStored(const InterpCls& interp, int32_t unitClass, double value)
{
    if (!IsInch(interp))
        return value;
    if (unitClass == kUnitLength)
        return value * kMmPerInch;
    if (unitClass == kUnitStepsPerLength)
        return value / kMmPerInch;
    return value;
}

// A missing name gives null and NaN. The returned pointer, not the number, tells a missing name
// from an entry whose value is itself NaN.
const NamedParam* ReadSystemParamInProgramUnits(InterpCls& interp, std::string_view name, double& value)
{
    // Find refreshes the entry's copy of a system value; the conversion works
    // on a local, so the stored value and its target stay as they are.
    const NamedParam* entry = interp.runtime.systemParams.Find(name);
    value = entry != nullptr ? StoredToProgramUnits(interp, entry->unitClass, entry->value)
                             : std::numeric_limits<double>::quiet_NaN();
    return entry;
}

// Returns kParamWritten, kParamReadOnly, kParamValueRefused or the result of a command that
// failed. The name is looked up directly in the entries and not by Find, so the system value is
// not refreshed before it is overwritten.
int WriteSystemParamInProgramUnits(InterpCls& interp, std::string_view name, double value)
{
    NamedParamMap& map = interp.runtime.systemParams;
    const auto existing = map.GetEntries().find(NamedParamMap::KeyOf(name));
    // New names, entries without a system id and maps without an owner are left to Set, which
    // reports no refusal. A new name has no unit class yet, so its number is stored as given, also
    // in inch mode: writing 2 stores 2, while an existing length would store 50.8.
    if (existing == map.GetEntries().end() || existing->second.systemId <= 0 || map.owner == nullptr) {
        if (existing != map.GetEntries().end())
            value = ProgramUnitsToStored(interp, existing->second.unitClass, value);
        map.Set(name, value);
        return kParamWritten;
    }
    // A system parameter: what the write did is told, not only done.
    NamedParam& entry = existing->second;
    value = ProgramUnitsToStored(interp, entry.unitClass, value);
    // Compared after the write to tell two meanings of result 1 apart: a refused value leaves the
    // error code as it was, a failed command may return the same number but has changed the code.
    const int32_t errorBefore = interp.parsedLine.errorCode;
    const int result = interp.utils.SetLookupParam(entry.systemId, value);
    if (result == 0) {
        // Takes the copy from the target and not from the argument, because WriteSetting may have
        // limited the value, or stored nothing for an interpreter other than the machine's.
        if (entry.boundValue != nullptr)
            entry.value = *entry.boundValue;
        return kParamWritten;
    }
    if (result == -1)
        return kParamReadOnly;
    // A command that failed has recorded its error; a value the parameter
    // does not take has not.
    if (result == 1 && interp.parsedLine.errorCode == errorBefore)
        return kParamValueRefused;
    return result;
}

// Prepares the modal values, then gives every name of the table its entry in the system map. It
// may run again: entries whose id is already known are skipped. Names loaded from a file must be
// in the map before this call to be matched with their ids.
int InterpCls::RegisterSystemParams()
{
    bool positionChanged = false;
    // The flag is an output that the call requires; nothing here looks at it.
    UpdateStatePositions(positionChanged);
    runtime.motionCount = 0;
    runtime.cycle.Reset();

    ModalState& modal = runtime.modal;
    modal.feedPerMinute = theSettings.speedFeed;
    modal.spindleSpeed = theSettings.speedSpindle;
    // Without a record for the current coordinate system, the offsets and the rotation keep their
    // present values; the tool offsets below follow the same rule.
    if (const CoordinateSystemEntry* system = setup.coordinateSystems.Get(modal.coordinateSystem)) {
        modal.coordinateSystemOffsets.SetFrom(system->offsets);
        modal.coordinateSystemRotation = system->rotation;
    }
    if (const ToolRecord* tool = setup.toolTable.Get(modal.currentTool))
        modal.toolOffsets.SetFrom(tool->offsets);

    NamedParamMap& map = runtime.systemParams;
    for (const SystemParamDef& def : SystemParamDefs()) {
        const auto existing = map.GetEntries().find(NamedParamMap::KeyOf(def.name));
        double value = InitialValue(*this, def);
        if (existing != map.GetEntries().end()) {
            // Registered before: stays as it is. Loaded from "Parameters.txt":
            // takes its id, and a plain value keeps the number loaded.
            if (existing->second.systemId != kSystemIdUnknown)
                continue;
            value = existing->second.value;
        }
        // For a loaded name, Set finds an entry of unknown id, gives it the id and the bound
        // variable and hands the loaded number to the system parameter: _workoff_x loaded as 5
        // puts 5 into the X work offset. This is why value was replaced by the loaded number
        // above.
        map.Set(def.name, value, def.systemId, BoundVariable(*this, def), def.unitClass, def.persistent);
    }

    // Entries still of unknown id are loaded names that the table does not have, such as a
    // program's own persistent parameters; they become plain values. This must follow the loop
    // over the table: run earlier, it would mark loaded system names as plain, and that loop would
    // then skip them and leave them without their ids.
    for (auto& [name, entry] : map.GetEntries()) {
        if (entry.systemId == kSystemIdUnknown) {
            entry.systemId = kSystemIdPlain;
            entry.boundValue = nullptr;
        }
        if (entry.unitClass == kUnitUnknown)
            entry.unitClass = kUnitPlain;
    }
    // The work position again, with the offsets taken above and those the
    // registration handed to their targets.
    UpdateStatePositions(positionChanged);
    return 0;
}

} // namespace Interpreter
