#include "converters/export/GCode2STL.h"

#include "converters/export/ExportFile.h"
#include "converters/export/StlFile.h"

#include <cmath>
#include <limits>
#include <new>

namespace {

// Points closer than this in both X and Y count as one.
constexpr float kPointTolerance = 1e-5f;

// A coordinate as a float; a value beyond the float range becomes NaN, so
// that the point takes no part in the surface instead of an infinity.
float ToFloat(double value)
{
    if (!(std::fabs(value) <= std::numeric_limits<float>::max()))
        return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(value);
}

} // namespace

bool GCode2STL::OpenTarget(const juce::String& path)
{
    // the file is opened only when there is a surface to write
    outputError.clear();
    targetPath = path;
    std::vector<StlPoint>().swap(points);
    return true;
}

bool GCode2STL::Segment(int /*line*/, const double position[kAxisCount], int /*kind*/, double /*feed*/)
{
    return OnMotionPoint(position);
}

bool GCode2STL::OnMotionPoint(const double position[kAxisCount])
{
    try {
        points.push_back({ToFloat(position[0]), ToFloat(position[1]), ToFloat(position[2])});
    } catch (const std::bad_alloc&) {
        outputError = "Out of memory: the program has too many points for a surface";
        return false;
    }
    return true;
}

void GCode2STL::FinishOutput(bool passSucceeded)
{
    if (passSucceeded && outputError.isEmpty()) {
        if (points.size() < 3)
            outputError = "Fewer than three points: there is no surface to write";
        else
            WriteSurface();
    }
    std::vector<StlPoint>().swap(points);
}

void GCode2STL::WriteSurface()
{
    std::vector<DelaunayTriangulation::Triangle> triangles;
    try {
        DelaunayTriangulation triangulation;
        if (triangulation.Init(points, kPointTolerance)) {
            triangulation.InsertPoints();
            triangulation.GetTriangles(triangles);
        }
    } catch (const std::bad_alloc&) {
        outputError = "Out of memory while the surface was triangulated";
        return;
    }
    if (triangles.empty()) {
        // Points on one line (or one point) in XY span no surface; a file of
        // no triangles would look like a successful export.
        outputError = "The program's points lie on one line in XY: there is no surface to write";
        return;
    }
    std::unique_ptr<ExportFile> output = ExportFile::OpenPath(targetPath, outputError);
    if (output == nullptr)
        return;
    const bool written = StlFile::WriteBinary(output->Stream(), points, triangles);
    outputError = output->Finish(written);
    if (!written && outputError.isEmpty())
        outputError = "Cannot write " + targetPath;
}

GCode2STL& TheGCode2STL()
{
    static GCode2STL thread;
    return thread;
}

bool StartGCode2STL(const juce::String& target, ExportThread::CompletionHook hook)
{
    return StartExportThread(TheGCode2STL(), target, std::move(hook));
}
