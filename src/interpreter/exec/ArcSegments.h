#pragma once
// Splits an arc or helix into straight chords: prepared once per arc, it then
// yields the chord end points one after another, the last being exactly the
// arc's end point. Used where an arc has to leave as lines (transformed or
// unevenly scaled arcs) and to draw arcs for the segment callback.
#include "core/AxisVector.h"

namespace Interpreter {

// Upper bound of the chord count: tiny tolerances against huge radii would
// otherwise overflow the count (and take forever to walk).
inline constexpr int kMaxArcSegments = 10000000;

struct ArcSegmenter {
    AxisVector endPoint;     // returned unchanged by the last step
    AxisVector startOffset;  // X Y Z: start minus centre; A to W: the start position
    Vec3 centre;
    AxisVector ratePerRadian; // X Y Z: helix advance, A to W: end minus start; per radian of sweep
    Vec3 axis;               // unit rotation axis
    double direction;        // +1 or -1: the sign of the sweep
    double sweep;            // absolute sweep, radians
    double currentAngle;
    double stepAngle;
    int stepCounter;
    int segmentCount;

    // Prepares the arc from start to end about centre; angle is the signed
    // sweep (positive counter-clockwise about axis, right-hand rule), advance
    // the helix travel over the whole arc (along the axis). Returns the chord
    // count; below 1 means no chords: the first Next gives the end point.
    int InitArc(const AxisVector& start, const AxisVector& end, const Vec3& centreXYZ, const Vec3& advance,
                const Vec3& rotationAxis, double angle, double radius, double tolerance);

    // The same from the fields of an arc motion record: the start is end
    // minus displacement.
    int InitFromMotionCmd(const AxisVector& end, const AxisVector& displacement, const Vec3& centreXYZ,
                          const Vec3& advance, const Vec3& rotationAxis, double angle, double radius,
                          double tolerance);

    // Writes the next chord end point; true when it is the last one (the
    // arc's end point exactly).
    bool Next(AxisVector& out);
};

} // namespace Interpreter
