// The spline moves: cubic (G5) and quadratic (G5.1) splines and the control
// points of a NURBS block (G5.2). Every spline becomes a NURBS of weighted
// control points in the selected plane; it is sampled at evenly spaced
// parameters and each piece between two samples leaves as a biarc through
// the ordinary arc and line moves. A piece whose biarc strays from the curve
// by more than the curve tolerance is split until it fits.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "interpreter/exec/SplinePoints.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kCubicName = "Interpreter::LineExecCls::Cmd_MoveCubicSpline";
constexpr const char* kQuadraticName = "Interpreter::LineExecCls::Cmd_MoveQuadraticSpline";
constexpr const char* kNurbsAddName = "Interpreter::LineExecCls::Cmd_MoveNURBSSplineAdd";
constexpr const char* kEmitName = "Interpreter::LineExecCls::EmitNURBSSpline";
constexpr const char* kMissingWord = "Spline move without %s value is not valid";
constexpr const char* kBadWeight = "Spline move with negative or zero weight is not valid";

constexpr int kCubicCode = 50;
constexpr int kQuadraticCode = 51;
constexpr int kNurbsCode = 52;
constexpr double kMinWeight = 0.1;
constexpr double kOrderFromL = 2.999999;
// Control values beyond this would overflow the weighted sums.
constexpr double kMaxControlValue = 1e150;
// The 4 x count evenly spaced samples alone are not enough to keep the
// curve tolerance: a single biarc per sample step strays 0.07 mm from a
// 100 mm cubic at the default 0.05 mm. A step whose biarc does not fit is
// halved, at most this often (256 parts of one sample step).
constexpr int kMaxSplitDepth = 8;
// Curve samples inside a piece for its deviation from the biarc.
constexpr int kDeviationSamples = 32;
constexpr double kSamePoint = 1e-12;

const char* const kOffsetLetters[3] = {"I", "J", "K"};
const char* const kSecondLetters[3] = {"P", "Q", "R"};
const char* const kAxisLetters[3] = {"X", "Y", "Z"};
const char* const kAxisPairs[3] = {"X, Y", "Y, Z", "Z, X"};

bool Given(double value)
{
    return AxisVector::IsSet(value);
}

double Component(const Vec3& v, int index)
{
    return index == 0 ? v.x : index == 1 ? v.y : v.z;
}

// The plane's first and second axis index (XY: 0 1, YZ: 1 2, ZX: 2 0).
int FirstAxis(int plane)
{
    return plane % 3;
}

int SecondAxis(int plane)
{
    return (plane + 1) % 3;
}

// A position in the plane's two axes.
Vec3 IntoPlane(AxisVector position, int plane)
{
    position.CycleXYZ(plane);
    return {position.X, position.Y, 0.0};
}

double Unit(const ModalState& modal)
{
    return IsInch(modal) ? kMmPerInch : 1.0;
}

// The pieces of a spline are absolute positions and radii in the plane:
// incremental distances and diameter words would change them.
class SplineEmissionModes {
public:
    explicit SplineEmissionModes(ModalState& modal)
        : modal(modal), distanceMode(modal.distanceMode), diameterMode(modal.latheDiameterMode)
    {
        modal.distanceMode = 0;
        modal.latheDiameterMode = 0;
    }
    ~SplineEmissionModes()
    {
        modal.distanceMode = distanceMode;
        modal.latheDiameterMode = diameterMode;
    }
    SplineEmissionModes(const SplineEmissionModes&) = delete;
    SplineEmissionModes& operator=(const SplineEmissionModes&) = delete;

private:
    ModalState& modal;
    int distanceMode;
    int diameterMode;
};

bool ControlPointsInRange(const SplinePoints& points)
{
    return std::all_of(points.points.begin(), points.points.end(), [](const SplinePoint& p) {
        return std::fabs(p.x) <= kMaxControlValue && std::fabs(p.y) <= kMaxControlValue &&
               p.weight >= kMinWeight && p.weight <= kMaxControlValue;
    });
}

double Distance(const Vec3& a, const Vec3& b)
{
    return std::hypot(a.x - b.x, a.y - b.y);
}

