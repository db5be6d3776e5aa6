#pragma once
// The option records of the drawing imports: ImportCADOptions (DXF and
// HPGL/PLT), ImportGerberOptions (Gerber RS-274X) and ImportNCDrillOptions
// (Excellon drill files).
//
// A record is filled from theSettings (the keys "importCAD_...",
// "importGerber_...", "importNCDrill_..."), edited by its dialog, stored back
// into theSettings on OK and copied by the converter's start function for its
// worker thread. Records are created, edited and stored on the message
// thread; a converter only ever sees its own copy.
//
// Lengths and speeds are millimetre values whatever the drawing's units.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <vector>

// Most depth passes one import may cut; a finer step is refused, since a
// tiny step over a large depth would write an endless program.
inline constexpr int kMaxDepthPasses = 10000;

struct ImportCADOptions {
    juce::String FileName;
    juce::String FileType; // "DXF" or "HPGL/PLT"
    bool ScriptEnabled = false;
    bool UnitsMM = true;
    double Scale = 1.0;
    int Extents = 0;
    bool InterpolateArcs = false;
    int Loops = 1;
    double FeedSpeed = 0.0;
    double PlungeSpeed = 0.0;
    bool UseToolChange = false;
    bool UseToolChangePause = false;
    bool UseSpindle = true;
    double SpindleSpeed = 24000.0;
    bool UseFlood = false;
    bool UseMist = false;
    int Mode = 1; // 1 3D, 0 2D
    bool UseUVW = false;
    int Plane = 0;
    bool SafeHeightEnabled = true;
    double SafeHeight = 0.0;
    double StartHeight = 0.0;
    double StepDown = 0.0;
    double CutHeight = 0.0;
    bool TabEnabled = false;
    double TabDistance = 0.0;
    double TabSize = 0.0;
    bool TangKnifeEnabled = false;
    bool BottomOffSpindle = false;
    bool BottomOffFlood = false;
    bool BottomOffMist = false;
    double BottomOffDelay = 0.0;
    bool BottomOffPause = false;
    bool TopOffSpindle = false;
    bool TopOffFlood = false;
    bool TopOffMist = false;
    double TopOffDelay = 0.0;
    bool TopOffPause = false;
    bool TopOnSpindle = false;
    bool TopOnFlood = false;
    bool TopOnMist = false;
    double TopOnDelay = 0.0;
    bool TopOnPause = false;
    bool BottomOnSpindle = false;
    bool BottomOnFlood = false;
    bool BottomOnMist = false;
    double BottomOnDelay = 0.0;
    bool BottomOnPause = false;

    // Every field, both texts included.
    void CopyFrom(const ImportCADOptions& other) { *this = other; }

    // Every persisted field from the settings record (a flag is set when the
    // stored int is not 0); the texts stay.
    void LoadFromSettings(const SettingsData& settings);
    // Every persisted field into the settings record (flags as 0 or 1).
    void StoreToSettings(SettingsData& settings) const;

    // True when every persisted number is finite and within its settings
    // range; otherwise false with the first offending option named in error.
    bool Validate(juce::String& error) const;

    // The factor from drawing units to millimetres: Scale (1 when not above
    // 0), times 25.4 for a drawing in inches.
    double EffectiveScale() const;

    // The cutting heights of the depth passes in order (2D: StartHeight
    // stepped by |StepDown| towards CutHeight, the last pass at CutHeight; 3D
    // or no step: one pass at CutHeight). False, with the reason in error and
    // heights empty, when more than kMaxDepthPasses passes would be needed.
    bool DepthPasses(std::vector<double>& heights, juce::String& error) const;
};

