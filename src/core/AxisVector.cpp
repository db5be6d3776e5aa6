/*
 * Does the per-axis arithmetic of the nine-axis vector and the three-component vector, and
 * converts between axis indices, axis letters and packed jog direction bits. An axis may be unset,
 * and the methods differ in whether they skip, fill or pass on such a value. Methods that return a
 * reference change the object in place and can be chained, while those that return a vector by
 * value leave it unchanged. Most nine-axis methods hand a small lambda to one of two walk helpers,
 * which apply it to every axis or to matching axes of two vectors.
 */
#include "core/AxisVector.h"

#include <initializer_list>
#include <utility>

namespace {

constexpr double kZeroTolerance = 1e-11;
constexpr double kOutOfRange = 1.7976931348623158e307;
constexpr double kMmPerInch = 25.4;
// The position of a letter is its axis index, shared by GetAxisLetter, JogDirBit and, through
// AxisPtr, JogDirToVector, so the order must not change. The extra element holds the terminator.
constexpr char kAxisLetters[kAxisCount + 1] = "XYZABCUVW";

// The walks over the axes are spelled out when compiling, X first: a loop
// over the member table loads each member's offset at run time, and the
// interpreter takes these steps several times for every move.
template <typename Fn, std::size_t... Axis>
void ForEachAxisOf(AxisVector& v, Fn& fn, std::index_sequence<Axis...>)
{
    (fn(v.*kAxisMembers[Axis]), ...);
}

template <typename Fn, std::size_t... Axis>
void ForEachPairOf(AxisVector& v, const AxisVector& other, Fn& fn, std::index_sequence<Axis...>)
{
    (fn(v.*kAxisMembers[Axis], other.*kAxisMembers[Axis]), ...);
}

template <typename Fn>
void ForEachAxis(AxisVector& v, Fn fn)
{
    ForEachAxisOf(v, fn, std::make_index_sequence<kAxisCount>());
}

template <typename Fn>
void ForEachPair(AxisVector& v, const AxisVector& other, Fn fn)
{
    ForEachPairOf(v, other, fn, std::make_index_sequence<kAxisCount>());
}

// The new component of a plane rotation: old component (k + offset) mod 3,
// with the remainder taking the dividend's sign; negative selects nothing.
// Computed in long long so that no plane index can overflow.
double CycledComponent(const double (&old)[3], int k, int offset)
{
    long long remainder = (static_cast<long long>(k) + offset) % 3;
    return remainder < 0 ? 0.0 : old[remainder];
}

// The copy is needed because a, b and c are overwritten one after the other. With k = 1 the
// offsets 3, 4 and 5 select old elements 1, 2 and 0, so (X, Y, Z) becomes (Y, Z, X); k = -1 gives
// (Z, X, Y).
void CycleThree(double& a, double& b, double& c, int k)
{
    const double old[3] = {a, b, c};
    a = CycledComponent(old, k, 3);
    b = CycledComponent(old, k, 4);
    c = CycledComponent(old, k, 5);
}

} // namespace

AxisVector& AxisVector::SetFrom(const AxisVector& other)
{
    ForEachPair(*this, other, [](double& mine, double theirs) {
        if (IsSet(theirs))
            mine = theirs;
    });
    return *this;
}

// The counterpart of SetFrom: values already set here win, and other only supplies the gaps.
AxisVector& AxisVector::FillUnset(const AxisVector& other)
{
    ForEachPair(*this, other, [](double& mine, double theirs) {
        if (!IsSet(mine))
            mine = theirs;
    });
    return *this;
}

AxisVector& AxisVector::Zero()
{
    ForEachAxis(*this, [](double& c) { c = 0.0; });
    return *this;
}

AxisVector& AxisVector::SetUnset()
{
    ForEachAxis(*this, [](double& c) { c = kAxisUnset; });
    return *this;
}

AxisVector& AxisVector::ZeroOutOfRange()
{
    ForEachAxis(*this, [](double& c) {
        // NaN fails both comparisons and is therefore kept, while infinities become 0.
        if (c < -kOutOfRange || c > kOutOfRange)
            c = 0.0;
    });
    return *this;
}

