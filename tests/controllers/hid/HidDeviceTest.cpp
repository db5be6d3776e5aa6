/*
 * Runs HidDevice against an in-memory HID backend and checks the path from a profile's Usb.txt to
 * values that G-code can read. A test adds devices to the backend, writes Usb.txt and calls
 * LoadConfig, which fills the slots, names them as system parameters and starts the reading
 * thread. Reports queued by the test are then taken by that thread and show up in
 * theHidInputSlots, so checks on them wait with WaitFor. Settings, slots and system parameters are
 * globals, which is why the fixture closes the devices and puts the settings back after each test.
 */
#include "controllers/hid/HidDevice.h"
#include "interpreter/machine/HidInputSlots.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"
#include "support/LogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace {

using Report = std::vector<uint8_t>;

// HID devices by ids whose reports the test hands in.
class FakeHid : public HidBackend {
public:
    // State of one device, shared by the test and the reading thread and guarded by FakeHid's
    // lock. The reports are handed out oldest first, one for each read.
    struct Device {
        std::deque<Report> reports;
        bool failing = false;
        bool opens = true;
        // Counts failed and quiet reads too, so a test can see that the thread is still polling.
        int reads = 0;
    };

    bool Init() override { return true; }
    void Exit() override {}
    // The path is the device's key in decimal: 1240,61 gives "81264701". A device that was not
    // added gives an empty path.
    std::string FindPath(uint16_t vid, uint16_t pid) override
    {
        const std::lock_guard<std::mutex> held(lock);
        return devices.count(Key(vid, pid)) != 0 ? std::to_string(Key(vid, pid)) : std::string();
    }
    // Turns the path back into the key, so it takes only paths made by FindPath. The handle is the
    // address of the map's element, which std::map keeps in place when further devices are added.
    HidHandle* OpenPath(const std::string& path) override
    {
        const std::lock_guard<std::mutex> held(lock);
        Device& device = devices[static_cast<uint32_t>(std::stoul(path))];
        return device.opens ? reinterpret_cast<HidHandle*>(&device) : nullptr;
    }
    // Follows the hidapi convention: -1 for a failure, 0 when nothing came, otherwise the number
    // of bytes copied.
    int ReadTimeout(HidHandle* handle, uint8_t* report, int length, int) override
    {
        {
            const std::lock_guard<std::mutex> held(lock);
            Device& device = *reinterpret_cast<Device*>(handle);
            ++device.reads;
            if (device.failing)
                return -1;
            if (!device.reports.empty()) {
                const Report next = device.reports.front();
                device.reports.pop_front();
                // The report has already left the queue, so bytes beyond the caller's buffer are
                // lost and do not turn up in the next read.
                const int count = std::min(length, static_cast<int>(next.size()));
                std::copy_n(next.begin(), count, report);
                return count;
            }
        }
        // Sleeps after the lock is released, so Send and SetFailing are not held up by a polling
        // thread.
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // a quiet read waits
        return 0;
    }
    void Close(HidHandle*) override { ++closed; }

    Device& Add(uint16_t vid, uint16_t pid)
    {
        const std::lock_guard<std::mutex> held(lock);
        return devices[Key(vid, pid)];
    }
    void Send(uint16_t vid, uint16_t pid, Report report)
    {
        const std::lock_guard<std::mutex> held(lock);
        devices[Key(vid, pid)].reports.push_back(std::move(report));
    }
    bool Drained(uint16_t vid, uint16_t pid)
    {
        const std::lock_guard<std::mutex> held(lock);
        return devices[Key(vid, pid)].reports.empty();
    }
    void SetFailing(uint16_t vid, uint16_t pid, bool failing)
    {
        const std::lock_guard<std::mutex> held(lock);
        devices[Key(vid, pid)].failing = failing;
    }
    int Reads(uint16_t vid, uint16_t pid)
    {
        const std::lock_guard<std::mutex> held(lock);
        return devices[Key(vid, pid)].reads;
    }

