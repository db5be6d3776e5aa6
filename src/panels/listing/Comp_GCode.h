#pragma once
// The program listing of the main window: one row per line of theProgram,
// painted on demand from the program's line index (the listing holds no
// copy of the text), with line numbers, coloured words, bookmarks and
// multiple selection; the simulation slider and the MDI line sit under it.
// The selection goes to the preview loader (the 3D view draws it) and moves
// the simulated tool position.
//
// Who owns what: the listing owns its simulation slider (Comp_Sim) and MDI
// line, and the simulated position: SetSimPosition keeps it here and in
// Panels::SetSimPosition, where the G-code position tab reads it; it reads
// theProgram's lines under the program's read lock (painting only tries
// it, so it never waits for an import's worker writing the program) and
// the published preview through a snapshot it holds only while it reads. theGCodeLoader may be absent (no rows then).
// Message thread only.
#include "core/AxisVector.h"
#include "panels/listing/rules/ListingRules.h"
#include "panels/mdi/Comp_MDI.h"
#include "parts/ShellParts.h"
#include "view3d/sim/SimSlider.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class Comp_GCode final : public juce::Component,
                         private juce::ListBoxModel,
                         private juce::KeyListener,
                         private UIState,
                         private juce::Timer {
public:
    // The key listener's keyPressed below does not hide the component's.
    using juce::Component::keyPressed;
    explicit Comp_GCode(MdiRules::Port& mdiPort);
    ~Comp_GCode() override;

    // After a program was loaded, cleared or failed: row height, gutter,
    // slider range, selection and rows from the current preview.
    void OnProgramLoaded();
    // A program position (without the display origin); unset hides it.
    void SetSimPosition(const AxisVector& position);
    const AxisVector& GetSimPosition() const { return simPosition; }

    int GetSelectedLine() const;
    void SelectLine(int line);
    // As SelectLine, without moving the simulated position.
    void ShowLine(int line);

    void FindNextComment();
    int FindToolBlockStart(int line) const;
    int FindNextToolChange(int line) const;
    int FindSpindleBlockStart(int line) const;
    int FindNextSpindleChange(int line) const;

    void ToggleBookmarks();
    void ClearBookmarks();
    // Toggles first .. end - 1.
    void SetBookmarks(int first, int end);
    std::vector<int> GetBookmarks() const { return bookmarks.Sorted(); }

    // Whether the listing looks at the loader on a timer of its own: only
    // where no interface tick runs (tools, tests); else the tick's refresh
    // does, and an idle window has one timer fewer waking it.
    bool LooksOnItsOwnTimer() const { return isTimerRunning(); }

    int GetRowHeight() const { return rowHeight; }
    float GetGutterWidth() const { return gutterWidth; }
    juce::ListBox& GetList() { return list; }
    juce::Slider& GetSimSlider() { return sim.slider; }
    Comp_Sim& GetSim() { return sim; }
    Comp_MDI& GetMdi() { return mdi; }

    // A new frame of the 3D view; the main window's key handling for keys
    // the listing does not use (key, is a jog key-state change).
    std::function<void()> redrawView;
    std::function<void(const juce::KeyPress& key)> passKeyToMainWindow;
    // Whether a command is bound to the key (such a key goes to the main
    // window whatever it is).
    std::function<bool(const juce::KeyPress& key)> isKeyBound;

    void resized() override;
    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;

private:
    int getNumRows() override;
    // A row's accessible title: "<number>: <line>" (what the row shows).
    juce::String getNameForRow(int row) override;
    void paintListBoxItem(int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked(int row, const juce::MouseEvent& event) override;
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent& event) override;
    void selectedRowsChanged(int lastRow) override;
    bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;
    void timerCallback() override;
    void refresh() override;
    // Rebuilds the rows when the loader's state differs from what they
    // were built from.
    void LookAtLoader();

    void ApplyRowHeight();
    void SelectCentred(int line);
    void ShowMenu(bool rowMenu);
    void RedrawView();
    bool IsLoaded() const;
    int LineCount() const;
    ListingRules::LineSource Lines() const;

    int colourSet = -1;
    AxisVector simPosition{};
    juce::ListBox list;
    juce::Font lineNumberFont, codeFont;
    float lineNumberDigitWidth = 0, gutterWidth = 0, codeCharWidth = 0;
    int rowHeight = 0;
    ListingRules::Bookmarks bookmarks;
    bool selectionMovesSimulation = true;
    Comp_Sim sim;
    Comp_MDI mdi;
    // What the rows were last built from. The program-loaded message calls
    // OnProgramLoaded; a look at the loader on every interface tick (or
    // every 100 ms without one) catches a load that brings none (a preview
    // cleared or restarted by another path).
    ShellParts::UiRefresh* tick = nullptr;
    uint64_t shownGeneration = 0;
    bool shownLoaded = false;
    int shownLines = -1;
};
