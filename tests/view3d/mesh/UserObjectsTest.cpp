// "3dObj.txt" and the read of a profile's user objects: the keys, the
// combination with the global values, skipped objects with their log lines,
// hostile entries, and the worker that reads off the render thread.
#include "support/TestSupport.h"
#include "view3d/mesh/UserObjectLoader.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <mutex>

namespace {

using korvtest::TempDir;

juce::File Fixture(const char* name)
{
    return korvtest::dataDir().getChildFile("view3d/mesh").getChildFile(name);
}

// A profile folder with a "3dObj.txt" of these elements and mesh files
// copied from the fixtures.
class Profile {
public:
    // The elements go into the file exactly as given, so a test must pass well-formed XML. Each
    // element name becomes a key and its text the value: "<count>8</count>" sets count to 8.
    void Write(const std::string& elements)
    {
        korvtest::writeFile(tmp.file("3dObj.txt"),
                            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Obj3D>" + elements + "</Obj3D>\n");
    }
    // Puts a fixture into the folder "3dObj" beside the list, under another name if the test wants
    // one. Creating the folder succeeds when it is already there, so repeated copies work. A
    // failing ASSERT leaves only this helper; the test itself runs on without the file.
    void Copy(const char* fixture, const juce::String& as)
    {
        const juce::File target = tmp.dir().getChildFile("3dObj").getChildFile(as);
        ASSERT_TRUE(target.getParentDirectory().createDirectory());
        ASSERT_TRUE(Fixture(fixture).copyFileTo(target));
    }
    const juce::File& Folder() const { return tmp.dir(); }

private:
    TempDir tmp;
};

// Collects the lines that the code under test reports. The lock is needed because a loader may log
// from its worker; the tests read the lines without it, and so only once no read is running.
struct Log {
    juce::StringArray lines;
    std::mutex lock;
    Mesh::LogFn Function()
    {
        // The callback keeps a bare pointer to this Log, so the Log must outlive whatever holds
        // the callback. The tests ensure this by declaring it before the loader.
        return [this](const juce::String& line) {
            const std::lock_guard<std::mutex> hold(lock);
            lines.add(line);
        };
    }
};

// Builds a key set without a file on disk. A key given twice keeps its last value, and the key
// names stay case-sensitive, which the "File1" case further down depends on.
juce::PropertySet Keys(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    juce::PropertySet keys;
    for (const auto& [key, value] : pairs)
        keys.setValue(key, value);
    return keys;
}

// Scale multiplies (2 x 3 = 6), while rotation, offset and translation add up (1 + 0.5 = 1.5 and
// -4 + 1 = -3). An object's colour replaces the global one instead of mixing with it.
TEST(ObjectList, ReadsGlobalAndObjectKeys)
{
    const juce::PropertySet keys = Keys({{"count", "3"}, {"color", "0xff102030"}, {"scale", "2"}, {"rotatez", "1.5708"},
                                         {"offsetx", "1"}, {"translatey", "-4"}, {"file0", "a.stl"},
                                         {"color0", "0x80ff0000"}, {"scale0", "3"}, {"rotatez0", "1.5708"},
                                         {"offsetx0", "0.5"}, {"translatey0", "1"}, {"file2", "b.off"}});
    const Mesh::ObjectList list = Mesh::ReadObjectList(keys);
    ASSERT_EQ(list.objects.size(), 2u);
    const Mesh::ObjectEntry& a = list.objects[0];
    EXPECT_EQ(a.index, 0);
    EXPECT_EQ(a.fileName, "a.stl");
    EXPECT_EQ(a.argb, 0x80ff0000u);
    EXPECT_FLOAT_EQ(a.placement.scale, 6);
    EXPECT_NEAR(a.placement.rotation[2], 3.1416, 1e-6);
    EXPECT_FLOAT_EQ(a.placement.offset[0], 1.5f);
    EXPECT_FLOAT_EQ(a.placement.translation[1], -3);
    const Mesh::ObjectEntry& b = list.objects[1];
    // The index is the number in the key, not the position in the list. Object 1 has no file key
    // and leaves a gap, so the second entry is object 2.
    EXPECT_EQ(b.index, 2);
    EXPECT_EQ(b.argb, 0xff102030u); // the global colour
    EXPECT_FLOAT_EQ(b.placement.scale, 2);
    EXPECT_TRUE(list.problems.isEmpty());
}

TEST(ObjectList, DefaultsCountAndFileKeys)
{
    struct Case {
        juce::PropertySet keys;
        std::vector<int> indices;
    };
    // Only a plain decimal number below count makes an object: "01", "+1" and "1x" do not name
    // object 1. The last case puts the higher index first and expects ascending order; its count
    // is so large that trying each number up to it would take about two thousand million steps.
    const Case cases[] = {
        {Keys({{"file0", "a.stl"}}), {}},                                  // no count: no objects
        {Keys({{"count", "0"}, {"file0", "a.stl"}}), {}},
        {Keys({{"count", "-5"}, {"file0", "a.stl"}}), {}},
        {Keys({{"count", "2"}, {"file1", "a.stl"}}), {1}},                  // object 0 has no file key
        {Keys({{"count", "2"}, {"file2", "a.stl"}, {"file0", "b"}}), {0}},  // beyond count
        {Keys({{"count", "99"}, {"file01", "a"}, {"file+1", "a"}, {"File1", "a"}, {"file1x", "a"}}), {}},
        {Keys({{"count", "2147483647"}, {"file2147483646", "a"}, {"file5", "b"}}), {5, 2147483646}},
    };
    for (const Case& c : cases) {
        const Mesh::ObjectList list = Mesh::ReadObjectList(c.keys);
        std::vector<int> got;
        for (const Mesh::ObjectEntry& e : list.objects)
            got.push_back(e.index);
        EXPECT_EQ(got, c.indices);
    }
    // With nothing but a file named, the object gets the default colour and scale 1, the value
    // that leaves the mesh at its own size.
    const Mesh::ObjectList one = Mesh::ReadObjectList(Keys({{"count", "1"}, {"file0", "a.stl"}}));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(one.objects[0].argb, Mesh::kDefaultObjectColour);
    EXPECT_FLOAT_EQ(one.objects[0].placement.scale, 1);
}

TEST(ObjectList, HostileEntriesAreSkippedWithAProblemLine)
{
    // 1e999 is beyond the range of a double. The bad global rotation enters the sum for each
    // object, so all three fail, with three problem lines in total even though object 0 has a bad
    // scale as well.
    const Mesh::ObjectList list = Mesh::ReadObjectList(
        Keys({{"count", "3"}, {"file0", "a.stl"}, {"scale0", "1e999"}, {"file1", "b.stl"}, {"rotatex", "-1e999"},
              {"file2", "c.stl"}}));
    // The global rotation is not a number: every object is skipped.
    EXPECT_TRUE(list.objects.empty());
    EXPECT_EQ(list.problems.size(), 3);

    // Five objects more than the limit: the list is cut at the limit, and the surplus is reported
    // in one line rather than one for each object dropped.
    juce::PropertySet many;
    many.setValue("count", "100000");
    for (int i = 0; i < Mesh::kMaxUserObjects + 5; ++i)
        many.setValue("file" + juce::String(i), "x.stl");
    const Mesh::ObjectList capped = Mesh::ReadObjectList(many);
    EXPECT_EQ(capped.objects.size(), static_cast<size_t>(Mesh::kMaxUserObjects));
    ASSERT_EQ(capped.problems.size(), 1);
    EXPECT_TRUE(capped.problems[0].contains("more than 1000 objects"));
}

TEST(ObjectList, FileNamesStayInsideThe3dObjFolder)
{
    const juce::File profile("/tmp/profile");
    EXPECT_EQ(Mesh::ObjectFile(profile, "a.stl"), juce::File("/tmp/profile/3dObj/a.stl"));
    EXPECT_EQ(Mesh::ObjectFile(profile, "parts/a.stl"), juce::File("/tmp/profile/3dObj/parts/a.stl"));
    // A refused name gives an empty File. "a/../../b.stl" starts inside but ends beside the 3dObj
    // folder, so the resolved path counts and not just the first part. An empty name and "." would
    // mean the folder itself.
    for (const char* name : {"", "/etc/passwd", "../Settings.settings", "a/../../b.stl", "~/x.stl", "..", "."})
        EXPECT_EQ(Mesh::ObjectFile(profile, name), juce::File()) << name;
}

TEST(UserObjects, LoadsTheListedMeshesAndSkipsTheRest)
{
    Profile profile;
    profile.Copy("cube.stl", "cube.stl");
    profile.Copy("cube.off", "cube.off");
    profile.Copy("cube.OFF", "cube.OFF");
    profile.Copy("quad.off", "quad.off");
    profile.Copy("truncated_count.stl", "short.stl");
    profile.Copy("empty.stl", "empty.stl");
    // Eight objects for eight outcomes: 0, 5 and 6 load, 1 is missing, and 2, 3, 4 and 7 are
    // refused with a reason. Object 7 points at the list itself, a file that exists but lies
    // outside the 3dObj folder.
    profile.Write("<count>8</count><scale>2</scale>"
                  "<file0>cube.stl</file0><color0>0xff00ff00</color0>"
                  "<file1>missing.stl</file1>"
                  "<file2>cube.OFF</file2>"
                  "<file3>quad.off</file3>"
                  "<file4>short.stl</file4>"
                  "<file5>cube.off</file5>"
                  "<file6>empty.stl</file6>"
                  "<file7>../3dObj.txt</file7>");
    Log log;
    const std::vector<Mesh::UserMesh> meshes = Mesh::LoadUserObjects(profile.Folder(), log.Function());
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(meshes[0].index, 0);
    EXPECT_EQ(meshes[0].argb, 0xff00ff00u);
    // A cube has 6 faces of 2 triangles each, and vertices are not shared: 12 x 3 = 36.
    EXPECT_EQ(meshes[0].mesh.vertices.size(), 36u);
    EXPECT_FLOAT_EQ(meshes[0].mesh.vertices[0].x, -40); // scaled by 2
    EXPECT_EQ(meshes[1].index, 5);
    EXPECT_EQ(meshes[1].argb, Mesh::kDefaultObjectColour);
    EXPECT_EQ(meshes[1].mesh.vertices.size(), 36u);
    EXPECT_EQ(meshes[2].index, 6); // no triangles, still an object
    EXPECT_TRUE(meshes[2].mesh.vertices.empty());
    // Missing files are skipped without a word; the others say why.
    ASSERT_EQ(log.lines.size(), 4) << log.lines.joinIntoString("\n");
    // The reader is chosen by the exact extension: "OFF" in capitals is not taken for an OFF file
    // and goes to the STL reader, which is why the message speaks of STL.
    EXPECT_EQ(log.lines[0], "3dObj.txt: object 2 (cube.OFF) is skipped: Input file is not a valid STL file "
                            "(missing vertex z-coordinate)");
    EXPECT_EQ(log.lines[1], "3dObj.txt: object 3 (quad.off) is skipped: Input file is not a valid OFF file");
    EXPECT_TRUE(log.lines[2].startsWith("3dObj.txt: object 4 (short.stl) is skipped"));
    EXPECT_TRUE(log.lines[3].contains("object 7"));
}

// A profile without a list is normal and stays silent, as does an empty folder path. Only a list
// that is there but cannot be parsed is logged. The silent cases come first because all of them
// share one Log.
TEST(UserObjects, NoListOrABrokenListGivesNoObjects)
{
    Log log;
    TempDir empty;
    EXPECT_TRUE(Mesh::LoadUserObjects(empty.dir(), log.Function()).empty());
    EXPECT_TRUE(Mesh::LoadUserObjects(juce::File(), log.Function()).empty());
    EXPECT_TRUE(log.lines.isEmpty());

    Profile broken;
    korvtest::writeFile(broken.Folder().getChildFile("3dObj.txt"), "<Obj3D><count>1</count><file0>a.stl");
    EXPECT_TRUE(Mesh::LoadUserObjects(broken.Folder(), log.Function()).empty());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("3dObj.txt is not read"));
    // The store only reads.
    EXPECT_EQ(korvtest::readFile(broken.Folder().getChildFile("3dObj.txt")), "<Obj3D><count>1</count><file0>a.stl");
}

// Opening a FIFO for reading normally waits until someone opens it for writing, which nobody does
// here, so a plain open would hang the test instead of failing it. Loading object 1 shows that the
// read went on past the pipe.
TEST(UserObjects, AFifoNamedAsAMeshDoesNotBlockTheRead)
{
    Profile profile;
    profile.Copy("cube.stl", "cube.stl");
    const juce::File fifo = profile.Folder().getChildFile("3dObj/pipe.stl");
    ASSERT_EQ(::mkfifo(fifo.getFullPathName().toRawUTF8(), 0600), 0);
    profile.Write("<count>2</count><file0>pipe.stl</file0><file1>cube.stl</file1>");
    Log log;
    const std::vector<Mesh::UserMesh> meshes = Mesh::LoadUserObjects(profile.Folder(), log.Function());
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].index, 1);
}

