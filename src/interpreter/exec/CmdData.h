#pragma once
// One command for the executor's dispatcher: the type, the program line it
// comes from and the type's arguments. Line execution builds one per active
// code of a line; writes of system parameters and the transformation dialogs
// build them too, so a value set from outside takes the same road as the
// G-code that sets it.
//
// A plain value without owned memory, built on the caller's stack. Value
// arguments are NaN when their word was not given, axis vectors unset where
// no axis word was given.
#include "core/AxisVector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Interpreter {

enum CmdType : int32_t {
    kCmdNone = 0,                 // accepted, does nothing
    kCmdDummy = 1,                // marker record carrying the line
    kCmdProgramBegin = 2,
    kCmdProgramEnd = 3,           // intValue: the result that ended the run
    kCmdStopAndSync = 4,          // G9
    kCmdPause = 5,                // pause
    kCmdUnits = 6,                // intValue: 1 inch, 0 mm
    kCmdPlane = 7,                // intValue: 0 XY, 1 YZ, 2 ZX
    kCmdDistanceMode = 8,         // intValue: 0 absolute, 1 incremental
    kCmdArcDistanceMode = 9,      // intValue
    kCmdRotaryDistanceMode = 10,  // intValue
    kCmdPolarMode = 11,           // intValue
    kCmdCycleReturnMode = 12,     // intValue: 1 G98, 0 G99
    kCmdFeedMode = 13,            // intValue: 0 per minute, 1 inverse time, 2 per revolution
    kCmdFeedSpeed = 14,           // doubleValue: F
    kCmdSpindleMode = 15,         // spindleMode
    kCmdSpindleSpeed = 16,        // doubleValue: S
    kCmdToolSelect = 17,          // intValue: T
    kCmdToolCurrent = 18,         // intValue: tool
    kCmdToolChange = 19,          // M6
    kCmdToolSet = 20,             // intValue: M61 Q
    kCmdSpindle = 21,             // intValue: 1 M3, 2 M4, 0 M5
    kCmdMist = 22,                // intValue
    kCmdFlood = 23,               // intValue
    kCmdInputWait = 24,           // intValue: input 1..8
    kCmdOutput = 25,              // output
    kCmdOutputPWM = 26,           // outputPWM
    kCmdOutputRCServo = 27,       // rcServo
    kCmdOutputSPI = 28,           // outputSPI
    kCmdOutputSPIpin = 29,        // outputSPIpin
    kCmdOutputSPIparam = 30,      // outputSPIparam
    kCmdOutputTX = 31,            // intValue: the value
    kCmdOutputTXparam = 32,       // outputTXparam
    kCmdOutputI2C = 33,           // outputI2C
    kCmdOutputI2Cparam = 34,      // outputI2Cparam
    kCmdInput = 35,               // input
    kCmdInputSPI = 36,            // inputSPI
    kCmdInputSPIpin = 37,         // inputSPIpin
    kCmdInputAux = 38,            // input (aux input 1..4, target)
    kCmdFeedOverrideEnable = 39,  // intValue
    kCmdSpindleOverrideEnable = 40, // intValue
    kCmdPauseEnable = 41,         // intValue
    kCmdTHCEnable = 42,           // intValue
    kCmdTransformationEnable = 43, // intValue
    kCmdWarpEnable = 44,          // intValue
    kCmdCustomScriptsEnable = 45, // intValue
    kCmdSetMachinePosition = 46,  // axes
    kCmdSetToolTable = 47,        // setToolTable
    kCmdSetCoordinateSystem = 48, // setCoordinateSystem
    kCmdSetTransformation = 49,   // transformation
    kCmdCoordinateSystem = 50,    // intValue: system 1..300
    kCmdWorkOffset = 51,          // workOffset
    kCmdToolOffset = 52,          // axes
    kCmdLatheDiameterMode = 53,   // intValue
    kCmdAxisOffset = 54,          // axes
    kCmdAxisScale = 55,           // axisScale
    kCmdAxisRotation = 56,        // axisRotation
    kCmdCutterCompensation = 57,  // cutterCompensation
    kCmdBlendMode = 58,           // blendMode
    kCmdDwell = 59,               // dwell
    kCmdHomeSet = 60,             // home
    kCmdHomeGoTo = 61,            // home
    kCmdCycleCancel = 62,         // intValue: motion code (G80: 800)
    kCmdMoveRapid = 63,           // move
    kCmdMoveLine = 64,            // move
    kCmdMoveArc = 65,             // arc
    kCmdMoveCubicSpline = 66,     // cubicSpline
    kCmdMoveQuadraticSpline = 67, // quadraticSpline
    kCmdMoveNURBSSplineAdd = 68,  // nurbsAdd
    kCmdMoveNURBSSpline = 69,     // nurbsEnd
    kCmdMoveCircle = 70,          // circle
    kCmdMoveSynch = 71,           // synch
    kCmdMoveProbe = 72,           // probe
    kCmdCycle = 73,               // cycle
};

