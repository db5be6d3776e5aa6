// The canned cycles: the drilling, peck, dwell and boring cycles (G73, G81
// to G89) and the spiral pocket (G12.1, G13.1). Each expands its line into
// rapid, feed and arc moves through the ordinary move handlers, with motion
// code -1 so that the modal motion stays the cycle.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"

#include <cmath>

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kDrillingName = "Interpreter::LineExecCls::Cmd_CycleDrilling";
constexpr const char* kPocketName = "Interpreter::LineExecCls::Cmd_CycleSpiralPocket";
constexpr const char* kFirstName = "Interpreter::LineExecCls::Cmd_CycleFirst";
constexpr const char* kStartName = "Interpreter::LineExecCls::Cmd_CycleStart";
constexpr const char* kLevelRapidName = "Interpreter::LineExecCls::Cmd_CycleLevelRapid";
constexpr const char* kLevelMoveName = "Interpreter::LineExecCls::Cmd_CycleLevelMove";

// A line of words would otherwise be able to keep the interpreter emitting
// moves for hours: more pecks, repeats, rings, levels or finishing circles
// than these are refused before the first move.
constexpr double kMaxCycleSteps = 100000;
constexpr double kMaxPocketArcs = 1000000;

const char* const kPlaneNames[3] = {"XY", "YZ", "ZX"};

const char* FeedModeName(int mode)
{
    switch (mode) {
    case 1: return "G93";
    case 2: return "G95";
    default: return "G94";
    }
}

const char* PlaneName(int plane)
{
    return plane >= 0 && plane <= 2 ? kPlaneNames[plane] : "?";
}

bool Given(double value)
{
    return AxisVector::IsSet(value);
}

// Makes the distance mode absolute for one move and puts it back afterwards,
// whether or not the move succeeded.
class AbsoluteDistance {
public:
    explicit AbsoluteDistance(ModalState& modal) : modal(modal), saved(modal.distanceMode)
    {
        modal.distanceMode = 0;
    }
    ~AbsoluteDistance() { modal.distanceMode = saved; }
    AbsoluteDistance(const AbsoluteDistance&) = delete;
    AbsoluteDistance& operator=(const AbsoluteDistance&) = delete;

private:
    ModalState& modal;
    int saved;
};

AxisVector NoWords()
{
    AxisVector v;
    v.SetUnset();
    return v;
}

// The current position in program units, machine or work coordinates; only
// X, Y and Z are set.
AxisVector ProgramPosition(InterpCls& interp, bool machineCoordinates)
{
    const RuntimeState& runtime = interp.runtime;
    AxisVector p = runtime.machinePosition;
    if (!machineCoordinates)
        interp.utils.ToWork(runtime.machinePosition, p, true);
    AxisVector out = NoWords();
    const double unit = IsInch(runtime.modal) ? kMmPerInch : 1.0;
    out.X = p.X / unit;
    out.Y = p.Y / unit;
    out.Z = p.Z / unit;
    return out;
}

// The repeat count of L: rounded, 1 when absent or not above 0.
double RepeatCount(double L)
{
    if (!Given(L))
        return 1.0;
    const double rounded = std::round(L);
    return rounded >= 1.0 ? rounded : 1.0;
}

// How many pecks a chip-break or peck cycle makes from rLevel down to bottom.
double PeckCount(double rLevel, double bottom, double step)
{
    return (rLevel - bottom) / step;
}

} // namespace

// ---------------------------------------------------------------------------
// Level moves and the approach

int LineExecCls::Cmd_CycleLevelRapid(int line, uint8_t machineCoordinates, double level, AxisVector& position)
{
    AxisVector words = NoWords();
    words.Z = level;
    int result = 0;
    {
        AbsoluteDistance absolute(interp->runtime.modal);
        result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
    }
    if (result != 0)
        return PassError(*interp, result, kLevelRapidName);
    position.Z = level;
    return 0;
}

int LineExecCls::Cmd_CycleLevelMove(int line, uint8_t machineCoordinates, double level, AxisVector& position)
{
    AxisVector words = NoWords();
    words.Z = level;
    int result = 0;
    {
        AbsoluteDistance absolute(interp->runtime.modal);
        result = Cmd_MoveLine(line, -1, words, std::nan(""), std::nan(""), machineCoordinates, std::nan(""),
                              std::nan(""));
    }
    if (result != 0)
        return PassError(*interp, result, kLevelMoveName);
    position.Z = level;
    return 0;
}

