#pragma once
// The interpreter's utility object: conversions between machine and work
// coordinates through every offset, rotation, scaling and the program
// transformation of the modal state, the target of a move from its axis and
// polar words, tool-table look-ups, and the access to system parameters.
#include "core/AxisVector.h"

#include <cstdint>

namespace Interpreter {

class InterpCls;

// An angle (degrees) counts as present from this magnitude on.
inline constexpr double kAnglePresent = 1e-13;

// Rotates X, Y, Z of point about centre by angle degrees in the plane 0 XY,
// 1 YZ, 2 ZX; any other plane leaves the point unchanged.
void RotateInPlane(int plane, AxisVector& point, const Vec3& centre, double angleDegrees);

class UtilsCls {
public:
    explicit UtilsCls(InterpCls* interpreter) : interp(interpreter) {}
    UtilsCls(const UtilsCls&) = delete;
    UtilsCls& operator=(const UtilsCls&) = delete;

    // Machine to work coordinates: the inverse of ToMachine, step by step.
    // Unset components stay unset. Returns 0.
    int ToWork(const AxisVector& machine, AxisVector& work, bool applyTransformation) const;
    // Work to machine coordinates: tool, G92 and G52 offsets, G51 scaling,
    // G68 rotation, the system's rotation R and offsets, then the program
    // transformation when applyTransformation is set and M55 is on. Returns 0.
    int ToMachine(const AxisVector& work, AxisVector& machine, bool applyTransformation) const;

    // The target of a move. axisWords are the line's axis words (unset where
    // not given, program units); polarAngle and polarRadius the polar words
    // (NaN when absent; the radius is converted to millimetres in place).
    // distanceMode and rotaryDistanceMode override the modal ones unless -1.
    // Gives the target words (millimetres, unset where no word), the machine
    // target and the work target. 0, or 1 after an error message.
    int CalcTargetPosition(const AxisVector& startMachine, const AxisVector& startWork, const AxisVector& axisWords,
                           double polarAngle, double& polarRadius, AxisVector& targetWords,
                           AxisVector& machineTarget, AxisVector& workTarget, bool machineCoordinates,
                           bool applyTransformation, int distanceMode = -1, int rotaryDistanceMode = -1);

    // Copies the axis and polar words to the outputs; under G16 without polar
    // words the plane's two axis words become radius and angle. 0, or 1 after
    // "Polar coordinates and %s word not allowed".
    int CheckPolarWords(const AxisVector& axisWords, double polarAngleWord, double polarRadiusWord,
                        AxisVector& outAxisWords, double& outAngle, double& outRadius);

    // The machine position of the work origin and the angle of the work frame
    // (G68 plus R), without tool offsets and program transformation.
    int GetWorkOrigin(AxisVector& origin, double& angle) const;

    // Diameter of tool 0..300 (0 for any other number).
    int GetToolDiameter(int toolNumber, double& diameter) const;
    // Offsets of tool 0..300; for any other number offsets is left untouched.
    int GetToolOffsets(int toolNumber, AxisVector& offsets) const;

    // Spindle speed of synchronised moves, by the setting displaySpindleRPM:
    // 1 the index sensor's speed, 2 the encoder's speed times its direction,
    // otherwise the programmed speed.
    double GetSyncSpindleSpeed() const;

    // value * 25.4 in inch mode, else value.
    double ToMillimeters(double value) const;

    // The current value of a system id; 0 for ids without a source.
    double GetLookupParam(int32_t systemId);
    // Writes a system id: 0 done, 1 a value the id does not accept, -1 the id
    // cannot be written, another value the error of the command it issued.
    int SetLookupParam(int32_t systemId, double value);

    // The program transformation of a point (forward: program to machine).
    AxisVector ApplyTransformation(const AxisVector& point, bool forward) const;

    InterpCls* interp;
};

} // namespace Interpreter
