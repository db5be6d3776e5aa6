#pragma once
// The live settings record. It is a flat record of fixed-size fields without
// pointers, so it can be byte-copied, compared and handed to a host process,
// which reads it at fixed offsets: the order and the widths of the fields are
// an exported interface. Never add, remove or reorder a field.
//
// Field types: int32_t (flags hold 0 or 1), double, ARGB colours held in an
// int32_t as 0xAARRGGBB, and UTF-16 text arrays whose capacity includes the
// terminating zero. Every field sits at its natural alignment, so a single
// field is read or written by one aligned 32- or 64-bit access; that is what
// lets threads read fields while the message thread writes them.
//
// Each field with a settings key carries the key's name; an array field is
// named after the key stem, its keys being the stem and the index (0 to 8 for
// the axes X Y Z A B C U V W). The keys, defaults and ranges live in
// SettingsKeys.cpp.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

struct SettingsData
{
    // Record control (no keys)
    int32_t noSave; // 1: loaded from a file opened for this run only, so saves never write the file
    char16_t profileName[261];
    char16_t profilesFolder[261]; // ends with a separator; the profile folder is profilesFolder + profileName

    // Statistics and identity
    int32_t firmware;
    int32_t serial;
    char16_t os[32];
    char16_t cpu[32];
    int32_t mem;
    char16_t gfx[96];
    int32_t commCnt;
    int32_t commSd;
    int32_t commRd;
    int32_t commErr;
    int32_t commDpl;
    int32_t cnt; // number of starts, raised by every load
    int32_t tim; // accumulated running minutes, raised by every save
    int32_t settingsPageNumber;

    // Machine description and access
    char16_t description[260];
    int32_t units;
    int32_t machineType;
    char16_t notes[1040];
    char16_t password[32]; // salted verifier of the settings password (Password.h), empty for none
    int32_t passwordEntered; // 1 once the password was given in this run; no key
    char16_t lang[260];

    // Windows, panels and dialogs
    int32_t displayX;
    int32_t displayY;
    int32_t displayW;
    int32_t displayH;
    int32_t displayState;
    int32_t displayBar1;
    int32_t displayBar2;
    int32_t displayTabPos;
    int32_t displayTabState;
    int32_t displayTabStateScroll[20];
    int32_t displayDlgX;
    int32_t displayDlgY;
    int32_t displayLogX;
    int32_t displayLogY;
    int32_t displayLogW;
    int32_t displayLogH;
    int32_t displayEditX;
    int32_t displayEditY;
    int32_t displayEditW;
    int32_t displayEditH;
    int32_t displayCamX;
    int32_t displayCamY;
    int32_t displayCamW;
    int32_t displayCamH;
    double displayCamSld;
    double displayCamScale;
    int32_t displayNumberOfPosRows;
    int32_t displayNumberOfDecimals;
    int32_t displayAxisOrder[9];
    int32_t displayDoEval;
    int32_t displaySpindleRPM;
    int32_t displaySpindleCmd;
    int32_t displayCoolantCmd;
    int32_t displayStateGCodes;
    int32_t displayStateMCodes;
    int32_t displayStateOtherCodes;
    int32_t displayJogPanel;
    int32_t displayJogCrossXY;
    int32_t displayJogCrossUV;
    double displayResolution;
    int32_t displayRefresh;
    int32_t display3DRefresh;
    int32_t displayLineLimit;
    int32_t displayTimeLimit;
    int32_t displayLoopLimit;
    int32_t displayMenuSize;
    int32_t displayMenuDlgSize; // derived from displayMenuSize at every load; written, never read
    int32_t displayToolbarSize;
    int32_t displayToolbarButtons;
    int32_t displayToolbarHints;
    int32_t displayPositionSize;
    int32_t displayMainState;
    int32_t displaySpeedPanel;
    int32_t displaySpeedSize;
    int32_t displaySpindlePanel;
    int32_t displaySpindleSize;
    int32_t displayJogSize;
    int32_t displayIOState;
    int32_t displayDialogNative;
    int32_t displayDialogOptionModal;
    int32_t displayDialogOptionApply;
    int32_t displayGCodeTextSize;
    double displayHandleSize;
    double displayRunTimeCorrection;
    int32_t displayWorkPosBtnMode;
    int32_t displayMachinePosBtnMode;
    int32_t displayCommandHistory;
    int32_t displayAutoReload1;
    int32_t displayAutoReload2;
    int32_t displayColorSet;

