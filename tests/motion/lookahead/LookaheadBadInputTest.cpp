// Damaged and degenerate records through the whole look-ahead analysis:
// they are left alone or refused, never divided by zero, and never make the
// geometry's own state (the position, the offsets) non-finite.
#include "LookaheadTestSupport.h"

#include <limits>
#include <random>

using namespace lookaheadtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

SettingsData FullAnalysis(int type)
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = type;
    for (int i = 0; i < 9; ++i)
        s.motorBacklash[i] = 0.05;
    s.motionBlendBacklash = type == 2 ? 1 : 0;
    return s;
}

void ExpectStateFinite(const Backlash& b)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(std::isfinite(b.lastPos[i])) << i;
        EXPECT_TRUE(std::isfinite(b.offset[i])) << i;
        EXPECT_TRUE(std::isfinite(b.takeUp[i])) << i;
    }
}

} // namespace

TEST(LookaheadBadInput, DegenerateMovesAreAnalysedWithoutNaN)
{
    Data zeroRadius = Arc(XYZ(5, 5), 0.0, 0.0, 1.0);
    Data zeroSweep = Arc(XYZ(5, 0), 5.0, kPi, 0.0);
    Data coincident = Line(XYZ(10, 0), XYZ(10, 0));
    struct Case {
        const char* what;
        Data record;
    } cases[] = {
        { "zero-length line", coincident },
        { "arc of zero radius", zeroRadius },
        { "arc of zero sweep", zeroSweep },
    };
    for (int type : { 0, 1, 2 }) {
        for (const Case& c : cases) {
            Analyzer an(FullAnalysis(type));
            an.Start();
            Data* before = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
            Data* bad = an.Take(c.record);
            Data* after = an.Take(Line(XYZ(10, 0), XYZ(10, 10)));
            for (const Data* d : { before, bad, after }) {
                EXPECT_TRUE(AllFinite(*d)) << c.what << " type " << type;
                for (int i = 0; i < d->DataExCount(); ++i)
                    EXPECT_TRUE(AllFinite(*d->DataEx(i))) << c.what;
            }
            EXPECT_EQ(bad->move.transitionStart.length[0] + bad->move.transitionEnd.length[0], 0.0) << c.what;
            ExpectStateFinite(an.backlash);
        }
    }
}

TEST(LookaheadBadInput, NonFiniteRecordsAreRefusedWhereTheMachineStands)
{
    struct Case {
        const char* what;
        int field; // 0 end X, 1 radius, 2 length, 3 direction, 4 centre
        double value;
        bool arc;
    } cases[] = {
        { "NaN end", 0, kNaN, false },       { "infinite end", 0, kInf, false },
        { "NaN length", 2, kNaN, false },    { "NaN direction", 3, kNaN, false },
        { "infinite radius", 1, kInf, true }, { "NaN centre", 4, kNaN, true },
    };
    for (int type : { 0, 1, 2 }) {
        for (const Case& c : cases) {
            Analyzer an(FullAnalysis(type));
            an.Start();
            Data* before = an.Take(Line(XYZ(0, 0), XYZ(10, 0)));
            const Data beforeCopy = *before;
            const Axes stood = { an.backlash.lastPos[0], an.backlash.lastPos[1], 0, 0, 0, 0, 0, 0, 0 };
            Data bad = c.arc ? Arc(XYZ(10, 5), 5, -kPi / 2, 1.0) : Line(XYZ(10, 0), XYZ(10, 10));
            switch (c.field) {
            case 0: bad.move.end[0] = c.value; break;
            case 1: bad.move.radius = c.value; break;
            case 2: bad.move.length[0] = c.value; break;
            case 3: bad.move.dirStart[1] = c.value; break;
            default: bad.move.center[0] = c.value; break;
            }
            const Data* stored = an.Take(bad);
            EXPECT_TRUE(AllFinite(*stored)) << c.what;
            EXPECT_EQ(stored->GetLengthMax(), 0.0) << c.what;
            EXPECT_EQ(stored->move.end[0], stood[0]) << c.what;
            EXPECT_EQ(stored->DataExCount(), 0);
            EXPECT_TRUE(an.backlash.limitReached) << c.what << ": the machine stops before it";
            EXPECT_EQ(an.backlash.limitPos.index, stored->ringIndex);
            EXPECT_EQ(an.lastIndex, stored->ringIndex) << "planned up to the refused record only";
            EXPECT_EQ(an.backlash.prevIndex, -1);
            EXPECT_EQ(before->move.transitionEnd.length[0], beforeCopy.move.transitionEnd.length[0]);
            ExpectStateFinite(an.backlash);
            an.Take(Line(XYZ(10, 0), XYZ(20, 0)));
            ExpectStateFinite(an.backlash);
        }
    }
}

TEST(LookaheadBadInput, RandomGarbageInMovesNeverBreaksTheAnalysis)
{
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> pick(0, 12);
    std::uniform_real_distribution<double> uni(-1.0, 1.0);
    const double specials[] = { 0.0, -0.0, 1e-300, -1e-300, 1e300, kNaN, kInf, -kInf, 1e-11, 1.0 };
    for (int type : { 0, 1, 2 }) {
        Analyzer an(FullAnalysis(type), 32);
        an.Start();
        for (int n = 0; n < 600; ++n) {
            Data d = n % 3 == 0 ? Arc(XYZ(uni(rng) * 50, uni(rng) * 50), 1 + 10 * std::fabs(uni(rng)), 3 * uni(rng),
                                      6 * uni(rng))
                                : Line(XYZ(uni(rng) * 50, uni(rng) * 50), XYZ(uni(rng) * 50, uni(rng) * 50, uni(rng)));
            // Damage a few fields.
            for (int k = 0; k < 3; ++k) {
                const double v = pick(rng) < 6 ? specials[static_cast<size_t>(pick(rng)) % 10] : uni(rng) * 1e3;
                switch (pick(rng)) {
                case 0: d.move.end[pick(rng) % 9] = v; break;
                case 1: d.move.radius = v; break;
                case 2: d.move.angle = v; break;
                case 3: d.move.length[pick(rng) % 3] = v; break;
                case 4: d.move.dirStart[pick(rng) % 9] = v; break;
                case 5: d.move.dirEnd[pick(rng) % 9] = v; break;
                case 6: d.move.ratio[pick(rng) % 9] = v; break;
                case 7: d.move.center[pick(rng) % 3] = v; break;
                case 8: d.move.angleStart = v; break;
                case 9: d.move.plane = std::isfinite(v) && std::fabs(v) < 1e9 ? static_cast<int32_t>(v) : 7; break;
                default: break;
                }
            }
            an.Take(d);
            ExpectStateFinite(an.backlash);
            if (HasFailure())
                return;
        }
    }
}
