// "3dObj.txt" is the user's own file and may be anything: reading it must
// never crash, and the objects it gives are bounded, in index order below
// "count", finitely placed, and never name a file outside the "3dObj" folder.
#include "FuzzCheck.h"
#include "settings/MySettings.h"
#include "view3d/mesh/UserObjectList.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MySettings::Pairs pairs;
    if (!MySettings::ParseXml(data, size, "Obj3D", pairs, nullptr))
        return 0;
    juce::PropertySet keys;
    for (const auto& [key, value] : pairs)
        keys.setValue(key, value);
    const Mesh::ObjectList list = Mesh::ReadObjectList(keys);
    Check(list.objects.size() <= static_cast<size_t>(Mesh::kMaxUserObjects));
    const juce::File profile("/tmp/korv-fuzz-profile");
    const juce::File folder = profile.getChildFile("3dObj");
    int previous = -1;
    for (const Mesh::ObjectEntry& entry : list.objects) {
        Check(entry.index > previous);
        previous = entry.index;
        Check(entry.placement.IsFinite());
        const juce::File file = Mesh::ObjectFile(profile, entry.fileName);
        Check(file == juce::File() || file.isAChildOf(folder));
    }
    return 0;
}