    // Custom colours of the user interface
    int32_t displayColorCustom; // ARGB
    int32_t displayColorCustomWork; // ARGB
    int32_t displayColorCustomMachine; // ARGB
    int32_t displayColorCustomMotors; // ARGB
    int32_t displayColorCustomGCode; // ARGB

    // 3D view camera, axes and panels
    double displayCameraPanX;
    double displayCameraPanY;
    double displayCameraAngleX;
    double displayCameraAngleY;
    double displayCameraAngleZ;
    double displayCameraFieldOfView;
    double displayCameraPerspectiveX; // fixed at every load; written, never read
    double displayCameraPerspectiveY;
    double displayCameraRotationX;
    double displayCameraRotationY;
    double displayCameraRotationZ;
    double displayCameraScaleX;
    double displayCameraScaleY;
    double displayCameraScaleZ;
    int32_t displayAxisLink;
    int32_t displayAxisEnabled[9];
    double displayAxisOrigin[9];
    double displayAxisOrientation[9];
    int32_t displayFollowPosition;
    int32_t displayGrid;
    int32_t displayAxesLines;
    int32_t displayAxesCenter;
    int32_t displayLimits;
    int32_t displayExtents;
    int32_t displayToolpathHistory;
    int32_t displayGauges;
    int32_t displayHoover;
    int32_t displayCompleted;
    int32_t displayDepthTest;
    int32_t displayMultisample;
    int32_t displayObjects;
    int32_t displayPanelPos;
    int32_t displayPanel3D;
    int32_t displayPanelGCode;

    // 3D view and listing colours
    int32_t color3DBack; // ARGB
    int32_t color3DAxes; // ARGB
    int32_t color3DGrid; // ARGB
    int32_t color3DLimits; // ARGB
    int32_t color3DExtents; // ARGB
    int32_t color3DExtentsFeed; // ARGB
    int32_t color3DGauges; // ARGB
    double color3DAlpha;
    double color3DThickness;
    int32_t color3DToolpathTraverse; // ARGB
    int32_t color3DToolpathLine; // ARGB
    int32_t color3DToolpathArc; // ARGB
    int32_t color3DToolpathSync; // ARGB
    int32_t color3DToolpathProbe; // ARGB
    int32_t color3DToolpathSelected; // ARGB
    int32_t color3DToolpathCompleted; // ARGB
    int32_t color3DToolpathHover; // ARGB
    int32_t color3DToolpathHistory; // ARGB
    int32_t color3DPositionPos; // ARGB
    int32_t color3DPositionSim; // ARGB
    int32_t color3DPositionG28; // ARGB
    int32_t color3DPositionG30; // ARGB
    int32_t color3DWire; // ARGB
    int32_t color3DWireSkin; // ARGB
    int32_t colorGCodeLineNo; // ARGB
    int32_t colorGCodeGWord; // ARGB
    int32_t colorGCodeMWord; // ARGB
    int32_t colorGCodeAxisWord; // ARGB
    int32_t colorGCodeIJKRWord; // ARGB
    int32_t colorGCodeNWord; // ARGB
    int32_t colorGCodeOWord; // ARGB
    int32_t colorGCodeSWord; // ARGB
    int32_t colorGCodeTWord; // ARGB
    int32_t colorGCodeFWord; // ARGB
    int32_t colorGCodeNumber; // ARGB
    int32_t colorGCodeParam; // ARGB
    int32_t colorGCodeExpression; // ARGB
    int32_t colorGCodeComment; // ARGB
    int32_t colorGCodeScript; // ARGB
    int32_t colorGCodeOther; // ARGB
    int32_t colorGCodeError; // ARGB
    int32_t colorCam; // ARGB

