#pragma once
// The list of controllers found while the widget exists (the Connection
// settings page holds one while it is open). Creating it releases the
// connected controller and starts discovery on theControllerList (USB and
// network as connectionTypeUSB and connectionTypeNetwork say); deleting it
// stops discovery and connects the remembered controller again, unless the
// user chose another device meanwhile (connectionPrimaryDevice changed).
//
// The list tells of changes on its worker threads; the widget only posts a
// refresh to the message thread then. The owner starts the widget's timer
// (the page uses 250 ms), whose ticks refresh the list when its count changed.
#include "kit/widgets/MyBaseComp.h"
#include "controllers/discovery/ControllerList.h"

#include <juce_events/juce_events.h>

#include <memory>

class MyControllerScan : public MyBaseComp,
                         public juce::Component,
                         public juce::ListBoxModel,
                         public juce::Timer,
                         private ControllerList::Listener {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // A click on a row; also with null whenever the list is asked for its
        // row count and has none.
        virtual void controllerClicked(MyBaseComp* sender, DeviceInfo* device) = 0;
        virtual void controllerDoubleClicked(MyBaseComp* sender, DeviceInfo* device) = 0;
    };

    static constexpr int kRowHeight = 22;

    MyControllerScan();
    ~MyControllerScan() override;

    // Whether the machine runs: the scan then leaves the controller
    // connected and does not scan. The program installs its machine-busy
    // rule; without one (null) the list always scans.
    using MachineRunningTest = bool (*)();
    static void SetMachineRunningTest(MachineRunningTest test);
    // Whether this list disconnected the controller to scan.
    bool IsScanning() const { return scanning; }

    // Starts the search again from an empty list with these choices (the
    // Connection page, when its USB or network choice changes); nothing
    // while the list does not scan.
    void RestartSearch(bool scanUsb, bool scanNetwork);

    // Refreshes the rows when the number of entries changed since it was last seen.
    void RefreshList();

    Listener* scanListener = nullptr; // not owned
    juce::ListBox& GetListBox() { return list; }

    // The text a row shows: the controller's description, "???" when the row
    // no longer exists.
    static juce::String RowText(int row);

    int getNumRows() override;
    void paintListBoxItem(int rowNumber, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent&) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;
    void timerCallback() override;

private:
    void controllerListChanged() override;
    DeviceInfo* SelectedDevice() const;

    juce::ListBox list;
    bool wasConnected = false;
    bool scanning = false;
    int rememberedKind = 0;
    int rememberedModel = 0;
    // The entry count the rows were last built for. Each list keeps its own:
    // one count shared by all lists would keep a list opened later from
    // showing an entry when the count matched what an earlier list had seen.
    int lastSeenCount = 0;
    // Tells a posted refresh whether the widget still exists; written and
    // read on the message thread only, copied by the worker threads.
    std::shared_ptr<MyControllerScan*> alive;
};
