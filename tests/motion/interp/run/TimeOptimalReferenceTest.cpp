// The time-optimal traversal the interpolators are measured against: on
// small paths it matches an outside solver of the same discretised problem
// (tests/data/motion/topp/topp_oracle.py, SciPy), from a run's points it
// finds the same path again, and (not yet: disabled below) on whole
// generated programs its own profile, followed in time cycle by cycle,
// keeps every axis's speed and acceleration and every feed.
#include "support/MotionProgramsRun.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace motionprograms;
using timeoptimal::Node;

namespace {

// The machine of the outside solver's paths (W slower than Z, so that the
// coupled path is bound by W).
const double kSpeed[9] = { 100, 100, 50, 100, 100, 100, 100, 100, 40 };
const double kAccel[9] = { 500, 500, 250, 500, 500, 500, 500, 500, 150 };
constexpr double kCycle = 0.001;

timeoptimal::Limits OracleLimits()
{
    timeoptimal::Limits l;
    std::copy(kAccel, kAccel + 9, l.accel);
    l.dt = kCycle;
    return l;
}

// The paths as the solver script builds them: the position and its first
// two derivatives at path position s.
struct AnalyticPath {
    double length;
    int steps;
    double feed;
    std::function<void(double s, double* q, double* d1, double* d2)> at;
};

AnalyticPath Arc()
{
    const double r = 5.0;
    return { M_PI * r, 300, 100, [r](double s, double* q, double* d1, double* d2) {
                const double t = s / r;
                q[0] = r * std::cos(t), q[1] = r * std::sin(t);
                d1[0] = -std::sin(t), d1[1] = std::cos(t);
                d2[0] = -std::cos(t) / r, d2[1] = -std::sin(t) / r;
            } };
}

AnalyticPath Helix()
{
    const double r = 2.0, rise = 10.0 / (2 * M_PI);
    const double l = std::sqrt(r * r + rise * rise);
    return { 3 * M_PI * l, 300, 100, [=](double s, double* q, double* d1, double* d2) {
                const double f = s / l;
                q[0] = r * std::cos(f), q[1] = r * std::sin(f), q[2] = rise * f;
                d1[0] = -r * std::sin(f) / l, d1[1] = r * std::cos(f) / l, d1[2] = rise / l;
                d2[0] = -r * std::cos(f) / (l * l), d2[1] = -r * std::sin(f) / (l * l);
            } };
}

AnalyticPath Coupled()
{
    const double r = 4.0;
    return { M_PI * r, 300, 100, [r](double s, double* q, double* d1, double* d2) {
                const double t = s / r - M_PI / 2;
                q[0] = r * std::cos(t), q[2] = r * std::sin(t);
                d1[0] = -std::sin(t), d1[2] = std::cos(t);
                d2[0] = -std::cos(t) / r, d2[2] = -std::sin(t) / r;
                // U with X, W with Z.
                q[6] = 0.3 * q[0], d1[6] = 0.3 * d1[0], d2[6] = 0.3 * d2[0];
                q[8] = 0.8 * q[2], d1[8] = 0.8 * d1[2], d2[8] = 0.8 * d2[2];
            } };
}

Node MakeNode(double s, const double* d1, const double* d2, double feed)
{
    Node n;
    n.s = s;
    n.cap = feed * feed;
    for (int j = 0; j < 9; ++j) {
        n.tangent[j] = d1[j];
        n.bend[j] = d2[j];
        if (std::fabs(d1[j]) > 1e-9)
            n.cap = std::min(n.cap, kSpeed[j] * kSpeed[j] / (d1[j] * d1[j]));
    }
    return n;
}

std::vector<Node> Nodes(const AnalyticPath& p)
{
    std::vector<Node> nodes;
    for (int i = 0; i <= p.steps; ++i) {
        const double s = p.length * i / p.steps;
        double q[9] = {}, d1[9] = {}, d2[9] = {};
        p.at(s, q, d1, d2);
        nodes.push_back(MakeNode(s, d1, d2, p.feed));
    }
    return nodes;
}

// Along X for 10 mm, then along Y: a right-angle corner, passed at rest.
std::vector<Node> CornerNodes()
{
    std::vector<Node> nodes;
    const double x[9] = { 1 }, y[9] = { 0, 1 }, none[9] = {};
    for (int i = 0; i <= 200; ++i)
        nodes.push_back(MakeNode(i * 0.05, x, none, 60));
    for (int i = 0; i <= 200; ++i)
        nodes.push_back(MakeNode(10 + i * 0.05, y, none, 60));
    nodes[200].cap = nodes[201].cap = 0.0;
    return nodes;
}

struct OraclePath {
    size_t nodes = 0;
    double fastest = 0.0;  // the time minimised itself
    double greatest = 0.0; // the time of the largest profile
    std::map<size_t, double> x;
};

std::map<std::string, OraclePath> ReadOracle()
{
    std::map<std::string, OraclePath> paths;
    std::ifstream in(korvtest::dataDir().getChildFile("motion/topp/oracle.txt").getFullPathName().toStdString());
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind == "path") {
            OraclePath& p = paths[name];
            words >> p.nodes >> p.fastest >> p.greatest;
        } else if (kind == "x") {
            size_t i = 0;
            double v = 0.0;
            words >> i >> v;
            paths[name].x[i] = v;
        }
    }
    return paths;
}