    // Not guarded by the lock: the test reads it only after CloseAll, when the thread no longer
    // runs.
    int closed = 0;

private:
    // The vendor id fills the upper 16 bits and the product id the lower 16, so two different
    // pairs cannot share a key.
    static uint32_t Key(uint16_t vid, uint16_t pid) { return (static_cast<uint32_t>(vid) << 16) | pid; }
    std::mutex lock;
    std::map<uint32_t, Device> devices;
};

// Gives nullptr for a name that is not registered, which the tests use to show that a line of
// Usb.txt had no effect.
const Interpreter::NamedParam* Param(const char* name)
{
    return theInterp.runtime.systemParams.Find(name);
}

class HidInputs : public ::testing::Test {
protected:
    // Points the settings at a temporary folder with one profile, P, so that LoadConfig looks for
    // Usb.txt there and not among real profiles.
    void SetUp() override
    {
        saved = theSettings;
        SetSettingText(theSettings.profilesFolder, profiles.dir().getFullPathName() + "/");
        SetSettingText(theSettings.profileName, "P");
        profiles.file("P").createDirectory();
    }
    // The thread is stopped first, while the backend and the test's settings are still in place.
    void TearDown() override
    {
        hid.CloseAll();
        theSettings = saved;
    }
    void WriteUsbTxt(const std::string& text) { korvtest::writeFile(profiles.file("P").getChildFile("Usb.txt"), text); }

    korvtest::TempDir profiles;
    SettingsData saved;
    // Declared before hid, which is built on it: members are destroyed in reverse order, so the
    // backend outlives its user.
    FakeHid backend;
    HidDevice hid{backend};
};

} // namespace

TEST_F(HidInputs, WithoutUsbTxtNothingRuns)
{
    EXPECT_FALSE(hid.LoadConfig());
    EXPECT_FALSE(hid.isThreadRunning());
    EXPECT_EQ(hid.GetDeviceCount(), 0);
    EXPECT_EQ(theHidInputSlots.GetCount(), 0);
}

