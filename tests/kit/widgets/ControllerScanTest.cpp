// The controller list widget over a controller list without scanning (no
// USB, no network) whose entries the tests add, and a machine state whose
// driver is a fake.
#include "kit/widgets/MyControllerScan.h"
#include "controllers/discovery/ControllerModels.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/MachineState.h"
#include "KitTestSupport.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <thread>

namespace {

using korvtest::gui::DrainMessages;

// What the fake creator below records. The count tells a kept driver from one released and
// connected again, which the controller pointer alone can't show, and the target tells which
// device was asked for. It is global because the creator is a plain function pointer with no state
// of its own, so SetUp() clears it for each test.
struct DriverCount {
    int created = 0;
    ControllerTarget lastTarget;
};
DriverCount theDriverCount;

// Succeeds at everything, so a connect leaves the machine with a controller although no hardware
// is there.
class ScanFakeDriver : public ControllerBase {
public:
    bool Connect() override { return true; }
    void Disconnect() override {}
    bool Update(int) override { return true; }
    bool IsConnected() override { return true; }
};

std::unique_ptr<ControllerBase> CreateScanFakeDriver(const ControllerTarget& target)
{
    ++theDriverCount.created;
    theDriverCount.lastTarget = target;
    return std::make_unique<ScanFakeDriver>();
}

// Serves as both clocks of the list, so the time between two readings is zero and no result
// depends on how long a test runs.
int64_t FrozenClock()
{
    return 1000;
}

// Only these four fields are set; the rest of the entry keeps what DeviceInfo starts with.
DeviceInfo Entry(int kind, int model, int serial, uint32_t ip)
{
    DeviceInfo info;
    info.kind = kind;
    info.model = model;
    info.serial = serial;
    info.ip = ip;
    return info;
}

// Keeps the pointers exactly as reported, null included, so a test can tell a report of no device
// from no report at all.
struct ScanEvents : MyControllerScan::Listener {
    std::vector<DeviceInfo*> clicked, doubleClicked;
    void controllerClicked(MyBaseComp*, DeviceInfo* device) override { clicked.push_back(device); }
    void controllerDoubleClicked(MyBaseComp*, DeviceInfo* device) override { doubleClicked.push_back(device); }
};

class ControllerScan : public kittest::KitTest {
protected:
    // Both connection types are off, so only the tests add devices. The creator has to be in place
    // before a test calls ConnectConfigured(), or the fake would not be the driver made.
    void SetUp() override
    {
        KitTest::SetUp();
        theSettings.connectionTypeUSB = 0;
        theSettings.connectionTypeNetwork = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
        theSettings.connectionPrimarySerial = 7;
        theSettings.connectionPrimaryIP = 0x0A01A8C0;
        theSettings.connectionPrimaryPort = 5000;
        theDriverCount = {};
        SetControllerCreator(DriverChoice::Simulator, &CreateScanFakeDriver);
        controllers.SetClocks(&FrozenClock, &FrozenClock);
        theControllerList = &controllers;
        theMachineState = &machine;
    }
    // The global pointers go first, since the list and the machine they point to are members that
    // die right after this. The base class comes last and delivers messages still posted, which
    // then find null instead of a list about to go.
    void TearDown() override
    {
        theMachineState = nullptr;
        theControllerList = nullptr;
        SetControllerCreator(DriverChoice::Simulator, nullptr);
        KitTest::TearDown();
    }