struct ImportGerberOptions {
    juce::String FileName;
    bool ScriptEnabled = false;
    double FeedSpeed = 0.0;
    double PlungeSpeed = 0.0;
    double SafeHeight = 0.0;
    double StartHeight = 0.0;
    bool UseToolChange = false;
    bool UseSpindle = true;
    double SpindleSpeed = -1.0;
    bool UseFlood = false;
    bool UseMist = false;
    bool Mirror = false;
    double PCBSizeX = 0.0;
    double PCBSizeY = 0.0;
    bool UsePolygons = true;
    bool UseTracks = true;
    bool UsePads = true;
    bool UsePadsWithHoles = true;
    bool MarkPadsCircle = false;
    bool MarkPadsRectangle = false;
    bool MarkPadsOval = false;
    bool MarkPadsPolygon = false;
    bool MarkPadsOther = false;
    double MarkPadsCutHeight = 0.0;
    bool MarkPadsPause = false;
    int MarkPadsToolNumber = 0;
    bool DrillPadsCircle = false;
    bool DrillPadsRectangle = false;
    bool DrillPadsOval = false;
    bool DrillPadsPolygon = false;
    bool DrillPadsOther = false;
    double DrillPadsCutHeight = 0.0;
    bool DrillPadsPause = false;
    int DrillPadsToolNumber = 0;
    bool CutModeIsolation = true;
    bool CutModeCenterline = false;
    int CutModePasses = 1;
    double CutModeCutHeight = 0.0;
    bool CutModePause = false;
    int CutModeToolNumber = 0;
    double CutModeToolDiameter = 0.0;
    bool ClearCopperEnabled = false;
    bool ClearCopperOutline = true;
    double ClearCopperBorder = 0.0;
    double ClearCopperCutHeight = 0.0;
    bool ClearCopperPause = false;
    int ClearCopperToolNumber = 0;
    double ClearCopperToolDiameter = 0.0;

    void CopyFrom(const ImportGerberOptions& other) { *this = other; }
    void LoadFromSettings(const SettingsData& settings);
    void StoreToSettings(SettingsData& settings) const;
    bool Validate(juce::String& error) const;
};

struct ImportNCDrillOptions {
    juce::String FileName;
    // The file's number format: found in the file each time, never stored.
    bool UnitsMM = true;
    bool LeadingZeros = true;
    bool TrailingZeros = true;
    int IntegerDigits = 0;
    int DecimalDigits = 0;
    bool ScriptEnabled = false;
    double FeedSpeed = 0.0;
    double PlungeSpeed = 0.0;
    double SafeHeight = 0.0;
    double StartHeight = 0.0;
    double CutHeight = 0.0;
    bool UseToolChange = false;
    bool UseSpindle = true;
    double SpindleSpeed = -1.0; // always -1: the spindle start carries no speed
    bool UseFlood = false;
    bool UseMist = false;
    bool Mirror = false;
    double PCBSizeX = 0.0;
    double PCBSizeY = 0.0;

    void CopyFrom(const ImportNCDrillOptions& other) { *this = other; }
    // The format fields and SpindleSpeed keep their values.
    void LoadFromSettings(const SettingsData& settings);
    void StoreToSettings(SettingsData& settings) const;
    bool Validate(juce::String& error) const;
};

// The life of a record around its dialog (message thread). Opening: a
// record with the defaults of its type, the file path (and, for a CAD
// record, the type "DXF" or "HPGL/PLT") and every persisted field from
// theSettings; the drill format fields and SpindleSpeed keep their initial
// values.
ImportCADOptions OpenCADOptions(const juce::String& path, const juce::String& fileType);
ImportGerberOptions OpenGerberOptions(const juce::String& path);
ImportNCDrillOptions OpenNCDrillOptions(const juce::String& path);

// Closing with the dialog's result code: 2 (OK) stores every persisted
// field into theSettings and answers whether the converter is to start,
// which is when machineIdle still holds; 1 (Cancel) and 0 (the window's
// close button) leave theSettings as it was and start nothing.
bool CloseImportOptions(int resultCode, const ImportCADOptions& record, bool machineIdle);
bool CloseImportOptions(int resultCode, const ImportGerberOptions& record, bool machineIdle);
bool CloseImportOptions(int resultCode, const ImportNCDrillOptions& record, bool machineIdle);
