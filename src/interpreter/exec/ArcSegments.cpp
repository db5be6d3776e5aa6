#include "interpreter/exec/ArcSegments.h"

#include <cmath>

namespace Interpreter {

namespace {

// The chord count and step for an arc of radius and sweep: each step keeps
// radius * (1 - cos step) within the tolerance. No chords when the radius is
// not above the tolerance or the count does not come out positive and finite.
void PlanSteps(double sweep, double radius, double tolerance, int& count, double& step)
{
    count = 0;
    step = sweep;
    if (!(radius > tolerance) || !(tolerance > 0.0))
        return;
    double largestStep = std::acos(1.0 - tolerance / radius);
    // Where 1 - tolerance / radius rounds to 1 the same angle, written as
    // 2 asin(sqrt(tolerance / 2 radius)), keeps its precision; the count is
    // then bounded below instead of coming out infinite.
    if (!(largestStep > 0.0))
        largestStep = 2.0 * std::asin(std::sqrt(tolerance / (2.0 * radius)));
    const double steps = std::ceil(sweep / largestStep);
    if (!std::isfinite(steps) || !(steps >= 1.0))
        return;
    const double bounded = steps > kMaxArcSegments ? double(kMaxArcSegments) : steps;
    count = int(bounded);
    step = sweep / bounded;
}

} // namespace

int ArcSegmenter::InitArc(const AxisVector& start, const AxisVector& end, const Vec3& centreXYZ,
                          const Vec3& advance, const Vec3& rotationAxis, double angle, double radius,
                          double tolerance)
{
    endPoint = end;
    startOffset = start;
    startOffset.X = start.X - centreXYZ.x;
    startOffset.Y = start.Y - centreXYZ.y;
    startOffset.Z = start.Z - centreXYZ.z;
    centre = centreXYZ;
    axis = rotationAxis;
    if (angle < 0.0) {
        direction = -1.0;
        sweep = -angle;
    } else {
        direction = 1.0;
        sweep = angle;
    }

    // A zero (or NaN) sweep has no chords; its rate stays 0 instead of
    // dividing by zero.
    const double perRadian = sweep > 0.0 ? 1.0 / sweep : 0.0;
    ratePerRadian.X = advance.x * perRadian;
    ratePerRadian.Y = advance.y * perRadian;
    ratePerRadian.Z = advance.z * perRadian;
    for (int i = 3; i < kAxisCount; ++i)
        *ratePerRadian.AxisPtr(i) = (end.GetAxis(i) - start.GetAxis(i)) * perRadian;

    currentAngle = 0.0;
    stepCounter = 0;
    PlanSteps(sweep, radius, tolerance, segmentCount, stepAngle);
    return segmentCount;
}

int ArcSegmenter::InitFromMotionCmd(const AxisVector& end, const AxisVector& displacement, const Vec3& centreXYZ,
                                    const Vec3& advance, const Vec3& rotationAxis, double angle, double radius,
                                    double tolerance)
{
    AxisVector start;
    for (int i = 0; i < kAxisCount; ++i)
        *start.AxisPtr(i) = end.GetAxis(i) - displacement.GetAxis(i);
    return InitArc(start, end, centreXYZ, advance, rotationAxis, angle, radius, tolerance);
}

bool ArcSegmenter::Next(AxisVector& out)
{
    ++stepCounter;
    currentAngle += stepAngle;
    if (stepCounter >= segmentCount) {
        currentAngle = sweep;
        out = endPoint;
        return true;
    }

    const double theta = currentAngle * direction;
    const double c = std::cos(theta);
    const double s = std::sin(theta);
    const double t = 1.0 - c;
    const double kx = axis.x;
    const double ky = axis.y;
    const double kz = axis.z;
    const double vx = startOffset.X + currentAngle * ratePerRadian.X;
    const double vy = startOffset.Y + currentAngle * ratePerRadian.Y;
    const double vz = startOffset.Z + currentAngle * ratePerRadian.Z;

    // Rodrigues' rotation of v about the unit axis by theta.
    out.X = (c + kx * kx * t) * vx + (kx * ky * t - kz * s) * vy + (kx * kz * t + ky * s) * vz + centre.x;
    out.Y = (kx * ky * t + kz * s) * vx + (c + ky * ky * t) * vy + (ky * kz * t - kx * s) * vz + centre.y;
    out.Z = (kx * kz * t - ky * s) * vx + (ky * kz * t + kx * s) * vy + (c + kz * kz * t) * vz + centre.z;
    for (int i = 3; i < kAxisCount; ++i)
        *out.AxisPtr(i) = startOffset.GetAxis(i) + currentAngle * ratePerRadian.GetAxis(i);
    return false;
}

} // namespace Interpreter
