/*
 * Pins down the arithmetic and the "unset" convention of AxisVector and Vec3, then the helpers
 * that turn axis indexes, letters and jog bits into one another. A component that is NaN or
 * infinite counts as unset, and many tests check which operations skip such a component, replace
 * it or pass it on. The nine axes have the fixed order X Y Z A B C U V W, on which Make, the
 * indexed access and the jog bits all rely. Tables of cases cover the borders, and
 * ExpectSameComponents does most of the whole-vector comparisons.
 */
#include "core/AxisVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kPi = 3.141592653589793;

AxisVector Make(double x, double y, double z, double a, double b, double c, double u, double v, double w)
{
    // Aggregate initialisation depends on the members being declared in this order; reordering
    // them in AxisVector would silently shift the values of nearly every test here.
    return AxisVector{x, y, z, a, b, c, u, v, w};
}

AxisVector Filled(double value)
{
    return Make(value, value, value, value, value, value, value, value, value);
}

// Compares component by component, treating two NaNs as the same value.
void ExpectSameComponents(const AxisVector& actual, const AxisVector& expected)
{
    for (int i = 0; i < kAxisCount; ++i) {
        const double a = actual.GetAxis(i);
        const double e = expected.GetAxis(i);
        // NaN never compares equal to itself, so it needs its own branch. Any NaN is accepted
        // here, whatever its bits; the exact pattern is checked only in the test that follows.
        if (std::isnan(e)) {
            EXPECT_TRUE(std::isnan(a)) << "axis " << i << " is " << a;
        } else {
            EXPECT_DOUBLE_EQ(a, e) << "axis " << i;
        }
    }
}

} // namespace

TEST(AxisVector, UnsetValueHasTheStoredBitPattern)
{
    std::uint64_t bits = 0;
    // The bits are copied out because comparing values can't tell one NaN from another. The
    // expected pattern has the sign bit set, so a NaN with a clear sign bit would fail.
    std::memcpy(&bits, &kAxisUnset, sizeof bits);
    EXPECT_EQ(bits, 0xFFF8000000000000ull);

    AxisVector v = Filled(1.0);
    v.SetUnset();
    for (int i = 0; i < kAxisCount; ++i) {
        std::memcpy(&bits, v.AxisPtr(i), sizeof bits);
        EXPECT_EQ(bits, 0xFFF8000000000000ull) << "axis " << i;
    }
}

TEST(AxisVector, NotSetMeansNaNOrInfinite)
{
    struct Case { double value; bool set; };
    const Case cases[] = {
        {0.0, true}, {-0.0, true}, {1e300, true}, {-1e-300, true},
        {std::numeric_limits<double>::max(), true}, {std::numeric_limits<double>::denorm_min(), true},
        {kNaN, false}, {kAxisUnset, false}, {kInf, false}, {-kInf, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AxisVector::IsSet(c.value), c.set) << c.value;
        // V alone decides both answers: with the other eight unset, AnySet depends on it, and with
        // the other eight at 0, so does AllSet. Zero, negative zero and denormals all count as
        // set.
        AxisVector v = Filled(kNaN);
        v.V = c.value;
        EXPECT_EQ(AxisVector::AnySet(&v), c.set) << c.value;
        v = Filled(0.0);
        v.V = c.value;
        EXPECT_EQ(AxisVector::AllSet(&v), c.set) << c.value;
        EXPECT_EQ(v.AllSet(), c.set) << c.value;
    }
    EXPECT_FALSE(AxisVector::AllSet(nullptr));
    EXPECT_FALSE(AxisVector::AnySet(nullptr));
}