TEST(UserObjectLoader, ReadsOnItsWorkerAndHandsTheResultOverOnce)
{
    Profile profile;
    profile.Copy("cube.stl", "cube.stl");
    profile.Write("<count>1</count><file0>cube.stl</file0>");
    Log log;
    // Atomic because the callback may run on the worker while the test polls the count. Like the
    // Log, it is declared before the loader so that it outlives it.
    std::atomic<int> finished{0};
    Mesh::UserObjectLoader loader(log.Function(), [&] { ++finished; });
    std::vector<Mesh::UserMesh> meshes;
    EXPECT_FALSE(loader.Busy());
    EXPECT_FALSE(loader.TakeResult(meshes));
    loader.Start(profile.Folder());
    // Asked right after Start without a wait, so Start itself has to mark the loader busy; leaving
    // that to the worker would make this a race.
    EXPECT_TRUE(loader.Busy());
    ASSERT_TRUE(korvtest::WaitFor([&] { return finished.load() == 1; }));
    ASSERT_TRUE(loader.TakeResult(meshes));
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(meshes[0].mesh.vertices.size(), 36u);
    // The first call moved the result out of the loader's hands, so a second one finds nothing
    // until another Start.
    EXPECT_FALSE(loader.TakeResult(meshes));
    EXPECT_FALSE(loader.Busy());
}

