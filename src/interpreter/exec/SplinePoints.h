#pragma once
// The control points of the spline being collected (a NURBS block of G5.2
// lines, or the points a cubic or quadratic spline is turned into), the
// offsets the next cubic spline continues from, and the same record read as
// a NURBS curve over a clamped uniform knot vector.
//
// Spline geometry is planar: x and y are the two axes of the selected plane
// in millimetres, z of every result is 0.
#include "core/AxisVector.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace Interpreter {

class InterpCls;

struct SplinePoint {
    double x;
    double y;
    double weight;
};

// Highest NURBS order a G5.2 block may ask for with L: the evaluation costs
// grow with the square of the order.
inline constexpr int kMaxSplineOrder = 64;

// count + order knots: order zeros, then 1, 2, ... up to count - order + 1,
// repeated order times at the end.
using KnotVector = std::vector<int>;

class SplinePoints {
public:
    SplinePoints() = default;
    ~SplinePoints() { Clear(); }
    SplinePoints(const SplinePoints&) = delete;
    SplinePoints& operator=(const SplinePoints&) = delete;

    // Frees every point, count 0; order and the previous offsets stay.
    void Clear()
    {
        points.clear();
        count = 0;
    }
    // Appends a point {0, 0, 0} and returns it for the caller to fill; the
    // address stays valid until Clear.
    SplinePoint* Add()
    {
        points.push_back({0.0, 0.0, 0.0});
        ++count;
        return &points.back();
    }

    // ---- The points as a NURBS curve of the order ----------------------

    // The clamped uniform knot vector of count and order.
    KnotVector MakeKnots() const;
    // The parameter range 0 .. count - order + 1.
    double ParameterEnd() const { return count - order + 1; }
    // Cox-de Boor basis N(i, k) at u. Order 1 counts u inside a knot span
    // closed at both ends; a term over a zero knot difference is left out.
    static double Basis(int i, int k, double u, const KnotVector& knots);
    // Sum of N(i, order, u) times the weights.
    double WeightSum(double u, int k, const KnotVector& knots) const;
    // The curve point at u (z 0); (0, 0, 0) without points.
    Vec3 GetPoint(double u, const KnotVector& knots) const;
    // The unit tangent at u from the difference of two points 1e-5 apart
    // (within the range); not scaled where that difference is 0.
    Vec3 GetTangent(double u, const KnotVector& knots) const;

    int count = 0;
    int order = 0;                                   // NURBS order k (degree k - 1)
    double previousSecondOffset[3] = {0.0, 0.0, 0.0}; // negated P Q R of the last cubic spline, mm
    std::deque<SplinePoint> points;                  // in the order they were added

private:
    // The weighted sums of the basis functions that are not zero at u:
    // sum of N w, of N w x and of N w y.
    void WeightedSums(double u, const KnotVector& knots, double& w, double& wx, double& wy) const;
};

// The record read as a curve.
using NurbsCurve = SplinePoints;

// ---- Biarcs -------------------------------------------------------------

// Two circular arcs (or straight pieces) from p1 with tangent t1 to p2 with
// tangent t2, meeting at joint with a common tangent.
struct Biarc {
    Vec3 p1, t1, joint, jointTangent, p2;
    bool straight; // parallel equal tangents: one straight piece to p2
};

// The biarc with tangent segments of equal length; false when none exists.
bool SolveBiarc(const Vec3& p1, const Vec3& t1, const Vec3& p2, const Vec3& t2, Biarc& out);

// One piece of a biarc as the interpreter moves it: a straight move where
// the turn is too small (or the arc too tight) to be a circle.
struct TangentArc {
    Vec3 start, end, centre;
    bool straight;
    bool clockwise;
};
TangentArc MakeTangentArc(const Vec3& start, const Vec3& end, const Vec3& tangent);

// Distance of a point from one piece, and the point at a fraction 0..1 of
// its length.
double DistanceToPiece(const TangentArc& piece, const Vec3& point);
Vec3 PointOnPiece(const TangentArc& piece, double fraction);

// Emits a biarc through the interpreter's moves: 0, a move's error code, or
// 1 when no biarc exists. plane is the negated plane index (0 XY, -1 YZ,
// -2 ZX); points and tangents are in the plane's two axes, millimetres.
int FitBiarc(InterpCls& interp, int line, int plane, uint8_t machineCoordinates, const Vec3& p1, const Vec3& t1,
             const Vec3& p2, const Vec3& t2);
// Emits the arc from start with unit tangent tangent to end (or a straight
// move): the error code of the move.
int EmitTangentArc(InterpCls& interp, int line, int plane, uint8_t machineCoordinates, const Vec3& start,
                   const Vec3& end, const Vec3& tangent);

} // namespace Interpreter