    ControllerList controllers;
    MachineState machine;
};

// The inner block sets the widget's lifetime: its constructor releases the connected driver and
// its destructor connects again. The creation count therefore goes from 1 to 2, while the pointer
// is null in between.
TEST_F(ControllerScan, CreatingDisconnectsAndDeletingReconnects)
{
    machine.ConnectConfigured();
    ASSERT_NE(machine.controller, nullptr);
    ASSERT_EQ(theDriverCount.created, 1);
    {
        MyControllerScan scan;
        EXPECT_EQ(machine.controller, nullptr) << "released while the list scans";
        EXPECT_FALSE(machine.isinit);
        EXPECT_EQ(controllers.GetCount(), 1) << "the simulator entry";
        // Four rows of 22 pixels.
        EXPECT_EQ(scan.height, 88);
        EXPECT_EQ(scan.GetListBox().getBounds(), juce::Rectangle<int>(0, 0, 400, 88));
        EXPECT_EQ(scan.GetListBox().getRowHeight(), 22);
        EXPECT_EQ(scan.GetListBox().getSelectedRow(), 0);
    }
    ASSERT_NE(machine.controller, nullptr);
    EXPECT_EQ(theDriverCount.created, 2);
    EXPECT_EQ(theDriverCount.lastTarget.serial, 7) << "the configured controller again";
}

// The destructor connects again only if the settings still name the device that was released. Here
// the choice changes from 0 to a board while the widget lives, so the machine stays without a
// controller and the count stays 1.
TEST_F(ControllerScan, AnotherChosenDeviceIsNotReconnected)
{
    machine.ConnectConfigured();
    {
        MyControllerScan scan;
        // The device setting packs the kind into the upper 16 bits and the model into the lower
        // 16.
        theSettings.connectionPrimaryDevice = (kKindUsbBoard << 16) | 50;
    }
    EXPECT_EQ(machine.controller, nullptr);
    EXPECT_EQ(theDriverCount.created, 1);
}

// With no controller to release at the start, the destructor has none to bring back, even though
// the settings name one.
TEST_F(ControllerScan, NothingConnectedStaysUnconnected)
{
    { MyControllerScan scan; }
    EXPECT_EQ(machine.controller, nullptr);
    EXPECT_EQ(theDriverCount.created, 0);
}

TEST_F(ControllerScan, RowsForEveryKind)
{
    MyControllerScan scan;
    EXPECT_EQ(MyControllerScan::RowText(0), GetControllerDescription(0, 0, 0));
    // The list holds only the simulator here, so 1 is the first index past its end. Indexes
    // outside the list on either side give the placeholder text.
    EXPECT_EQ(MyControllerScan::RowText(1), "???");
    EXPECT_EQ(MyControllerScan::RowText(-1), "???");

    controllers.AddOrUpdate(Entry(kKindUsbBoard, 50, 1234, 0));
    controllers.AddOrUpdate(Entry(kKindUsbPoKeys, 3, 55, 0));
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
    // Adding an entry only posts the refresh; it has to be delivered before the selection is
    // checked.
    DrainMessages();
    ASSERT_EQ(scan.getNumRows(), 4);
    EXPECT_EQ(scan.GetListBox().getNumSelectedRows(), 0) << "a refresh deselects";
    const struct { int row; int kind; int model; int serial; uint32_t ip; } rows[] = {
        {1, kKindUsbBoard, 50, 1234, 0}, {2, kKindUsbPoKeys, 3, 55, 0}, {3, kKindNetBoard, 51, 99, 0x0A01A8C0}};
    for (const auto& r : rows) {
        EXPECT_EQ(MyControllerScan::RowText(r.row), GetControllerDescription((r.kind << 16) | r.model, r.serial, r.ip))
            << r.row;
        // Both images start fully transparent, so a flat one means that no text was painted.
        juce::Image plain(juce::Image::ARGB, 400, 22, true), selected(juce::Image::ARGB, 400, 22, true);
        {
            juce::Graphics g(plain);
            scan.paintListBoxItem(r.row, g, 400, 22, false);
        }
        {
            juce::Graphics g(selected);
            scan.paintListBoxItem(r.row, g, 400, 22, true);
        }
        EXPECT_FALSE(korvtest::gui::IsOneFlatColour(plain)) << "row " << r.row << " shows text";
        // A point at mid-height of the row has the highlight colour, while the pixel near the
        // corner stays transparent: the highlight doesn't fill the whole row rectangle.
        EXPECT_EQ(selected.getPixelAt(300, 11), juce::Colour(0xFF00BFFFu));
        EXPECT_EQ(selected.getPixelAt(1, 1).getAlpha(), 0);
    }
    EXPECT_TRUE(MyControllerScan::RowText(2).contains("USB") || MyControllerScan::RowText(2).isNotEmpty());
    EXPECT_TRUE(MyControllerScan::RowText(3).contains("IP:"));
}

TEST_F(ControllerScan, RefreshOnlyWhenTheCountChanged)
{
    MyControllerScan scan;
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
    DrainMessages();
    scan.GetListBox().selectRow(1);
    // The same board answering again adds nothing: the tick changes nothing.
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
    // Called directly, so the test needn't wait for the timer to fire.
    scan.timerCallback();
    DrainMessages();
    EXPECT_EQ(scan.GetListBox().getSelectedRow(), 1);
    // Another serial and address make a new entry. The count goes from 2 to 3, the tick refreshes,
    // and the selection made above is lost.
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 100, 0x0B01A8C0));
    scan.timerCallback();
    EXPECT_EQ(scan.GetListBox().getNumSelectedRows(), 0);
    EXPECT_EQ(scan.getNumRows(), 3);
}

TEST_F(ControllerScan, AListOpenedAgainShowsWhatIsFound)
{
    {
        MyControllerScan first;
        controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
        DrainMessages();
        first.GetListBox().selectRow(1);
        EXPECT_EQ(first.GetListBox().getSelectedRow(), 1);
    }
    // Opened again: the list starts over with the simulator, then the board
    // answers and the count is the one the first list last saw.
    MyControllerScan second;
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
    DrainMessages();
    // A ListBox selects a row only if it lies below the row count it took at its last update. The
    // selection thus proves that the second widget did refresh, although both widgets ended at a
    // count of 2.
    second.GetListBox().selectRow(1);
    EXPECT_EQ(second.GetListBox().getSelectedRow(), 1) << "the second row is there";
}