// How far the biarc strays from the curve between u0 and u1: curve samples
// against the biarc, and points of the biarc against the polyline of the
// samples.
double BiarcDeviation(const NurbsCurve& curve, const KnotVector& knots, double u0, double u1, const Biarc& biarc)
{
    TangentArc pieces[2];
    int pieceCount = 1;
    if (biarc.straight) {
        pieces[0] = MakeTangentArc(biarc.p1, biarc.p2, {0.0, 0.0, 0.0});
    } else {
        pieces[0] = MakeTangentArc(biarc.p1, biarc.joint, biarc.t1);
        pieces[1] = MakeTangentArc(biarc.joint, biarc.p2, biarc.jointTangent);
        pieceCount = 2;
    }
    Vec3 samples[kDeviationSamples + 1];
    samples[0] = biarc.p1;
    samples[kDeviationSamples] = biarc.p2;
    double deviation = 0.0;
    for (int i = 1; i < kDeviationSamples; ++i) {
        samples[i] = curve.GetPoint(u0 + (u1 - u0) * i / kDeviationSamples, knots);
        double nearest = DistanceToPiece(pieces[0], samples[i]);
        if (pieceCount == 2)
            nearest = std::min(nearest, DistanceToPiece(pieces[1], samples[i]));
        deviation = std::max(deviation, nearest);
    }
    for (int p = 0; p < pieceCount; ++p) {
        for (double fraction : {0.25, 0.5, 0.75}) {
            const Vec3 q = PointOnPiece(pieces[p], fraction);
            double nearest = Distance(q, samples[0]);
            for (int i = 0; i < kDeviationSamples; ++i) {
                const Vec3 a = samples[i];
                const Vec3 b = samples[i + 1];
                nearest = std::min(nearest, DistanceToPiece(MakeTangentArc(a, b, {0.0, 0.0, 0.0}), q));
            }
            deviation = std::max(deviation, nearest);
        }
    }
    // A deviation that is not a number counts as too large.
    return std::isnan(deviation) ? HUGE_VAL : deviation;
}

struct CurveSample {
    double u;
    Vec3 point;
    Vec3 tangent;
};

CurveSample SampleAt(const NurbsCurve& curve, const KnotVector& knots, double u)
{
    return {u, curve.GetPoint(u, knots), curve.GetTangent(u, knots)};
}

// Emits the curve from a to b as one biarc, or as the biarcs of its halves
// when one biarc does not follow the curve within the tolerance.
int EmitCurvePiece(InterpCls& interp, int line, int plane, uint8_t machineCoordinates, const NurbsCurve& curve,
                   const KnotVector& knots, const CurveSample& a, const CurveSample& b, double tolerance, int depth)
{
    auto split = [&]() {
        const CurveSample middle = SampleAt(curve, knots, (a.u + b.u) / 2.0);
        const int result =
            EmitCurvePiece(interp, line, plane, machineCoordinates, curve, knots, a, middle, tolerance, depth + 1);
        if (result != 0)
            return result;
        return EmitCurvePiece(interp, line, plane, machineCoordinates, curve, knots, middle, b, tolerance, depth + 1);
    };
    // Where the curve stands still there is nothing to move, unless it
    // makes a loop between the two samples.
    if (Distance(a.point, b.point) <= kSamePoint) {
        const Vec3 middle = curve.GetPoint((a.u + b.u) / 2.0, knots);
        return depth < kMaxSplitDepth && Distance(middle, a.point) > tolerance ? split() : 0;
    }
    Biarc biarc;
    const bool solved = SolveBiarc(a.point, a.tangent, b.point, b.tangent, biarc);
    const bool fits = solved && BiarcDeviation(curve, knots, a.u, b.u, biarc) <= tolerance;
    if (!fits && depth < kMaxSplitDepth)
        return split();
    return FitBiarc(interp, line, plane, machineCoordinates, a.point, a.tangent, b.point, b.tangent);
}

} // namespace

// ---------------------------------------------------------------------------
// Pieces

int EmitTangentArc(InterpCls& interp, int line, int plane, uint8_t machineCoordinates, const Vec3& start,
                   const Vec3& end, const Vec3& tangent)
{
    const ModalState& modal = interp.runtime.modal;
    const double unit = Unit(modal);
    AxisVector target;
    target.SetUnset();
    target.X = end.x / unit;
    target.Y = end.y / unit;
    target.CycleXYZ(plane);

    const TangentArc piece = MakeTangentArc(start, end, tangent);
    if (piece.straight)
        return interp.exec.Cmd_MoveLine(line, -1, target, std::nan(""), std::nan(""), machineCoordinates,
                                        std::nan(""), std::nan(""));
    const double offsetX = piece.centre.x - start.x;
    const double offsetY = piece.centre.y - start.y;
    Vec3 centreWords = {std::nan(""), std::nan(""), std::nan("")};
    if (modal.arcDistanceMode == 1) {
        centreWords.x = offsetX / unit;
        centreWords.y = offsetY / unit;
    } else {
        centreWords.x = (start.x + offsetX) / unit;
        centreWords.y = (start.y + offsetY) / unit;
    }
    centreWords.CycleXYZ(plane);
    return interp.exec.Cmd_MoveArc(line, -1, piece.clockwise ? 1 : 0, target, std::nan(""), std::nan(""),
                                   centreWords, std::nan(""), 1, machineCoordinates, std::nan(""));
}