    // Files
    char16_t fileLastOpen[1040];
    int32_t fileRecentSize;

    // Connection
    int32_t connectionTypeUSB;
    int32_t connectionTypeNetwork;
    int32_t connectionAdapterIP;
    int32_t connectionPort;
    int32_t connectionPrimaryDevice;
    int32_t connectionPrimarySerial;
    int32_t connectionPrimaryIP;
    int32_t connectionPrimaryPort;
    char16_t connectionPrimaryIdent[260];

    // Transformation, simulation and program options
    double transWarpRes;
    double simPosition[9];
    double simBacklash[9];
    int32_t simBacklashEnabled;
    int32_t gcodeOptionalBlock;
    char16_t gcodeSubprocedureFolders[5200];
    char16_t gcodeExecWhitelist[1040];
    double cameraOffset1[3];
    double cameraOffset2[3];

    // Motors
    int32_t motorStepWidth;
    int32_t motorEnable;
    int32_t motorEnableInvert;
    int32_t motorEnableEStop;
    int32_t motorEnableDynamic;
    int32_t motorOutputOrder[9];
    int32_t motorOutputReverse[9];
    int32_t motorOutputInvert[9];
    double motorStepsPerUnit[9];
    double motorBacklash[9];
    int32_t motorBacklashType;
    double motorMaxSpeed[9];
    double motorMaxAcceleration[9];
    double motorMaxDeceleration[9];
    double motorLimitNeg[9];
    int32_t motorLimitNegAct[9];
    double motorLimitPos[9];
    int32_t motorLimitPosAct[9];

    // Limit switches and torch height control
    int32_t refLimitNegPin[9];
    int32_t refLimitPosPin[9];
    int32_t refSensorPin[2];
    int32_t thcAxis;
    int32_t thcPin[3];
    double thcRangeMin;
    double thcRangeMax;
    int32_t thcSpeed;

    // Speeds
    double speedTraverse;
    double speedTraverseABC;
    double speedFeed;
    double speedHome;
    double speedProbe;
    double speedTraverseOverride;
    double speedFeedOverride;
    double speedSpindle;
    double speedSpindleOverride;

    // Homing and measuring
    int32_t homeOrder[9];
    int32_t homeDir[9];
    double homePos[9];
    double homeSwitchHysteresis;
    double probeSensorPos[3];
    double probeSensorSizeZ;
    double probeSensorSizeXY;
    double probeSensorDistZ;
    double probeSensorDistXY;

    // Run options
    int32_t singleStepEnabled;
    int32_t pauseOptionalEnabled;
    int32_t ignoreLimits;

    // Jogging
    double jogSpeed;
    double jogStep;
    int32_t jogTimeout;
    int32_t jogPotCenter;
    double jogPotCenterR0; // derived from jogPotCenter at every load; written, never read
    double jogPotCenterR1;

    // Motion
    double cycleTime;
    int32_t motionEngineBuffer;
    int32_t deviceBuffer;
    int32_t deviceMaxPacket;
    int32_t readAhead;
    double curveTolerance;
    int32_t arcInterpolation;
    double motionCAMTolerance;
    int32_t motionBlendBacklash;
    double motionBlendTolerance[3];
    double motionJoinAngle[3];
    double motionBreakAngle[3];
    int32_t motionKinematics; // id of the kinematics kind; its key holds the kind's name
    double motionMaxSpeed;
    double motionMaxAcceleration;
    double motionMaxDeceleration;
    double motionLimitNeg[9];
    int32_t motionLimitNegAct[9];
    double motionLimitPos[9];
    int32_t motionLimitPosAct[9];

