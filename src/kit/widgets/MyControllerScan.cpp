/*
 * Shows the entries of theControllerList as rows and passes clicks on them to scanListener. The
 * constructor notes the primary device and, unless the machine runs, disconnects it and starts
 * discovery; the destructor stops discovery and connects the device again if it was connected and
 * is still the chosen one. Changes reach the rows on two paths, a call posted from the worker
 * threads and the owner's timer, and both end in RefreshList.
 */
#include "kit/widgets/MyControllerScan.h"

#include "controllers/discovery/ControllerModels.h"
#include "interpreter/machine/ControllerFactory.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsData.h"

#include <atomic>

namespace MyControllerScanDetail {

const juce::Colour kSelectedRow{0xFF00BFFFu};

std::atomic<MyControllerScan::MachineRunningTest> machineRunning{nullptr};

bool MachineRuns()
{
    // Loaded once into a local, so the pointer tested is the pointer called even if another test
    // is stored meanwhile.
    const MyControllerScan::MachineRunningTest test = machineRunning.load();
    return test != nullptr && test();
}

} // namespace MyControllerScanDetail

void MyControllerScan::SetMachineRunningTest(MachineRunningTest test)
{
    MyControllerScanDetail::machineRunning.store(test);
}

// alive is a shared cell holding the widget's address. Posted calls copy the shared_ptr, not the
// address, so clearing the cell once reaches all of them.
MyControllerScan::MyControllerScan() : alive(std::make_shared<MyControllerScan*>(this))
{
    const int32_t device = theSettings.connectionPrimaryDevice;
    rememberedKind = ControllerKindOf(device);
    rememberedModel = ControllerModelOf(device);
    MachineState* machine = theMachineState.load();
    // Never under a running machine: its motion would lose its controller.
    scanning = machine == nullptr || !MyControllerScanDetail::MachineRuns();
    if (scanning && machine != nullptr) {
        wasConnected = machine->isinit;
        // The controller is released while the list scans.
        machine->Disconnect();
    }
    // scanning is also true without a machine object: discovery starts then too, with nothing
    // disconnected and wasConnected left false.
    if (ControllerList* controllers = theControllerList.load(); controllers != nullptr && scanning)
        controllers->Start(theSettings.connectionTypeUSB != 0, theSettings.connectionTypeNetwork != 0, this);

    AttachCaptionLeft(*this);
    height = 88;
    list.setModel(this);
    // scanListener is still null here, so counting an empty list reports nothing.
    lastSeenCount = getNumRows();
    list.setRowHeight(kRowHeight);
    list.setBounds(0, 0, 400, 88);
    addAndMakeVisible(list);
    list.selectRow(0);
}

MyControllerScan::~MyControllerScan()
{
    stopTimer();
    // After Stop no notice arrives, so alive is no longer copied elsewhere.
    if (ControllerList* controllers = theControllerList.load(); controllers != nullptr && scanning)
        controllers->Stop();
    *alive = nullptr;
    // The list box is a member and lives on past this body, so it lets go of its model first.
    list.setModel(nullptr);
    if (!scanning)
        return;

    const int32_t device = theSettings.connectionPrimaryDevice;
    // Only kind and model decide. Serial, address and port are read from the settings as they
    // stand now, so the connection below uses their current values.
    const bool sameDevice = ControllerKindOf(device) == rememberedKind && ControllerModelOf(device) == rememberedModel;
    if (wasConnected && sameDevice)
        if (MachineState* machine = theMachineState.load())
            machine->Connect(rememberedKind, rememberedModel, theSettings.connectionPrimarySerial,
                             theSettings.connectionPrimaryIP, theSettings.connectionPrimaryPort);
}

void MyControllerScan::RestartSearch(bool scanUsb, bool scanNetwork)
{
    if (ControllerList* controllers = theControllerList.load(); controllers != nullptr && scanning)
        controllers->Start(scanUsb, scanNetwork, this);
}

void MyControllerScan::RefreshList()
{
    ControllerList* controllers = theControllerList.load();
    const int count = controllers != nullptr ? controllers->GetCount() : 0;
    if (count == lastSeenCount)
        return;
    lastSeenCount = count;
    // The selection is a row number, which may stand for another device after the change, so it is
    // dropped.
    list.deselectAllRows();
    // Asks getNumRows for the new count, which also tells scanListener with null when the list has
    // become empty.
    list.updateContent();
    list.repaint();
}

juce::String MyControllerScan::RowText(int row)
{
    ControllerList* controllers = theControllerList.load();
    const DeviceInfo* entry = controllers != nullptr ? controllers->GetEntry(row) : nullptr;
    if (entry == nullptr)
        return "???";
    // Kind goes above bit 15 and model below it: kind 2 and model 5 give 0x20005. The mask keeps a
    // model from spilling into the kind.
    return GetControllerDescription((entry->kind << 16) | (entry->model & 0xffff), entry->serial, entry->ip);
}

int MyControllerScan::getNumRows()
{
    ControllerList* controllers = theControllerList.load();
    const int count = controllers != nullptr ? controllers->GetCount() : 0;
    if (count == 0 && scanListener != nullptr)
        scanListener->controllerClicked(this, nullptr);
    return count;
}

void MyControllerScan::paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int rowHeight, bool rowIsSelected)
{
    if (rowIsSelected) {
        g.setColour(MyControllerScanDetail::kSelectedRow);
        g.fillRect(2, 2, width - 4, rowHeight - 4);
    }
    g.setColour(juce::Colours::black);
    g.setFont(juce::Font(15.0f));
    g.drawFittedText(RowText(rowNumber), 6, 0, std::max(width - 2, 0), rowHeight, juce::Justification::centredLeft, 1);
}

// Looks the entry up again at each click, from the selection and not from the clicked row's
// number; null without a selection or a controller list.
DeviceInfo* MyControllerScan::SelectedDevice() const
{
    const int row = list.getSelectedRow();
    ControllerList* controllers = theControllerList.load();
    return row >= 0 && controllers != nullptr ? controllers->GetEntry(row) : nullptr;
}

void MyControllerScan::listBoxItemClicked(int, const juce::MouseEvent&)
{
    if (DeviceInfo* device = SelectedDevice(); device != nullptr && scanListener != nullptr)
        scanListener->controllerClicked(this, device);
}

void MyControllerScan::listBoxItemDoubleClicked(int, const juce::MouseEvent&)
{
    if (DeviceInfo* device = SelectedDevice(); device != nullptr && scanListener != nullptr)
        scanListener->controllerDoubleClicked(this, device);
}

void MyControllerScan::timerCallback()
{
    RefreshList();
}

void MyControllerScan::controllerListChanged()
{
    // A worker thread, with the list's write lock held: only post.
    std::shared_ptr<MyControllerScan*> token = alive;
    // The lambda's copy keeps the cell alive after the widget is gone; a null inside then means
    // there is nothing left to refresh.
    juce::MessageManager::callAsync([token] {
        if (MyControllerScan* scan = *token)
            scan->RefreshList();
    });
}
