// Blending at corners where one or both segments are arcs. Only the XYZ
// group holds arcs, and the corners admitted here lie in the arc's plane, so
// the geometry is worked in the plane's coordinates (first in-plane axis,
// second in-plane axis) at the corner's height on the plane's normal axis.
#include "motion/lookahead/Blend.h"

#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using MotionCmd::PlaneAxes;
using namespace Lookahead;

namespace {

struct V2 {
    double x;
    double y;
};

V2 operator+(V2 a, V2 b) { return { a.x + b.x, a.y + b.y }; }
V2 operator-(V2 a, V2 b) { return { a.x - b.x, a.y - b.y }; }
V2 operator*(double k, V2 a) { return { k * a.x, k * a.y }; }
double Dot(V2 a, V2 b) { return a.x * b.x + a.y * b.y; }
double Len(V2 a) { return std::hypot(a.x, a.y); }
double Angle(V2 a) { return std::atan2(a.y, a.x); }
V2 Turned(V2 a, double phi)
{
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    return { a.x * c - a.y * s, a.x * s + a.y * c };
}

V2 InPlane(const double* v, const PlaneAxes& axes) { return { v[axes.first], v[axes.second] }; }
V2 Reversed(const double* v, const PlaneAxes& axes) { return { -v[axes.first], -v[axes.second] }; }

void ToSpace(V2 p, double height, const PlaneAxes& axes, double* out)
{
    out[axes.first] = p.x;
    out[axes.second] = p.y;
    out[axes.normal] = height;
}

// The root of lambda^2 + 2 lambda u.w + |w|^2 - J^2 = 0 of smaller magnitude
// (the second on a tie): where the line L + lambda u (u a unit vector, w = L - centre)
// lies J from the centre. False when the line misses that circle.
bool NearestCircleCrossing(V2 u, V2 w, double j, double& lambda)
{
    const double b = Dot(u, w);
    const double disc = b * b - (Dot(w, w) - j * j);
    if (!(disc >= 0.0))
        return false;
    const double root = std::sqrt(disc);
    const double l1 = -b + root;
    const double l2 = -b - root;
    lambda = std::fabs(l1) < std::fabs(l2) ? l1 : l2;
    return true;
}

// The sweep an arc keeps when its start or end moves by turn: it must keep
// its direction and some length.
bool KeepsSweep(double oldSweep, double newSweep)
{
    return oldSweep * newSweep > 0.0 && std::fabs(newSweep) > kEps && std::fabs(newSweep) <= std::fabs(oldSweep) + kEps;
}

} // namespace

bool Blend::BacklashCompensated() const { return settings->motorBacklashType != 0; }

void Blend::DetermineType(Data* first, Data* second)
{
    const Data& f = *first;
    const Data& s = *second;
    double w[3];
    for (int k = 0; k < 3; ++k)
        w[k] = s.move.dirStart[k] - f.move.dirEnd[k];
    const PlaneAxes firstAxes = MotionCmd::AxesOfPlane(f.move.plane);
    typeFirst = 0;
    typeLast = 0;
    if (IsArc(f)) {
        const double a = Angle(Reversed(f.move.dirEnd, firstAxes));
        const double b = PlaneAngle(w, firstAxes);
        typeFirst = DeltaAngle(a, b) * f.move.angle >= 0.0 ? 1 : -1;
    }
    if (IsArc(s)) {
        const double a = PlaneAngle(s.move.dirStart, MotionCmd::AxesOfPlane(s.move.plane));
        const double b = PlaneAngle(w, firstAxes);
        typeLast = DeltaAngle(b, a) * s.move.angle >= 0.0 ? 1 : -1;
    }
}

void Blend::ArcDirVectors(const Data& f, const Data& s)
{
    const bool firstArc = IsArc(f);
    const bool secondArc = IsArc(s);
    const PlaneAxes axes = MotionCmd::AxesOfPlane(firstArc ? f.move.plane : s.move.plane);
    const V2 corner = InPlane(f.move.end, axes);
    double c = kPi / 2;
    double sum = 0.0;
    double total = 0.0;
    if (!firstArc) {
        sum = Angle(Reversed(f.move.dirEnd, axes));
        total = PlaneAngle(s.move.dirStart, axes);
    } else if (!secondArc) {
        sum = PlaneAngle(s.move.dirStart, axes);
        total = Angle(Reversed(f.move.dirEnd, axes));
    } else {
        const V2 c1 = InPlane(f.move.center, axes);
        const V2 c2 = InPlane(s.move.center, axes);
        sum = Angle(c2 - c1);
        total = Angle(corner - c1);
        const double dr = std::fabs(f.move.radius - s.move.radius);
        if (dr > 0.0) {
            const double d = Distance3(s.move.center, f.move.center);
            c = kPi / 2 - SafeAsin(d > 0.0 ? dr / d : 1.0);
        }
    }
    turnSign = DeltaAngle(sum, total) >= 0.0 ? 1.0 : -1.0;
    FirstArcDirection(f, s, axes, sum, c);
    SecondArcDirection(f, s, axes, sum, c);
}

