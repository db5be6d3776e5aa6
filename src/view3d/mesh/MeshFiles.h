#pragma once
// The mesh files of the user's 3D objects: binary STL and OFF, read into a
// list of triangle records (three vertices and a normal, in the file's own
// coordinates and as doubles).
//
// Every reader returns an error text, empty on success. Triangles read before
// a failure may stay in the list; a caller that gets an error drops the list.
// The readers bound what a file can make them hold: a mesh of more than
// kMaxMeshTriangles triangles or a file of more than kMaxMeshFileBytes is
// refused before it is taken in, and counts in an OFF header that the file is
// too short to hold are refused before anything is allocated. Only regular
// files are opened, so a FIFO or a device named as a mesh cannot block the
// reader. Any thread; a reader given a stop flag ends soon after it is set,
// with kStoppedText.
#include "core/AxisVector.h"
#include "core/LargeBlocks.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <vector>

namespace Mesh {

struct Triangle {
    Vec3 vertex[3];
    Vec3 normal;
};
// A big mesh's list is mapped in huge pages (core/LargeBlocks.h), so that
// reading it costs the same per triangle whatever its size.
using TriangleList = std::vector<Triangle, LargeBlockAllocator<Triangle>>;

inline constexpr int64_t kMaxMeshTriangles = 4000000;
inline constexpr int64_t kMaxMeshFileBytes = int64_t(1) << 30;

extern const char* const kOpenFailedText;  // "Input file is not a valid"
extern const char* const kInvalidOffText;  // "Input file is not a valid OFF file"
extern const char* const kStoppedText;     // the read was stopped

// Binary STL (little-endian): an 80-byte header that is not looked at, the
// facet count, then per facet the normal, three vertices (32-bit floats) and
// a 2-byte attribute count. A text STL is read the same way and fails when
// its bytes run out. A facet holding a value that is not a finite number
// makes the file invalid.
juce::String LoadStlFile(const juce::File& file, TriangleList& triangles, const std::atomic<bool>* stop = nullptr);
juce::String ReadStl(juce::InputStream& in, TriangleList& triangles, const std::atomic<bool>* stop = nullptr);

// OFF: the token "OFF", the vertex, face and edge counts, the vertices (x y z),
// then per face "3" and three vertex indices counted from 0; nothing may
// follow the last face. The normal of a face is (b - a) x (c - a) scaled to
// unit length (zero for a degenerate face). Numbers must be whole tokens.
juce::String LoadOffFile(const juce::File& file, TriangleList& triangles, const std::atomic<bool>* stop = nullptr);
juce::String ReadOff(juce::InputStream& in, TriangleList& triangles, const std::atomic<bool>* stop = nullptr);

// The reader of a mesh file by its name: exactly ".off" (lower case) at the
// end selects OFF, every other name STL.
bool IsOffFileName(const juce::String& fileName);

} // namespace Mesh