int FitBiarc(InterpCls& interp, int line, int plane, uint8_t machineCoordinates, const Vec3& p1, const Vec3& t1,
             const Vec3& p2, const Vec3& t2)
{
    Biarc biarc;
    if (!SolveBiarc(p1, t1, p2, t2, biarc))
        return 1;
    if (biarc.straight)
        return EmitTangentArc(interp, line, plane, machineCoordinates, biarc.p1, biarc.p2, {0.0, 0.0, 0.0});
    const int result = EmitTangentArc(interp, line, plane, machineCoordinates, biarc.p1, biarc.joint, biarc.t1);
    if (result != 0)
        return result;
    return EmitTangentArc(interp, line, plane, machineCoordinates, biarc.joint, biarc.p2, biarc.jointTangent);
}

// ---------------------------------------------------------------------------
// Emission

int LineExecCls::EmitNURBSSpline(int line, int plane, uint8_t machineCoordinates)
{
    RuntimeState& runtime = interp->runtime;
    const SplinePoints& curve = runtime.splinePoints;
    if (curve.count == 0)
        return 0;
    if (curve.order < 2 || curve.count < curve.order)
        return interp->error.LogError(1, kEmitName, true,
                                      "Spline move number of control points must be at least equal to the order");
    if (!ControlPointsInRange(curve))
        return interp->error.LogError(1, kEmitName, true, "Spline move with control points out of range is not valid");

    const KnotVector knots = curve.MakeKnots();
    const double U = curve.ParameterEnd();
    const int n = 4 * curve.count;
    const double tolerance = std::max(theSettings.curveTolerance, 1e-6);
    SplineEmissionModes modes(runtime.modal);

    CurveSample previous = SampleAt(curve, knots, 0.0);
    for (int j = 1; j <= n; ++j) {
        const CurveSample next = SampleAt(curve, knots, j * U / n);
        const int result =
            EmitCurvePiece(*interp, line, plane, machineCoordinates, curve, knots, previous, next, tolerance, 0);
        if (result != 0)
            return PassError(*interp, result, kEmitName);
        previous = next;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Spline commands

int LineExecCls::Cmd_MoveCubicSpline(int line, const AxisVector& words, const Vec3& ijk, const Vec3& pqr,
                                     uint8_t machineCoordinates)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    modal.motionMode = kCubicCode;
    const int plane = modal.plane;
    if (plane < 0 || plane > 2)
        return interp->error.LogError(1, kCubicName, true, "Unexpected");
    const int a = FirstAxis(plane);
    const int b = SecondAxis(plane);

    for (int index : {a, b}) {
        if (!Given(Component(pqr, index)))
            return interp->error.LogError(1, kCubicName, true, kMissingWord, kSecondLetters[index]);
    }
    const bool firstA = Given(Component(ijk, a));
    const bool firstB = Given(Component(ijk, b));
    if (firstA != firstB)
        return interp->error.LogError(1, kCubicName, true, kMissingWord, kOffsetLetters[firstA ? b : a]);

    const double unit = Unit(modal);
    SplinePoints& points = runtime.splinePoints;
    // Without first offset words the curve leaves the start as the last
    // cubic spline arrived: its second control point reflected.
    const double firstX = firstA ? Component(ijk, a) * unit : points.previousSecondOffset[a];
    const double firstY = firstA ? Component(ijk, b) * unit : points.previousSecondOffset[b];
    const double secondX = Component(pqr, a) * unit;
    const double secondY = Component(pqr, b) * unit;

    points.Clear();
    const bool machine = machineCoordinates != 0;
    MoveTarget target;
    const int targetResult = CalcMoveTarget(*interp, words, std::nan(""), std::nan(""), machine, target);
    if (targetResult != 0)
        return PassError(*interp, targetResult, kCubicName);
    const Vec3 start = IntoPlane(machine ? runtime.machinePosition : runtime.workPosition, plane);
    const Vec3 end = IntoPlane(machine ? target.machine : target.work, plane);

    *points.Add() = {start.x, start.y, 1.0};
    *points.Add() = {start.x + firstX, start.y + firstY, 1.0};
    *points.Add() = {end.x + secondX, end.y + secondY, 1.0};
    *points.Add() = {end.x, end.y, 1.0};
    points.order = 4;
    // An offset word the line does not give leaves no offset behind.
    for (int index = 0; index < 3; ++index) {
        const double word = Component(pqr, index);
        points.previousSecondOffset[index] = Given(word) ? -word * unit : 0.0;
    }

    const int result = EmitNURBSSpline(line, -plane, machineCoordinates);
    return PassError(*interp, result, kCubicName);
}

int LineExecCls::Cmd_MoveQuadraticSpline(int line, const AxisVector& words, const Vec3& ijk,
                                         uint8_t machineCoordinates)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    modal.motionMode = kQuadraticCode;
    const int plane = modal.plane;
    if (plane < 0 || plane > 2)
        return interp->error.LogError(1, kQuadraticName, true, "Unexpected");
    const int a = FirstAxis(plane);
    const int b = SecondAxis(plane);
    for (int index : {a, b}) {
        if (!Given(Component(ijk, index)))
            return interp->error.LogError(1, kQuadraticName, true, kMissingWord, kOffsetLetters[index]);
    }

    const double unit = Unit(modal);
    SplinePoints& points = runtime.splinePoints;
    points.Clear();
    const bool machine = machineCoordinates != 0;
    MoveTarget target;
    const int targetResult = CalcMoveTarget(*interp, words, std::nan(""), std::nan(""), machine, target);
    if (targetResult != 0)
        return PassError(*interp, targetResult, kQuadraticName);
    const Vec3 start = IntoPlane(machine ? runtime.machinePosition : runtime.workPosition, plane);
    const Vec3 end = IntoPlane(machine ? target.machine : target.work, plane);

    *points.Add() = {start.x, start.y, 1.0};
    *points.Add() = {start.x + Component(ijk, a) * unit, start.y + Component(ijk, b) * unit, 1.0};
    *points.Add() = {end.x, end.y, 1.0};
    points.order = 3;

    const int result = EmitNURBSSpline(line, -plane, machineCoordinates);
    if (result != 0)
        return PassError(*interp, result, kQuadraticName);
    points.Clear();
    return 0;
}