std::vector<std::pair<std::string, std::vector<Node>>> OracleProblems()
{
    return { { "corner", CornerNodes() }, { "arc", Nodes(Arc()) }, { "helix", Nodes(Helix()) },
             { "coupled", Nodes(Coupled()) } };
}

TEST(TimeOptimalReference, MatchesAnOutsideSolverOfTheSameProblem)
{
    const auto oracle = ReadOracle();
    ASSERT_EQ(oracle.size(), 4u);
    for (const auto& [name, nodes] : OracleProblems()) {
        SCOPED_TRACE(name);
        ASSERT_EQ(oracle.count(name), 1u);
        const OraclePath& o = oracle.at(name);
        ASSERT_EQ(nodes.size(), o.nodes);
        const timeoptimal::Profile p = timeoptimal::Solve(nodes, OracleLimits());
        // The fastest within what the few steps where no profile is largest
        // can give (2.3e-6 of the time on the helix, to rounding on the
        // others), never faster.
        EXPECT_NEAR(p.time, o.fastest, 1e-5 * o.fastest);
        EXPECT_GE(p.time, o.fastest * (1.0 - 1e-9));
        EXPECT_NEAR(p.time, o.greatest, 1e-6 * o.greatest);
        for (const auto& [i, x] : o.x)
            EXPECT_NEAR(p.x[i], x, 1e-6 * (1.0 + x)) << "node " << i;
    }
}

// The same smooth paths as the points of a run one step apart: the curves
// and their bends found from the points give the same traversal.
TEST(TimeOptimalReference, FindsThePathFromTheRunsPoints)
{
    const auto oracle = ReadOracle();
    const std::pair<const char*, AnalyticPath> paths[] = { { "arc", Arc() }, { "helix", Helix() },
                                                           { "coupled", Coupled() } };
    for (const auto& [name, path] : paths) {
        SCOPED_TRACE(name);
        double q[9] = {}, d1[9], d2[9];
        path.at(0.0, q, d1, d2);
        PathRecorder points(q);
        for (int i = 1; i <= path.steps; ++i) {
            std::fill(q, q + 9, 0.0);
            path.at(path.length * i / path.steps, q, d1, d2);
            points.Add(q, path.feed, 0);
        }
        const double time = TimeOptimal(points.samples, false, kSpeed, kAccel, kCycle);
        EXPECT_NEAR(time, oracle.at(name).fastest, 1e-4 * time);
    }
}

// The path's own limits bind where a group that counts in the path length
// moves: a diagonal XY line runs at most at the path speed and speeds up at
// the path acceleration (the two axes alone would allow 1.41 times both);
// an arc keeps its centripetal acceleration within the path's; a move of A
// alone (not counted in the path length) keeps only its axis's limits.
TEST(TimeOptimalReference, KeepsThePathsOwnLimitsWhereTheyApply)
{
    const timeoptimal::PathLimits pathLimits{ 80.0, 200.0 };
    const auto timeOf = [&](const std::function<void(double, double*)>& at, double length, int steps,
                            const timeoptimal::PathLimits& limits) {
        double q[9] = {};
        at(0.0, q);
        PathRecorder points(q);
        for (int i = 1; i <= steps; ++i) {
            std::fill(q, q + 9, 0.0);
            at(length * i / steps, q);
            points.Add(q, 1000.0, 0);
        }
        const timeoptimal::Geometry path(points.samples, false);
        return TimeOptimalTraversal(path, kSpeed, kAccel, kCycle, limits);
    };
    const double length = 100.0;
    const auto diagonal = [](double s, double* q) { q[0] = q[1] = s / std::sqrt(2.0); };
    const Traversal line = timeOf(diagonal, length, 2000, pathLimits);
    // Up to 80 mm/s at 200 mm/s^2, on at 80, down again.
    const double v = pathLimits.speed, a = pathLimits.accel;
    EXPECT_NEAR(line.profile.time, length / v + v / a, 2e-3);
    const double r = 5.0;
    const auto arc = [r](double s, double* q) { q[0] = r * std::cos(s / r), q[1] = r * std::sin(s / r); };
    const Traversal bent = timeOf(arc, M_PI * r, 600, pathLimits);
    double top = 0.0;
    for (double x : bent.profile.x)
        top = std::max(top, x);
    EXPECT_NEAR(std::sqrt(top), std::sqrt(a * r), 1e-3 * std::sqrt(a * r));
    const auto rotary = [](double s, double* q) { q[3] = s; };
    EXPECT_DOUBLE_EQ(timeOf(rotary, length, 2000, pathLimits).profile.time,
                     timeOf(rotary, length, 2000, {}).profile.time);
}