namespace {

// Unit vector from the corner to the point of an arc's circle at angle a.
bool ChordDirection(const double* centre, double r, double a, const double* corner, const PlaneAxes& axes,
                    double* dir)
{
    const V2 q = InPlane(centre, axes) + r * V2{ std::cos(a), std::sin(a) };
    const V2 d = q - InPlane(corner, axes);
    const double len = Len(d);
    if (!(len > kEps))
        return false;
    ToSpace((1.0 / len) * d, 0.0, axes, dir);
    return true;
}

} // namespace

void Blend::FirstArcDirection(const Data& f, const Data& s, const PlaneAxes& axes, double sum, double c)
{
    if (!IsArc(f)) {
        for (int k = 0; k < 3; ++k)
            dirFirst[k] = -f.move.dirEnd[k];
        arcPartFirst[0] = 0.0;
        return;
    }
    const double sweep = f.move.angle;
    const double end = f.move.angleEnd;
    const double half = 0.5 * sweep;
    const auto capHalf = [half](double phi) { return std::fabs(phi) > std::fabs(half) ? -half : phi; };
    if (typeFirst == 1) {
        for (int k = 0; k < 3; ++k)
            dirFirst[k] = -f.move.dirEnd[k];
        CalcBacklashAngleArray(&f);
        double t = FindBacklashAngle(end, -sweep);
        if (!BacklashCompensated() || !anyBacklash) {
            const double a = turnSign * kPi / 2 + sum;
            if (DeltaAngle(t, a) * Sgn(sweep) < -kEps)
                t = a;
        }
        arcPartFirst[0] = capHalf(DeltaAngle(end, t));
        return;
    }
    // The blend is taken against a chord of the arc, from the corner back to angle a.
    const double r1 = f.move.radius;
    const double r2 = IsArc(s) ? s.move.radius : 0.0;
    double phi = 0.0;
    double a = end;
    if (typeLast == 1) {
        phi = capHalf((r1 >= r2 ? turnSign * c : turnSign * (kPi - c)) - DeltaAngle(sum, end));
        a = end + phi;
    } else if (typeLast == -1) {
        phi = 2.0 * r1 > tolerance[0] ? SafeAsin(tolerance[0] / (2.0 * r1)) : kPi;
        phi = std::min(phi, std::fabs(DeltaAngle(end, sum)));
        phi = std::min(phi, std::fabs(half));
        a = end - Sgn(sweep) * phi;
    } else {
        phi = capHalf(DeltaAngle(end, Sgn(sweep) * kPi / 2 + sum));
        a = end + phi;
    }
    arcPartFirst[0] = phi;
    if (BacklashCompensated()) {
        // Never past the arc's last axis reversal.
        CalcBacklashAngleArray(&f);
        const double b = DeltaAngle(end, FindBacklashAngle(end, -sweep));
        if (std::fabs(arcPartFirst[0]) > std::fabs(b))
            arcPartFirst[0] = b;
        if (std::fabs(arcPartFirst[0]) > std::fabs(half))
            arcPartFirst[0] = -half;
    }
    if (!ChordDirection(f.move.center, r1, a, f.move.end, axes, dirFirst))
        blendGroup[0] = false;
}