    // Inputs and outputs
    int32_t ioOutputInvert[8];
    int32_t ioOutputRCServoLo;
    int32_t ioOutputRCServoHi;
    int32_t ioOutputSpindlePin;
    int32_t ioOutputSpindleDirPin;
    int32_t ioOutputSpindleSpeedPin;
    double ioOutputSpindleSpeedMin;
    double ioOutputSpindleSpeedMax;
    int32_t ioOutputSpindleUsePWM;
    int32_t ioOutputSpindleUsePWMFreq;
    int32_t ioOutputSpindleUseRC;
    double ioOutputSpindleTimeStart;
    double ioOutputSpindleTimeStop;
    int32_t ioOutputMistPin;
    int32_t ioOutputFloodPin;
    int32_t ioInputInvert[8];
    int32_t ioLimitInvert[9];
    int32_t ioJogInvert[11];
    int32_t ioEStopEnabled;
    int32_t ioEStopInvert;
    int32_t ioErrorEnabled;
    int32_t ioErrorInvert;
    int32_t ioMPGEnabled;
    int32_t ioMPGPPR;
    int32_t ioMPGReverse;
    int32_t ioMPGMode[7];
    double ioMPGModeValue[7];
    int32_t ioSpindlePPR;
    int32_t ioSpindleReverse;
    int32_t ioSpindleIdxPPR;
    int32_t ioSpindleIdxInvert;
    int32_t ioSpindleIdxDebounce;
    int32_t ioEncPPR;
    int32_t ioEncReverse;
    int32_t ioExtFreq;
    int32_t ioExtSEL1Invert;
    int32_t ioExtSEL2Invert;
    int32_t ioTXBaudRate;
    int32_t ioI2CFreq;

    // Motor drivers
    double driverCurrent;
    int32_t driverMicrostepping;

    // Drawing import
    int32_t importCAD_ScriptEnabled;
    int32_t importCAD_UnitsMM;
    double importCAD_Scale;
    int32_t importCAD_Extents;
    int32_t importCAD_InterpolateArcs;
    int32_t importCAD_Loops;
    double importCAD_FeedSpeed;
    double importCAD_PlungeSpeed;
    int32_t importCAD_UseToolChange;
    int32_t importCAD_UseToolChangePause;
    int32_t importCAD_UseSpindle;
    double importCAD_SpindleSpeed;
    int32_t importCAD_UseFlood;
    int32_t importCAD_UseMist;
    int32_t importCAD_Mode;
    int32_t importCAD_UseUVW;
    int32_t importCAD_Plane;
    int32_t importCAD_SafeHeightEnabled;
    double importCAD_SafeHeight;
    double importCAD_StartHeight;
    double importCAD_StepDown;
    double importCAD_CutHeight;
    int32_t importCAD_TabEnabled;
    double importCAD_TabDistance;
    double importCAD_TabSize;
    int32_t importCAD_TangKnifeEnabled;
    int32_t importCAD_BottomOffSpindle;
    int32_t importCAD_BottomOffFlood;
    int32_t importCAD_BottomOffMist;
    double importCAD_BottomOffDelay;
    int32_t importCAD_BottomOffPause;
    int32_t importCAD_TopOffSpindle;
    int32_t importCAD_TopOffFlood;
    int32_t importCAD_TopOffMist;
    double importCAD_TopOffDelay;
    int32_t importCAD_TopOffPause;
    int32_t importCAD_TopOnSpindle;
    int32_t importCAD_TopOnFlood;
    int32_t importCAD_TopOnMist;
    double importCAD_TopOnDelay;
    int32_t importCAD_TopOnPause;
    int32_t importCAD_BottomOnSpindle;
    int32_t importCAD_BottomOnFlood;
    int32_t importCAD_BottomOnMist;
    double importCAD_BottomOnDelay;
    int32_t importCAD_BottomOnPause;

