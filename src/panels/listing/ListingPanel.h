#pragma once
// The program listing as the shell takes it (theComp_GCode): the component,
// the command layer's listing port over it, and the MDI history to and from
// the settings store theMySettings. Message thread only; made and deleted
// by the main window.
#include "app/windows/ShellParts.h"
#include "panels/listing/Comp_GCode.h"

#include <memory>

class ListingPanel final : public ShellParts::ListingPanel, private ListingPort {
public:
    // The MDI line runs through port, which must outlive the panel.
    explicit ListingPanel(MdiRules::Port& port);
    ~ListingPanel() override;

    juce::Component& GetComponent() override { return listing; }
    ListingPort* GetPort() override { return this; }
    void LoadMdiHistory() override;
    void SaveMdiHistory() override;
    Comp_GCode& Listing() { return listing; }

private:
    int GetSelectedLine() override { return listing.GetSelectedLine(); }
    void SelectLine(int row) override { listing.SelectLine(row); }
    void ShowLine(int row) override { listing.ShowLine(row); }
    int GetRowCount() override { return listing.GetList().getModel()->getNumRows(); }
    int GetVisibleHeight() override { return listing.GetList().getViewport()->getViewHeight(); }
    int GetRowHeight() override { return listing.GetRowHeight(); }
    void DeselectAll() override { listing.GetList().deselectAllRows(); }
    void OnProgramLoaded() override { listing.OnProgramLoaded(); }
    void AddRowToSelection(int row) override { listing.GetList().selectRow(row, true, false); }
    void ScrollToShowRow(int row) override { listing.GetList().scrollToEnsureRowIsOnscreen(row); }
    void FindNextComment() override { listing.FindNextComment(); }
    int FindNextToolChange(int row) override { return listing.FindNextToolChange(row); }
    int FindNextSpindleChange(int row) override { return listing.FindNextSpindleChange(row); }
    int FindToolBlockStart(int row) override { return listing.FindToolBlockStart(row); }
    int FindSpindleBlockStart(int row) override { return listing.FindSpindleBlockStart(row); }
    std::vector<int> GetBookmarks() override { return listing.GetBookmarks(); }
    void ToggleBookmarks() override { listing.ToggleBookmarks(); }
    void ClearBookmarks() override { listing.ClearBookmarks(); }
    void SetBookmarks(int firstRow, int lastRow) override { listing.SetBookmarks(firstRow, lastRow); }
    double GetSliderValue() override { return listing.GetSimSlider().getValue(); }
    double GetSliderMinimum() override { return listing.GetSimSlider().getMinimum(); }
    double GetSliderMaximum() override { return listing.GetSimSlider().getMaximum(); }
    void SetSliderValue(double value) override { listing.GetSimSlider().setValue(value, juce::sendNotificationSync); }
    // The simulated position: where the selected line's move ends (or the
    // slider's point); every axis unset when there is none.
    AxisVector GetSelectedLinePosition() override;
    void FocusMdi() override { listing.GetMdi().grabKeyboardFocus(); }
    void ShowMdiHistory() override;
    void ClearMdiHistory() override { listing.GetMdi().ClearHistory(); }

    Comp_GCode listing;
};

// The listing that the shell shows, with the MDI line on the machine; null
// when none exists. The text protocol's "mdi " line goes through it.
ListingPanel* GetShellListing();
std::unique_ptr<ShellParts::ListingPanel> MakeShellListing();
