// Work and machine coordinates, the target of a move from its axis and polar
// words, and the tool-table and spindle look-ups of the utility object.
#include "interpreter/exec/Utils.h"

#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <cmath>

namespace Interpreter {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;
constexpr double kMmPerInch = 25.4;

bool AnglePresent(double degrees)
{
    return std::fabs(degrees) >= kAnglePresent;
}

// Axis by axis, spelled out: every move adds several vectors.
AxisVector Sum(const AxisVector& a, const AxisVector& b)
{
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z, a.A + b.A, a.B + b.B, a.C + b.C, a.U + b.U, a.V + b.V, a.W + b.W};
}

AxisVector Difference(const AxisVector& a, const AxisVector& b)
{
    return a.Sub(b);
}

Vec3 XYZOf(const AxisVector& v)
{
    return {v.X, v.Y, v.Z};
}

Vec3 Plus(const Vec3& a, const Vec3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

// The centre shift C: X, Y, Z of tool + G92 + G52 offsets (only the three
// axes it needs, summed in the order of the nine-axis sums elsewhere).
Vec3 CentreShift(const ModalState& m)
{
    const AxisVector& tool = m.toolOffsets;
    const AxisVector& work = m.workOffsets;
    const AxisVector& axis = m.axisOffsets;
    return {(tool.X + work.X) + axis.X, (tool.Y + work.Y) + axis.Y, (tool.Z + work.Z) + axis.Z};
}

void RotateXY(AxisVector& p, double degrees)
{
    const double a = degrees * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double x = p.X * c - p.Y * s;
    const double y = p.X * s + p.Y * c;
    p.X = x;
    p.Y = y;
}

void ScaleAbout(AxisVector& p, const Vec3& centre, const Vec3& factors)
{
    p.X = (p.X - centre.x) * factors.x + centre.x;
    p.Y = (p.Y - centre.y) * factors.y + centre.y;
    p.Z = (p.Z - centre.z) * factors.z + centre.z;
}

void UnscaleAbout(AxisVector& p, const Vec3& centre, const Vec3& factors)
{
    p.X = (p.X - centre.x) / factors.x + centre.x;
    p.Y = (p.Y - centre.y) / factors.y + centre.y;
    p.Z = (p.Z - centre.z) / factors.z + centre.z;
}

// The scaling and G68 rotation of a conversion, both about their centre
// plus the centre shift.
struct Frame {
    Vec3 scaleCentre;
    Vec3 scaleFactors;
    Vec3 rotationCentre;
};

Frame FrameOf(const ModalState& m)
{
    const Vec3 shift = CentreShift(m);
    return {Plus(m.scaleCentre.UnsetToZero(), shift), m.scaleFactors.UnsetToOne(),
            Plus(m.rotationCentre.UnsetToZero(), shift)};
}

// Steps shared by ToMachine and the target computation: from the point with
// the G52 offsets applied to the point before the program transformation.
void ForwardFromAxisOffsets(const ModalState& m, const Frame& f, AxisVector& p)
{
    ScaleAbout(p, f.scaleCentre, f.scaleFactors);
    if (AnglePresent(m.rotationAngle))
        RotateInPlane(m.plane, p, f.rotationCentre, m.rotationAngle);
    if (AnglePresent(m.coordinateSystemRotation))
        RotateXY(p, m.coordinateSystemRotation);
    p = Sum(p, m.coordinateSystemOffsets);
}

// The inverse: from the point before the program transformation back to the
// point with the G52 offsets applied.
void InverseToAxisOffsets(const ModalState& m, const Frame& f, AxisVector& p)
{
    p = Difference(p, m.coordinateSystemOffsets);
    if (AnglePresent(m.coordinateSystemRotation))
        RotateXY(p, -m.coordinateSystemRotation);
    if (AnglePresent(m.rotationAngle))
        RotateInPlane(m.plane, p, f.rotationCentre, -m.rotationAngle);
    UnscaleAbout(p, f.scaleCentre, f.scaleFactors);
}

// Axis indices of the plane's first and second axes (XY, YZ, ZX).
void PlaneAxes(int plane, int& first, int& second)
{
    switch (plane) {
    case 1: first = 1; second = 2; break;
    case 2: first = 2; second = 0; break;
    default: first = 0; second = 1; break;
    }
}

// The machine target of a move where neither rotation applies and no
// transformation changes a point: each axis then converts by itself. The
// operations and their order are those of the general chain in
// CalcTargetPosition, axis by axis, so the result is the same to the bit.
void MachineTargetAxisByAxis(const ModalState& m, const Frame& frame, const AxisVector& startMachine,
                             const AxisVector& words, AxisVector& machineTarget)
{
    const double centre[3] = {frame.scaleCentre.x, frame.scaleCentre.y, frame.scaleCentre.z};
    const double factor[3] = {frame.scaleFactors.x, frame.scaleFactors.y, frame.scaleFactors.z};
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const auto member = kAxisMembers[axis];
        const double coordinateSystem = m.coordinateSystemOffsets.*member;
        const double g52 = m.axisOffsets.*member;
        const bool scaled = axis < 3;
        // Back from the start to the point before the tool and G92 offsets.
        double unchanged = startMachine.*member - coordinateSystem;
        // A division by 1.0 changes no value: most programs scale nothing.
        if (scaled)
            unchanged = (factor[axis] == 1.0 ? unchanged - centre[axis] : (unchanged - centre[axis]) / factor[axis]) +
                        centre[axis];
        unchanged = unchanged - g52;
        const double word = words.*member;
        const auto forward = [&](double p) {
            p = p + g52;
            if (scaled)
                p = (p - centre[axis]) * factor[axis] + centre[axis];
            return p + coordinateSystem;
        };
        // An axis without a word moves from the start to the start: the one
        // conversion serves as both ends.
        const double round = forward(unchanged);
        const double direct =
            AxisVector::IsSet(word) ? forward(word + m.toolOffsets.*member + m.workOffsets.*member) : round;
        const double change = direct - round;
        const double from = startMachine.*member;
        machineTarget.*member = AxisVector::IsSet(from) && AxisVector::IsSet(change) ? from + change : direct;
    }
}

