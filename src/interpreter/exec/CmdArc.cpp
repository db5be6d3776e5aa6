// Arcs and helices (centre and radius forms, extra turns) and the full circle
// and circular pocket of G12 and G13. An arc leaves as one arc record, or as
// chord lines where a transformation, the warp or uneven scaling would bend
// it out of a circle.
#include "interpreter/exec/ArcSegments.h"
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/Transformation.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kArcName = "Interpreter::LineExecCls::Cmd_MoveArc";
constexpr const char* kCircleName = "Interpreter::LineExecCls::Cmd_MoveCircle";
constexpr double kTwoPi = 2.0 * kPi;
constexpr double kSamePointTolerance = 1e-13;
constexpr double kReachTolerance = 1e-4;
constexpr double kMinRadius = 1e-4;
constexpr double kRadiusMismatchAbsolute = 2.8284271247461903;
constexpr double kRadiusMismatchRelative = 0.028284271247461905;
constexpr double kScaleDifference = 1e-13;
constexpr double kMaxPocketRings = 100000;

const char* const kPlaneNames[3] = {"XY", "YZ", "ZX"};
const char* const kCentreLetters[3] = {"I", "J", "K"};
const char* const kAxisLetters[3] = {"X", "Y", "Z"};

// The plane's first, second and normal component (XY: 0 1 2, YZ: 1 2 0, ZX: 2 0 1).
int PlaneComponent(int plane, int which)
{
    return (plane + which) % 3;
}