inline constexpr int32_t kCmdTypeLast = kCmdCycle;

struct CmdPauseArgs {
    uint8_t optional;   // 1 M1 (optional stop), 0 M0
};

struct CmdSpindleModeArgs {
    int32_t mode;       // 1 constant surface speed (G96), 0 rpm (G97)
    double D;           // maximum spindle speed of G96
};

struct CmdOutputArgs {
    int32_t output;     // 0 all, 1..8
    int32_t value;
};

struct CmdOutputPWMArgs {
    int32_t output;
    double frequency;   // Q
    double duty;        // E, 50 when absent
};

struct CmdRCServoArgs {
    int32_t output;
    double position;    // R, 0..100
};

struct CmdOutputSPIArgs {
    int32_t channel;    // H
    int32_t value;      // Q
    int32_t size;       // L, -1 automatic
};

struct CmdOutputSPIpinArgs {
    int32_t channel;    // H
    int32_t pin;        // P
    uint8_t state;      // Q > 0
    int32_t size;       // L, 1 when absent
};

struct CmdOutputSPIparamArgs {
    int32_t channel;    // H
    int32_t first;      // Q: first numbered parameter
    int32_t count;      // E
    int32_t size;       // L, E when absent
};

struct CmdOutputTXparamArgs {
    int32_t first;      // Q
    int32_t count;      // E
};

struct CmdOutputI2CArgs {
    int32_t address;    // H
    int32_t value;      // Q
};

struct CmdOutputI2CparamArgs {
    int32_t address;    // H
    int32_t first;      // Q
    int32_t count;      // E
    int32_t replyParam; // R
    int32_t replyCount; // D
};

struct CmdInputArgs {
    int32_t input;      // P: 0 all (M67), aux input 1..4 (M69)
    int32_t target;     // Q: numbered parameter receiving the reply
};

struct CmdInputSPIArgs {
    int32_t channel;    // H
    int32_t target;     // Q
    int32_t count;      // E when above 1, else 1
};

struct CmdInputSPIpinArgs {
    int32_t channel;    // H
    int32_t pin;        // P
    int32_t target;     // Q
};

struct CmdAxesArgs {
    AxisVector axes;
};

struct CmdSetToolTableArgs {
    int32_t tool;
    AxisVector offsets;
    double diameter;
    double I;
    double J;
};

struct CmdSetCoordinateSystemArgs {
    int32_t system;     // 1..300
    AxisVector offsets;
    double rotation;    // R
};

// G10 L3: x' = D.x + E.y + F, y' = I.x + J.y + K.
struct CmdTransformationArgs {
    int32_t P;          // rounded P; carried along, the matrix does not use it
    double values[6];   // D E F I J K
};

struct CmdWorkOffsetArgs {
    AxisVector axes;
    uint8_t cancelForm;         // G92.1
    uint8_t machineCoordinates; // G53 on the line
};

struct CmdAxisScaleArgs {
    Vec3 centre;
    Vec3 factors;
};

struct CmdAxisRotationArgs {
    Vec3 centre;
    double angle;       // degrees
};

struct CmdCutterCompensationArgs {
    int32_t side;       // 0 off, 1 left, 2 right
    double diameter;
};

struct CmdBlendModeArgs {
    int32_t mode;       // 1 exact stop, 0 blending
    double P;           // blend tolerance
    double Q;           // merge tolerance
};

struct CmdDwellArgs {
    double seconds;
    uint8_t flag;
};

struct CmdHomeArgs {
    int32_t home;               // 1 G28/G28.1, 2 G30/G30.1
    AxisVector axes;            // intermediate point (G28, G30) or values (G28.1, G30.1)
    uint8_t machineCoordinates;
};

// G0 and G1.
struct CmdMoveArgs {
    int32_t code;               // motion code times 10; -1 leaves the modal motion
    AxisVector axes;
    double polarDistance;
    double polarAngle;
    uint8_t machineCoordinates;
    double speed;               // explicit speed per second; NaN from G-code
    double F;
};

