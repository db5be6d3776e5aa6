#pragma once
// Everything a G-code program has switched on and left on. Lengths are
// millimetres and angles degrees whatever the program's units; an unset
// double is NaN. A plain record: copied whole (operator=), no owned memory.
#include "core/AxisVector.h"

#include <cstdint>
#include <type_traits>

namespace Interpreter {

inline constexpr int kOutputCount = 8;       // outputs 1 to 8
inline constexpr int kMotionModeNone = 800;  // G80 times 10

struct ModalState {
    int32_t units;               // 0 mm (G21, G71), 1 inch (G20, G70)
    int32_t plane;               // 0 XY (G17), 1 YZ (G19), 2 ZX (G18)
    int32_t distanceMode;        // 0 absolute (G90), 1 incremental (G91), X Y Z U V W
    int32_t arcDistanceMode;     // I J K: 0 absolute (G90.1), 1 incremental (G91.1)
    int32_t rotaryDistanceMode;  // A B C: 0 absolute (G90.2), 1 incremental (G91.2)
    int32_t polarMode;           // 0 off (G15), 1 on (G16)
    int32_t cycleReturnMode;     // non-zero G98 (initial level), 0 G99 (R level)
    int32_t feedMode;            // 0 per minute (G94), 1 inverse time (G93), 2 per revolution (G95)
    double feedPerMinute;        // mm/min
    double feedInverseTime;
    double feedPerRevolution;    // mm per revolution
    int32_t spindleMode;         // 0 rpm (G97), 1 constant surface speed (G96)
    double spindleSpeed;         // rpm
    double surfaceSpeed;         // S of G96
    double maxSpindleSpeed;      // limit given with G96; NaN when none
    int32_t selectedTool;        // 0..300, chosen by T
    int32_t currentTool;         // 0..300, in the spindle
    double selectedToolDiameter;
    AxisVector selectedToolOffsets;
    double currentToolDiameter;
    AxisVector currentToolOffsets;
    int32_t spindle;             // 0 stopped (M5), 1 clockwise (M3), 2 counter-clockwise (M4)
    int32_t mist;                // 1 on (M7)
    int32_t flood;               // 1 on (M8)
    uint32_t outputs;            // bit 0 = output 1
    bool outputPinOn[kOutputCount];
    double outputPwmFrequency[kOutputCount]; // 0 while the duty is 0
    double outputPwmDuty[kOutputCount];
    int32_t feedOverrideEnabled;    // M48/M49/M50
    int32_t spindleOverrideEnabled; // M48/M49/M51
    int32_t pauseEnabled;           // M53
    int32_t thcEnabled;             // M54
    int32_t transformationEnabled;  // M55: the program transformation is applied
    int32_t warpEnabled;            // M56
    int32_t customScriptsEnabled;   // M57
    int32_t coordinateSystem;       // active system 1..300
    AxisVector coordinateSystemOffsets;
    double coordinateSystemRotation; // R of the active system, degrees, XY about its origin
    AxisVector workOffsets;          // G92
    AxisVector toolOffsets;          // G43 family
    int32_t latheDiameterMode;       // 1 X words are diameters (G7), 0 radii (G8)
    AxisVector axisOffsets;          // G52
    Vec3 scaleCentre;                // G51; unset components count as 0
    Vec3 scaleFactors;               // G51; unset components count as 1
    Vec3 rotationCentre;             // G68; unset components count as 0
    double rotationAngle;            // G68, degrees, in plane; 0 off
    int32_t cutterCompensation;      // 0 off (G40), 1 left (G41), 2 right (G42)
    double cutterCompensationDiameter;
    int32_t pathMode;                // 1 exact path (G61), 0 blending (G64)
    double blendTolerance;           // G64 P
    double mergeTolerance;           // G64 Q
    AxisVector home1;                // G28, G28.1; machine coordinates
    AxisVector home2;                // G30, G30.1; machine coordinates
    int32_t motionMode;              // motion G code times 10; 800 none

    // Every field to its default, reading the settings units, speedFeed,
    // speedSpindle, motionBlendTolerance (the largest of the three) and
    // motionCAMTolerance at the moment of the call.
    void Init();
};

static_assert(std::is_trivially_copyable_v<ModalState>, "the modal state is copied whole");

} // namespace Interpreter