    // Gerber import
    int32_t importGerber_ScriptEnabled;
    double importGerber_FeedSpeed;
    double importGerber_PlungeSpeed;
    double importGerber_SafeHeight;
    double importGerber_StartHeight;
    int32_t importGerber_UseToolChange;
    int32_t importGerber_Mirror;
    double importGerber_PCBSizeX;
    double importGerber_PCBSizeY;
    int32_t importGerber_UseSpindle;
    double importGerber_SpindleSpeed;
    int32_t importGerber_UseFlood;
    int32_t importGerber_UseMist;
    int32_t importGerber_UsePolygons;
    int32_t importGerber_UseTracks;
    int32_t importGerber_UsePads;
    int32_t importGerber_UsePadsWithHoles;
    int32_t importGerber_MarkPadsCircle;
    int32_t importGerber_MarkPadsRectangle;
    int32_t importGerber_MarkPadsOval;
    int32_t importGerber_MarkPadsPolygon;
    int32_t importGerber_MarkPadsOther;
    double importGerber_MarkPadsCutHeight;
    int32_t importGerber_MarkPadsPause;
    int32_t importGerber_MarkPadsToolNumber;
    int32_t importGerber_DrillPadsCircle;
    int32_t importGerber_DrillPadsRectangle;
    int32_t importGerber_DrillPadsOval;
    int32_t importGerber_DrillPadsPolygon;
    int32_t importGerber_DrillPadsOther;
    double importGerber_DrillPadsCutHeight;
    int32_t importGerber_DrillPadsPause;
    int32_t importGerber_DrillPadsToolNumber;
    int32_t importGerber_CutModeIsolation;
    int32_t importGerber_CutModeCenterline;
    int32_t importGerber_CutModePasses;
    double importGerber_CutModeCutHeight;
    int32_t importGerber_CutModePause;
    int32_t importGerber_CutModeToolNumber;
    double importGerber_CutModeToolDiameter;
    int32_t importGerber_ClearCopperEnabled;
    int32_t importGerber_ClearCopperOutline;
    double importGerber_ClearCopperBorder;
    double importGerber_ClearCopperCutHeight;
    int32_t importGerber_ClearCopperPause;
    int32_t importGerber_ClearCopperToolNumber;
    double importGerber_ClearCopperToolDiameter;

    // Drill-file import
    int32_t importNCDrill_ScriptEnabled;
    double importNCDrill_FeedSpeed;
    double importNCDrill_PlungeSpeed;
    double importNCDrill_SafeHeight;
    double importNCDrill_StartHeight;
    double importNCDrill_CutHeight;
    int32_t importNCDrill_UseToolChange;
    int32_t importNCDrill_UseSpindle;
    int32_t importNCDrill_UseFlood;
    int32_t importNCDrill_UseMist;
    int32_t importNCDrill_Mirror;
    double importNCDrill_PCBSizeX;
    double importNCDrill_PCBSizeY;
};

static_assert(std::is_standard_layout_v<SettingsData>, "the record is read at fixed offsets");
static_assert(std::is_trivially_copyable_v<SettingsData>, "the record is copied byte for byte");

// The one live record; zero-filled until the settings are loaded.
extern SettingsData theSettings;

// Text of a UTF-16 field up to its terminating zero. Unpaired surrogates read
// as U+FFFD.
juce::String GetSettingText(const char16_t* field, size_t capacity);

// Stores text into a UTF-16 field: at most maxUnits code units (and never more
// than capacity - 1), never splitting a surrogate pair, and zero-fills the rest
// of the field so that equal texts give equal bytes.
void SetSettingText(char16_t* field, size_t capacity, const juce::String& text, size_t maxUnits);

template <size_t N>
juce::String GetSettingText(const char16_t (&field)[N])
{
    return GetSettingText(field, N);
}

template <size_t N>
void SetSettingText(char16_t (&field)[N], const juce::String& text)
{
    SetSettingText(field, N, text, N - 1);
}