struct CmdArcArgs {
    int32_t code;
    AxisVector axes;
    double polarDistance;
    double polarAngle;
    uint8_t clockwise;          // G2
    Vec3 ijk;
    double R;
    int32_t turns;              // P, 1 when absent
    uint8_t machineCoordinates;
    double F;
};

struct CmdCubicSplineArgs {
    AxisVector axes;
    Vec3 ijk;
    Vec3 pqr;
    uint8_t machineCoordinates;
};

struct CmdQuadraticSplineArgs {
    AxisVector axes;
    Vec3 ijk;
    uint8_t machineCoordinates;
};

struct CmdNURBSAddArgs {
    AxisVector axes;
    double P;                   // weight
    double L;                   // order
    uint8_t machineCoordinates;
};

struct CmdNURBSEndArgs {
    uint8_t machineCoordinates;
};

struct CmdCircleArgs {
    uint8_t clockwise;          // G12
    double I;
    double J;
    double P;                   // step-over
    double Q;                   // start radius
    uint8_t arcLead;            // H > 0
    uint8_t machineCoordinates;
};

struct CmdSynchArgs {
    int32_t code;
    AxisVector axes;
    double pitch;               // F of G32, K of G33 and G33.1
    uint8_t rigidTapping;       // G33.1
    uint8_t machineCoordinates;
};

struct CmdProbeArgs {
    int32_t code;
    AxisVector axes;
    int32_t kind;               // 1..5 G38.1..G38.5, 2 G31
    int32_t value;              // P of G31, else 0
    uint8_t machineCoordinates;
    double F;
};

// The thirteen cycle words in record order; NaN when not given.
struct CmdCycleArgs {
    int32_t code;               // 121, 131, 730, 810..890 (G code times 10)
    double X, Y, Z, R, Q, P, L, D, E, H, I, J, K;
    uint8_t machineCoordinates;
};

struct CmdData {
    // Zero-filled arguments.
    CmdData() : type(kCmdNone), line(-1) { ZeroArguments(); }
    CmdData(int32_t commandType, int32_t programLine) : type(commandType), line(programLine)
    {
        ZeroArguments();
    }

    int32_t type;   // CmdType, 0..73
    int32_t line;   // program line counted from 0; -1 for text that is not the program

    union Args {
        int32_t intValue;
        double doubleValue;
        CmdPauseArgs pause;
        CmdSpindleModeArgs spindleMode;
        CmdOutputArgs output;
        CmdOutputPWMArgs outputPWM;
        CmdRCServoArgs rcServo;
        CmdOutputSPIArgs outputSPI;
        CmdOutputSPIpinArgs outputSPIpin;
        CmdOutputSPIparamArgs outputSPIparam;
        CmdOutputTXparamArgs outputTXparam;
        CmdOutputI2CArgs outputI2C;
        CmdOutputI2CparamArgs outputI2Cparam;
        CmdInputArgs input;
        CmdInputSPIArgs inputSPI;
        CmdInputSPIpinArgs inputSPIpin;
        CmdAxesArgs axes;
        CmdSetToolTableArgs setToolTable;
        CmdSetCoordinateSystemArgs setCoordinateSystem;
        CmdTransformationArgs transformation;
        CmdWorkOffsetArgs workOffset;
        CmdAxisScaleArgs axisScale;
        CmdAxisRotationArgs axisRotation;
        CmdCutterCompensationArgs cutterCompensation;
        CmdBlendModeArgs blendMode;
        CmdDwellArgs dwell;
        CmdHomeArgs home;
        CmdMoveArgs move;
        CmdArcArgs arc;
        CmdCubicSplineArgs cubicSpline;
        CmdQuadraticSplineArgs quadraticSpline;
        CmdNURBSAddArgs nurbsAdd;
        CmdNURBSEndArgs nurbsEnd;
        CmdCircleArgs circle;
        CmdSynchArgs synch;
        CmdProbeArgs probe;
        CmdCycleArgs cycle;
    } args;

private:
    // Eight bytes a store, unrolled: every line makes a command or more, and
    // a block fill of this size becomes a string instruction that costs
    // more to start than the stores themselves.
    void ZeroArguments()
    {
        static_assert(sizeof args % sizeof(std::uint64_t) == 0, "the arguments are whole words");
        constexpr std::uint64_t zero = 0;
        auto* const bytes = reinterpret_cast<unsigned char*>(&args);
#pragma GCC unroll 32
        for (std::size_t at = 0; at < sizeof args; at += sizeof zero)
            std::memcpy(bytes + at, &zero, sizeof zero);
    }
};

static_assert(std::is_trivially_copyable_v<CmdData>, "a command record is a plain value");

} // namespace Interpreter