TEST(AxisVector, SetFromOverlaysOnlySetComponents)
{
    AxisVector base = Make(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // X, Z, A, C and V are unset here in three different ways and leave the base alone. U is 0.0,
    // which is a real value and must overwrite the 7.
    const AxisVector overlay = Make(kNaN, 20, kInf, -kInf, 50, kNaN, 0.0, kNaN, -90);
    AxisVector& result = base.SetFrom(overlay);
    EXPECT_EQ(&result, &base);
    ExpectSameComponents(base, Make(1, 20, 3, 4, 50, 6, 0.0, 8, -90));
}

TEST(AxisVector, FillUnsetTakesOtherOnlyWhereUnset)
{
    AxisVector v = Make(kNaN, 2, kInf, 4, -kInf, 6, kNaN, 8, 9);
    // U is unset on both sides and so stays NaN. Y is set to 2 and must not become 20, the reverse
    // of SetFrom's precedence.
    const AxisVector other = Make(10, 20, 30, 40, 50, 60, kNaN, 80, 90);
    v.FillUnset(other);
    ExpectSameComponents(v, Make(10, 2, 30, 4, 50, 6, kNaN, 8, 9));
}

TEST(AxisVector, CopyCopiesUnsetComponentsToo)
{
    AxisVector destination = Filled(5.0);
    const AxisVector source = Make(kNaN, 1, 2, 3, 4, 5, 6, 7, kNaN);
    AxisVector::Copy(destination, source);
    ExpectSameComponents(destination, source);
}

TEST(AxisVector, ZeroOutOfRangeCatchesInfinitiesAndKeepsNaN)
{
    // The limit lies between 1.7e307, which stays, and 1.8e307, which becomes 0, so large finite
    // values are cleared as well as infinities. NaN has to survive, since it marks an axis without
    // a value.
    AxisVector v = Make(kInf, -kInf, 1e300, -1e300, kNaN, 1.8e307, -1.8e307, 1.7e307, 0.5);
    v.ZeroOutOfRange();
    ExpectSameComponents(v, Make(0, 0, 1e300, -1e300, kNaN, 0, 0, 1.7e307, 0.5));
}

TEST(AxisVector, MinAndMaxTakeOtherWhereEitherIsNaN)
{
    // Y shows the less obvious half of the rule: 5 against NaN gives NaN, not 5. A plain
    // comparison shows in Z and A, where Min keeps 1 and -2 and Max keeps 2 and -1.
    AxisVector lo = Make(kNaN, 5, 1, -1, 7, kNaN, 0, 0, 0);
    const AxisVector other = Make(3, kNaN, 2, -2, 7, kNaN, 0, 0, 0);
    lo.Min(other);
    ExpectSameComponents(lo, Make(3, kNaN, 1, -2, 7, kNaN, 0, 0, 0));

    AxisVector hi = Make(kNaN, 5, 1, -1, 7, kNaN, 0, 0, 0);
    hi.Max(other);
    ExpectSameComponents(hi, Make(3, kNaN, 2, -1, 7, kNaN, 0, 0, 0));
}

TEST(AxisVector, ExtentsFromUnsetStartBecomeZeroWhenNothingArrived)
{
    // The preview starts its extents at +-infinity and folds every point in.
    AxisVector lo = Filled(kInf), hi = Filled(-kInf);
    // A to W start infinite and turn into NaN when this point is folded in. ZeroOutOfRange then
    // keeps them unset, while axes that never met a point are still infinite and become 0.
    const AxisVector p = Make(1, -2, 3, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN);
    lo.Min(p);
    hi.Max(p);
    // NaN components of the point took over where the point had no value.
    lo.ZeroOutOfRange();
    ExpectSameComponents(lo, Make(1, -2, 3, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN));
    AxisVector untouched = Filled(kInf);
    untouched.ZeroOutOfRange();
    ExpectSameComponents(untouched, Filled(0.0));
}

TEST(AxisVector, ZeroWhereUnsetUsesTheMask)
{
    const AxisVector v = Make(1, 2, 3, 4, 5, 6, 7, 8, 9);
    // Only whether a mask component is set matters, not its value: the zeros keep v's components,
    // while NaN and infinity clear Y, A and U. The result is a new vector and v stays as it was.
    const AxisVector mask = Make(0, kNaN, 0, kInf, 0, 0, kNaN, 0, 0);
    ExpectSameComponents(v.ZeroWhereUnset(mask), Make(1, 0, 3, 0, 5, 6, 0, 8, 9));
    ExpectSameComponents(v, Make(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

TEST(AxisVector, IsEqualTable)
{
    // Set against unset is never equal, even with a tolerance of 1e9. In the 1.5 case the
    // difference is exactly 0.5 in binary, so it really tests the border and not rounding.
    struct Case { double a, b, tolerance; bool equal; };
    const Case cases[] = {
        {kNaN, kNaN, 0.0, true},
        {kNaN, kInf, 0.0, true},  // both unset
        {kNaN, 0.0, 0.0, false},
        {0.0, kNaN, 1e9, false},
        {1.0, 1.0, 0.0, true},
        {1.0, 1.0 + 1e-12, 1e-11, true},
        {1.0, 1.0 + 1e-10, 1e-11, false},
        {1.0, 1.5, 0.5, true},    // at most the tolerance
        {-0.0, 0.0, 0.0, true},
    };
    for (const Case& c : cases) {
        // Each pair is placed on one axis at a time while the others agree at 3.0, so an axis left
        // out of the comparison would be noticed. Both call directions run because the result must
        // be symmetric.
        for (int axis = 0; axis < kAxisCount; ++axis) {
            AxisVector a = Filled(3.0), b = Filled(3.0);
            *a.AxisPtr(axis) = c.a;
            *b.AxisPtr(axis) = c.b;
            EXPECT_EQ(a.IsEqual(b, c.tolerance), c.equal) << c.a << " vs " << c.b << " axis " << axis;
            EXPECT_EQ(b.IsEqual(a, c.tolerance), c.equal) << c.b << " vs " << c.a << " axis " << axis;
        }
    }
}

TEST(AxisVector, ArithmeticKeepsOperandsAndPropagatesUnset)
{
    // V is unset only in b and W only in a, so the difference shows that either operand is enough
    // to make a component NaN. Sub and Div return new vectors, whereas Scale below changes its own
    // vector and returns it.
    const AxisVector a = Make(10, 20, 30, 40, 50, 60, 70, 80, kNaN);
    const AxisVector b = Make(1, 2, 3, 4, 5, 6, 7, kNaN, 9);
    ExpectSameComponents(a.Sub(b), Make(9, 18, 27, 36, 45, 54, 63, kNaN, kNaN));
    ExpectSameComponents(a.Div(10.0), Make(1, 2, 3, 4, 5, 6, 7, 8, kNaN));
    ExpectSameComponents(a, Make(10, 20, 30, 40, 50, 60, 70, 80, kNaN));

    AxisVector s = b;
    AxisVector& same = s.Scale(-2.0);
    EXPECT_EQ(&same, &s);
    ExpectSameComponents(s, Make(-2, -4, -6, -8, -10, -12, -14, kNaN, -18));
}

TEST(AxisVector, DistanceCoversAllNineAxes)
{
    const AxisVector a = Filled(0.0);
    const AxisVector b = Make(1, 1, 1, 1, 1, 1, 1, 1, 1);
    EXPECT_DOUBLE_EQ(a.Distance(b), 3.0);
    // A differs by 3 and W by 4, giving sqrt(9 + 16) = 5, so rotary and linear axes are summed
    // alike. One unset component makes the whole distance NaN.
    EXPECT_DOUBLE_EQ(a.Distance(Make(0, 0, 0, 3, 0, 0, 0, 0, 4)), 5.0);
    EXPECT_TRUE(std::isnan(a.Distance(Make(0, 0, 0, 0, 0, 0, 0, 0, kNaN))));
}

TEST(AxisVector, IndexedAccessOutsideTheAxesTouchesNoVector)
{
    AxisVector v = Make(1, 2, 3, 4, 5, 6, 7, 8, 9);
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_EQ(v.GetAxis(i), i + 1.0);
    EXPECT_EQ(v.AxisPtr(0), &v.X);
    EXPECT_EQ(v.AxisPtr(8), &v.W);
    for (int bad : {-1, 9, 100, std::numeric_limits<int>::min()}) {
        *v.AxisPtr(bad) = 99.0;
        // A bad index yields a pointer that can be written through, but the 99 must neither reach
        // v nor come back in a later read, which has to give 0.
        EXPECT_EQ(v.GetAxis(bad), 0.0);
        const AxisVector& cv = v;
        EXPECT_EQ(*cv.AxisPtr(bad), 0.0);
    }
    ExpectSameComponents(v, Make(1, 2, 3, 4, 5, 6, 7, 8, 9));
}

TEST(AxisVector, IsZeroIgnoresNaNButNotInfinity)
{
    EXPECT_TRUE(Filled(0.0).IsZero());
    EXPECT_TRUE(Filled(kNaN).IsZero());
    EXPECT_TRUE(Filled(1e-11).IsZero()); // at most, not below
    EXPECT_TRUE(Filled(-1e-11).IsZero());
    AxisVector v = Filled(0.0);
    // Just above the 1e-11 limit, so a single axis is enough to make the answer false.
    v.C = 2e-11;
    EXPECT_FALSE(v.IsZero());
    v = Filled(kNaN);
    // Infinity counts as unset elsewhere, yet here it makes the vector nonzero; only NaN is passed
    // over.
    v.U = kInf;
    EXPECT_FALSE(v.IsZero());
}

TEST(AxisVector, MmToInchOnlyOnLinearAxes)
{
    // A, B and C hold angles and keep their 90, while the six lengths are divided by 25.4.
    AxisVector v = Make(25.4, 50.8, 2.54, 90, 90, 90, 25.4, 25.4, 25.4);
    v.MmToInch();
    ExpectSameComponents(v, Make(1, 2, 0.1, 90, 90, 90, 1, 1, 1));
}

TEST(AxisVector, ZeroAndSetUnset)
{
    AxisVector v = Filled(kNaN);
    EXPECT_EQ(&v.Zero(), &v);
    ExpectSameComponents(v, Filled(0.0));
    v.SetUnset();
    EXPECT_FALSE(v.AnySet());
}

TEST(AxisVector, CycleXYZTable)
{
    // Component i takes the old component (i + k + 3) % 3, so k = 1 moves Y into X. In C++ the
    // remainder keeps the sign of the dividend: for k = -4, X would come from index -1 and becomes
    // 0, while Y and Z take the old X and Y.
    struct Case { int k; double x, y, z; };
    const Case cases[] = {
        {0, 1, 2, 3}, {1, 2, 3, 1}, {2, 3, 1, 2}, {3, 1, 2, 3},
        {-1, 3, 1, 2}, {-2, 2, 3, 1}, {-3, 1, 2, 3},
        {-4, 0, 1, 2},  // (k + 3) % 3 is negative: no component
        {-5, 0, 0, 1},
        {-6, 1, 0, 0},
        {-7, 0, 1, 0},
    };
    for (const Case& c : cases) {
        AxisVector v = Make(1, 2, 3, 4, 5, 6, 7, 8, 9);
        v.CycleXYZ(c.k);
        ExpectSameComponents(v, Make(c.x, c.y, c.z, 4, 5, 6, 7, 8, 9));
        Vec3 p{1, 2, 3};
        p.CycleXYZ(c.k);
        EXPECT_EQ(p.x, c.x) << "k " << c.k;
        EXPECT_EQ(p.y, c.y) << "k " << c.k;
        EXPECT_EQ(p.z, c.z) << "k " << c.k;
    }
}

TEST(AxisVector, CycleXYZRoundTripsForEveryPlane)
{
    for (int plane = 0; plane <= 2; ++plane) {
        AxisVector v = Make(1.5, kNaN, -7, 4, 5, 6, 7, 8, 9);
        // Going into a plane and back must restore the vector exactly. The NaN in Y travels with
        // the rotation like any other value: for plane 1 it passes through X and returns.
        v.CycleXYZ(plane).CycleXYZ(-plane);
        ExpectSameComponents(v, Make(1.5, kNaN, -7, 4, 5, 6, 7, 8, 9));
    }
    // Extreme plane indices must not overflow.
    AxisVector v = Make(1, 2, 3, 4, 5, 6, 7, 8, 9);
    v.CycleXYZ(std::numeric_limits<int>::max());
    v.CycleXYZ(std::numeric_limits<int>::min());
}

TEST(Vec3, SettersAndUnsetReplacement)
{
    Vec3 v;
    // Both replacements return copies and treat infinity like NaN; v itself keeps its unset
    // components, as the isnan check below confirms.
    v.Set(kNaN, 2, kInf);
    const Vec3 zeroed = v.UnsetToZero();
    EXPECT_EQ(zeroed.x, 0.0);
    EXPECT_EQ(zeroed.y, 2.0);
    EXPECT_EQ(zeroed.z, 0.0);
    const Vec3 oned = v.UnsetToOne();
    EXPECT_EQ(oned.x, 1.0);
    EXPECT_EQ(oned.y, 2.0);
    EXPECT_EQ(oned.z, 1.0);
    EXPECT_TRUE(std::isnan(v.x));

    Vec3 copy{};
    Vec3::Copy(copy, zeroed);
    EXPECT_EQ(copy.y, 2.0);
    copy.SetOne();
    EXPECT_TRUE(copy.IsOne());
    copy.Zero();
    EXPECT_EQ(copy.x + copy.y + copy.z, 0.0);

    const Vec3 product = Vec3{2, 3, 4}.Mul(Vec3{5, -1, 0.5});
    EXPECT_EQ(product.x, 10.0);
    EXPECT_EQ(product.y, -3.0);
    EXPECT_EQ(product.z, 2.0);
}

TEST(Vec3, AnySetAndIsOne)
{
    EXPECT_FALSE(Vec3::AnySet(nullptr));
    const Vec3 none{kNaN, kInf, -kInf};
    EXPECT_FALSE(Vec3::AnySet(&none));
    const Vec3 one{kNaN, kNaN, 0.0};
    EXPECT_TRUE(one.AnySet());

    // Deviations of 1e-12 and 5e-12 pass and 1e-10 fails. As with IsZero, a NaN component is
    // ignored but an infinite one is not.
    EXPECT_TRUE((Vec3{1, 1 + 1e-12, 1 - 5e-12}).IsOne());
    EXPECT_TRUE((Vec3{kNaN, 1, 1}).IsOne());
    EXPECT_FALSE((Vec3{1, 1, 1 + 1e-10}).IsOne());
    EXPECT_FALSE((Vec3{1, kInf, 1}).IsOne());
}

TEST(Vec3, Normalize)
{
    Vec3 v{3, 4, 0};
    // Normalize returns the length from before the scaling. For a zero vector it returns 0 and
    // leaves the components alone, since dividing by that length would turn them into NaN.
    EXPECT_DOUBLE_EQ(v.Normalize(), 5.0);
    EXPECT_DOUBLE_EQ(v.x, 0.6);
    EXPECT_DOUBLE_EQ(v.y, 0.8);
    EXPECT_EQ(v.z, 0.0);

    Vec3 zero{0, 0, 0};
    EXPECT_EQ(zero.Normalize(), 0.0);
    EXPECT_EQ(zero.x, 0.0);
    EXPECT_EQ(zero.y, 0.0);
    EXPECT_EQ(zero.z, 0.0);
}

TEST(Vec3, PointAtZTable)
{
    struct Case { Vec3 a, b; double z; double x, y, resultZ; };
    // The point lies on the line through a and b, which is extended past both ends: at z = -10 the
    // factor is -10 / 10 = -1, giving (-10, -4). In the last three cases the returned z is 0 and
    // not the requested height, so a caller can't rely on it there.
    const Case cases[] = {
        {{0, 0, 0}, {10, 0, 10}, 20, 20, 0, 20},    // beyond b
        {{0, 0, 0}, {10, 4, 10}, 5, 5, 2, 5},       // between
        {{0, 0, 0}, {10, 4, 10}, -10, -10, -4, -10}, // beyond a
        {{1, 2, 5}, {3, 6, 5}, 99, 2, 4, 0},        // level ends: midpoint
        {{1, 2, 5}, {3, 6, 7}, 5, 1, 2, 0},         // at a's height
        {{1, 2, 5}, {3, 6, 7}, 7, 3, 6, 0},         // at b's height
    };
    for (const Case& c : cases) {
        const Vec3 p = Vec3::PointAtZ(c.a, c.b, c.z);
        EXPECT_DOUBLE_EQ(p.x, c.x) << "z " << c.z;
        EXPECT_DOUBLE_EQ(p.y, c.y) << "z " << c.z;
        EXPECT_DOUBLE_EQ(p.z, c.resultZ) << "z " << c.z;
    }
}

TEST(AxisHelpers, GetAxisLetter)
{
    const char letters[] = "XYZABCUVW";
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_EQ(GetAxisLetter(i), letters[i]);
    // Index -1 has a character of its own; other indexes outside 0 to 8 give the null character,
    // which would end a C string.
    EXPECT_EQ(GetAxisLetter(-1), '-');
    for (int bad : {9, -2, 1000, std::numeric_limits<int>::min()})
        EXPECT_EQ(GetAxisLetter(bad), '\0') << bad;
}

TEST(AxisHelpers, JogDirBitForAllEighteenBits)
{
    const char letters[] = "XYZABCUVW";
    unsigned int seen = 0;
    for (int i = 0; i < kAxisCount; ++i) {
        // Each axis owns two neighbouring bits, minus at 2 * i and plus at 2 * i + 1. Z has index
        // 2, so its plus bit is 1 << 5 = 32; W has index 8, so its minus bit is 1 << 16 = 65536.
        const int minus = JogDirBit(letters[i], 0);
        const int plus = JogDirBit(letters[i], 1);
        EXPECT_EQ(minus, 1 << (2 * i)) << letters[i];
        EXPECT_EQ(plus, 1 << (2 * i + 1)) << letters[i];
        seen |= static_cast<unsigned int>(minus | plus);
    }
    EXPECT_EQ(seen, (1u << 18) - 1);
    EXPECT_EQ(JogDirBit('Z', 1), 32);
    EXPECT_EQ(JogDirBit('W', 0), 65536);
    // Letters are case sensitive, and an unknown one gives 0, meaning no direction at all.
    for (char other : {'x', 'w', 'D', '-', '\0', 'I'})
        EXPECT_EQ(JogDirBit(other, 0), 0) << int(other);
}

TEST(AxisHelpers, JogDirToVectorForEveryBit)
{
    for (int bit = 0; bit < 18; ++bit) {
        const AxisVector v = JogDirToVector(1u << bit);
        const int axis = bit / 2;
        for (int i = 0; i < kAxisCount; ++i) {
            if (i == axis) {
                EXPECT_EQ(v.GetAxis(i), bit % 2 ? 1.0 : -1.0) << "bit " << bit;
            } else {
                // The other axes must be unset and not 0, so that a direction can be told apart
                // from an axis that takes no part.
                EXPECT_TRUE(std::isnan(v.GetAxis(i))) << "bit " << bit << " axis " << i;
            }
        }
    }
    // Both bits: plus wins. Bits above 17 mean nothing.
    AxisVector v;
    // The value 3 sets both X bits. Once X is cleared by hand, AnySet proves that the other eight
    // components were left unset.
    JogDirToVector(3, v);
    EXPECT_EQ(v.X, 1.0);
    v.X = kNaN;
    EXPECT_FALSE(v.AnySet());
    EXPECT_FALSE(JogDirToVector(0xFFFC0000u).AnySet());

    // Every bit that JogDirBit gives turns into its axis and sign.
    for (char letter : {'X', 'Y', 'Z', 'A', 'B', 'C', 'U', 'V', 'W'}) {
        for (int direction = 0; direction <= 1; ++direction) {
            const AxisVector d = JogDirToVector(static_cast<unsigned int>(JogDirBit(letter, direction)));
            // Counting makes sure that exactly one axis is set; without it, a vector with no set
            // axis would pass the loop unnoticed.
            int setCount = 0;
            for (int i = 0; i < kAxisCount; ++i) {
                if (!AxisVector::IsSet(d.GetAxis(i)))
                    continue;
                ++setCount;
                EXPECT_EQ(GetAxisLetter(i), letter);
                EXPECT_EQ(d.GetAxis(i), direction ? 1.0 : -1.0);
            }
            EXPECT_EQ(setCount, 1);
        }
    }
}

TEST(AxisHelpers, AngleOfXYTable)
{
    struct Case { double x, y, angle; };
    // Angles are counted upwards from the positive X axis, so (1, -1) gives 7 * pi / 4 and not -pi
    // / 4. The origin and input with a NaN or two infinities give 0.
    const Case cases[] = {
        {1, 1, kPi / 4}, {-1, 1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}, {1, -1, 7 * kPi / 4},
        {1, 0, 0}, {1, -0.0, 0}, {0, 1, kPi / 2}, {-1, 0, kPi}, {0, -1, 4.71238898038469},
        {-0.0, -1, 4.71238898038469}, {0, 0, 0}, {kNaN, 1, 0}, {1, kNaN, 0}, {kNaN, kNaN, 0},
        {kInf, kInf, 0},
    };
    for (const Case& c : cases) {
        const double a = AngleOfXY(c.x, c.y);
        EXPECT_DOUBLE_EQ(a, c.angle) << c.x << ", " << c.y;
        EXPECT_GE(a, 0.0);
        // A full turn itself is excluded, which matters for y = -0.0: it has to give 0 and not
        // wrap round to 2 * pi.
        EXPECT_LT(a, 2 * kPi);
    }
}
