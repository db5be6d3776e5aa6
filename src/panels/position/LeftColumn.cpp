#include "panels/position/LeftColumn.h"

#include "app/windows/ShellParts.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/PositionPanels.h"
#include "panels/state/StatePages.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"

namespace Panels {

namespace {

class LeftColumn final : public ShellParts::LeftColumnPanels, private juce::Timer {
public:
    LeftColumn()
        : positionTab(refresh), stateTab(refresh, GetProfileFolder()), jog(std::make_unique<Comp_Jog>())
    {
        refresh.Register(&jogPanel);
        stateTab.RebuildTabs();
        refresh.RefreshAll();
        startTimer(std::max(theSettings.displayRefresh, 10));
    }
    ~LeftColumn() override
    {
        stopTimer();
        refresh.Unregister(&jogPanel);
    }

    juce::Component& PositionTab() override { return positionTab; }
    juce::Component& StateTab() override { return stateTab; }
    juce::Component& Jog() override { return *jog; }
    juce::Component& JogPanel() override { return jogPanel; }
    int PositionRowHeight() override { return positionTab.PanelHeight(); }
    int JogPanelHeight() override { return jogPanel.GetPreferredHeight(); }
    void ApplySizes() override
    {
        if (jog->crossXY != (theSettings.displayJogCrossXY != 0) || jog->crossUV != (theSettings.displayJogCrossUV != 0))
            jog->CreateButtons();
        positionTab.resized();
        stateTab.resized();
    }
    void RebuildStateTabs() override { stateTab.RebuildTabs(); }
    bool AreOverrideControlsVisible(int panel) override { return Override(panel).AreControlsVisible(); }
    void SetOverrideControlsVisible(int panel, bool visible) override { Override(panel).SetControlsVisible(visible); }

private:
    Comp_BasePanelOvrd& Override(int panel)
    {
        return panel == 0 ? static_cast<Comp_BasePanelOvrd&>(*stateTab.mainPage.feed)
                          : static_cast<Comp_BasePanelOvrd&>(*stateTab.mainPage.spindle);
    }
    void timerCallback() override { refresh.RefreshAll(); }

    // Declared first: the panels below unregister from it as they go.
    RefreshList refresh;
    Comp_PositionTab positionTab;
    Comp_StateTab stateTab;
    std::unique_ptr<Comp_Jog> jog;
    Comp_JogPanel jogPanel;
};

} // namespace

void InstallLeftColumn(ShellParts::Parts& parts)
{
    if (!parts.makeLeftColumn)
        parts.makeLeftColumn = [] { return std::make_unique<LeftColumn>(); };
}

} // namespace Panels