AxisVector& AxisVector::Min(const AxisVector& other)
{
    // A comparison with NaN is false, so when either side is NaN the result is the other vector's
    // value.
    ForEachPair(*this, other, [](double& mine, double theirs) { mine = mine < theirs ? mine : theirs; });
    return *this;
}

AxisVector& AxisVector::Max(const AxisVector& other)
{
    ForEachPair(*this, other, [](double& mine, double theirs) { mine = mine > theirs ? mine : theirs; });
    return *this;
}

// The mask only decides which axes are cleared; its values are never copied.
AxisVector AxisVector::ZeroWhereUnset(const AxisVector& mask) const
{
    AxisVector result = *this;
    ForEachPair(result, mask, [](double& mine, double m) {
        if (!IsSet(m))
            mine = 0.0;
    });
    return result;
}

bool AxisVector::IsEqual(const AxisVector& other, double tolerance) const
{
    for (auto member : kAxisMembers) {
        const double a = this->*member;
        const double b = other.*member;
        const bool aSet = IsSet(a);
        const bool bSet = IsSet(b);
        if (!aSet && !bSet)
            continue;
        // Axes unset on both sides were skipped as equal; one set on a single side makes the
        // vectors differ. The negated test also rejects a NaN difference, which a plain "greater
        // than" would let through.
        if (aSet != bSet || !(std::fabs(a - b) <= tolerance))
            return false;
    }
    return true;
}

AxisVector AxisVector::Sub(const AxisVector& other) const
{
    AxisVector result = *this;
    ForEachPair(result, other, [](double& mine, double theirs) { mine -= theirs; });
    return result;
}

AxisVector& AxisVector::Scale(double factor)
{
    ForEachAxis(*this, [factor](double& c) { c *= factor; });
    return *this;
}

AxisVector AxisVector::Div(double divisor) const
{
    AxisVector result = *this;
    ForEachAxis(result, [divisor](double& c) { c /= divisor; });
    return result;
}

bool AxisVector::AllSet(const AxisVector* v)
{
    if (v == nullptr)
        return false;
    for (auto member : kAxisMembers)
        if (!IsSet(v->*member))
            return false;
    return true;
}

bool AxisVector::AnySet(const AxisVector* v)
{
    if (v == nullptr)
        return false;
    for (auto member : kAxisMembers)
        if (IsSet(v->*member))
            return true;
    return false;
}

bool AxisVector::IsZero() const
{
    // NaN is not greater than the tolerance, so such an axis counts as zero here.
    for (auto member : kAxisMembers)
        if (std::fabs(this->*member) > kZeroTolerance)
            return false;
    return true;
}

// Euclidean over all nine axes, mixing lengths and angles. One NaN axis makes the whole result
// NaN, so fill unset axes first.
double AxisVector::Distance(const AxisVector& other) const
{
    double sum = 0.0;
    for (auto member : kAxisMembers) {
        const double d = this->*member - other.*member;
        sum += d * d;
    }
    return std::sqrt(sum);
}

AxisVector& AxisVector::CycleXYZ(int k)
{
    CycleThree(X, Y, Z, k);
    return *this;
}

AxisVector& AxisVector::MmToInch()
{
    // A, B and C are left out because they are angles, not lengths.
    for (double* c : {&X, &Y, &Z, &U, &V, &W})
        *c /= kMmPerInch;
    return *this;
}

Vec3& Vec3::Zero()
{
    Set(0.0, 0.0, 0.0);
    return *this;
}

Vec3& Vec3::SetOne()
{
    Set(1.0, 1.0, 1.0);
    return *this;
}

Vec3 Vec3::UnsetToZero() const
{
    auto orZero = [](double v) { return AxisVector::IsSet(v) ? v : 0.0; };
    return {orZero(x), orZero(y), orZero(z)};
}

Vec3 Vec3::UnsetToOne() const
{
    auto orOne = [](double v) { return AxisVector::IsSet(v) ? v : 1.0; };
    return {orOne(x), orOne(y), orOne(z)};
}

Vec3 Vec3::Mul(const Vec3& other) const
{
    return {x * other.x, y * other.y, z * other.z};
}

