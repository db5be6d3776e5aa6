#include "converters/export/RobustPredicates.h"

#include <algorithm>
#include <cmath>

// The error-free transformations below need every product and sum rounded
// on its own; a fused multiply-add would break them.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace RobustPredicates {

namespace {

// Half an ulp of 1.0, and the error bounds of the quick evaluations
// (Shewchuk, "Adaptive Precision Floating-Point Arithmetic and Fast Robust
// Geometric Predicates", 1997).
constexpr double kEpsilon = 1.1102230246251565e-16; // 2^-53
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;
// 2^27 + 1: splits a double into two halves of 26 bits each.
constexpr double kSplitter = 134217729.0;

int SignOf(double value)
{
    return (value > 0.0) - (value < 0.0);
}

// a + b = sum + error exactly.
inline void TwoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    const double bVirtual = sum - a;
    const double aVirtual = sum - bVirtual;
    error = (a - aVirtual) + (b - bVirtual);
}

// a + b = sum + error exactly, for |a| >= |b|.
inline void FastTwoSum(double a, double b, double& sum, double& error)
{
    sum = a + b;
    error = b - (sum - a);
}

// a - b = difference + error exactly.
inline void TwoDiff(double a, double b, double& difference, double& error)
{
    difference = a - b;
    const double bVirtual = a - difference;
    const double aVirtual = difference + bVirtual;
    error = (a - aVirtual) + (bVirtual - b);
}

inline void Split(double a, double& high, double& low)
{
    const double c = kSplitter * a;
    high = c - (c - a);
    low = a - high;
}

// a * b = product + error exactly (Dekker).
inline void TwoProduct(double a, double b, double& product, double& error)
{
    product = a * b;
    double aHigh, aLow, bHigh, bLow;
    Split(a, aHigh, aLow);
    Split(b, bHigh, bLow);
    const double error1 = product - aHigh * bHigh;
    const double error2 = error1 - aLow * bHigh;
    const double error3 = error2 - aHigh * bLow;
    error = aLow * bLow - error3;
}

// An exact number as a sum of non-overlapping doubles in increasing
// magnitude, without zero components (a zero is the one component 0.0).
// Its sign is the sign of its largest component.
template <int Capacity>
struct Expansion {
    double part[Capacity];
    int count = 0;

    int Sign() const { return SignOf(part[count - 1]); }
    void Negate()
    {
        for (int i = 0; i < count; ++i)
            part[i] = -part[i];
    }
};

// h = e + f; h holds en + fn components.
int Sum(const double* e, int en, const double* f, int fn, double* h)
{
    int i = 0;
    int j = 0;
    auto takeSmaller = [&]() {
        if (j >= fn || (i < en && std::fabs(e[i]) < std::fabs(f[j])))
            return e[i++];
        return f[j++];
    };
    int count = 0;
    double running = takeSmaller();
    while (i < en || j < fn) {
        double sum, error;
        TwoSum(running, takeSmaller(), sum, error);
        if (error != 0.0)
            h[count++] = error;
        running = sum;
    }
    if (running != 0.0 || count == 0)
        h[count++] = running;
    return count;
}

// h = e * b; h holds 2 en components.
int Scale(const double* e, int en, double b, double* h)
{
    int count = 0;
    double running, error;
    TwoProduct(e[0], b, running, error);
    if (error != 0.0)
        h[count++] = error;
    for (int i = 1; i < en; ++i) {
        double high, low, sum;
        TwoProduct(e[i], b, high, low);
        TwoSum(running, low, sum, error);
        if (error != 0.0)
            h[count++] = error;
        FastTwoSum(high, sum, running, error);
        if (error != 0.0)
            h[count++] = error;
    }
    if (running != 0.0 || count == 0)
        h[count++] = running;
    return count;
}

template <int C, int A, int B>
Expansion<C> Add(const Expansion<A>& a, const Expansion<B>& b)
{
    static_assert(C >= A + B, "sum does not fit");
    Expansion<C> out;
    out.count = Sum(a.part, a.count, b.part, b.count, out.part);
    return out;
}