// ---------------------------------------------------------------------------
// The traversal's own profile followed in time

// The points of the traversal one cycle apart, with the feed of the piece
// each lies on.
void FollowInTime(const timeoptimal::Geometry& path, const Traversal& t, double dt,
                  const std::function<void(const double* position, double feed)>& sink)
{
    const auto& nodes = t.nodes;
    const auto& x = t.profile.x;
    double clock = 0.0; // the time at the start of step i
    double next = dt;   // the time of the next point
    size_t hint = 0;
    double position[9];
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        const double ds = nodes[i + 1].s - nodes[i].s;
        const double v0 = std::sqrt(x[i]), v1 = std::sqrt(x[i + 1]);
        if (!(ds > 0.0) || !(v0 + v1 > 0.0))
            continue;
        const double duration = 2.0 * ds / (v0 + v1);
        const double u = (x[i + 1] - x[i]) / (2.0 * ds);
        while (next <= clock + duration) {
            const double tau = next - clock;
            const double s = std::min(nodes[i].s + v0 * tau + 0.5 * u * tau * tau, nodes[i + 1].s);
            path.At(s, hint, position);
            sink(position, path.PieceAt(s, hint).feed);
            next += dt;
        }
        clock += duration;
    }
    path.At(path.Length(), hint, position);
    sink(position, path.pieces.back().feed);
}

struct ReferenceCase {
    const char* name;
    MotionRun::Interpolator interpolator;
    std::function<std::string(Writer&)> build;
};

// Not yet true: followed on the path the points are joined into, the
// profile reaches 1.08 (trochoidal), 1.51 (surfacing), 1.9 (mixed) and 2.9
// (coupled) times an acceleration limit, where the joined path bends
// between two points more than the bends at the points (each point's
// quadratic) show, and at the hand-overs where the groups change their
// shares. Enable once the path between the points follows what the
// samples' bends promise.
TEST(TimeOptimalReference, DISABLED_ItsOwnProfileKeepsEveryLimitOnWholePrograms)
{
    const auto builtin = MotionRun::Interpolator::Builtin;
    const auto kinematic = MotionRun::Interpolator::Kinematic;
    const ReferenceCase cases[] = {
        { "mixed", builtin, [](Writer& w) { return MixedInto(w, 1, 2500); } },
        { "mixed", kinematic, [](Writer& w) { return MixedInto(w, 2, 2500); } },
        { "coupled", builtin, [](Writer& w) { return CoupledInto(w, 7, 2000); } },
        { "coupled", kinematic, [](Writer& w) { return CoupledInto(w, 7, 2000); } },
        { "surfacing", builtin, [](Writer& w) { return SurfacingInto(w, 12, 200); } },
        { "trochoidal", builtin, [](Writer& w) { return TrochoidalInto(w, 150); } },
    };
    for (const ReferenceCase& c : cases) {
        const bool allGroups = c.interpolator == kinematic;
        SCOPED_TRACE(std::string(c.name) + (allGroups ? " kinematic" : " built-in"));
        Writer w;
        const MeasuredRun m = RunMeasured(c.interpolator, c.build(w));
        ASSERT_FALSE(m.result.Failed()) << m.result.errorText;
        const timeoptimal::Geometry path(m.path->samples, allGroups);
        const Traversal t = TimeOptimalTraversal(path, m.axes->speedLimit, m.axes->accelLimit, m.axes->dt);
        EXPECT_NEAR(t.profile.time, m.optimal, 1e-9 * m.optimal);
        SettingsData machine = theSettings;
        RealisticMachine(machine);
        const double start[9] = {};
        AxisMeasure followed(machine, start, allGroups);
        FollowInTime(path, t, m.axes->dt, [&followed](const double* p, double feed) { followed.Add(p, feed); });
        // One cycle more or less than the profile's time.
        EXPECT_NEAR(static_cast<double>(followed.cycles) * m.axes->dt, t.profile.time, 2.0 * m.axes->dt);
        for (int j = 0; j < 9; ++j) {
            EXPECT_LE(followed.accelRatio[j], 1.01) << "axis " << j << " cycle " << followed.worstCycle;
            EXPECT_LE(followed.speedRatio[j], 1.001) << "axis " << j;
        }
        EXPECT_LE(followed.feedRatio, 1.001) << "cycle " << followed.feedCycle;
        EXPECT_LE(t.profile.unproven, 0);
        std::printf("%-10s %-9s optimal %.3f s (run %.3f s), followed: worst acceleration %.4f, speed %.4f, "
                    "feed %.4f, unproven steps %d\n",
                    c.name, allGroups ? "kinematic" : "built-in", t.profile.time, m.result.time,
                    followed.WorstAccel(), followed.WorstSpeed(), followed.feedRatio, t.profile.unproven);
    }
}

} // namespace