bool Vec3::AnySet(const Vec3* v)
{
    return v != nullptr && (AxisVector::IsSet(v->x) || AxisVector::IsSet(v->y) || AxisVector::IsSet(v->z));
}

bool Vec3::IsOne() const
{
    for (double c : {x, y, z})
        if (std::fabs(c - 1.0) > kZeroTolerance)
            return false;
    return true;
}

// Returns the length from before the scaling, so (0, 3, 4) returns 5 and becomes (0, 0.6, 0.8). A
// zero vector stays as it is and returns 0, which avoids a division by zero.
double Vec3::Normalize()
{
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length != 0.0) {
        const double inverse = 1.0 / length;
        Set(x * inverse, y * inverse, z * inverse);
    }
    return length;
}

Vec3 Vec3::PointAtZ(const Vec3& a, const Vec3& b, double z)
{
    // Equal heights would make the divisor below zero, so the midpoint in x and y is used instead.
    if (a.z == b.z)
        return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, 0.0};
    if (z == a.z)
        return {a.x, a.y, 0.0};
    if (z == b.z)
        return {b.x, b.y, 0.0};
    // For heights 0 and 10 and z = 2.5, t is 0.25, a quarter of the way from a to b. t is not
    // clamped, so a z outside the two heights extrapolates along the line.
    const double t = (z - a.z) / (b.z - a.z);
    return {(1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y, t * b.z + (1.0 - t) * a.z};
}

Vec3& Vec3::CycleXYZ(int k)
{
    CycleThree(x, y, z, k);
    return *this;
}

char GetAxisLetter(int axisIndex)
{
    if (axisIndex == -1)
        return '-';
    if (axisIndex < 0 || axisIndex >= kAxisCount)
        return '\0';
    return kAxisLetters[axisIndex];
}

// Each axis owns two bits, starting at twice its index. For Y, direction 1 gives 2 << 2 = 8,
// direction 0 gives 4 and direction -1 gives 0; JogDirToVector reads these as +1, -1 and unset. A
// direction above 2 would spill into the next axis's bits. An unknown letter, lower case included,
// gives 0.
int JogDirBit(char axisLetter, int direction)
{
    for (int i = 0; i < kAxisCount; ++i) {
        if (kAxisLetters[i] == axisLetter) {
            // Unsigned, so that no direction value can overflow the shift.
            const unsigned int bits = (static_cast<unsigned int>(direction) + 1u) << (2 * i);
            return static_cast<int>(bits);
        }
    }
    return 0;
}

AxisVector JogDirToVector(unsigned int dirBits)
{
    AxisVector v;
    v.SetUnset();
    for (int i = 0; i < kAxisCount; ++i) {
        double* c = v.AxisPtr(i);
        // The upper bit is tested first, so +1 wins when both are present; with neither the axis
        // stays unset.
        if (dirBits & (1u << (2 * i + 1)))
            *c = 1.0;
        else if (dirBits & (1u << (2 * i)))
            *c = -1.0;
    }
    return v;
}

void JogDirToVector(int dirBits, AxisVector& out)
{
    out = JogDirToVector(static_cast<unsigned int>(dirBits));
}

// Returns radians counted from the positive X axis, from 0 up to a full turn. atan only covers the
// right half plane, so half a turn is added for negative x and a full turn for the lower right
// quadrant: (-1, 1) gives -pi/4 + pi = 3pi/4. The origin matches no branch and keeps 0.
double AngleOfXY(double x, double y)
{
    constexpr double kPi = 3.141592653589793;
    constexpr double kTwoPi = 6.283185307179586;
    double angle = 0.0;
    if (x > 0 && y > 0)
        angle = std::atan(y / x);
    else if (x < 0 && y != 0)
        angle = std::atan(y / x) + kPi;
    else if (x > 0 && y < 0)
        angle = std::atan(y / x) + kTwoPi;
    else if (x > 0 && y == 0)
        angle = 0.0;
    else if (x == 0 && y > 0)
        angle = kPi / 2;
    else if (x < 0 && y == 0)
        angle = kPi;
    else if (x == 0 && y < 0)
        angle = 4.71238898038469;
    // Two infinite inputs give atan(NaN); keep the result a valid angle.
    return std::isnan(angle) ? 0.0 : angle;
}