int LineExecCls::Cmd_CycleFirst(int line, CycleState& cycle, uint8_t machineCoordinates, double& retractLevel,
                                double& rLevel, AxisVector& position)
{
    const ModalState& modal = interp->runtime.modal;
    position = ProgramPosition(*interp, machineCoordinates != 0);
    const double z = position.Z;
    rLevel = cycle.R + (modal.distanceMode == 1 ? z : 0.0);
    retractLevel = rLevel;
    if (z > rLevel && modal.cycleReturnMode != 0)
        retractLevel = z;
    if (z < retractLevel)
        return PassError(*interp, Cmd_CycleLevelRapid(line, machineCoordinates, rLevel, position), kFirstName);
    return 0;
}

// ---------------------------------------------------------------------------
// Drilling cycles

int LineExecCls::Cmd_CycleDrilling(int line, CycleState& cycle, uint8_t machineCoordinates)
{
    ModalState& modal = interp->runtime.modal;
    modal.motionMode = cycle.code;

    if (modal.feedMode != 0)
        return interp->error.LogError(1, kDrillingName, true, "Feed mode %s in not valid with %s",
                                      FeedModeName(modal.feedMode), "G81");
    if (modal.plane != 0)
        return interp->error.LogError(1, kDrillingName, true, "Cycle is invalid in %s plane",
                                      PlaneName(modal.plane));
    if (!Given(cycle.Z))
        return interp->error.LogError(1, kDrillingName, true, "Cycle is invalid without %s word", "Z");
    if (!Given(cycle.R))
        return interp->error.LogError(1, kDrillingName, true, "Cycle is invalid without %s word", "R");
    if (cycle.Z > cycle.R)
        return interp->error.LogError(1, kDrillingName, true, "Cycle is invalid when %s is less than %s", "R", "Z");
    // Refused before the cycle moves, not at its first dwell.
    if (Given(cycle.P) && cycle.P < 0.0)
        return interp->error.LogError(1, kDrillingName, true, kNegativeDwellMessage);

    const double repeats = RepeatCount(cycle.L);
    if (repeats > kMaxCycleSteps)
        return interp->error.LogError(1, kDrillingName, true, "Cycle with too large value %s is invalid", "L");
    const bool incremental = modal.distanceMode == 1;
    const bool pecking = (cycle.code == 730 || cycle.code == 830) && Given(cycle.Q) && cycle.Q != 0.0;
    const double peck = pecking ? std::fabs(cycle.Q) : 0.0;
    if (pecking) {
        // The levels as the approach will find them, before anything moves.
        const double z = ProgramPosition(*interp, machineCoordinates != 0).Z;
        const double r = cycle.R + (incremental ? z : 0.0);
        const double bottom = cycle.Z + (incremental ? r : 0.0);
        if (!(PeckCount(r, bottom, peck) * repeats <= kMaxCycleSteps))
            return interp->error.LogError(1, kDrillingName, true, "Cycle with too small value %s is invalid", "Q");
    }

    double retractLevel = 0.0;
    double rLevel = 0.0;
    AxisVector position;
    int result = Cmd_CycleFirst(line, cycle, machineCoordinates, retractLevel, rLevel, position);
    if (result != 0)
        return PassError(*interp, result, kDrillingName);

    // Feed and rapid in Z, skipped when already at the level.
    auto feedTo = [&](double level) {
        return position.Z == level ? 0 : Cmd_CycleLevelMove(line, machineCoordinates, level, position);
    };
    auto rapidTo = [&](double level) {
        return position.Z == level ? 0 : Cmd_CycleLevelRapid(line, machineCoordinates, level, position);
    };
    auto dwell = [&]() { return Given(cycle.P) ? Cmd_Dwell(line, cycle.P, 0) : 0; };

    const int repeatCount = static_cast<int>(repeats);
    for (int repeat = 0; repeat < repeatCount && result == 0; ++repeat) {
        // The hole position; in incremental mode a step from the last hole.
        if (Given(cycle.X) || Given(cycle.Y)) {
            AxisVector words = NoWords();
            if (Given(cycle.X))
                words.X = cycle.X + (incremental ? position.X : 0.0);
            if (Given(cycle.Y))
                words.Y = cycle.Y + (incremental ? position.Y : 0.0);
            {
                AbsoluteDistance absolute(modal);
                result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
            }
            if (result != 0)
                return PassError(*interp, PassError(*interp, result, kStartName), kDrillingName);
            if (Given(words.X))
                position.X = words.X;
            if (Given(words.Y))
                position.Y = words.Y;
        }
        if (position.Z != rLevel)
            result = Cmd_CycleLevelRapid(line, machineCoordinates, rLevel, position);
        const double bottom = cycle.Z + (incremental ? rLevel : 0.0);
        // Each step runs only while the ones before it succeeded.
        auto feedToBottomAndDwell = [&]() {
            if (result == 0)
                result = feedTo(bottom);
            if (result == 0)
                result = dwell();
        };

        switch (cycle.code) {
        case 810:
            if (result == 0)
                result = feedTo(bottom);
            break;
        case 820:
        case 870:
            feedToBottomAndDwell();
            break;
        case 730:
        case 830:
            // Chip breaking backs off a tenth of a peck; pecking goes back up
            // to the R level and feeds down from there again.
            for (int n = 1; pecking && result == 0; ++n) {
                const double depth = rLevel - n * peck;
                if (!(depth > bottom))
                    break;
                result = feedTo(depth);
                if (result == 0)
                    result = rapidTo(cycle.code == 730 ? depth + peck / 10.0 : rLevel);
            }
            feedToBottomAndDwell();
            break;
        case 850:
        case 890:
            feedToBottomAndDwell();
            if (result == 0)
                result = feedTo(rLevel);
            break;
        case 860: {
            // The spindle stops for the rapid out of the bore and turns again
            // as before, so that the next hole is not bored standing still.
            const int spindle = modal.spindle;
            feedToBottomAndDwell();
            if (result == 0)
                result = Cmd_Spindle(line, 0);
            if (result == 0)
                result = rapidTo(rLevel);
            if (result == 0 && spindle != 0)
                result = Cmd_Spindle(line, spindle);
            break;
        }
        case 880:
            feedToBottomAndDwell();
            if (result == 0)
                result = Cmd_Spindle(line, 0);
            break;
        default: return interp->error.LogError(1, kDrillingName, true, "Unexpected");
        }
        if (result == 0)
            result = rapidTo(retractLevel);
    }
    return PassError(*interp, result, kDrillingName);
}

