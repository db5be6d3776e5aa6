/*
 * Moves the options of the CAD, Gerber and drill imports between their records and the shared
 * theSettings, checks their numbers, and works out the scale and the depth passes of a CAD import.
 * Field lists drive it: one macro expands each list into a record's load, store and check code, so
 * a field is named in one place. An Open function fills a record from the settings, and
 * CloseImportOptions writes it back when the dialog was accepted. Validate is a separate step that
 * neither of them calls.
 */
#include "converters/options/ImportOptions.h"

#include "settings/SettingsKeys.h"

#include <cmath>

// The persisted fields of each record, by kind. The settings key is the
// prefix followed by the field name; the ranges are those of the key table.
#define CAD_FLAGS(X)                                                                                                   \
    X(ScriptEnabled) X(UnitsMM) X(InterpolateArcs) X(UseToolChange) X(UseToolChangePause) X(UseSpindle) X(UseFlood)   \
    X(UseMist) X(UseUVW) X(SafeHeightEnabled) X(TabEnabled) X(TangKnifeEnabled) X(BottomOffSpindle)                   \
    X(BottomOffFlood) X(BottomOffMist) X(BottomOffPause) X(TopOffSpindle) X(TopOffFlood) X(TopOffMist)                \
    X(TopOffPause) X(TopOnSpindle) X(TopOnFlood) X(TopOnMist) X(TopOnPause) X(BottomOnSpindle) X(BottomOnFlood)       \
    X(BottomOnMist) X(BottomOnPause)
// Integers and reals load and store alike; they differ from the flags in being copied as they are
// and in being checked by Validate.
#define CAD_INTS(X) X(Extents) X(Loops) X(Mode) X(Plane)
#define CAD_REALS(X)                                                                                                   \
    X(Scale) X(FeedSpeed) X(PlungeSpeed) X(SpindleSpeed) X(SafeHeight) X(StartHeight) X(StepDown) X(CutHeight)       \
    X(TabDistance) X(TabSize) X(BottomOffDelay) X(TopOffDelay) X(TopOnDelay) X(BottomOnDelay)

// Each name must be a member of the record and, with its prefix in front, of SettingsData, or the
// expansion does not compile.
#define GERBER_FLAGS(X)                                                                                                \
    X(ScriptEnabled) X(UseToolChange) X(UseSpindle) X(UseFlood) X(UseMist) X(Mirror) X(UsePolygons) X(UseTracks)      \
    X(UsePads) X(UsePadsWithHoles) X(MarkPadsCircle) X(MarkPadsRectangle) X(MarkPadsOval) X(MarkPadsPolygon)          \
    X(MarkPadsOther) X(MarkPadsPause) X(DrillPadsCircle) X(DrillPadsRectangle) X(DrillPadsOval) X(DrillPadsPolygon)   \
    X(DrillPadsOther) X(DrillPadsPause) X(CutModeIsolation) X(CutModeCenterline) X(CutModePause)                      \
    X(ClearCopperEnabled) X(ClearCopperOutline) X(ClearCopperPause)
#define GERBER_INTS(X)                                                                                                 \
    X(MarkPadsToolNumber) X(DrillPadsToolNumber) X(CutModePasses) X(CutModeToolNumber) X(ClearCopperToolNumber)
#define GERBER_REALS(X)                                                                                                \
    X(FeedSpeed) X(PlungeSpeed) X(SafeHeight) X(StartHeight) X(SpindleSpeed) X(PCBSizeX) X(PCBSizeY)                 \
    X(MarkPadsCutHeight) X(DrillPadsCutHeight) X(CutModeCutHeight) X(CutModeToolDiameter) X(ClearCopperBorder)        \
    X(ClearCopperCutHeight) X(ClearCopperToolDiameter)

#define DRILL_FLAGS(X) X(ScriptEnabled) X(UseToolChange) X(UseSpindle) X(UseFlood) X(UseMist) X(Mirror)
// Empty on purpose: it expands to nothing, so the drill record can use the same generator as the
// records that have integer fields.
#define DRILL_INTS(X)
#define DRILL_REALS(X) X(FeedSpeed) X(PlungeSpeed) X(SafeHeight) X(StartHeight) X(CutHeight) X(PCBSizeX) X(PCBSizeY)

