#pragma once
// "3dObj.txt" of a profile: the user's 3D objects, one mesh file each in the
// profile's "3dObj" folder, with colour and placement. A settings file of the
// MySettings store (root element "Obj3D"), only ever read.
//
// Keys: "count" (objects 0 to count - 1), "color" (default colour, ARGB
// "0x..." text, default 0xffaaaa00), "offsetx/y/z", "scale", "rotatex/y/z"
// (radians), "translatex/y/z" for all objects; the same names followed by the
// object's index in decimal for one object, and "file" + index, the mesh
// file's name. An object without a "file" key is skipped.
#include "view3d/mesh/MeshTransform.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace Mesh {

inline constexpr uint32_t kDefaultObjectColour = 0xffaaaa00u;
// More objects than this would make every frame slow; the rest are skipped.
inline constexpr int kMaxUserObjects = 1000;

struct ObjectEntry {
    int index = 0;
    juce::String fileName;
    uint32_t argb = kDefaultObjectColour;
    Placement placement; // the object's under the global one, combined
};

struct ObjectList {
    std::vector<ObjectEntry> objects; // by index
    juce::StringArray problems;       // entries skipped, for the log
};

// The objects the keys describe, in index order. Entries whose placement is
// not finite, and entries beyond kMaxUserObjects, are skipped with a problem
// line. Bounded by the number of keys, whatever "count" says.
ObjectList ReadObjectList(const juce::PropertySet& keys);

// The profile's "3dObj.txt" through a read-only MySettings store; false (and
// an empty list) when the file does not exist. A file that does not load
// gives a problem line and no objects.
bool ReadObjectListFile(const juce::File& profileFolder, ObjectList& list);

// The mesh file of an object: the name inside the profile's "3dObj" folder;
// none (juce::File()) for an empty name or one that would leave the folder
// (absolute, or with ".." components).
juce::File ObjectFile(const juce::File& profileFolder, const juce::String& fileName);

} // namespace Mesh
