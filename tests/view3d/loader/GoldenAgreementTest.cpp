// The preview against gcode-run's records of the same programs: every golden
// program of the interpreter (tests/data/interpreter/golden, whose records
// were checked against an outside computation) is previewed through the
// preview-run path. Programs that end in an error must fail with the same
// text; for the others every traverse, line and arc record must end on a
// point of the preview, of its own line and in order, the extents must match
// the records' end points (arcs may bulge out to their circle), and the path
// length must lie between the chords an arc at the chord tolerance needs at
// the least and the arc itself.
//
// Programs with script lines are left out: the preview runs none.
#include "LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "view3d/loader/HeadlessPreview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

struct DrawnRecord {
    int line = 0;           // 0-based
    double start[9] = {};
    double end[9] = {};
    bool arc = false;
    double centre[3] = {};
    double radius = 0.0;
    double angle = 0.0;
    int plane = 0;
};

struct Records {
    std::vector<DrawnRecord> drawn;
    bool probes = false;
};

void ReadAxes(const juce::var& list, double (&out)[9])
{
    for (int a = 0; a < 9; ++a)
        out[a] = list[a].isVoid() ? std::nan("") : static_cast<double>(list[a]);
}

Records ReadRecords(const juce::File& jsonl)
{
    Records out;
    juce::StringArray lines;
    jsonl.readLines(lines);
    for (const juce::String& text : lines) {
        if (text.trim().isEmpty())
            continue;
        const juce::var record = juce::JSON::parse(text);
        const juce::String type = record["type"].toString();
        if (type == "MoveLine" && (static_cast<int>(record.getProperty("segmentKind", 0)) != 0 ||
                                   static_cast<int>(record["speedMode"]) > 2)) {
            // Probe and synchronised moves are drawn their own way.
            out.probes = true;
            continue;
        }
        if (type != "MoveTraverse" && type != "MoveLine" && type != "MoveArc")
            continue;
        DrawnRecord d;
        d.line = static_cast<int>(record["line"]) - 1;
        ReadAxes(record["start"], d.start);
        ReadAxes(record["end"], d.end);
        if (type == "MoveArc") {
            d.arc = true;
            for (int i = 0; i < 3; ++i)
                d.centre[i] = static_cast<double>(record["centre"][i]);
            d.radius = static_cast<double>(record["radius"]);
            d.angle = static_cast<double>(record["angle"]);
            d.plane = static_cast<int>(record["plane"]);
        }
        out.drawn.push_back(d);
    }
    return out;
}

double Distance(const double* a, const double* b)
{
    double sum = 0.0;
    for (int i = 0; i < 9; ++i)
        sum += (b[i] - a[i]) * (b[i] - a[i]);
    return std::sqrt(sum);
}

// The plane's two axes. Records name the plane by the axis turn that maps
// it onto XY: 0 XY, -1 YZ, -2 ZX.
void PlaneAxes(int recordPlane, int& first, int& second)
{
    const int plane = std::abs(recordPlane);
    first = plane == 1 ? 1 : (plane == 2 ? 2 : 0);
    second = plane == 1 ? 2 : (plane == 2 ? 0 : 1);
}

// The shortest and the longest path an arc's chords can make: no chord's
// sagitta exceeds the tolerance, so at least n chords span the angle.
void ArcLengthBounds(const DrawnRecord& d, double tolerance, double& low, double& high)
{
    int a = 0;
    int b = 0;
    PlaneAxes(d.plane, a, b);
    double others = 0.0;
    for (int i = 0; i < 9; ++i) {
        if (i != a && i != b)
            others += (d.end[i] - d.start[i]) * (d.end[i] - d.start[i]);
    }
    const double sweep = std::fabs(d.angle);
    const double planar = d.radius * sweep;
    const double step = d.radius > tolerance ? 2.0 * std::acos(1.0 - tolerance / d.radius) : 3.14159265358979;
    const double n = std::max(1.0, std::ceil(sweep / step - 1e-9));
    const double chords = 2.0 * d.radius * n * std::sin(sweep / (2.0 * n));
    low = std::sqrt(chords * chords + others);
    high = std::sqrt(planar * planar + others);
}

bool Near(double a, double b)
{
    return std::fabs(a - b) <= 1e-5 * std::max(1.0, std::fabs(b));
}

bool ContainsScript(const juce::File& program)
{
    juce::StringArray lines;
    program.readLines(lines);
    for (const juce::String& line : lines) {
        if (line.trimStart().startsWithChar('!'))
            return true;
    }
    return false;
}