namespace {

// Checks one number against the range of its settings key.
bool InRange(const char* key, double value, juce::String& error)
{
    // A key without an entry, or an entry without a range, still has to be finite; only the limits
    // are skipped.
    const SettingEntry* entry = FindSettingEntry(key);
    const bool finite = std::isfinite(value);
    // Both limits are inclusive. The finite test comes first, so NaN and infinity are refused
    // whatever the key.
    if (finite && (entry == nullptr || !entry->row->hasRange ||
                   (value >= entry->row->minValue && value <= entry->row->maxValue)))
        return true;
    error = juce::String("Import option ") + key + " is out of range: " + juce::String(value);
    if (entry != nullptr && entry->row->hasRange)
        error << " (allowed " << juce::String(entry->row->minValue) << " to " << juce::String(entry->row->maxValue)
              << ")";
    return false;
}

} // namespace

// Flags are numbers in the settings: any nonzero value loads as true, and is written back as 1.
#define LOAD_FLAG(prefix, f) f = settings.prefix##f != 0;
#define LOAD_VALUE(prefix, f) f = settings.prefix##f;
#define STORE_FLAG(prefix, f) settings.prefix##f = f ? 1 : 0;
#define STORE_VALUE(prefix, f) settings.prefix##f = f;
// Expands into an early return inside Validate, so it relies on the parameter there being called
// error. The two stringized parts join into the key, for example "importCAD_" and "Scale" into
// "importCAD_Scale".
#define CHECK_VALUE(prefix, f)                                                                                         \
    if (!InRange(#prefix #f, static_cast<double>(f), error))                                                           \
        return false;

// The prefix is pasted into the name of a helper macro: CAD_ makes LOAD_CAD_FLAG, which the list
// then applies to each field. Validate stops at the first bad value, integers before reals, so
// error names one field only.
#define DEFINE_RECORD_IO(Record, prefix, FLAGS, INTS, REALS)                                                          \
    void Record::LoadFromSettings(const SettingsData& settings)                                                       \
    {                                                                                                                  \
        FLAGS(LOAD_##prefix##FLAG) INTS(LOAD_##prefix##VALUE) REALS(LOAD_##prefix##VALUE)                             \
    }                                                                                                                  \
    void Record::StoreToSettings(SettingsData& settings) const                                                        \
    {                                                                                                                  \
        FLAGS(STORE_##prefix##FLAG) INTS(STORE_##prefix##VALUE) REALS(STORE_##prefix##VALUE)                          \
    }                                                                                                                  \
    bool Record::Validate(juce::String& error) const                                                                   \
    {                                                                                                                  \
        INTS(CHECK_##prefix##VALUE) REALS(CHECK_##prefix##VALUE) return true;                                         \
    }

// The lists pass just a field name, so these one-argument wrappers supply the settings prefix of
// each record.
#define LOAD_CAD_FLAG(f) LOAD_FLAG(importCAD_, f)
#define LOAD_CAD_VALUE(f) LOAD_VALUE(importCAD_, f)
#define STORE_CAD_FLAG(f) STORE_FLAG(importCAD_, f)
#define STORE_CAD_VALUE(f) STORE_VALUE(importCAD_, f)
#define CHECK_CAD_VALUE(f) CHECK_VALUE(importCAD_, f)
#define LOAD_GERBER_FLAG(f) LOAD_FLAG(importGerber_, f)
#define LOAD_GERBER_VALUE(f) LOAD_VALUE(importGerber_, f)
#define STORE_GERBER_FLAG(f) STORE_FLAG(importGerber_, f)
#define STORE_GERBER_VALUE(f) STORE_VALUE(importGerber_, f)
#define CHECK_GERBER_VALUE(f) CHECK_VALUE(importGerber_, f)
#define LOAD_DRILL_FLAG(f) LOAD_FLAG(importNCDrill_, f)
#define LOAD_DRILL_VALUE(f) LOAD_VALUE(importNCDrill_, f)
#define STORE_DRILL_FLAG(f) STORE_FLAG(importNCDrill_, f)
#define STORE_DRILL_VALUE(f) STORE_VALUE(importNCDrill_, f)
#define CHECK_DRILL_VALUE(f) CHECK_VALUE(importNCDrill_, f)

DEFINE_RECORD_IO(ImportCADOptions, CAD_, CAD_FLAGS, CAD_INTS, CAD_REALS)
DEFINE_RECORD_IO(ImportGerberOptions, GERBER_, GERBER_FLAGS, GERBER_INTS, GERBER_REALS)
DEFINE_RECORD_IO(ImportNCDrillOptions, DRILL_, DRILL_FLAGS, DRILL_INTS, DRILL_REALS)

double ImportCADOptions::EffectiveScale() const
{
    // Zero, negative, NaN and infinite scales all fall back to 1.
    double scale = Scale > 0.0 && std::isfinite(Scale) ? Scale : 1.0;
    // Inch drawings are brought to millimetres: a Scale of 2 without UnitsMM gives 50.8.
    if (!UnitsMM)
        scale *= 25.4;
    return scale;
}

// Fills heights with the cut height of each pass, ending exactly on CutHeight. From StartHeight 0
// to CutHeight -10 with StepDown 3, the step is -3 and the passes are -3, -6, -9 and -10. On
// failure heights is left empty.
bool ImportCADOptions::DepthPasses(std::vector<double>& heights, juce::String& error) const
{
    heights.clear();
    const double depth = CutHeight - StartHeight;
    // The direction comes from the two heights alone, so the sign of StepDown does not matter. A
    // NaN depth compares false both ways and gives 0.
    const double sign = depth > 0.0 ? 1.0 : (depth < 0.0 ? -1.0 : 0.0);
    const double step = std::fabs(StepDown) * sign;
    // Without a usable direction or step the loop below could not reach its end, so these cases
    // cut once at full depth.
    if (Mode == 1 || sign == 0.0 || step == 0.0 || !std::isfinite(depth) || !std::isfinite(step)) {
        heights.push_back(CutHeight);
        return true;
    }
    // A pass within this much of the cut height counts as reaching it, so
    // that rounding never adds a sliver of a pass (0.3 * 3 is 0.8999...).
    constexpr double kReachSlack = 1e-9;
    // The slack here is a fraction of a pass, so a quotient a hair above a whole number is not
    // rounded up to one more. In the example above, 10 / 3 gives 4.
    const double needed = std::ceil(std::fabs(depth) / std::fabs(step) - kReachSlack);
    // Tested before anything is stored, so a tiny step cannot fill memory. The negated form also
    // refuses a value that does not compare, and exactly kMaxDepthPasses is still allowed.
    if (!(needed <= kMaxDepthPasses)) {
        error = "Too many depth passes: a step down of " + juce::String(std::fabs(StepDown)) + " over a depth of " +
                juce::String(std::fabs(depth)) + " needs more than " + juce::String(kMaxDepthPasses) + " passes";
        return false;
    }
    for (int k = 1;; ++k) {
        // Multiplied out from the start height rather than added up, so rounding errors do not
        // build up over many passes.
        const double height = StartHeight + k * step;
        // Multiplying by sign lets one test serve both directions. At -9 the result is -1 and the
        // loop goes on; at -12 it is 2, and CutHeight is stored instead of the overshoot.
        if ((height - CutHeight) * sign >= -kReachSlack) {
            heights.push_back(CutHeight);
            return true;
        }
        heights.push_back(height);
    }
}

// ---- Life cycle

namespace {

// The one result code on which a record is stored; every other one leaves the settings untouched.
constexpr int kDialogOk = 2;

// FileName is in none of the field lists, so loading does not overwrite it.
template <typename Record>
Record OpenRecord(const juce::String& path)
{
    Record record;
    record.FileName = path;
    record.LoadFromSettings(theSettings);
    return record;
}

// True means accepted and machine idle. An accepted record is stored even while the machine is
// busy, so false does not mean that the settings are unchanged.
template <typename Record>
bool CloseRecord(int resultCode, const Record& record, bool machineIdle)
{
    if (resultCode != kDialogOk)
        return false;
    record.StoreToSettings(theSettings);
    return machineIdle;
}

} // namespace

ImportCADOptions OpenCADOptions(const juce::String& path, const juce::String& fileType)
{
    ImportCADOptions record = OpenRecord<ImportCADOptions>(path);
    // FileType is not a persisted field either, so it has to be set on each opening.
    record.FileType = fileType;
    return record;
}

ImportGerberOptions OpenGerberOptions(const juce::String& path)
{
    return OpenRecord<ImportGerberOptions>(path);
}

ImportNCDrillOptions OpenNCDrillOptions(const juce::String& path)
{
    return OpenRecord<ImportNCDrillOptions>(path);
}

// The overloads differ only in the record type, which selects the StoreToSettings that CloseRecord
// calls.
bool CloseImportOptions(int resultCode, const ImportCADOptions& record, bool machineIdle)
{
    return CloseRecord(resultCode, record, machineIdle);
}

bool CloseImportOptions(int resultCode, const ImportGerberOptions& record, bool machineIdle)
{
    return CloseRecord(resultCode, record, machineIdle);
}

bool CloseImportOptions(int resultCode, const ImportNCDrillOptions& record, bool machineIdle)
{
    return CloseRecord(resultCode, record, machineIdle);
}
