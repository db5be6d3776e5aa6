/*
 * Turns a profile's object list into placed entries and resolves their file names.
 * ReadObjectListFile opens the store and passes it to ReadObjectList, which gathers indices from
 * the "file" keys, sorts them and builds each entry from the global and the object's own values.
 * Skipped entries are reported as text in the list's problems. ObjectFile is a separate step,
 * which the caller applies to an entry's file name.
 */
#include "view3d/mesh/UserObjectList.h"

#include "settings/MySettings.h"
#include "settings/SettingsText.h"

#include <algorithm>
#include <limits>

namespace Mesh {

namespace {

const char* const kListFileName = "3dObj.txt";
const char* const kFolderName = "3dObj";

// The fallback serves only an absent key; a key that is present is parsed whatever its text.
float ReadNumber(const juce::PropertySet& keys, const juce::String& key, float fallback)
{
    if (!keys.containsKey(key))
        return fallback;
    return static_cast<float>(SettingsText::ParseDouble(keys.getValue(key)));
}

// An empty suffix reads the global keys ("offsetx"), suffix "7" those of object 7 ("offsetx7").
// The fallbacks 0 and 1 are neutral in Combine, so an object without keys of its own gets the
// global placement.
Placement ReadPlacement(const juce::PropertySet& keys, const juce::String& suffix)
{
    static const char* const axes[3] = {"x", "y", "z"};
    Placement p;
    for (int i = 0; i < 3; ++i) {
        p.offset[i] = ReadNumber(keys, juce::String("offset") + axes[i] + suffix, 0);
        p.rotation[i] = ReadNumber(keys, juce::String("rotate") + axes[i] + suffix, 0);
        p.translation[i] = ReadNumber(keys, juce::String("translate") + axes[i] + suffix, 0);
    }
    p.scale = ReadNumber(keys, "scale" + suffix, 1);
    return p;
}

// The index of a key "file" + index written in decimal as the index itself
// would be ("file7", not "file07" or "file+7"); -1 for any other key.
int FileKeyIndex(const juce::String& key)
{
    if (!key.startsWith("file"))
        return -1;
    const juce::String digits = key.substring(4);
    // Ten digits are enough for the largest int, 2147483647, and cannot overflow the 64-bit value
    // parsed next.
    if (digits.isEmpty() || digits.length() > 10 || !digits.containsOnly("0123456789"))
        return -1;
    const juce::int64 index = digits.getLargeIntValue();
    // "9999999999" passes the length test and is refused here; "07" becomes 7, whose text differs
    // from the key's.
    if (index > std::numeric_limits<int>::max() || juce::String(index) != digits)
        return -1;
    return static_cast<int>(index);
}

} // namespace

ObjectList ReadObjectList(const juce::PropertySet& keys)
{
    ObjectList list;
    const int count = keys.containsKey("count") ? SettingsText::ParseInt(keys.getValue("count")) : 0;
    if (count <= 0)
        return list;
    std::vector<int> indices;
    // JUCE's getAllProperties is not a const method, hence the cast; the names are only read.
    const juce::StringArray& names = const_cast<juce::PropertySet&>(keys).getAllProperties().getAllKeys();
    for (const juce::String& name : names) {
        const int index = FileKeyIndex(name);
        if (index >= 0 && index < count)
            indices.push_back(index);
    }
    // Text order would put "file10" before "file2". With numeric order the limit below cuts off
    // the highest indices.
    std::sort(indices.begin(), indices.end());
    const juce::String globalColour = keys.getValue("color", "0xffaaaa00");
    const Placement all = ReadPlacement(keys, {});
    for (const int index : indices) {
        const juce::String suffix(index);
        // Counts accepted objects, so entries skipped for their placement use up no place.
        if (static_cast<int>(list.objects.size()) == kMaxUserObjects) {
            list.problems.add("3dObj.txt: more than " + juce::String(kMaxUserObjects) +
                              " objects; object " + suffix + " and the ones after it are skipped");
            break;
        }
        ObjectEntry entry;
        entry.index = index;
        entry.fileName = keys.getValue("file" + suffix);
        entry.argb = static_cast<uint32_t>(SettingsText::ParseColour(keys.getValue("color" + suffix, globalColour)));
        entry.placement = Combine(all, ReadPlacement(keys, suffix));
        // Tested after combining, since two finite scales such as 1e30 and 1e30 multiply to
        // infinity.
        if (!entry.placement.IsFinite()) {
            list.problems.add("3dObj.txt: object " + suffix + " is skipped: its placement is not a finite number");
            continue;
        }
        list.objects.push_back(entry);
    }
    return list;
}

bool ReadObjectListFile(const juce::File& profileFolder, ObjectList& list)
{
    list = ObjectList();
    const juce::File file = profileFolder.getChildFile(kListFileName);
    if (profileFolder == juce::File() || !file.existsAsFile())
        return false;
    MySettings store(file, "Obj3D");
    store.doNotSave = true;
    if (!store.LoadedOk()) {
        list.problems.add("3dObj.txt is not read: " + store.LoadError());
        // True means that the file exists, not that it loaded; the failure shows only in the
        // problems.
        return true;
    }
    list = ReadObjectList(store);
    return true;
}

juce::File ObjectFile(const juce::File& profileFolder, const juce::String& fileName)
{
    // JUCE's getChildFile returns an absolute path as it is, ignoring the folder, so such names
    // are refused before it is called.
    if (profileFolder == juce::File() || fileName.isEmpty() || juce::File::isAbsolutePath(fileName) ||
        fileName.startsWithChar('~'))
        return {};
    juce::StringArray parts;
    // Splitting at both separators finds ".." in "a\..\b" on every platform, while a name such as
    // "a..b" stays one part and passes.
    parts.addTokens(fileName, "/\\", {});
    if (parts.contains(".."))
        return {};
    const juce::File folder = profileFolder.getChildFile(kFolderName);
    const juce::File file = folder.getChildFile(fileName);
    return file.isAChildOf(folder) ? file : juce::File();
}

} // namespace Mesh
