// tools/ui-snapshot's "panels": the left column over a fake machine that
// stands at a few positions, one axis at its negative limit, some inputs
// and outputs on; "panels-overrides" the same with the feed and spindle
// panels' override controls shown.
#include "kit/snapshot/SnapshotPage.h"
#include "parts/ShellParts.h"
#include "interpreter/machine/MachineState.h"
#include "panels/position/LeftColumn.h"
#include "settings/SettingsData.h"

namespace UiSnapshot {

namespace {

MachineState& FakeMachine()
{
    // Static, because theMachineState keeps a pointer to it after the return; each call fills the
    // same object again.
    static MachineState machine;
    machine.isvalid = true;
    const double positions[9] = {12.5, -100.0, 3.25, 90.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    for (int a = 0; a < 9; ++a) {
        machine.machine[a] = positions[a];
        machine.motor[a] = positions[a];
    }
    machine.speed = 25.0;
    machine.spindle = 12000.0;
    machine.input = 0x05;
    machine.output = 0x09;
    machine.output_freq2 = 1000;
    machine.limit = 0x02;
    machine.ctrl = 0x0101;
    machine.jogpot = 167;
    machine.aux2 = 512;
    return machine;
}

class PanelsPage final : public juce::Component {
public:
    explicit PanelsPage(bool overrideControls)
    {
        // Equals the fake position of axis 1, which therefore stands on its negative limit, while
        // axis 0 at 12.5 is well inside its range of -200 to 200.
        theSettings.motionLimitNeg[1] = -100.0;
        theSettings.motionLimitPos[1] = 100.0;
        theSettings.motionLimitNeg[0] = -200.0;
        theSettings.motionLimitPos[0] = 200.0;
        // Set before the column is made, because the column's constructor refreshes its panels at
        // once.
        theMachineState.store(&FakeMachine());
        ShellParts::Parts parts;
        Panels::InstallLeftColumn(parts);
        column = parts.makeLeftColumn();
        addAndMakeVisible(column->PositionTab());
        addAndMakeVisible(column->JogPanel());
        addAndMakeVisible(column->Jog());
        addAndMakeVisible(column->StateTab());
        // Comes after the column is made, since the size change calls resized(), which uses the
        // column.
        setSize(420, 1100);
        if (overrideControls)
            for (int panel : {0, 1})
                column->SetOverrideControlsVisible(panel, true);
    }
    ~PanelsPage() override
    {
        // Destroyed by hand while the machine pointer is still set; as a member it would go after
        // this body, with the pointer already null.
        column.reset();
        theMachineState.store(nullptr);
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::darkgrey); }
    void resized() override
    {
        const int rows = theSettings.displayNumberOfPosRows;
        const int positions = column->PositionRowHeight() * rows + 33;
        column->PositionTab().setBounds(0, 0, getWidth(), positions);
        column->Jog().setBounds(0, positions, getWidth(), 120);
        const int jogPanel = column->JogPanelHeight();
        column->JogPanel().setBounds(0, positions + 120, getWidth(), jogPanel);
        const int top = positions + 120 + jogPanel;
        // The state tab gets what is left of the height. With 5 rows of 40 the position tab takes
        // 233; with a jog panel of 300, top is 653 and 447 of the 1100 remain.
        column->StateTab().setBounds(0, top, getWidth(), getHeight() - top);
    }

private:
    std::unique_ptr<ShellParts::LeftColumnPanels> column;
};

} // namespace

std::unique_ptr<juce::Component> MakePanelsPage(const Context&)
{
    return std::make_unique<PanelsPage>(false);
}

std::unique_ptr<juce::Component> MakeOverridePanelsPage(const Context&)
{
    return std::make_unique<PanelsPage>(true);
}

} // namespace UiSnapshot
