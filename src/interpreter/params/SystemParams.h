#pragma once
// The system named parameters: the table of the names an interpreter
// registers in its system map (name, system id, unit class, bound variable,
// persistent flag), and the conversions between the stored values
// (millimetres, degrees) and the units of the program that reads or writes
// them.
//
// Reading and writing by id is Interpreter::UtilsCls::GetLookupParam and
// SetLookupParam; registration is Interpreter::InterpCls::RegisterSystemParams.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Interpreter {

class InterpCls;
struct NamedParam;

inline constexpr int32_t kFirstSystemId = 1;
inline constexpr int32_t kLastSystemId = 559;
// Ids of the HID input slots 1 to 50; their names come from the HID reader's
// configuration, not from the table below.
inline constexpr int32_t kFirstHidSystemId = 241;
inline constexpr int32_t kLastHidSystemId = 290;

// The variable a registered name is bound to.
enum class SystemParamBinding : uint8_t {
    None,
    WorkOffsets, // ModalState::workOffsets, component `axis`
    Home1,       // ModalState::home1
    Home2,       // ModalState::home2
    JogSpeed,    // theSettings.jogSpeed
    JogStep,     // theSettings.jogStep
};

struct SystemParamDef {
    std::string name;
    int32_t systemId;   // 0: a plain value that its users set and read
    int32_t unitClass;  // UnitClass
    SystemParamBinding binding;
    int8_t axis;        // component of an axis binding, else -1
    bool persistent;    // saved to "Parameters.txt"
    bool startsUnset;   // registered with the value NaN
};

// Every name of the table in registration order: 534 names, ids 1 to 559
// except the HID slots, and the plain values.
const std::vector<SystemParamDef>& SystemParamDefs();

// The value a program sees of a stored value of the unit class: in inch
// mode (modal units 1) lengths are divided by 25.4 and steps per length
// multiplied by 25.4; everything else is unchanged.
double StoredToProgramUnits(const InterpCls& interp, int32_t unitClass, double stored);
// The inverse: the stored value of a value given in the program's units.
double ProgramUnitsToStored(const InterpCls& interp, int32_t unitClass, double value);

// A system-map name read as a program line, a script or a dialog sees it
// (converted by its unit class). Never changes the parameter. Null, with
// value NaN, when the name is not in the map.
const NamedParam* ReadSystemParamInProgramUnits(InterpCls& interp, std::string_view name, double& value);
// What a write of a system-map name did: written, refused because the name
// can only be read, or refused because the value is none the name takes;
// any value above 0 is the error of a command the write issued, recorded in
// the interpreter's error record.
inline constexpr int kParamWritten = 0;
inline constexpr int kParamReadOnly = -1;
inline constexpr int kParamValueRefused = -2;

// A plain write of a value given in the program's units: the value is
// converted back by the entry's unit class, so that writing back what was
// read changes nothing, then stored (a system id goes through
// SetLookupParam, whose answer is returned as above). A new name becomes a
// plain value as given.
int WriteSystemParamInProgramUnits(InterpCls& interp, std::string_view name, double value);

} // namespace Interpreter
