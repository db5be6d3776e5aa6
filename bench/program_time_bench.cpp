// Program files through motion-run's computed run with both interpolators on
// the realistic machine of the interpolator benchmarks (X/Y 100 mm/s and
// 500 mm/s^2, Z 50 mm/s and 250 mm/s^2, 0.05 mm blend tolerance, 1 ms
// cycle, path limits 100 mm/s and 500 mm/s^2): per run the machine time
// against the time a time-optimal traversal of the same path needs under
// the same limits, and the worst speed and acceleration of any axis over
// its limit. The same limits: every axis's, and the path's own speed and
// acceleration limits where a group that counts in the path length moves;
// the traversal rests where the plan must (at the end of every traverse).
// The time against a traversal under the axes' limits alone is printed
// beside it.
//
// The reference (tests/support/TimeOptimalPath.h): the run's points are
// joined into a smooth path (cubics within a move, corners where moves meet
// at an angle), and the fastest traversal of that path is solved on its
// samples by a backward pass (the largest speed at each sample from which
// the end can still be reached at rest) and a forward pass (from rest, the
// largest acceleration that keeps within the next sample's bound), every
// axis keeping its speed and acceleration limits, tangential and centripetal
// together, and the path its programmed feed.
//
// The programs are the files named in KORV_PROGRAMS (separated by ':'); each
// becomes one row per interpolator. KORV_MACHINE=default runs them on the
// default settings instead (every axis and the path 40 mm/s and 25 mm/s^2,
// 1.5 mm blend tolerance), without limits and backlash. With KORV_LOST_LINES=N the N program
// lines whose moves lose the most time against the reference are printed
// under each row, with the time lost there: where to look for what costs
// the time. With KORV_OVER_CYCLES=N the first N cycles beyond 1.01x of a
// limit are listed with their program line and axis. With
// KORV_PROFILE_LINE=N the run's path speed and the reference's are printed
// at every point of line N and its neighbours.
#include "motion/interp/run/MotionRun.h"

#include "support/MotionProgramsRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace motionprograms;

