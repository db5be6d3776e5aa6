#pragma once
// Reads the text of an ASCII DXF file group by group (a group-code line and
// a value line) and hands each group to dxflib's group processing, which
// calls the importer's creation-interface callbacks. Reading by groups lets
// the import report progress by the position in the text.
//
// Before a group reaches dxflib it is screened: only the entities that give
// geometry (POINT, LINE, ARC, CIRCLE, ELLIPSE, POLYLINE with its VERTEX and
// SEQEND, LWPOLYLINE, SPLINE, INSERT) and the BLOCK records reach dxflib's
// entity handling, every other entity or table record is handed on under a
// name dxflib does not know; the counts that make dxflib allocate (vertices
// of an LWPOLYLINE, knots and points of a SPLINE) are checked against the
// limits; a group that would write outside dxflib's arrays is never handed
// on. An entity refused by the screen is skipped with a message.
#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>

class Dxf2GCode;

namespace DxfReader {

inline constexpr juce::int64 kMaxFileBytes = 1024LL * 1024 * 1024;
// Most vertices, knots or points one entity may announce.
inline constexpr int kMaxAnnouncedCount = 1000000;

// Called with the fraction of the text read; false stops the reading.
using Progress = std::function<bool(double fraction)>;

// Reads the whole text into the importer. False with the reason when the
// text is not an ASCII DXF file (empty, binary DXF, a line where a group
// code belongs that is none, no SECTION at its start), ends before its EOF
// group, the importer's limits were passed, or progress asked to stop.
bool Read(std::string_view text, Dxf2GCode& importer, juce::String& error, const Progress& progress = {});

} // namespace DxfReader