// The two profiles differ in vertex count, 36 for the cube and 9 for the placed mesh, which tells
// whose result arrived. Fifty rounds let the second Start meet the first read at different stages.
TEST(UserObjectLoader, ANewerStartSupersedesAnOlderOne)
{
    Profile first, second;
    first.Copy("cube.stl", "cube.stl");
    first.Write("<count>1</count><file0>cube.stl</file0>");
    second.Copy("placed.stl", "placed.stl");
    second.Write("<count>1</count><file0>placed.stl</file0>");
    Log log;
    std::atomic<int> finished{0};
    Mesh::UserObjectLoader loader(log.Function(), [&] { ++finished; });
    for (int round = 0; round < 50; ++round) {
        loader.Start(first.Folder());
        loader.Start(second.Folder());
        ASSERT_TRUE(korvtest::WaitFor([&] { return !loader.Busy() || finished.load() > 0; }));
        std::vector<Mesh::UserMesh> meshes;
        // The wait above does not tell which read has finished, so the result itself is polled
        // for.
        ASSERT_TRUE(korvtest::WaitFor([&] { return loader.TakeResult(meshes); }));
        // Only the newest read is ever handed out.
        ASSERT_EQ(meshes.size(), 1u);
        EXPECT_EQ(meshes[0].mesh.vertices.size(), 9u) << "round " << round;
        finished = 0;
    }
}