void CheckProgram(const juce::File& program, double tolerance)
{
    SCOPED_TRACE(program.getFileName().toStdString());
    HeadlessPreviewOptions options;
    const juce::File profile = program.withFileExtension("profile");
    if (profile.isDirectory())
        options.profileFolder = profile;
    // The records were made without a loop limit.
    options.loopLimit = 0;
    options.lineLimit = 0;
    options.timeLimit = 0;
    const HeadlessPreviewResult result = RunPreviewHeadless(program, options);

    const juce::File errorFile = program.withFileExtension("err");
    if (errorFile.existsAsFile()) {
        EXPECT_EQ(result.outcome, PreviewOutcome::Failed);
        EXPECT_EQ(result.errorText.toStdString() + "\n", korvtest::readFile(errorFile));
        return;
    }
    ASSERT_TRUE(result.Succeeded()) << result.errorText;
    const Toolpath& t = *result.toolpath;
    const Records records = ReadRecords(program.withFileExtension("jsonl"));

    // Every record's end is a point of its own line, in order.
    int next = 0;
    for (const DrawnRecord& d : records.drawn) {
        bool found = false;
        for (; next < t.PointCount() && !found; ++next) {
            const ToolpathPoint& p = *t.Point(next);
            bool same = p.line == d.line;
            for (int a = 0; a < 9 && same; ++a)
                same = std::fabs(p.position[a] - static_cast<float>(d.end[a])) <= 1e-4f * std::max(1.0f, std::fabs(p.position[a]));
            found = same;
        }
        ASSERT_TRUE(found) << "no point for the record of line " << d.line + 1 << " ending at X" << d.end[0]
                           << " Y" << d.end[1] << " Z" << d.end[2];
    }

    // Extents: the ends bound them from inside; arcs may reach out to their
    // circle.
    if (!records.drawn.empty() && !records.probes) {
        const ToolpathFigures& f = t.Figures();
        for (int a = 0; a < 9; ++a) {
            double low = records.drawn[0].end[a];
            double high = low;
            double outerLow = low;
            double outerHigh = high;
            for (const DrawnRecord& d : records.drawn) {
                low = std::min(low, d.end[a]);
                high = std::max(high, d.end[a]);
                outerLow = std::min(outerLow, d.end[a]);
                outerHigh = std::max(outerHigh, d.end[a]);
                if (!d.arc)
                    continue;
                int first = 0;
                int second = 0;
                PlaneAxes(d.plane, first, second);
                if (a == first || a == second) {
                    outerLow = std::min(outerLow, d.centre[a] - d.radius);
                    outerHigh = std::max(outerHigh, d.centre[a] + d.radius);
                } else {
                    outerLow = std::min(outerLow, d.start[a]);
                    outerHigh = std::max(outerHigh, d.start[a]);
                }
            }
            const double previewLow = f.minAll.GetAxis(a);
            const double previewHigh = f.maxAll.GetAxis(a);
            EXPECT_LE(previewLow, low + 1e-6) << "axis " << a;
            EXPECT_GE(previewHigh, high - 1e-6) << "axis " << a;
            EXPECT_GE(previewLow, outerLow - 1e-6) << "axis " << a;
            EXPECT_LE(previewHigh, outerHigh + 1e-6) << "axis " << a;
            bool anyArc = false;
            for (const DrawnRecord& d : records.drawn)
                anyArc = anyArc || d.arc;
            if (!anyArc) {
                EXPECT_TRUE(Near(previewLow, low)) << "axis " << a << ": " << previewLow << " " << low;
                EXPECT_TRUE(Near(previewHigh, high)) << "axis " << a << ": " << previewHigh << " " << high;
            }
        }
    }

    // Length: from one end to the next, the first move not counted (it has
    // no known start in the preview).
    if (records.drawn.size() > 1 && !records.probes && !records.drawn[0].arc) {
        double low = 0.0;
        double high = 0.0;
        for (size_t i = 1; i < records.drawn.size(); ++i) {
            const DrawnRecord& d = records.drawn[i];
            if (d.arc) {
                double arcLow = 0.0;
                double arcHigh = 0.0;
                ArcLengthBounds(d, tolerance, arcLow, arcHigh);
                // The arc starts where the record before it ended.
                low += arcLow;
                high += arcHigh;
            } else {
                const double straight = Distance(records.drawn[i - 1].end, d.end);
                low += straight;
                high += straight;
            }
        }
        const double total = t.Figures().totalLength;
        EXPECT_GE(total, low * (1.0 - 1e-6) - 1e-6);
        EXPECT_LE(total, high * (1.0 + 1e-6) + 1e-6);
    }
}

} // namespace

TEST(GoldenAgreement, PreviewMatchesTheRecordsOfEveryGoldenProgram)
{
    loadertest::LoaderEnvironment environment;
    const double tolerance = theSettings.displayResolution;
    const juce::File folder = korvtest::dataDir().getChildFile("interpreter/golden");
    juce::Array<juce::File> programs = folder.findChildFiles(juce::File::findFiles, false, "*.gcode");
    programs.sort();
    ASSERT_GT(programs.size(), 50);
    int checked = 0;
    for (const juce::File& program : programs) {
        if (ContainsScript(program))
            continue;
        CheckProgram(program, tolerance);
        ++checked;
    }
    EXPECT_GT(checked, 50);
}