TEST_F(HidInputs, ConfiguredValuesFollowTheReportsAsSystemParameters)
{
    backend.Add(1240, 61);
    backend.Add(1241, 62);
    WriteUsbTxt("read:_hid_early,-1,0,0,-1,-1,-1\r\n"  // before any device: ignored
                "hid:9999,1\r\n"                       // not present
                "read:_hid_absent,-1,0,0,-1,-1,-1\r\n" // its device did not open
                "hid:1240,61\r\n"
                "read:_hid_one,-1,0,1,-1,-1,-1\r\n"
                "read:_hid_two,-1,0,1,2,-1,-1\r\n"
                "read:_hid_id2,0,2,1,-1,-1,-1\r\n"
                "hid:1241,62,5\r\n"                    // three fields: ignored, still the first device
                "read:_hid_more,-1,0,2,-1,-1,-1\r\n"
                "rea:_hid_typo,-1,0,2,-1,-1,-1\r\n");   // no such line: ignored and logged
    korvtest::LogCapture log;
    ASSERT_TRUE(hid.LoadConfig());
    EXPECT_EQ(log.Take(), (std::vector<juce::String>{"Usb.txt line 8: not a valid hid or read line, ignored",
                                                     "Usb.txt line 10: not a valid hid or read line, ignored"}));
    EXPECT_TRUE(hid.isThreadRunning());
    EXPECT_EQ(hid.GetDeviceCount(), 1);
    // Only the read lines that follow the opened device 1240,61 count: one, two, id2 and more.
    ASSERT_EQ(hid.GetSlotCount(), 4);
    EXPECT_EQ(Param("_hid_early"), nullptr);
    EXPECT_EQ(Param("_hid_absent"), nullptr);
    ASSERT_NE(Param("_HID_ONE"), nullptr); // names compare without case
    // Ids run on from 241 in slot order, so slot 3 has 244.
    EXPECT_EQ(Param("_hid_one")->systemId, 241);
    EXPECT_EQ(Param("_hid_two")->systemId, 242);
    EXPECT_EQ(Param("_hid_id2")->systemId, 243);
    EXPECT_EQ(Param("_hid_more")->systemId, 244);

    backend.Send(1240, 61, {0x01, 0xFE, 0x80}); // report id 1
    // Slot 0 reads byte 1 alone as a signed byte: 0xFE is 254 - 256 = -2.
    ASSERT_TRUE(korvtest::WaitFor([&] { return theHidInputSlots.GetValue(0) == -2; }));
    EXPECT_EQ(theHidInputSlots.GetValue(1), -32514); // 0x80FE
    EXPECT_EQ(theHidInputSlots.GetValue(2), 0);      // report id 1 does not pass its filter
    EXPECT_EQ(theHidInputSlots.GetValue(3), -128);
    backend.Send(1240, 61, {0x02, 0x34, 0x12});     // report id 2
    // Low byte first: 0x34 + 0x12 * 256 = 52 + 4608 = 4660.
    ASSERT_TRUE(korvtest::WaitFor([&] { return theHidInputSlots.GetValue(1) == 4660; }));
    EXPECT_EQ(theHidInputSlots.GetValue(2), 0x34);
    EXPECT_EQ(theInterp.runtime.systemParams.Get("_hid_two"), 4660.0); // what G-code reads

    HidDevice::Report report;
    ASSERT_TRUE(hid.GetReport(0, report));
    EXPECT_EQ(report.vid, 1240);
    EXPECT_EQ(report.length, 3);
    EXPECT_EQ(report.bytes[2], 0x12);
    // The index counts opened devices, and there is just one.
    EXPECT_FALSE(hid.GetReport(1, report));

    // Unplugged: reads fail, the thread keeps trying, the values stay.
    backend.SetFailing(1240, 61, true);
    // The fake counts a read before it fails it, so a growing count proves that the loop goes on
    // after -1.
    const int reads = backend.Reads(1240, 61);
    ASSERT_TRUE(korvtest::WaitFor([&] { return backend.Reads(1240, 61) > reads + 3; }));
    EXPECT_EQ(theHidInputSlots.GetValue(1), 4660);

    hid.CloseAll();
    EXPECT_FALSE(hid.isThreadRunning());
    EXPECT_EQ(backend.closed, 1);
    EXPECT_EQ(theHidInputSlots.GetCount(), 0);
    ASSERT_NE(Param("_hid_two"), nullptr); // the names stay, reading 0
    EXPECT_EQ(theInterp.runtime.systemParams.Get("_hid_two"), 0.0);
}

// One line more than the limit: slots 0 to 49 get the ids 241 to 290, and the 51st line must
// neither take a slot nor register a name.
TEST_F(HidInputs, AtMostFiftySlots)
{
    backend.Add(1, 2);
    std::string text = "hid:1,2\n";
    for (int i = 0; i < 51; ++i)
        text += "read:_hid_slot" + std::to_string(i) + ",-1,0,0,-1,-1,-1\n";
    WriteUsbTxt(text);
    ASSERT_TRUE(hid.LoadConfig());
    EXPECT_EQ(hid.GetSlotCount(), 50);
    EXPECT_EQ(theHidInputSlots.GetCount(), 50);
    EXPECT_EQ(Param("_hid_slot49")->systemId, 290);
    EXPECT_EQ(Param("_hid_slot50"), nullptr);
    // Looks through the whole table, so id 291 would be found under whatever name it was
    // registered.
    for (const auto& [name, param] : theInterp.runtime.systemParams.GetEntries())
        EXPECT_NE(param.systemId, 291) << name;
}