double Component(const Vec3& v, int index)
{
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

Vec3 XYZ(const AxisVector& v)
{
    return {v.X, v.Y, v.Z};
}

AxisVector WithXYZ(AxisVector v, const Vec3& xyz)
{
    v.X = xyz.x;
    v.Y = xyz.y;
    v.Z = xyz.z;
    return v;
}

// A vector of the plane's own coordinates turned back into X, Y, Z.
Vec3 OutOfPlane(Vec3 v, int plane)
{
    return v.CycleXYZ(-plane);
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vec3 Minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

// The program's rotations of a direction: G68 in the plane, then the
// coordinate system's own rotation about Z.
Vec3 RotateLikeProgram(const ModalState& modal, const Vec3& v)
{
    AxisVector p;
    p.Zero();
    p = WithXYZ(p, v);
    const Vec3 origin = {0.0, 0.0, 0.0};
    if (std::fabs(modal.rotationAngle) >= kAnglePresent)
        RotateInPlane(modal.plane, p, origin, modal.rotationAngle);
    if (std::fabs(modal.coordinateSystemRotation) >= kAnglePresent)
        RotateInPlane(0, p, origin, modal.coordinateSystemRotation);
    return XYZ(p);
}

// The motion side follows an arc by its angles about the centre in the
// plane's own machine axes: a rotation of the program may turn the arc
// within that plane, but one that tilts it out of the plane (the coordinate
// system's rotation about Z under G18 or G19) or turns it over cannot be
// followed that way.
bool RotationTiltsPlane(const ModalState& modal, int plane)
{
    const Vec3 normal = OutOfPlane({0.0, 0.0, 1.0}, plane);
    return Dot(RotateLikeProgram(modal, normal), normal) < 1.0 - 1e-12;
}

struct ArcAngles {
    double start;
    double end;
    double sweep;
    double radius;
};

// Start and end angle of the arc in the frame of u and v, the radius, and
// the signed sweep: a clockwise arc (negative turns) runs down from the start
// angle, a counter-clockwise one up; equal angles make a full turn, and a
// count of two or more adds the further whole turns.
ArcAngles SweepOf(const Vec3& start, const Vec3& end, const Vec3& centre, const Vec3& u, const Vec3& v,
                  int signedTurns)
{
    const Vec3 s = Minus(start, centre);
    const Vec3 e = Minus(end, centre);
    ArcAngles a;
    a.start = std::atan2(Dot(v, s), Dot(u, s));
    double a1 = std::atan2(Dot(v, e), Dot(u, e));
    if (signedTurns < 0) {
        while (a.start <= a1 + 1e-12)
            a1 -= kTwoPi;
    } else {
        while (a.start >= a1 - 1e-12)
            a1 += kTwoPi;
    }
    const int extra = signedTurns >= 2 ? signedTurns - 1 : signedTurns < -1 ? signedTurns + 1 : 0;
    a.end = a1;
    a.sweep = extra * kTwoPi + (a1 - a.start);
    a.radius = std::hypot(Dot(u, s), Dot(v, s));
    return a;
}

// The centre of the radius form in plane coordinates: on the bisector of
// start and end, on the side that makes a positive R the short arc.
int RadiusFormCentre(InterpCls& interp, const AxisVector& S, const AxisVector& E, double R, bool clockwise,
                     Vec3& centre)
{
    if (std::fabs(S.X - E.X) < kSamePointTolerance && std::fabs(S.Y - E.Y) < kSamePointTolerance)
        return interp.error.LogError(1, kArcName, true, "Arc with same start and end position is not valid");
    const double mx = (S.X + E.X) / 2.0;
    const double my = (S.Y + E.Y) / 2.0;
    double h = std::hypot(mx - E.X, my - E.Y);
    const double r = std::fabs(LengthToMm(interp.runtime.modal, R));
    if (h - r > kReachTolerance)
        return interp.error.LogError(1, kArcName, true, "Arc radius is too small to reach end position");
    if (h / r > 0.999999999999)
        h = r;
    const bool rightSide = (clockwise && R > 0.0) || (!clockwise && R < 0.0);
    const double g = std::atan2(E.Y - S.Y, E.X - S.X) + (rightSide ? -kPi / 2.0 : kPi / 2.0);
    const double distance = r * std::cos(std::asin(h / r));
    centre = {mx + distance * std::cos(g), my + distance * std::sin(g), E.Z};
    return 0;
}

} // namespace

int LineExecCls::Cmd_MoveArc(int line, int code, uint8_t clockwise, const AxisVector& words, double polarDistance,
                             double polarAngle, const Vec3& ijk, double R, int turns, uint8_t machineCoordinates,
                             double F)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    const bool machine = machineCoordinates != 0;
    if (modal.feedMode == 1 && std::isnan(F))
        return interp->error.LogError(1, kArcName, true, "Inverse time move without %s word is not valid", "F");
    if (code >= 0)
        modal.motionMode = code;
    const int plane = modal.plane;
    if (plane < 0 || plane > 2)
        return interp->error.LogError(1, kArcName, true, "Unexpected");

    // Chords where the arc would not stay a circle on the machine.
    const Vec3 scale = modal.scaleFactors.UnsetToOne();
    const bool chordMode =
        theSettings.arcInterpolation != 0 ||
        (!machine && modal.transformationEnabled == 1 && MatrixIsNotIdentity(interp->transformation.matrix)) ||
        (!machine && WarpApplies(*interp)) || (!machine && RotationTiltsPlane(modal, plane)) ||
        std::fabs(Component(scale, PlaneComponent(plane, 0)) - Component(scale, PlaneComponent(plane, 1))) >=
            kScaleDifference;
    const int signedTurns = clockwise != 0 ? -turns : turns;

    // Word checks.
    const int first = PlaneComponent(plane, 0);
    const int second = PlaneComponent(plane, 1);
    const int normal = PlaneComponent(plane, 2);
    const bool radiusForm = AxisVector::IsSet(R);
    const bool centreForm = AxisVector::IsSet(ijk.x) || AxisVector::IsSet(ijk.y) || AxisVector::IsSet(ijk.z);
    if (centreForm && radiusForm)
        return interp->error.LogError(1, kArcName, true, "Arc with IJK and R at same time is not valid");
    if (!centreForm && !radiusForm)
        return interp->error.LogError(1, kArcName, true, "Arc without IJK or R is not valid");
    Vec3 centreWords = ijk;
    if (centreForm) {
        if (AxisVector::IsSet(Component(ijk, normal)))
            return interp->error.LogError(1, kArcName, true, "Arc with %s word is invalid in %s plane",
                                          kCentreLetters[normal], kPlaneNames[plane]);
        for (int index : {first, second}) {
            if (AxisVector::IsSet(Component(ijk, index)))
                continue;
            if (modal.arcDistanceMode == 0)
                return interp->error.LogError(1, kArcName, true, "Arc without %s is not valid in absolute mode",
                                              kCentreLetters[index]);
            (index == 0 ? centreWords.x : index == 1 ? centreWords.y : centreWords.z) = 0.0;
        }
    } else if (!AxisVector::IsSet(words.GetAxis(first)) && !AxisVector::IsSet(words.GetAxis(second)) &&
               !AxisVector::IsSet(polarDistance) && !AxisVector::IsSet(polarAngle)) {
        return interp->error.LogError(1, kArcName, true,
                                      "Arc with R and without words %s or %s is not valid in %s plane",
                                      kAxisLetters[first], kAxisLetters[second], kPlaneNames[plane]);
    }

    MoveTarget target;
    int result = CalcMoveTarget(*interp, words, polarDistance, polarAngle, machine, target);
    if (result != 0)
        return PassError(*interp, result, kArcName);

    // Plane coordinates: the arc plane's axes become the first two.
    const AxisVector startFrame = machine ? runtime.machinePosition : runtime.workPosition;
    const AxisVector endFrame = machine ? target.machine : target.work;
    AxisVector S = startFrame;
    AxisVector E = endFrame;
    S.CycleXYZ(plane);
    E.CycleXYZ(plane);

    Vec3 C;
    if (centreForm) {
        AxisVector centreAxes;
        centreAxes.SetUnset();
        centreAxes.X = centreWords.x;
        centreAxes.Y = centreWords.y;
        centreAxes.Z = centreWords.z;
        MoveTarget centreTarget;
        result = CalcMoveTarget(*interp, centreAxes, std::nan(""), std::nan(""), machine, centreTarget,
                                modal.arcDistanceMode, modal.rotaryDistanceMode);
        if (result != 0)
            return PassError(*interp, result, kArcName);
        AxisVector c = machine ? centreTarget.machine : centreTarget.work;
        c.CycleXYZ(plane);
        C = {c.X, c.Y, E.Z};
    } else {
        result = RadiusFormCentre(*interp, S, E, R, clockwise != 0, C);
        if (result != 0)
            return result;
    }

    // The same radius to both ends, within a tolerance that grows with the
    // arc; the negated comparisons also refuse a centre that is not a number.
    const double rs = std::hypot(C.x - S.X, C.y - S.Y);
    const double re = std::hypot(C.x - E.X, C.y - E.Y);
    const double d = std::fabs(rs - re);
    if (d > kRadiusMismatchAbsolute || (d / re > kRadiusMismatchRelative && d > kRadiusMismatchRelative))
        return interp->error.LogError(1, kArcName, true,
                                      "Arc radius to end point and arc radius to start point are different");
    if (!(rs >= kMinRadius) || !(re >= kMinRadius))
        return interp->error.LogError(1, kArcName, true, "Arc with zero radius is invalid");

    // Helix advance, centre and the arc's frame back in X, Y, Z.
    const double rise = E.Z - S.Z;
    const Vec3 advance = OutOfPlane({0.0, 0.0, rise}, plane);
    const Vec3 centreOut = OutOfPlane(C, plane);
    const Vec3 axis = OutOfPlane({0.0, 0.0, 1.0}, plane);
    const Vec3 u = OutOfPlane({1.0, 0.0, 0.0}, plane);
    const Vec3 v = OutOfPlane({0.0, 1.0, 0.0}, plane);

    if (chordMode) {
        // Chords are made in the frame of the program words and mapped
        // point by point, so the sweep is measured in that frame too.
        const ArcAngles a = SweepOf(XYZ(startFrame), XYZ(endFrame), centreOut, u, v, signedTurns);
        const double tolerance =
            interp->setup.machinePositions != 0 ? theSettings.curveTolerance : theSettings.displayResolution;
        ArcSegmenter segmenter;
        const int n = segmenter.InitArc(startFrame, endFrame, centreOut, advance, axis, a.sweep, a.radius, tolerance);
        if (n < 1) {
            result = Cmd_MoveLine(line, code, words, polarDistance, polarAngle, machineCoordinates, std::nan(""), F);
            return PassError(*interp, result, kArcName);
        }
        const double chordF = F * n;
        bool last = false;
        while (!last) {
            AxisVector p;
            last = segmenter.Next(p);
            AxisVector machinePoint;
            AxisVector workPoint;
            if (machine) {
                machinePoint = p;
                result = interp->utils.ToWork(p, workPoint, true);
            } else {
                workPoint = p;
                result = interp->utils.ToMachine(p, machinePoint, true);
            }
            const AxisVector corrected = WarpCorrected(*interp, machinePoint);
            if (result == 0)
                result = MotionCmd_MoveLine(line, runtime.syncPosition, corrected, std::nan(""), chordF);
            if (result != 0)
                return PassError(*interp, result, kArcName);
            AdvancePositions(*interp, corrected, machinePoint, workPoint);
        }
        return 0;
    }

    // One arc record in machine coordinates.
    Vec3 advanceOut = advance;
    Vec3 centreMachine = centreOut;
    Vec3 axisOut = axis;
    if (!machine) {
        advanceOut = RotateLikeProgram(modal, advance.Mul(scale));
        AxisVector c;
        result = interp->utils.ToMachine(WithXYZ(target.work, centreOut), c, false);
        if (result != 0)
            return PassError(*interp, result, kArcName);
        centreMachine = XYZ(c);
        axisOut = RotateLikeProgram(modal, axis);
    }
    // The rotation keeps the arc in its plane (else it went as chords): its
    // angles are measured in the plane's machine axes, where the motion side
    // places its points, so a rotated arc starts where the machine stands.
    const ArcAngles a = SweepOf(XYZ(runtime.machinePosition), XYZ(target.machine), centreMachine, u, v, signedTurns);

    MotionCmd::Data record = NewRecord(MotionCmd::MoveArc, line);
    MotionCmd::MovePayload& m = record.move;
    CopyAxes(m.start, runtime.machinePosition);
    CopyAxes(m.end, target.machine);
    m.plane = -plane;
    m.radius = a.radius;
    m.arcLength = std::hypot(a.sweep * a.radius, rise);
    m.helix[0] = advanceOut.x;
    m.helix[1] = advanceOut.y;
    m.helix[2] = advanceOut.z;
    m.center[0] = centreMachine.x;
    m.center[1] = centreMachine.y;
    m.center[2] = centreMachine.z;
    m.normal[0] = axisOut.x;
    m.normal[1] = axisOut.y;
    m.normal[2] = axisOut.z;
    m.angle = a.sweep;
    m.angleStart = a.start;
    m.angleEnd = a.end;
    CalcMoveLength(record);
    result = MotionCmd_MoveLineSetSpeed(record, F);
    if (result == 0)
        result = MotionCmd_Process(record);
    if (result != 0)
        return PassError(*interp, result, kArcName);
    AdvancePositions(*interp, target.machine, target.machine, target.work);
    return 0;
}