void Blend::SecondArcDirection(const Data& f, const Data& s, const PlaneAxes& axes, double sum, double c)
{
    if (!IsArc(s)) {
        for (int k = 0; k < 3; ++k)
            dirLast[k] = s.move.dirStart[k];
        arcPartLast[0] = 0.0;
        return;
    }
    const double sweep = s.move.angle;
    const double start = s.move.angleStart;
    const double half = 0.5 * sweep;
    const auto capHalf = [half](double phi) { return std::fabs(phi) > std::fabs(half) ? half : phi; };
    if (typeLast == 1) {
        for (int k = 0; k < 3; ++k)
            dirLast[k] = s.move.dirStart[k];
        CalcBacklashAngleArray(&s);
        double t = FindBacklashAngle(start, sweep);
        if (!BacklashCompensated() || !anyBacklash) {
            const double a = turnSign * kPi / 2 + sum;
            if (DeltaAngle(t, a) * Sgn(sweep) > kEps)
                t = a;
        }
        arcPartLast[0] = capHalf(DeltaAngle(start, t));
        return;
    }
    const double r1 = IsArc(f) ? f.move.radius : 0.0;
    const double r2 = s.move.radius;
    double phi = 0.0;
    double a = start;
    if (typeFirst == 1) {
        phi = capHalf((r1 >= r2 ? c * turnSign : (kPi - c) * turnSign) - DeltaAngle(sum, start));
        a = start + phi;
    } else if (typeFirst == -1) {
        phi = 2.0 * r2 > tolerance[0] ? SafeAsin(tolerance[0] / (2.0 * r2)) : kPi;
        const double towardsFirst = sum >= 0.0 ? sum - kPi : sum + kPi;
        phi = std::min(phi, std::fabs(DeltaAngle(start, towardsFirst)));
        phi = std::min(phi, std::fabs(half));
        a = start + Sgn(sweep) * phi;
    } else {
        phi = capHalf(DeltaAngle(start, sum - Sgn(sweep) * kPi / 2));
        a = start + phi;
    }
    arcPartLast[0] = phi;
    if (BacklashCompensated()) {
        // At most half the way to the arc's first axis reversal: the rest is
        // left for the blend at the arc's end.
        CalcBacklashAngleArray(&s);
        const double b = 0.5 * DeltaAngle(start, FindBacklashAngle(start, sweep));
        if (std::fabs(arcPartLast[0]) > std::fabs(b))
            arcPartLast[0] = b;
        if (std::fabs(arcPartLast[0]) > std::fabs(half))
            arcPartLast[0] = half;
    }
    if (!ChordDirection(s.move.center, r2, a, f.move.end, axes, dirLast))
        blendGroup[0] = false;
}

bool Blend::ArcsCanTouch(const Data& f, const Data& s) const
{
    const double d = Distance3(s.move.center, f.move.center);
    const double a = typeFirst * radius[0] + f.move.radius;
    const double b = typeLast * radius[0] + s.move.radius;
    if (!(d > kEps && a > kEps && b > kEps))
        return false;
    return std::fabs((d * d + a * a - b * b) / (2.0 * d * a)) <= 1.0 &&
           std::fabs((b * b + d * d - a * a) / (2.0 * d * b)) <= 1.0;
}

namespace {

// Where the blend circle of radius r touches a line through the corner p
// and an arc's circle (centre c, radius R) while its centre lies J from c.
struct LineArcTangency {
    V2 centre;
    V2 onLine;
    V2 onArc;
    double lineCut = 0.0; // how far the line's end moves
    double arcAngle = 0.0; // angle of the point on the arc about its centre
};

// dir is the line's direction away from the corner; turnSign the side the
// corner turns to. False when the line misses the circle or the tangent
// point would lie beyond the line.
bool SolveLineArc(V2 p, V2 dir, V2 c, double radius, double j, double r, double turnSign, double lineLength,
                  LineArcTangency& out)
{
    const double len = Len(dir);
    if (!(len > kEps) || !(j > kEps))
        return false;
    const V2 u = (1.0 / len) * dir;
    const V2 l = p + r * (turnSign * V2{ -u.y, u.x });
    double lambda = 0.0;
    if (!NearestCircleCrossing(u, l - c, j, lambda) || !(lambda > kEps) || lambda >= lineLength)
        return false;
    out.centre = l + lambda * u;
    out.onLine = p + lambda * u;
    const V2 e = (1.0 / j) * (out.centre - c);
    out.onArc = c + radius * e;
    out.lineCut = lambda;
    out.arcAngle = Angle(e);
    return true;
}

} // namespace