constexpr const char* kCalcTargetName = "Interpreter::UtilsCls::CalcTargetPosition";
constexpr const char* kCheckPolarName = "Interpreter::UtilsCls::CheckPolarWords";

} // namespace

void RotateInPlane(int plane, AxisVector& point, const Vec3& centre, double angleDegrees)
{
    const double a = angleDegrees * kDegToRad;
    const double c = std::cos(a);
    const double s = std::sin(a);
    const double dx = point.X - centre.x;
    const double dy = point.Y - centre.y;
    const double dz = point.Z - centre.z;
    switch (plane) {
    case 0:
        point.X = centre.x + dx * c - dy * s;
        point.Y = centre.y + dx * s + dy * c;
        break;
    case 1:
        point.Y = centre.y + dy * c - dz * s;
        point.Z = centre.z + dy * s + dz * c;
        break;
    case 2:
        point.Z = centre.z + dz * c - dx * s;
        point.X = centre.x + dz * s + dx * c;
        break;
    default:
        break;
    }
}

AxisVector UtilsCls::ApplyTransformation(const AxisVector& point, bool forward) const
{
    // The identity is skipped: a matrix product would spread an unset X, Y
    // or Z into the other two.
    const Transformation& t = interp->transformation;
    if (!MatrixIsNotIdentity(t.matrix))
        return point;
    return forward ? TransformPoint(t.matrix, point) : t.ApplyInverse(point);
}

int UtilsCls::ToMachine(const AxisVector& work, AxisVector& machine, bool applyTransformation) const
{
    const ModalState& m = interp->runtime.modal;
    AxisVector p = Sum(Sum(Sum(work, m.toolOffsets), m.workOffsets), m.axisOffsets);
    ForwardFromAxisOffsets(m, FrameOf(m), p);
    if (applyTransformation && m.transformationEnabled == 1)
        p = ApplyTransformation(p, true);
    machine = p;
    return 0;
}

int UtilsCls::ToWork(const AxisVector& machine, AxisVector& work, bool applyTransformation) const
{
    const ModalState& m = interp->runtime.modal;
    AxisVector p = machine;
    if (applyTransformation && m.transformationEnabled == 1)
        p = ApplyTransformation(p, false);
    InverseToAxisOffsets(m, FrameOf(m), p);
    p = Difference(p, m.axisOffsets);
    p = Difference(p, m.workOffsets);
    p = Difference(p, m.toolOffsets);
    work = p;
    return 0;
}

