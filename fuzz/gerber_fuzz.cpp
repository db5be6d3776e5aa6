// Reads arbitrary bytes as a Gerber file, line by line as the conversion
// does, and builds the copper of what was read at an isolation offset.
// Error comments are a normal outcome; crashes, leaks, undefined behaviour
// and unbounded work are not.
#include "converters/gerber/GerberGeometry.h"
#include "converters/gerber/GerberReader.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// How far from the origin the copper of the objects reaches, in mm.
double Reach(const GerberObjectList& objects, double tolerance)
{
    double reach = 0.0;
    GerberPointList outline;
    for (const auto& object : objects) {
        double size = 0.0;
        if (object->aperture != nullptr) {
            outline.clear();
            object->aperture->GetFlashOutline(outline, tolerance);
            for (const Vec3& p : outline)
                size = std::max({size, std::fabs(p.x), std::fabs(p.y)});
        }
        for (const Vec3& p : object->points)
            reach = std::max({reach, std::fabs(p.x) + size, std::fabs(p.y) + size});
    }
    return reach;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the chord tolerance, so that fine circles and
    // arcs are reached too.
    const double tolerance = size > 0 ? 0.0001 + data[0] / 255.0 * 0.2 : 0.05;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t comments = 0;
    GerberReader reader([&comments](const std::string&) { ++comments; }, tolerance);
    reader.Reset();
    GerberLineFeeder feeder(reader);
    size_t start = 0;
    int line = 0;
    bool reading = true;
    while (reading && start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        reading = feeder.Line(text.substr(start, end - start), ++line);
        start = end + 1;
    }
    if (reading)
        feeder.Finish();
    // Small inputs only: the union of many objects is measured by the
    // benchmark, not explored here; so is copper reaching beyond a metre,
    // where the polygon library works in its slow 128-bit range.
    if (reader.Objects().size() <= 64 && Reach(reader.Objects(), tolerance) <= 1000.0) {
        ClipperLib::Paths copper;
        BuildGerberCopper(reader.Objects(), {}, 0.1, tolerance, copper);
    }
    return 0;
}