TEST(UserObjectLoader, CancelAndDestructionStopARunningRead)
{
    TempDir tmp;
    // A mesh of 300000 facets in a 15 MB file.
    const juce::File folder = tmp.dir();
    const juce::File big = folder.getChildFile("3dObj/big.stl");
    ASSERT_TRUE(big.getParentDirectory().createDirectory());
    {
        // A binary STL has an 80-byte header, a 4-byte facet count and 50 bytes for each facet, so
        // the size matches the count and the file is not refused as truncated. The size gives
        // Cancel and the destructor a read long enough to interrupt.
        std::string bytes(84 + 50 * 300000, '\0');
        const uint32_t count = 300000;
        std::memcpy(&bytes[80], &count, 4);
        korvtest::writeFile(big, bytes);
    }
    korvtest::writeFile(folder.getChildFile("3dObj.txt"),
                        "<Obj3D><count>1</count><file0>big.stl</file0></Obj3D>");
    Log log;
    {
        Mesh::UserObjectLoader loader(log.Function());
        loader.Start(folder);
        loader.Cancel();
        std::vector<Mesh::UserMesh> meshes;
        // After Cancel the loader must become idle by itself, with no result taken, and then have
        // none to offer.
        ASSERT_TRUE(korvtest::WaitFor([&] { return !loader.Busy(); }));
        EXPECT_FALSE(loader.TakeResult(meshes));
        // Gives the destructor a read to stop, this time without a Cancel before it.
        loader.Start(folder);
    } // destroyed while it may still read
    // A read that was stopped is not a broken mesh, so it must not be logged as a skipped object.
    EXPECT_TRUE(log.lines.isEmpty());
}

} // namespace