// a * b, as the sum of a scaled by each component of b.
template <int C, int A, int B>
Expansion<C> Multiply(const Expansion<A>& a, const Expansion<B>& b)
{
    static_assert(C >= 2 * A * B, "product does not fit");
    Expansion<C> out;
    Expansion<C> partial;
    Expansion<2 * A> scaled;
    out.count = Scale(a.part, a.count, b.part[0], out.part);
    for (int k = 1; k < b.count; ++k) {
        scaled.count = Scale(a.part, a.count, b.part[k], scaled.part);
        partial.count = Sum(out.part, out.count, scaled.part, scaled.count, partial.part);
        std::copy(partial.part, partial.part + partial.count, out.part);
        out.count = partial.count;
    }
    return out;
}

// a - b as an exact expansion of one or two components.
Expansion<2> Difference(double a, double b)
{
    Expansion<2> out;
    double difference, error;
    TwoDiff(a, b, difference, error);
    if (error != 0.0)
        out.part[out.count++] = error;
    out.part[out.count++] = difference;
    return out;
}

// p * q - r * s exactly.
Expansion<16> CrossTerm(const Expansion<2>& p, const Expansion<2>& q, const Expansion<2>& r,
                        const Expansion<2>& s)
{
    const Expansion<8> left = Multiply<8>(p, q);
    Expansion<8> right = Multiply<8>(r, s);
    right.Negate();
    return Add<16>(left, right);
}

int OrientExact(double ax, double ay, double bx, double by, double cx, double cy)
{
    const Expansion<2> acx = Difference(ax, cx);
    const Expansion<2> acy = Difference(ay, cy);
    const Expansion<2> bcx = Difference(bx, cx);
    const Expansion<2> bcy = Difference(by, cy);
    return CrossTerm(acx, bcy, acy, bcx).Sign();
}

int InCircleExact(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const Expansion<2> adx = Difference(ax, dx);
    const Expansion<2> ady = Difference(ay, dy);
    const Expansion<2> bdx = Difference(bx, dx);
    const Expansion<2> bdy = Difference(by, dy);
    const Expansion<2> cdx = Difference(cx, dx);
    const Expansion<2> cdy = Difference(cy, dy);

    auto lift = [](const Expansion<2>& x, const Expansion<2>& y) {
        return Add<16>(Multiply<8>(x, x), Multiply<8>(y, y));
    };
    const Expansion<512> a = Multiply<512>(lift(adx, ady), CrossTerm(bdx, cdy, cdx, bdy));
    const Expansion<512> b = Multiply<512>(lift(bdx, bdy), CrossTerm(cdx, ady, adx, cdy));
    const Expansion<512> c = Multiply<512>(lift(cdx, cdy), CrossTerm(adx, bdy, bdx, ady));
    return Add<1536>(Add<1024>(a, b), c).Sign();
}

} // namespace

int Orient(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double left = (ax - cx) * (by - cy);
    const double right = (ay - cy) * (bx - cx);
    const double det = left - right;
    double magnitude;
    if (left > 0.0) {
        if (right <= 0.0)
            return SignOf(det);
        magnitude = left + right;
    } else if (left < 0.0) {
        if (right >= 0.0)
            return SignOf(det);
        magnitude = -left - right;
    } else {
        return SignOf(det);
    }
    const double bound = kOrientBound * magnitude;
    if (det >= bound || -det >= bound)
        return SignOf(det);
    return OrientExact(ax, ay, bx, by, cx, cy);
}

int InCircle(double ax, double ay, double bx, double by, double cx, double cy, double dx, double dy)
{
    const double adx = ax - dx, ady = ay - dy;
    const double bdx = bx - dx, bdy = by - dy;
    const double cdx = cx - dx, cdy = cy - dy;

    const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
    const double cdxady = cdx * ady, adxcdy = adx * cdy;
    const double adxbdy = adx * bdy, bdxady = bdx * ady;
    const double aLift = adx * adx + ady * ady;
    const double bLift = bdx * bdx + bdy * bdy;
    const double cLift = cdx * cdx + cdy * cdy;

    const double det = aLift * (bdxcdy - cdxbdy) + bLift * (cdxady - adxcdy) + cLift * (adxbdy - bdxady);
    const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * aLift
                             + (std::fabs(cdxady) + std::fabs(adxcdy)) * bLift
                             + (std::fabs(adxbdy) + std::fabs(bdxady)) * cLift;
    const double bound = kInCircleBound * permanent;
    if (det > bound || -det > bound)
        return SignOf(det);
    return InCircleExact(ax, ay, bx, by, cx, cy, dx, dy);
}

} // namespace RobustPredicates