int UtilsCls::CheckPolarWords(const AxisVector& axisWords, double polarAngleWord, double polarRadiusWord,
                              AxisVector& outAxisWords, double& outAngle, double& outRadius)
{
    const ModalState& m = interp->runtime.modal;
    outAxisWords = axisWords;
    outAngle = polarAngleWord;
    outRadius = polarRadiusWord;
    int first = 0;
    int second = 1;
    PlaneAxes(m.plane, first, second);
    double* const word1 = outAxisWords.AxisPtr(first);
    double* const word2 = outAxisWords.AxisPtr(second);
    const bool polarGiven = AxisVector::IsSet(outAngle) || AxisVector::IsSet(outRadius);

    if (!polarGiven) {
        if (m.polarMode != 1)
            return 0;
        // G16: the plane's first axis word is the radius, the second the angle.
        if (!AxisVector::IsSet(*word1) && !AxisVector::IsSet(*word2))
            return 0;
        outRadius = *word1;
        outAngle = *word2;
        *word1 = kAxisUnset;
        *word2 = kAxisUnset;
    }
    const int given = AxisVector::IsSet(*word1) ? first : AxisVector::IsSet(*word2) ? second : -1;
    if (given >= 0) {
        const char letter[2] = {GetAxisLetter(given), '\0'};
        return interp->error.LogError(1, kCheckPolarName, true, "Polar coordinates and %s word not allowed", letter);
    }
    return 0;
}

int UtilsCls::CalcTargetPosition(const AxisVector& startMachine, const AxisVector& startWork,
                                 const AxisVector& axisWords, double polarAngle, double& polarRadius,
                                 AxisVector& targetWords, AxisVector& machineTarget, AxisVector& workTarget,
                                 bool machineCoordinates, bool applyTransformation, int distanceMode,
                                 int rotaryDistanceMode)
{
    const ModalState& m = interp->runtime.modal;
    AxisVector t = axisWords;
    const bool incremental = (distanceMode == -1 ? m.distanceMode : distanceMode) != 0;
    const bool rotaryIncremental = (rotaryDistanceMode == -1 ? m.rotaryDistanceMode : rotaryDistanceMode) != 0;

    if (m.units == 1) {
        for (double* v : {&t.X, &t.Y, &t.Z, &t.U, &t.V, &t.W})
            *v *= kMmPerInch;
        polarRadius *= kMmPerInch;
    }
    const AxisVector& base = machineCoordinates ? startMachine : startWork;
    if (!machineCoordinates && m.latheDiameterMode == 1)
        t.X /= 2.0;
    if (incremental) {
        for (int axis : {0, 1, 2, 6, 7, 8})
            *t.AxisPtr(axis) += base.GetAxis(axis);
    }
    if (rotaryIncremental) {
        for (int axis : {3, 4, 5})
            *t.AxisPtr(axis) += base.GetAxis(axis);
    }

    const bool angleGiven = AxisVector::IsSet(polarAngle);
    const bool radiusGiven = AxisVector::IsSet(polarRadius);
    if (angleGiven || radiusGiven) {
        int first = 0;
        int second = 1;
        PlaneAxes(m.plane, first, second);
        double& p1 = *t.AxisPtr(first);
        double& p2 = *t.AxisPtr(second);
        const double b1 = base.GetAxis(first);
        const double b2 = base.GetAxis(second);
        if (!incremental) {
            double radius = polarRadius;
            double angle = polarAngle;
            if (!radiusGiven)
                radius = std::hypot(b1, b2);
            if (!angleGiven) {
                if (b1 == 0.0 && b2 == 0.0)
                    return interp->error.LogError(1, kCalcTargetName, true, "Polar angle is required if at origin");
                angle = std::atan2(b2, b1) * kRadToDeg;
            }
            p1 = radius * std::cos(angle * kDegToRad);
            p2 = radius * std::sin(angle * kDegToRad);
        } else if (m.polarMode == 1) {
            if (!radiusGiven)
                return interp->error.LogError(1, kCalcTargetName, true, "Polar distance is required if at origin");
            if (!angleGiven)
                return interp->error.LogError(1, kCalcTargetName, true, "Polar angle is required if at origin");
            p1 = b1 + polarRadius * std::cos(polarAngle * kDegToRad);
            p2 = b2 + polarRadius * std::sin(polarAngle * kDegToRad);
        } else {
            const double a0 = std::atan2(b2, b1);
            const double r0 = std::hypot(b1, b2);
            if (radiusGiven) {
                p1 = (r0 + polarRadius) * std::cos(a0);
                p2 = (r0 + polarRadius) * std::sin(a0);
            }
            if (angleGiven) {
                p1 = r0 * std::cos(a0 + polarAngle * kDegToRad);
                p2 = r0 * std::sin(a0 + polarAngle * kDegToRad);
            }
        }
    }
    targetWords = t;

    if (machineCoordinates) {
        machineTarget = t;
        machineTarget.FillUnset(startMachine);
        return ToWork(machineTarget, workTarget, true);
    }

    workTarget = t;
    workTarget.FillUnset(startWork);

    // The machine target: the start brought back to the point before the
    // tool and G92 offsets, the words put in, and the chain run forward.
    // It is computed as the start plus the change the words make, so that
    // an axis the words do not move keeps its machine position exactly
    // instead of picking up rounding from the conversions.
    const Frame frame = FrameOf(m);
    // An identity matrix changes no point (ApplyTransformation skips it):
    // it is tested once here, not at each of the three conversions.
    const bool transformed = m.transformationEnabled == 1 && MatrixIsNotIdentity(interp->transformation.matrix);
    if (!transformed && !AnglePresent(m.rotationAngle) && !AnglePresent(m.coordinateSystemRotation)) {
        MachineTargetAxisByAxis(m, frame, startMachine, t, machineTarget);
        return 0;
    }
    AxisVector start = startMachine;
    if (transformed)
        start = ApplyTransformation(start, false);
    AxisVector unchanged = start;
    InverseToAxisOffsets(m, frame, unchanged);
    unchanged = Difference(unchanged, m.axisOffsets);
    AxisVector moved = unchanged;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (AxisVector::IsSet(t.GetAxis(axis)))
            *moved.AxisPtr(axis) = t.GetAxis(axis) + m.toolOffsets.GetAxis(axis) + m.workOffsets.GetAxis(axis);
    }
    auto forward = [&](AxisVector p) {
        p = Sum(p, m.axisOffsets);
        ForwardFromAxisOffsets(m, frame, p);
        if (applyTransformation && transformed)
            p = ApplyTransformation(p, true);
        return p;
    };
    const AxisVector from = applyTransformation || !transformed ? startMachine : start;
    const AxisVector direct = forward(moved);
    const AxisVector round = forward(unchanged);
    for (int axis = 0; axis < kAxisCount; ++axis) {
        const double change = direct.GetAxis(axis) - round.GetAxis(axis);
        // Where the start is not known, only the direct value is a position.
        *machineTarget.AxisPtr(axis) = AxisVector::IsSet(from.GetAxis(axis)) && AxisVector::IsSet(change)
                                           ? from.GetAxis(axis) + change
                                           : direct.GetAxis(axis);
    }
    return 0;
}