// ---------------------------------------------------------------------------
// Circles and circular pockets

namespace {

struct Point2 {
    double x, y;
};

Point2 operator+(Point2 a, Point2 b) { return {a.x + b.x, a.y + b.y}; }
Point2 operator-(Point2 a, Point2 b) { return {a.x - b.x, a.y - b.y}; }
Point2 operator*(double k, Point2 a) { return {k * a.x, k * a.y}; }

const char* FeedModeName(int mode)
{
    switch (mode) {
    case 1: return "G93";
    case 2: return "G95";
    default: return "G94";
    }
}

// The next ring of a pocket: Q grows by the step-over; a ring that would not
// grow (a step-over lost against Q, or values that are not numbers) jumps to
// the final radius so that the pocket always ends.
double NextRing(double& Q, double P, double radius, double previous)
{
    Q += P;
    const double k = std::min(Q / radius, 1.0);
    return k > previous ? k : 1.0;
}

} // namespace

int LineExecCls::Cmd_MoveCircle(int line, uint8_t clockwise, double I, double J, double P, double Q, uint8_t arcLead,
                                uint8_t machineCoordinates)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    modal.motionMode = clockwise != 0 ? 120 : 130;
    const char* const codeName = clockwise != 0 ? "G12" : "G13";
    if (modal.feedMode != 0)
        return interp->error.LogError(1, kCircleName, true, "Feed mode %s in not valid with %s",
                                      FeedModeName(modal.feedMode), codeName);
    if (modal.plane != 0)
        return interp->error.LogError(1, kCircleName, true, "Circle is invalid in %s plane",
                                      modal.plane == 1 ? "YZ" : modal.plane == 2 ? "ZX" : "XY");
    if (modal.cutterCompensation != 0)
        return interp->error.LogError(1, kCircleName, true, "Circle is invalid with tool compensation");
    constexpr const char* zeroMessage = "Circle with zero value %s is invalid";
    constexpr const char* negativeMessage = "Spiral pocket with negative value %s is invalid";
    if (I == 0.0 && J == 0.0)
        return interp->error.LogError(1, kCircleName, true, zeroMessage, "I, J");
    const bool hasP = !std::isnan(P);
    const bool hasQ = !std::isnan(Q);
    if (hasP || hasQ) {
        if (!hasP || P == 0.0)
            return interp->error.LogError(1, kCircleName, true, zeroMessage, "P");
        if (P < 0.0)
            return interp->error.LogError(1, kCircleName, true, negativeMessage, "P");
        if (!hasQ)
            return interp->error.LogError(1, kCircleName, true, zeroMessage, "Q");
        if (Q < 0.0)
            return interp->error.LogError(1, kCircleName, true, negativeMessage, "Q");
    }

    // The centre is where the tool stands, in program units.
    AxisVector here = runtime.machinePosition;
    if (machineCoordinates == 0) {
        const int result = interp->utils.ToWork(runtime.machinePosition, here, true);
        if (result != 0)
            return PassError(*interp, result, kCircleName);
    }
    const double unit = IsInch(modal) ? kMmPerInch : 1.0;
    const Point2 C = {here.X / unit, here.Y / unit};
    const Point2 ij = {I, J};
    if (hasQ && Q == 0.0)
        Q = P;
    const double radius = std::hypot(I, J);
    // Every ring is a command of its own: a step-over that is tiny against
    // the radius would keep the interpreter emitting rings for hours.
    if (hasQ && !((radius - Q) / P <= kMaxPocketRings))
        return interp->error.LogError(1, kCircleName, true, "Spiral pocket with too small value %s is invalid", "P");
    double k = hasQ ? std::min(Q / radius, 1.0) : 1.0;
    Point2 o = k * ij;
    Point2 current = C;

    // Absolute targets, or offsets from the current point under G91; centre
    // words absolute or incremental by the arc distance mode.
    auto targetWords = [&](Point2 end) {
        AxisVector w;
        w.SetUnset();
        const Point2 t = modal.distanceMode == 1 ? end - current : end;
        w.X = t.x;
        w.Y = t.y;
        return w;
    };
    auto arcTo = [&](Point2 end, Point2 centre) {
        const Point2 c = modal.arcDistanceMode == 1 ? centre - current : centre;
        const Vec3 centreWords = {c.x, c.y, std::nan("")};
        const int r = Cmd_MoveArc(line, -1, clockwise, targetWords(end), std::nan(""), std::nan(""), centreWords,
                                  std::nan(""), 1, machineCoordinates, std::nan(""));
        current = end;
        return r;
    };
    auto lineTo = [&](Point2 end) {
        const int r =
            Cmd_MoveLine(line, -1, targetWords(end), std::nan(""), std::nan(""), machineCoordinates, std::nan(""),
                         std::nan(""));
        current = end;
        return r;
    };

    int result = 0;
    if (arcLead != 0) {
        result = arcTo(C + o, C + 0.5 * o);
        while (result == 0) {
            const double next = hasQ ? NextRing(Q, P, radius, k) : 1.0;
            const Point2 delta = next * ij - o;
            o = o + delta;
            k = next;
            result = arcTo(C - o + 0.5 * delta, C - 0.25 * delta);
            if (result == 0)
                result = arcTo(C + o, C + 0.25 * delta);
            if (!(k < 1.0) || !hasQ)
                break;
        }
        if (result == 0 && hasQ)
            result = arcTo(C + o, C);
        if (result == 0)
            result = arcTo(C, C + 0.5 * o);
    } else {
        result = lineTo(C + o);
        while (result == 0) {
            result = arcTo(C + o, C);
            if (result != 0 || !(k < 1.0) || !hasQ)
                break;
            k = NextRing(Q, P, radius, k);
            o = k * ij;
            result = lineTo(C + o);
        }
        if (result == 0)
            result = lineTo(C);
    }
    return PassError(*interp, result, kCircleName);
}

} // namespace Interpreter