namespace {

// The run's path as the reference sees it, with the cycle and the program
// line of every kept point.
struct RecordedRun {
    MotionRun::Result result;
    std::unique_ptr<AxisMeasure> axes;
    std::unique_ptr<RunPath> path;
    std::vector<int64_t> cycle; // per path sample
    std::vector<int> line;      // per path sample
    double dt = 0.001;
    timeoptimal::PathLimits pathLimits; // the machine's own path limits
};

// The machine the programs run on.
void Machine(SettingsData& s)
{
    const char* const given = std::getenv("KORV_MACHINE");
    if (given == nullptr || std::string(given) != "default") {
        RealisticMachine(s);
        return;
    }
    for (int i = 0; i < 9; ++i) {
        s.motorLimitNegAct[i] = s.motorLimitPosAct[i] = 0;
        s.motionLimitNegAct[i] = s.motionLimitPosAct[i] = 0;
        s.motorBacklash[i] = 0.0;
    }
    s.motorBacklashType = 0;
}

RecordedRun Record(MotionRun::Interpolator which, const juce::String& program)
{
    RecordedRun r;
    // The kinematic interpolator counts every group in the path length.
    const bool allGroups = which == MotionRun::Interpolator::Kinematic;
    const double start[9] = {};
    r.path = std::make_unique<RunPath>(start);
    r.cycle.push_back(0);
    r.line.push_back(-1);
    MotionRun::Options options;
    options.interpolator = which;
    // The limits are measured against the settings the run has.
    options.adjustSettings = [&r, &start, allGroups](SettingsData& s) {
        Machine(s);
        r.dt = s.cycleTime;
        r.pathLimits.speed = s.motionMaxSpeed;
        r.pathLimits.accel = std::min(s.motionMaxAcceleration, s.motionMaxDeceleration);
        r.axes = std::make_unique<AxisMeasure>(s, start, allGroups);
        if (const char* const over = std::getenv("KORV_OVER_CYCLES"))
            r.axes->keptOver = static_cast<size_t>(std::max(0, std::atoi(over)));
    };
    r.result = MotionRun::RunText(program, options, [&r](const MotionRun::Point& p) {
        r.axes->Add(p.position, p.speed);
        if (r.path->Add(p)) {
            r.cycle.push_back(p.cycle);
            r.line.push_back(p.line);
        }
    });
    return r;
}

// The time the run spends from each kept point to the next beyond what the
// reference spends there, summed per program line (counted from 1).
std::vector<std::pair<double, int>> LostPerLine(const RecordedRun& r, const timeoptimal::Geometry& path,
                                                const Traversal& t)
{
    // The reference's time at every sample of the run that is a node.
    std::vector<double> optimalAt(r.path->path.samples.size(), -1.0);
    double time = 0.0;
    for (size_t i = 0; i < t.nodes.size(); ++i) {
        if (i > 0) {
            const double ds = t.nodes[i].s - t.nodes[i - 1].s;
            const double v = std::sqrt(t.profile.x[i - 1]) + std::sqrt(t.profile.x[i]);
            if (ds > 0.0 && v > 0.0)
                time += 2.0 * ds / v;
        }
        const long point = path.nodes[i].point;
        if (point >= 0 && static_cast<size_t>(point) < optimalAt.size())
            optimalAt[static_cast<size_t>(point)] = time;
    }
    std::map<int, double> lost;
    size_t from = 0;
    for (size_t k = 1; k < optimalAt.size(); ++k) {
        if (optimalAt[k] < 0.0)
            continue;
        const double run = static_cast<double>(r.cycle[k] - r.cycle[from]) * r.dt;
        lost[r.line[k] + 1] += run - (optimalAt[k] - optimalAt[from]);
        from = k;
    }
    std::vector<std::pair<double, int>> ranked;
    for (const auto& [line, seconds] : lost)
        ranked.emplace_back(seconds, line);
    std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    return ranked;
}

// The program line (counted from 1) the run stood on in a cycle.
int LineAtCycle(const RecordedRun& r, int64_t cycle)
{
    const auto at = std::lower_bound(r.cycle.begin(), r.cycle.end(), cycle);
    return at == r.cycle.end() ? 0 : r.line[static_cast<size_t>(at - r.cycle.begin())] + 1;
}

// Along the moves of one program line (counted from 1) and its neighbours:
// the path position, the run's path speed and the reference's, and the
// reference's cap there.
void PrintProfile(const RecordedRun& r, const timeoptimal::Geometry& path, const Traversal& t, int line)
{
    std::vector<long> nodeOf(r.path->path.samples.size(), -1);
    for (size_t i = 0; i < t.nodes.size(); ++i)
        if (path.nodes[i].point >= 0)
            nodeOf[static_cast<size_t>(path.nodes[i].point)] = static_cast<long>(i);
    for (size_t k = 1; k < nodeOf.size(); ++k) {
        const int at = r.line[k] + 1;
        if (at < line - 1 || at > line + 1 || nodeOf[k] < 0 || nodeOf[k - 1] < 0)
            continue;
        const size_t i = static_cast<size_t>(nodeOf[k]);
        const double ds = t.nodes[i].s - t.nodes[static_cast<size_t>(nodeOf[k - 1])].s;
        const double run = ds / (static_cast<double>(r.cycle[k] - r.cycle[k - 1]) * r.dt);
        const double* q = r.path->path.samples[k].pos;
        std::printf("    line %d cycle %lld s %.4f run %.3f optimal %.3f cap %.3f%s  at %.5f %.5f %.5f\n", at,
                    static_cast<long long>(r.cycle[k]), t.nodes[i].s, run, std::sqrt(t.profile.x[i]),
                    std::sqrt(t.nodes[i].cap), t.nodes[i].corner ? " corner" : "", q[0], q[1], q[2]);
    }
}

void BM_ProgramTime(benchmark::State& state, const std::string& file, MotionRun::Interpolator which)
{
    const juce::String program = juce::File(file).loadFileAsString();
    if (program.isEmpty()) {
        state.SkipWithError(("cannot read " + file).c_str());
        return;
    }
    const char* const lostLines = std::getenv("KORV_LOST_LINES");
    const int shownLines = lostLines != nullptr ? std::atoi(lostLines) : 0;
    for (auto _ : state) {
        const RecordedRun r = Record(which, program);
        const bool allGroups = which == MotionRun::Interpolator::Kinematic;
        const timeoptimal::Geometry path(r.path->path.samples, allGroups);
        const Traversal t = TimeOptimalTraversal(path, r.axes->speedLimit, r.axes->accelLimit, r.dt, r.pathLimits);
        const double ratio = t.profile.time > 0.0 ? r.result.time / t.profile.time : 0.0;
        // Against a traversal that keeps the axes' limits alone (without the
        // path's own, still at rest after every traverse): how much the
        // path's own limits account for.
        const double axesOnly = TimeOptimalTraversal(path, r.axes->speedLimit, r.axes->accelLimit, r.dt).profile.time;
        state.counters["timeRatio"] = ratio;
        state.counters["axesOnlyRatio"] = axesOnly > 0.0 ? r.result.time / axesOnly : 0.0;
        state.counters["machineTime"] = r.result.time;
        state.counters["optimalTime"] = t.profile.time;
        state.counters["worstAccel"] = r.axes->WorstAccel();
        state.counters["worstSpeed"] = r.axes->WorstSpeed();
        state.counters["cyclesOver"] = static_cast<double>(r.axes->cyclesOver);
        const char* name = which == MotionRun::Interpolator::Builtin ? "built-in" : "kinematic";
        std::printf("%s %s: finished %d  time %.3f s against time-optimal %.3f s: %.4f  worst acceleration %.4f x "
                    "limit (axis %d, cycle %lld, line %d)  worst speed %.4f x limit  cycles beyond 1.01x %lld  axes alone %.3f s: "
                    "%.4f\n",
                    juce::File(file).getFileName().toRawUTF8(), name, r.result.Failed() ? 0 : 1, r.result.time,
                    t.profile.time, ratio, r.axes->WorstAccel(), r.axes->worstAxis,
                    static_cast<long long>(r.axes->worstCycle), LineAtCycle(r, r.axes->worstCycle), r.axes->WorstSpeed(),
                    static_cast<long long>(r.axes->cyclesOver), axesOnly, axesOnly > 0.0 ? r.result.time / axesOnly : 0.0);
        for (const AxisMeasure::OverCycle& o : r.axes->overCycles)
            std::printf("  beyond 1.01x: cycle %lld line %d axis %d %.4f x limit\n", static_cast<long long>(o.cycle),
                        LineAtCycle(r, o.cycle), o.axis, o.ratio);
        if (const char* const profiled = std::getenv("KORV_PROFILE_LINE"))
            PrintProfile(r, path, t, std::atoi(profiled));
        if (shownLines > 0) {
            const auto ranked = LostPerLine(r, path, t);
            for (size_t k = 0; k < ranked.size() && k < static_cast<size_t>(shownLines); ++k)
                std::printf("  line %d loses %.4f s\n", ranked[k].second, ranked[k].first);
        }
        if (r.result.Failed())
            state.SkipWithError(("the run did not reach the program's end: " + r.result.errorText.toStdString()).c_str());
    }
}

std::vector<std::string> ProgramFiles()
{
    std::vector<std::string> files;
    const char* const given = std::getenv("KORV_PROGRAMS");
    if (given == nullptr)
        return files;
    const std::string list(given);
    for (size_t at = 0; at < list.size();) {
        const size_t colon = std::min(list.find(':', at), list.size());
        if (colon > at)
            files.push_back(list.substr(at, colon - at));
        at = colon + 1;
    }
    return files;
}

[[maybe_unused]] const bool registered = [] {
    for (const std::string& file : ProgramFiles()) {
        const std::string name = juce::File(file).getFileNameWithoutExtension().toStdString();
        for (const auto which : { MotionRun::Interpolator::Builtin, MotionRun::Interpolator::Kinematic }) {
            const std::string row =
                "BM_ProgramTime/" + name + (which == MotionRun::Interpolator::Builtin ? "/built-in" : "/kinematic");
            benchmark::RegisterBenchmark(row.c_str(), BM_ProgramTime, file, which)
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    return true;
}();

} // namespace