int LineExecCls::Cmd_MoveNURBSSplineAdd(const AxisVector& words, double P, double L, uint8_t machineCoordinates)
{
    RuntimeState& runtime = interp->runtime;
    ModalState& modal = runtime.modal;
    SplinePoints& points = runtime.splinePoints;
    if (modal.motionMode != kNurbsCode) {
        points.Clear();
        modal.motionMode = kNurbsCode;
    }
    const int plane = modal.plane;
    if (plane < 0 || plane > 2)
        return interp->error.LogError(1, kNurbsAddName, true, "Unexpected");
    const int a = FirstAxis(plane);
    const int b = SecondAxis(plane);
    const bool givenA = Given(words.GetAxis(a));
    const bool givenB = Given(words.GetAxis(b));
    if (givenA != givenB)
        return interp->error.LogError(1, kNurbsAddName, true, kMissingWord, kAxisLetters[givenA ? b : a]);
    const bool axisWords = givenA;
    const bool validWeight = Given(P) && P >= kMinWeight;
    if (!axisWords && validWeight && points.count > 0)
        return interp->error.LogError(1, kNurbsAddName, true, kMissingWord, kAxisPairs[plane]);
    // A weight that is written has to be valid on every line; a point
    // without one weighs 1.
    if ((points.count > 0 && !validWeight) || (Given(P) && !validWeight))
        return interp->error.LogError(1, kNurbsAddName, true, kBadWeight);
    if (Given(L) && L > kOrderFromL && std::round(L) > kMaxSplineOrder)
        return interp->error.LogError(1, kNurbsAddName, true, "Spline move with order above %d is not valid",
                                      kMaxSplineOrder);

    const bool machine = machineCoordinates != 0;
    if (points.count == 0) {
        const Vec3 start = IntoPlane(machine ? runtime.machinePosition : runtime.workPosition, plane);
        *points.Add() = {start.x, start.y, !axisWords && validWeight ? P : 1.0};
        points.order = 3;
    }
    if (Given(L) && L > kOrderFromL)
        points.order = static_cast<int>(std::round(L));
    if (!axisWords)
        return 0;

    MoveTarget target;
    const int result = CalcMoveTarget(*interp, words, std::nan(""), std::nan(""), machine, target);
    if (result != 0)
        return PassError(*interp, result, kNurbsAddName);
    const Vec3 point = IntoPlane(machine ? target.machine : target.work, plane);
    *points.Add() = {point.x, point.y, validWeight ? P : 1.0};
    return 0;
}

} // namespace Interpreter