// The listener is set after construction and only getNumRows() runs before the check, so the one
// null report comes from asking for the rows of an empty list.
TEST_F(ControllerScan, EmptyListTellsTheListenerThereIsNone)
{
    theControllerList = nullptr;
    ScanEvents events;
    MyControllerScan scan;
    scan.scanListener = &events;
    EXPECT_EQ(scan.getNumRows(), 0);
    ASSERT_EQ(events.clicked.size(), 1u);
    EXPECT_EQ(events.clicked[0], nullptr);
    EXPECT_EQ(MyControllerScan::RowText(0), "???");
}

TEST_F(ControllerScan, APostedRefreshAfterTheWidgetWentDoesNothing)
{
    // The widget lives in storage of the test's own, filled with a pattern
    // once the widget has gone: a posted refresh that reached it would
    // write its rows' count (or crash on what is left).
    alignas(MyControllerScan) unsigned char storage[sizeof(MyControllerScan)];
    auto* scan = new (storage) MyControllerScan();
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 1, 1)); // each change posts a refresh
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 2, 2));
    // Placement new needs the destructor called by hand. The pattern goes in after it and before
    // the messages are delivered; in any other order a late write would be hidden or the widget's
    // own teardown would count as one.
    scan->~MyControllerScan();
    constexpr unsigned char kPattern = 0xA5;
    std::memset(storage, kPattern, sizeof storage);
    DrainMessages();
    EXPECT_TRUE(std::all_of(std::begin(storage), std::end(storage), [](unsigned char b) { return b == kPattern; }));
}

// Discovery adds entries on its own thread; the widget only posts, and a
// widget deleted meanwhile is not reached.
TEST_F(ControllerScan, EntriesFromAnotherThread)
{
    auto scan = std::make_unique<MyControllerScan>();
    std::thread discovery([this] {
        for (int serial = 1; serial <= 20; ++serial)
            controllers.AddOrUpdate(Entry(kKindNetBoard, 51, serial, static_cast<uint32_t>(serial)));
    });
    // Joined before the rows are read, so this test doesn't read the list while the thread adds to
    // it. The count waited for is 20 boards plus the simulator, and row 20 is serial 20 because
    // entries keep the order they were added in.
    discovery.join();
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return scan->getNumRows() == 21; }));
    DrainMessages();
    EXPECT_EQ(MyControllerScan::RowText(20), GetControllerDescription((kKindNetBoard << 16) | 51, 20, 20));

    std::thread late([this] { controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 99)); });
    // The join makes sure the entry is added, and its refresh posted, before the widget is
    // deleted.
    late.join();
    scan.reset(); // with the refresh still posted
    DrainMessages();
}

TEST_F(ControllerScan, ClicksOnRowsReportTheirEntry)
{
    KORV_REQUIRE_DISPLAY();
    ScanEvents events;
    MyControllerScan scan;
    scan.scanListener = &events;
    controllers.AddOrUpdate(Entry(kKindNetBoard, 51, 99, 0x0A01A8C0));
    DrainMessages();
    korvtest::gui::TestWindow window(scan, 400, 88);
    scan.GetListBox().setBounds(0, 0, 400, 88);
    DrainMessages();
    // Row 1 covers y from 22 to 43, so 33 is its middle; the double click below at y 11 hits row
    // 0, the simulator.
    window.Click(scan.GetListBox(), {100, 22 + 11});
    DrainMessages();
    ASSERT_EQ(events.clicked.size(), 1u);
    EXPECT_EQ(events.clicked[0], controllers.GetEntry(1));
    window.DoubleClick(scan.GetListBox(), {100, 11});
    DrainMessages();
    ASSERT_EQ(events.doubleClicked.size(), 1u);
    EXPECT_EQ(events.doubleClicked[0], controllers.GetEntry(0));
}

} // namespace

namespace {
// Answers for the machine in the test below, so that it counts as running.
bool MachineRunsForTheTest()
{
    return true;
}
} // namespace

// While the machine runs, the widget neither scans nor touches the connection, so the same driver
// is there before, during and after its life.
TEST_F(ControllerScan, ARunningMachineKeepsItsController)
{
    machine.ConnectConfigured();
    ASSERT_NE(machine.controller, nullptr);
    MyControllerScan::SetMachineRunningTest(&MachineRunsForTheTest);
    {
        MyControllerScan scan;
        EXPECT_FALSE(scan.IsScanning());
        EXPECT_NE(machine.controller, nullptr);
        EXPECT_TRUE(machine.isinit);
    }
    // The function is static state of the class and would otherwise still answer for widgets made
    // by later tests.
    MyControllerScan::SetMachineRunningTest(nullptr);
    EXPECT_NE(machine.controller, nullptr);
    EXPECT_EQ(theDriverCount.created, 1) << "neither released nor connected again";
}
