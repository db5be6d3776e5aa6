// Reads arbitrary bytes as a Gerber file through the block feeder the
// conversion uses, and builds the copper of what was read at an isolation offset.
// Error comments are a normal outcome; crashes, leaks, undefined behaviour
// and unbounded work are not.
#include "converters/gerber/GerberGeometry.h"
#include "converters/gerber/GerberReader.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Track work explored per input: about a second under the sanitizers.
constexpr double kFuzzTrackWork = 1e5;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The first byte picks the chord tolerance, so that fine circles and
    // arcs are reached too.
    const double tolerance = size > 0 ? 0.0001 + data[0] / 255.0 * 0.2 : 0.05;
    const std::string text(reinterpret_cast<const char*>(data), size);
    size_t comments = 0;
    GerberReader reader([&comments](const std::string&) { ++comments; }, tolerance,
                        [&comments](const std::string&) { ++comments; });
    reader.Reset();
    // The bytes go in two pieces split where the second byte says, so that
    // words and parameters cut between two reads are explored too.
    GerberBlockFeeder feeder(reader);
    const size_t split = size > 1 ? data[1] * text.size() / 255 : 0;
    if (feeder.Feed(std::string_view(text).substr(0, split)) && feeder.Feed(std::string_view(text).substr(split)))
        feeder.Finish();
    // Modest inputs only (step and repeat multiplies objects): the union of
    // many objects is measured by the benchmark, not explored here.
    // So are tracks of many segments under a large pen below the work that
    // is refused (refused work is cheap and explored).
    const double work = GerberTrackWork(reader.Objects(), {}, tolerance);
    if (reader.Objects().size() <= 512 && (work <= kFuzzTrackWork || work > kGerberMaxTrackWork)) {
        ClipperLib::Paths copper;
        BuildGerberCopper(reader.Objects(), {}, 0.1, tolerance, copper);
    }
    return 0;
}