// ---------------------------------------------------------------------------
// Spiral pocket

namespace {

struct PlanePoint {
    double x, y;
};

PlanePoint operator+(PlanePoint a, PlanePoint b) { return {a.x + b.x, a.y + b.y}; }
PlanePoint operator-(PlanePoint a, PlanePoint b) { return {a.x - b.x, a.y - b.y}; }

PlanePoint AlongX(double d)
{
    return {d, 0.0};
}

// The values of a pocket line once its checks have passed.
struct PocketPlan {
    double depth;    // total depth, negative
    double step;     // depth per level, negative
    double stepOver; // radial step
    double feed;     // the modal feed, program units per minute
    double radius;   // radius of the tool centre's path
    int passes;      // finishing circles on the last level
};

} // namespace

int LineExecCls::Cmd_CycleSpiralPocket(int line, CycleState& cycle, uint8_t machineCoordinates)
{
    ModalState& modal = interp->runtime.modal;
    if (cycle.code != 121 && cycle.code != 131)
        return interp->error.LogError(1, kPocketName, true, "Unexpected");
    modal.motionMode = cycle.code;
    const bool clockwise = cycle.code == 121;
    auto fail = [&](const char* format, const char* word) {
        return interp->error.LogError(1, kPocketName, true, format, word);
    };
    constexpr const char* zeroValue = "Spiral pocket with zero value %s is invalid";
    constexpr const char* negativeValue = "Spiral pocket with negative value %s is invalid";

    if (modal.feedMode != 0)
        return interp->error.LogError(1, kPocketName, true, "Feed mode %s in not valid with %s",
                                      FeedModeName(modal.feedMode), clockwise ? "G12.1" : "G13.1");
    if (modal.plane != 0)
        return fail("Spiral pocket is invalid in %s plane", PlaneName(modal.plane));
    if (modal.cutterCompensation != 0)
        return interp->error.LogError(1, kPocketName, true, "Spiral pocket is invalid with tool compensation");
    if (!Given(cycle.R) || cycle.R == 0.0)
        return fail(zeroValue, "R");
    if (cycle.R < 0.0)
        return fail(negativeValue, "R");
    const double D = Given(cycle.D) ? cycle.D : 0.0;
    if (D < 0.0)
        return fail(negativeValue, "D");
    if (D > 1.5 * cycle.R)
        return fail("Spiral pocket value %s is invalid", "D");
    if (!Given(cycle.P) || cycle.P == 0.0)
        return fail(zeroValue, "P");
    const double stepOver = Given(cycle.I) ? std::fabs(cycle.I) : D > 0.0 ? 0.4 * D : 0.0;
    if (!(stepOver != 0.0))
        return fail(zeroValue, "I");
    if (!Given(cycle.K) || cycle.K == 0.0)
        return fail(zeroValue, "K");
    const double passes = Given(cycle.H) && std::round(cycle.H) >= 1.0 ? std::round(cycle.H) : 1.0;
    if (!Given(cycle.E) || cycle.E == 0.0)
        return fail(zeroValue, "E");
    if (cycle.E < 0.0)
        return fail(negativeValue, "E");

    PocketPlan plan;
    plan.depth = -std::fabs(cycle.P);
    plan.step = -std::fabs(cycle.K);
    plan.stepOver = stepOver;
    plan.feed = IsInch(modal) ? modal.feedPerMinute / kMmPerInch : modal.feedPerMinute;
    plan.radius = cycle.R - D / 2.0;

    // Rings, levels and circles all have to end in reasonable time.
    const double rings = std::ceil((plan.radius - stepOver) / stepOver);
    const double levels = std::ceil(plan.depth / plan.step);
    if (!(rings <= kMaxCycleSteps))
        return fail("Spiral pocket with too small value %s is invalid", "I");
    if (!(levels <= kMaxCycleSteps))
        return fail("Spiral pocket with too small value %s is invalid", "K");
    if (!(passes <= kMaxCycleSteps))
        return fail("Spiral pocket with too large value %s is invalid", "H");
    if (!(levels * (2.0 * std::fmax(rings, 0.0) + 3.0) + passes <= kMaxPocketArcs))
        return fail("Spiral pocket with too small value %s is invalid", "K");
    plan.passes = static_cast<int>(passes);

    const bool machine = machineCoordinates != 0;
    AxisVector start = ProgramPosition(*interp, machine);
    double z0 = start.Z;
    PlanePoint current = {start.X, start.Y};

    // To the centre and the start level, with the words as written.
    int result = 0;
    if (Given(cycle.X) || Given(cycle.Y)) {
        AxisVector words = NoWords();
        words.X = cycle.X;
        words.Y = cycle.Y;
        result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
        if (result != 0)
            return PassError(*interp, result, kPocketName);
        const AxisVector reached = ProgramPosition(*interp, machine);
        current = {reached.X, reached.Y};
        z0 = reached.Z;
    }
    const PlanePoint C = current;
    if (Given(cycle.Z)) {
        AxisVector words = NoWords();
        words.Z = cycle.Z;
        result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
        if (result != 0)
            return PassError(*interp, result, kPocketName);
    }
    double z = ProgramPosition(*interp, machine).Z;

    // Pocket moves take absolute targets; centre words follow the arc
    // distance mode.
    auto arcTo = [&](PlanePoint end, PlanePoint centre) {
        AxisVector words = NoWords();
        words.X = end.x;
        words.Y = end.y;
        const PlanePoint c = modal.arcDistanceMode == 1 ? centre - current : centre;
        const Vec3 centreWords = {c.x, c.y, std::nan("")};
        AbsoluteDistance absolute(modal);
        const int r = Cmd_MoveArc(line, -1, clockwise ? 1 : 0, words, std::nan(""), std::nan(""), centreWords,
                                  std::nan(""), 1, machineCoordinates, std::nan(""));
        current = end;
        return r;
    };
    auto plunge = [&](double level) {
        AxisVector words = NoWords();
        words.X = C.x;
        words.Y = C.y;
        words.Z = level;
        AbsoluteDistance absolute(modal);
        current = C;
        return Cmd_MoveLine(line, -1, words, std::nan(""), std::nan(""), machineCoordinates, std::nan(""),
                            std::nan(""));
    };

    const double r = plan.radius;
    const double s = plan.stepOver;
    // A step-over wider than the path would carry the first half circle
    // beyond the pocket's wall.
    const double first = std::fmin(s, r);
    double d = 0.0;
    while (result == 0) {
        double step = plan.step;
        d += step;
        if (d < plan.depth) {
            step -= d - plan.depth;
            d = plan.depth;
        }
        z += step;
        result = Cmd_FeedSpeed(cycle.E);
        if (result == 0)
            result = plunge(z);
        if (result == 0)
            result = Cmd_FeedSpeed(plan.feed);
        if (result == 0)
            result = arcTo(C + AlongX(first), C + AlongX(first / 2.0));
        double a = first;
        double m = first;
        while (result == 0 && a < r) {
            result = arcTo(C - AlongX(a), current - AlongX(m));
            const double previous = a;
            a += s;
            double growth = s / 2.0;
            if (a > r) {
                growth = (r - previous) / 2.0;
                a = r;
            }
            m += growth;
            if (result == 0)
                result = arcTo(C + AlongX(a), C - AlongX(previous) + AlongX(m));
            m += s / 2.0;
        }
        const int circles = d == plan.depth ? plan.passes : 1;
        for (int i = 0; i < circles && result == 0; ++i)
            result = arcTo(current, current - AlongX(r));
        if (result == 0)
            result = arcTo(C, C + AlongX(r / 2.0));
        if (!(d > plan.depth))
            break;
    }
    if (result == 0) {
        AxisVector words = NoWords();
        words.Z = z0;
        AbsoluteDistance absolute(modal);
        result = Cmd_MoveRapid(line, -1, words, std::nan(""), std::nan(""), machineCoordinates);
    }
    if (result == 0)
        result = Cmd_FeedSpeed(plan.feed);
    return PassError(*interp, result, kPocketName);
}

} // namespace Interpreter
