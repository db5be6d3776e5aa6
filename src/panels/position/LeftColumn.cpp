#include "panels/position/LeftColumn.h"

#include "parts/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/PositionPanels.h"
#include "panels/state/StatePages.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"

#include <algorithm>

namespace Panels {

namespace {

// A changed spindle override queues the spindle's speed again.
void QueueSpindleSpeed()
{
    if (Command* command = theCommand.load())
        command->QueueSpindleSpeedUpdate();
}

class LeftColumn final : public ShellParts::LeftColumnPanels, private UIState, private juce::Timer {
public:
    LeftColumn()
        : positionTab(panels), stateTab(panels, GetProfileFolder()), jog(std::make_unique<Comp_Jog>())
    {
        panels.Register(&jogPanel);
        stateTab.mainPage.spindle->queueSpindleSpeedUpdate = &QueueSpindleSpeed;
        stateTab.RebuildTabs();
        panels.RefreshAll();
        // The interface tick refreshes the column; without one (tools,
        // tests) its own timer does.
        if (ShellParts::UiRefresh* running = ShellParts::RunningUiRefresh()) {
            manager = running;
            manager->Register(this);
        } else {
            startTimer(std::max(theSettings.displayRefresh, 10));
        }
    }
    ~LeftColumn() override
    {
        stopTimer();
        // The manager empties its list in the teardown before the column
        // goes; it may already be gone.
        if (manager != nullptr && manager == ShellParts::RunningUiRefresh())
            manager->Unregister(this);
        panels.Unregister(&jogPanel);
    }

    juce::Component& PositionTab() override { return positionTab; }
    juce::Component& StateTab() override { return stateTab; }
    juce::Component& Jog() override { return *jog; }
    juce::Component& JogPanel() override { return jogPanel; }
    int PositionRowHeight() override { return positionTab.PanelHeight(); }
    int JogPanelHeight() override { return jogPanel.GetPreferredHeight(); }
    void ApplySizes() override
    {
        jogPanel.SetValueFontHeight(theSettings.displayJogSize);
        if (jog->crossXY != (theSettings.displayJogCrossXY != 0) || jog->crossUV != (theSettings.displayJogCrossUV != 0))
            jog->CreateButtons();
        positionTab.SetValueFontHeight(theSettings.displayPositionSize);
        stateTab.ApplySizes(theSettings.displaySpeedSize, theSettings.displaySpindleSize);
        // The panels took their decimals when they were made: a changed
        // number shows at once, the rates' one digit fewer.
        const int decimals = theSettings.displayNumberOfDecimals;
        const int rateDecimals = std::max(decimals - 1, 0);
        positionTab.SetDecimals(decimals);
        jogPanel.SetDecimals(rateDecimals);
        stateTab.mainPage.feed->SetDecimals(rateDecimals);
        stateTab.mainPage.spindle->SetDecimals(rateDecimals);
    }
    void RebuildStateTabs() override { stateTab.RebuildTabs(); }
    void UpdateTabNames() override
    {
        positionTab.UpdateTabNames();
        stateTab.UpdateTabNames();
    }
    bool AreOverrideControlsVisible(int panel) override { return Override(panel).AreControlsVisible(); }
    void SetOverrideControlsVisible(int panel, bool visible) override { Override(panel).SetControlsVisible(visible); }

private:
    Comp_BasePanelOvrd& Override(int panel)
    {
        return panel == 0 ? static_cast<Comp_BasePanelOvrd&>(*stateTab.mainPage.feed)
                          : static_cast<Comp_BasePanelOvrd&>(*stateTab.mainPage.spindle);
    }
    void refresh() override { panels.RefreshAll(); }
    void timerCallback() override { panels.RefreshAll(); }

    // Declared first: the panels below unregister from it as they go.
    RefreshList panels;
    Comp_PositionTab positionTab;
    Comp_StateTab stateTab;
    std::unique_ptr<Comp_Jog> jog;
    Comp_JogPanel jogPanel;
    ShellParts::UiRefresh* manager = nullptr;
};

} // namespace

void InstallLeftColumn(ShellParts::Parts& parts)
{
    if (!parts.makeLeftColumn)
        parts.makeLeftColumn = [] { return std::make_unique<LeftColumn>(); };
}

} // namespace Panels