TEST_F(HidInputs, ReportsOfAnyLengthAreSafe)
{
    backend.Add(5, 6);
    // The first slot mixes indexes in and out of range: byte 64 is the last of a 65-byte report,
    // and byte 100 lies outside it, which ends the value after one byte.
    WriteUsbTxt("hid:5,6\nread:_hid_far,70,1,64,100,-5,2147483647\nread:_hid_last,-1,0,64,-1,-1,-1\n");
    ASSERT_TRUE(hid.LoadConfig());
    // The fake returns 0 for this one, the same as for a quiet read.
    backend.Send(5, 6, {});
    backend.Send(5, 6, Report(200, 0x81)); // longer than a report: cut to 65 bytes
    // Byte 64 is 0x81, as a signed byte 129 - 256 = -127.
    ASSERT_TRUE(korvtest::WaitFor([&] { return theHidInputSlots.GetValue(1) == -127; }));
    EXPECT_EQ(theHidInputSlots.GetValue(0), -127); // filter at 70 lies beyond the report
    HidDevice::Report report;
    ASSERT_TRUE(hid.GetReport(0, report));
    EXPECT_EQ(report.length, 65);
}

// Files of any shape load at start-up without stalling it: the parse is
// linear in the length of a line, so each of these (up to the 1 MB the file
// may have) is read in a moment; before, one 128 KB line took over a minute
// and a 1 MB one over ten.
TEST_F(HidInputs, OneHugeLineOfAnyShapeLoadsAtOnce)
{
    backend.Add(1, 2);
    constexpr size_t kBig = (size_t(1) << 20) - 64; // within the 1 MB the reader accepts
    const std::string recorded = korvtest::readFile(korvtest::dataDir().getChildFile("controllers/hid/usbtxt-slow-one-line-128k.txt"));
    // Makes sure the recorded input is there in full; a missing or shortened file would test
    // something else.
    ASSERT_EQ(recorded.size(), 131068u);
    // The 1 MB line of the same finding: "read:" and a name that never ends.
    const std::string oneMegabyte = "read:" + std::string(1048566, 'a') + "\n";
    ASSERT_EQ(oneMegabyte.size(), 1048572u);
    // slots is the number of read lines accepted, refused the number of log lines expected.
    struct Case {
        const char* name;
        std::string text;
        int slots;
        int refused;
    };
    // Separators alone make enough empty fields for an accepted read line. Commas inside an open
    // quote do not split, so that line has too few fields and is refused. Line ends alone give
    // neither slots nor log lines, yet LoadConfig still succeeds.
    const Case cases[] = {
        {"recorded 128 KB line", recorded, 0, 1},
        {"1 MB line", oneMegabyte, 0, 1},
        {"1 MB name", "hid:1,2\nread:_" + std::string(kBig, 'n') + ",-1,0,0,-1,-1,-1\n", 1, 0},
        {"1 MB of separators", "hid:1,2\nread:" + std::string(kBig, ',') + "\n", 1, 0},
        {"1 MB of colons", "hid:" + std::string(kBig, ':') + "\n", 0, 1},
        {"1 MB in open quotes", "hid:1,2\nread:\"" + std::string(kBig, ',') + "\n", 0, 1},
        {"1 MB number", "hid:1,2\nread:_num,-1,0," + std::string(kBig, '7') + ",-1,-1,-1\n", 1, 0},
        {"1 MB of line ends", std::string(kBig, '\r'), 0, 0},
    };
    for (const Case& c : cases) {
        WriteUsbTxt(c.text);
        korvtest::LogCapture log;
        ASSERT_LE(c.text.size(), size_t(1) << 20) << c.name;
        ASSERT_TRUE(hid.LoadConfig()) << c.name;
        EXPECT_EQ(hid.GetSlotCount(), c.slots) << c.name;
        EXPECT_EQ(static_cast<int>(log.Take().size()), c.refused) << c.name;
        // Empties the slots and stops the thread, so the next case counts from zero.
        hid.CloseAll();
    }
    // A number too long for an int counts as 0, a name keeps its first 62 characters.
    WriteUsbTxt("hid:1,2\nread:_" + std::string(kBig / 2, 'n') + ",-1,0," + std::string(40, '9') + ",-1,-1,-1\n");
    ASSERT_TRUE(hid.LoadConfig());
    // The underscore and 61 letters make up the 62 characters kept.
    ASSERT_NE(Param(("_" + std::string(61, 'n')).c_str()), nullptr);
    EXPECT_EQ(Param(("_" + std::string(61, 'n')).c_str())->systemId, 241);
}