int UtilsCls::GetWorkOrigin(AxisVector& origin, double& angle) const
{
    const ModalState& m = interp->runtime.modal;
    angle = m.rotationAngle + m.coordinateSystemRotation;
    AxisVector o = Sum(m.workOffsets, m.axisOffsets);
    const Vec3 shift = XYZOf(o);
    ScaleAbout(o, Plus(m.scaleCentre.UnsetToZero(), shift), m.scaleFactors.UnsetToOne());
    if (AnglePresent(m.rotationAngle))
        RotateInPlane(m.plane, o, Plus(m.rotationCentre.UnsetToZero(), shift), m.rotationAngle);
    if (AnglePresent(m.coordinateSystemRotation))
        RotateXY(o, m.coordinateSystemRotation);
    origin = Sum(o, m.coordinateSystemOffsets);
    return 0;
}

int UtilsCls::GetToolDiameter(int toolNumber, double& diameter) const
{
    const ToolRecord* tool = interp->setup.toolTable.Get(toolNumber);
    diameter = tool != nullptr ? tool->D : 0.0;
    return 0;
}

int UtilsCls::GetToolOffsets(int toolNumber, AxisVector& offsets) const
{
    if (const ToolRecord* tool = interp->setup.toolTable.Get(toolNumber))
        offsets = tool->offsets;
    return 0;
}

double UtilsCls::GetSyncSpindleSpeed() const
{
    const MachineState* const state = theMachineState;
    const int source = theSettings.displaySpindleRPM;
    if (source == 1)
        return state != nullptr ? state->spindleidx_rpm : 0.0;
    if (source == 2)
        return state != nullptr ? state->spindle_rpm * state->spindle_dir : 0.0;
    return interp->runtime.modal.spindleSpeed;
}

double UtilsCls::ToMillimeters(double value) const
{
    return interp->runtime.modal.units == 1 ? value * kMmPerInch : value;
}

} // namespace Interpreter