bool Blend::ArcCorner(const Data& f, const Data& s, Corner& corner, ArcEdit& edit) const
{
    const bool firstArc = IsArc(f);
    const bool secondArc = IsArc(s);
    const PlaneAxes axes = MotionCmd::AxesOfPlane(firstArc ? f.move.plane : s.move.plane);
    const double height = f.move.end[axes.normal];
    const V2 p = InPlane(f.move.end, axes);
    const double r = radius[0];
    V2 centre{};
    V2 t1{};
    V2 t2{};
    if (!firstArc || !secondArc) {
        // A line and an arc: the blend centre lies r inside the line and
        // J = R +- r from the arc's centre.
        const Data& line = firstArc ? s : f;
        const Data& arc = firstArc ? f : s;
        const int type = firstArc ? typeFirst : typeLast;
        // Away from the corner: back along a first line, on along a second one.
        const V2 away = firstArc ? InPlane(s.move.dirStart, axes) : Reversed(f.move.dirEnd, axes);
        LineArcTangency tangency;
        if (!SolveLineArc(p, away, InPlane(arc.move.center, axes), arc.move.radius, type * r + arc.move.radius, r,
                          turnSign, line.move.length[0], tangency))
            return false;
        centre = tangency.centre;
        (firstArc ? t2 : t1) = tangency.onLine;
        (firstArc ? t1 : t2) = tangency.onArc;
        (firstArc ? edit.secondLineCut : edit.firstLineCut) = tangency.lineCut;
        if (firstArc) {
            edit.firstArc = true;
            edit.firstEndAngle = tangency.arcAngle;
        } else {
            edit.secondArc = true;
            edit.secondStartAngle = tangency.arcAngle;
        }
    } else {
        // Two arcs: the blend centre closes the triangle of the two arc
        // centres with sides a = R1 +- r and b = R2 +- r.
        const V2 c1 = InPlane(f.move.center, axes);
        const V2 c2 = InPlane(s.move.center, axes);
        const double d = Len(c2 - c1);
        const double a = typeFirst * r + f.move.radius;
        const double b = typeLast * r + s.move.radius;
        if (!(d > kEps && a > kEps && b > kEps))
            return false;
        const V2 e = (1.0 / d) * (c2 - c1);
        double alpha1 = SafeAcos((d * d + a * a - b * b) / (2.0 * d * a));
        double alpha2 = SafeAcos((d * d + b * b - a * a) / (2.0 * d * b));
        if (alpha1 + alpha2 - kPi >= 0.0) {
            const double beta = SafeAcos((b * b + a * a - d * d) / (2.0 * a * b));
            const double excess = (beta + alpha1 + alpha2 - kPi) / 2.0;
            alpha1 -= excess;
            alpha2 -= excess;
        }
        const V2 d1 = Turned(e, turnSign * alpha1);
        const V2 d2 = Turned(-1.0 * e, -turnSign * alpha2);
        centre = c1 + a * d1;
        t1 = c1 + f.move.radius * d1;
        t2 = c2 + s.move.radius * d2;
        edit.firstArc = true;
        edit.firstEndAngle = Angle(d1);
        edit.secondArc = true;
        edit.secondStartAngle = Angle(d2);
    }
    const V2 toCorner = p - centre;
    const double dist = Len(toCorner);
    if (!(dist > kEps))
        return false;
    const V2 mid = centre + (r / dist) * toCorner;
    if (edit.firstArc &&
        !KeepsSweep(f.move.angle, f.move.angle + DeltaAngle(f.move.angleEnd, edit.firstEndAngle)))
        return false;
    if (edit.secondArc &&
        !KeepsSweep(s.move.angle, s.move.angle - DeltaAngle(s.move.angleStart, edit.secondStartAngle)))
        return false;
    ToSpace(t1, height, axes, corner.t1);
    ToSpace(t2, height, axes, corner.t2);
    ToSpace(centre, height, axes, corner.center);
    ToSpace(mid, height, axes, corner.mid);
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(corner.t1[k]) || !std::isfinite(corner.t2[k]) || !std::isfinite(corner.center[k]) ||
            !std::isfinite(corner.mid[k]))
            return false;
    return true;
}

void Blend::ApplyArcEdit(Data& f, Data& s, const ArcEdit& edit) const
{
    const PlaneAxes axes = MotionCmd::AxesOfPlane(IsArc(f) ? f.move.plane : s.move.plane);
    f.move.length[0] -= edit.firstLineCut;
    s.move.length[0] -= edit.secondLineCut;
    if (edit.firstArc) {
        const double k = DeltaAngle(f.move.angleEnd, edit.firstEndAngle);
        f.move.angleEnd = edit.firstEndAngle;
        f.move.angle += k;
        f.move.length[0] = std::fabs(f.move.radius * f.move.angle);
        f.move.arcLength = f.move.length[0];
        TurnInPlane(f.move.dirEnd, axes, k);
    }
    if (edit.secondArc) {
        const double k = DeltaAngle(s.move.angleStart, edit.secondStartAngle);
        s.move.angleStart = edit.secondStartAngle;
        s.move.angle -= k;
        s.move.length[0] = std::fabs(s.move.radius * s.move.angle);
        s.move.arcLength = s.move.length[0];
        TurnInPlane(s.move.dirStart, axes, k);
    }
}
