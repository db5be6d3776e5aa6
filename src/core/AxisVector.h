#pragma once
// Positions, offsets, targets and jog directions of the nine axes, and the
// three-component vector used by arc, spline, scaling and import geometry.
//
// A component is "set" when it is finite; NaN and the infinities mean "not
// set" (a word that was not given, an axis a command does not move, a
// position that is not known). Both types are plain records without
// constructors so that they can live in fixed-size records, be copied with
// memcpy and be used in the innermost loops; no operation allocates.
#include <cmath>
#include <limits>
#include <type_traits>

// The value written for a component that is not set: the quiet NaN with the
// sign bit set (bit pattern 0xFFF8000000000000), as stored in binary records.
inline constexpr double kAxisUnset = -std::numeric_limits<double>::quiet_NaN();

// Number of axes and their order: X Y Z A B C U V W (index 0 to 8).
inline constexpr int kAxisCount = 9;

struct AxisVector {
    double X, Y, Z, A, B, C, U, V, W;

    // True when v is finite, i.e. the component is set.
    static bool IsSet(double v) { return std::isfinite(v); }

    // All nine components, unset ones too.
    static void Copy(AxisVector& destination, const AxisVector& source) { destination = source; }

    // Each component that is set in other replaces this one's.
    AxisVector& SetFrom(const AxisVector& other);
    // Each unset component of this takes other's (which may be unset too).
    AxisVector& FillUnset(const AxisVector& other);
    AxisVector& Zero();
    AxisVector& SetUnset();
    // Components beyond +-1.7976931348623158e307 (the infinities included)
    // become 0.0; NaN stays. Turns extents that never received a value into 0.
    AxisVector& ZeroOutOfRange();
    // Per component this < other ? this : other; where either is NaN, other's.
    AxisVector& Min(const AxisVector& other);
    // Per component this > other ? this : other; where either is NaN, other's.
    AxisVector& Max(const AxisVector& other);
    // This vector with 0.0 wherever mask's component is unset.
    AxisVector ZeroWhereUnset(const AxisVector& mask) const;
    // Pairs equal within tolerance; two unset components are equal, exactly one
    // unset side never is.
    bool IsEqual(const AxisVector& other, double tolerance) const;
    // This minus other per component; unset propagates.
    AxisVector Sub(const AxisVector& other) const;
    AxisVector& Scale(double factor);
    AxisVector Div(double divisor) const;

    // Address of component 0 to 8. Any other index gives a per-thread scratch
    // double, so that a write through it changes no vector.
    double* AxisPtr(int index);
    // Any other index gives the address of a constant 0.0.
    const double* AxisPtr(int index) const;
    // Value of component 0 to 8; any other index gives 0.0.
    double GetAxis(int index) const;

    // False for a null address; true when all nine (at least one) are set.
    static bool AllSet(const AxisVector* v);
    static bool AnySet(const AxisVector* v);
    bool AllSet() const { return AllSet(this); }
    bool AnySet() const { return AnySet(this); }

    // No component above 1e-11 in magnitude; NaN does not count, infinity does.
    bool IsZero() const;
    // Euclidean distance over all nine axes, linear and rotary alike.
    double Distance(const AxisVector& other) const;
    // Rotates X, Y, Z by the plane index k (0 XY, 1 YZ, 2 ZX; -k undoes k):
    // new X, Y, Z = old components (k+3)%3, (k+4)%3, (k+5)%3; a negative
    // remainder (k below -3) gives 0.0. Other axes are untouched.
    AxisVector& CycleXYZ(int k);
    // X Y Z U V W divided by 25.4; the rotary axes A B C unchanged.
    AxisVector& MmToInch();
};

static_assert(std::is_standard_layout_v<AxisVector> && std::is_trivial_v<AxisVector>,
              "AxisVector is a plain record copied whole");

// The components in axis order, so that loops and indexed access stay within
// the language's rules for named members.
inline constexpr double AxisVector::* kAxisMembers[kAxisCount] = {
    &AxisVector::X, &AxisVector::Y, &AxisVector::Z,
    &AxisVector::A, &AxisVector::B, &AxisVector::C,
    &AxisVector::U, &AxisVector::V, &AxisVector::W,
};

// Indexed access is in the innermost loops of the interpreter: inline.
inline double* AxisVector::AxisPtr(int index)
{
    // Per thread, so that writes from different threads never race.
    thread_local double scratch = 0.0;
    if (index < 0 || index >= kAxisCount)
        return &scratch;
    return &(this->*kAxisMembers[index]);
}

inline const double* AxisVector::AxisPtr(int index) const
{
    static const double zero = 0.0;
    if (index < 0 || index >= kAxisCount)
        return &zero;
    return &(this->*kAxisMembers[index]);
}

inline double AxisVector::GetAxis(int index) const
{
    return *AxisPtr(index);
}
static_assert(sizeof(AxisVector) == kAxisCount * sizeof(double), "AxisVector holds exactly nine doubles");

struct Vec3 {
    double x, y, z;

    void Set(double nx, double ny, double nz) { x = nx; y = ny; z = nz; }
    static void Copy(Vec3& destination, const Vec3& source) { destination = source; }
    Vec3& Zero();
    Vec3& SetOne();
    // Unset components replaced by 0.0 (offsets not given) or 1.0 (scale
    // factors not given).
    Vec3 UnsetToZero() const;
    Vec3 UnsetToOne() const;
    // Component-wise product.
    Vec3 Mul(const Vec3& other) const;
    // False for a null address; true when x, y or z is set.
    static bool AnySet(const Vec3* v);
    bool AnySet() const { return AnySet(this); }
    // No component differs from 1.0 by more than 1e-11; NaN does not count.
    bool IsOne() const;
    // Returns the length and scales to unit length; a zero vector stays as it is.
    double Normalize();
    // The point of the line through a and b at height z (extended beyond the
    // ends). When a and b are level: the midpoint; when z is a's or b's
    // height: that point. In those three cases the result's z is 0.0.
    static Vec3 PointAtZ(const Vec3& a, const Vec3& b, double z);
    // As AxisVector::CycleXYZ on x, y, z.
    Vec3& CycleXYZ(int k);
};

static_assert(std::is_standard_layout_v<Vec3> && std::is_trivial_v<Vec3>, "Vec3 is a plain record");

// 'X' ... 'W' for 0 to 8, '-' for -1, the NUL character otherwise.
char GetAxisLetter(int axisIndex);

// The jog-direction bit of an axis: (direction + 1) << (2 * axis index), so
// axis i has its minus bit (direction 0) at 2i and its plus bit (direction 1)
// at 2i+1. Only the upper-case letters X Y Z A B C U V W name axes; any
// other letter gives 0.
int JogDirBit(char axisLetter, int direction);

// Component i is -1.0 when the minus bit of axis i is set, +1.0 when its plus
// bit is set (plus wins), unset when neither. Bits above 17 are ignored.
AxisVector JogDirToVector(unsigned int dirBits);
void JogDirToVector(int dirBits, AxisVector& out);

// Direction of (x, y) in radians in [0, 2*pi): exactly 0, pi/2, pi and 3*pi/2
// on the axes; 0 for (0, 0) and for any NaN input.
double AngleOfXY(double x, double y);
