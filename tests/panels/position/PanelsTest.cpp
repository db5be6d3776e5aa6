/*
 * Builds the jog, position, I/O and state controls and checks what they ask of the engine, what
 * they show and what they leave in the settings. Input goes in through fields of a fake engine or
 * a local MachineState, a refresh or button state change carries it through the control, and the
 * result is read back as text, colour, size or recorded calls. The controls read the globals
 * theSettings and theMachineState, so a test that changes either has to put it back. Controls
 * given a RefreshList register with it and leave it when destroyed, which the tests check by its
 * count. The last test renders a whole page and looks at its pixels.
 */
#include "kit/snapshot/SnapshotPage.h"
#include "interpreter/machine/MachineState.h"
#include "core/AxisVector.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/PositionPanels.h"
#include "panels/state/Lamps.h"
#include "panels/state/StatePages.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/gui/GuiTestSupport.h"
#include "JogButtons.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace UiSnapshot {
std::unique_ptr<juce::Component> MakePanelsPage(const Context& context);
}

namespace {

// An engine that records what the block asks and keeps its own step latch,
// as the motion engine does: a step is refused while one is latched.
class FakeEngine final : public JogEngine {
public:
    bool StartJog(int bits, double) override
    {
        // A stop arrives here too, as a call with bits 0, so jogs holds starts and stops in the
        // order they came and dir falls back to 0 on a stop.
        jogs.push_back(bits);
        dir = bits;
        return true;
    }
    bool StartJogStep(int bits, double, double) override
    {
        // Counted before the refusal below, so a test can tell a press that was asked and refused
        // from one that did not reach the engine.
        ++stepAsks;
        // A running jog blocks a step just as a latched step does. Only the accepted bits go into
        // steps.
        if (stepLatched || dir != 0)
            return false;
        stepLatched = true;
        steps.push_back(bits);
        return true;
    }
    int GetJogDir() override { return dir; }
    void KeepJogAlive() override { ++stamps; }

    std::vector<int> jogs, steps;
    int dir = 0, stamps = 0, stepAsks = 0;
    bool stepLatched = false;
};

using panelstest::FindButton;

// Copies the whole settings on construction and writes them back on destruction, also when an
// ASSERT leaves the test early. Declare it before the controls: locals are destroyed in reverse
// order, so the controls are gone before the settings change back.
struct SettingsScope {
    SettingsScope() : saved(theSettings)
    {
        // A known layout for the tests: four position rows and nine axes in their natural order,
        // whatever an earlier test left behind.
        theSettings.displayNumberOfPosRows = 4;
        for (int i = 0; i < 9; ++i)
            theSettings.displayAxisOrder[i] = i;
        theSettings.displayNumberOfDecimals = 3;
        theSettings.jogStep = 0.1;
    }
    ~SettingsScope() { theSettings = saved; }
    SettingsData saved;
};

TEST(JogBlock, PressJogsReleaseStops)
{
    SettingsScope keep;
    theSettings.jogSpeed = 12.0;
    theSettings.jogTimeout = 5000;
    FakeEngine engine;
    Comp_Jog jog(&engine);
    jog.setSize(500, 120);
    // The test asks for a width of 500, but the block settles on its own 188.
    ASSERT_EQ(jog.getWidth(), 188);
    Comp_JogDrawableButton* xPlus = FindButton(jog, "X+");
    ASSERT_NE(xPlus, nullptr);
    EXPECT_EQ(xPlus->dirMask, JogDirBit('X', 1));

    // With a direction already active, one press has to give two calls: 0 to end the Y jog, then
    // the X+ bits. Without the stop, the new jog would be asked for on top of the old one.
    engine.dir = JogDirBit('Y', 0); // a keyboard jog runs
    xPlus->setState(juce::Button::buttonDown);
    ASSERT_EQ(engine.jogs.size(), 2u);
    EXPECT_EQ(engine.jogs[0], 0);
    EXPECT_EQ(engine.jogs[1], JogDirBit('X', 1));
    EXPECT_TRUE(jog.IsKeepAliveRunning());

    // Release adds the third call, another 0, and must also end the keep-alive; otherwise stamps
    // would go on for a jog that has been stopped.
    xPlus->setState(juce::Button::buttonNormal);
    ASSERT_EQ(engine.jogs.size(), 3u);
    EXPECT_EQ(engine.jogs[2], 0);
    EXPECT_FALSE(jog.IsKeepAliveRunning());
}

TEST(JogBlock, KeepAliveOnlyWithTheLeftButtonAlone)
{
    SettingsScope keep;
    FakeEngine engine;
    Comp_Jog jog(&engine);
    jog.setSize(500, 120);
    // Set directly on the engine, so no press is involved: KeepAlive goes by the direction the
    // engine reports and not by which button started the jog.
    engine.dir = JogDirBit('X', 1);
    jog.KeepAlive(true);
    EXPECT_EQ(engine.stamps, 1);
    jog.KeepAlive(false); // left and right held: the stamp ages
    EXPECT_EQ(engine.stamps, 1);
    // With no jog running there is nothing to keep alive, so even the left button alone adds no
    // stamp.
    engine.dir = 0;
    jog.KeepAlive(true);
    EXPECT_EQ(engine.stamps, 1);
}

TEST(JogBlock, TheEngineKeepsItsStepLatch)
{
    SettingsScope keep;
    FakeEngine engine;
    Comp_Jog jog(&engine);
    jog.setSize(500, 120);
    Comp_JogDrawableButton* step = FindButton(jog, "Z+ Step");
    ASSERT_NE(step, nullptr);
    step->setState(juce::Button::buttonDown);
    step->setState(juce::Button::buttonNormal);
    // The fake does not clear its latch on release, so this second press reaches the engine and is
    // refused there: two asks, one recorded step. The block must pass the press on and not decide
    // by a latch of its own.
    step->setState(juce::Button::buttonDown); // while the first step still runs
    EXPECT_EQ(engine.stepAsks, 2);
    EXPECT_EQ(engine.steps.size(), 1u);
    EXPECT_TRUE(engine.stepLatched); // never cleared by the panel
}

TEST(JogPanel, RefusedSpeedKeepsTheOldOne)
{
    SettingsScope keep;
    // With units 1 the panel shows the speed per minute in inches while the setting stays metric:
    // 12.0 * 60 / 25.4 = 28.3464567.
    theSettings.units = 1;
    theSettings.jogSpeed = 12.0;
    FakeEngine engine;
    Comp_JogPanel panel(&engine);
    panel.refresh();
    EXPECT_NEAR(panel.GetValue(), 28.3464567, 1e-6);
    // Zero is refused in the same way as text that is no number. After a refusal both the stored
    // speed and the shown value must be the old ones, so the two cannot drift apart.
    EXPECT_FALSE(panel.ApplyEditorText("0", 1198));
    EXPECT_FALSE(panel.ApplyEditorText("abc", 1198));
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 12.0);
    EXPECT_NEAR(panel.GetValue(), 28.3464567, 1e-6);
}

TEST(PositionPanels, ValuesColoursAndEmptyGCodeTab)
{
    SettingsScope keep;
    theSettings.units = 1;
    theSettings.displayNumberOfDecimals = 3;
    theSettings.motionLimitNeg[0] = -100.0;
    theSettings.motionLimitPos[0] = 0.0;
    MachineState machine;
    machine.isvalid = true;
    for (int a = 0; a < 9; ++a) {
        // 25.4 is one inch, so a linear axis reads 1.000 with units 1, while axis 3 is not
        // converted and still reads 25.400.
        machine.machine[a] = 25.4;
        machine.motor[a] = 25.4;
    }
    machine.machine[0] = 0.0;
    // Publishes the address of a local. The panels read through it at each refresh, which is why
    // changing machine below is enough, and why the pointer has to be cleared before the test
    // returns.
    theMachineState.store(&machine);
    Panels::RefreshList list;
    {
        // The arguments are the axis, the kind of tab and the list. The inner scope destroys the
        // four panels while machine is still published, so the count after it shows whether each
        // one took itself off the list.
        Comp_PositionPanel x(0, 2, list), a(3, 2, list), gcode(0, 4, list), yMachine(1, 2, list);
        list.RefreshAll();
        EXPECT_EQ(a.GetValueText(), "25.400");
        EXPECT_EQ(yMachine.GetValueText(), "1.000");
        EXPECT_EQ(x.GetTitleColour().getARGB(), 0xffdc143cu); // at the positive limit
        machine.machine[0] = -100.0;
        list.RefreshAll();
        EXPECT_EQ(x.GetTitleColour().getARGB(), 0xffff0000u);
        // Halfway between -100 and 0, so the limit colour of the previous refresh has to give way
        // to the normal text colour again.
        machine.machine[0] = -50.0;
        list.RefreshAll();
        EXPECT_EQ(x.GetTitleColour(), Panels::TextColour());
        EXPECT_EQ(gcode.GetValueText(), "---");
        EXPECT_FALSE(gcode.markerShown);
        EXPECT_EQ(list.Count(), 4);
    }
    EXPECT_EQ(list.Count(), 0);
    theMachineState.store(nullptr);
}

TEST(IoRows, LampsFollowTheStatus)
{
    MachineState machine;
    // Binary 101: inputs 0 and 2 are on and input 1 is off.
    machine.input = 0x05;
    machine.output_freq2 = 1000;
    Comp_ValueIO inputs(IoRowKind::Input), outputs(IoRowKind::Output), ctrl(IoRowKind::Ctrl), ext(IoRowKind::ExtIn1);
    inputs.ShowMachine(&machine);
    // Bit 0 is already set here, but a status that is not valid must not light a lamp or show it
    // as off; it keeps the neutral colour.
    EXPECT_EQ(inputs.lamps.Lamp(0).GetColour(), Panels::LightColour()); // not valid yet
    machine.isvalid = true;
    inputs.ShowMachine(&machine);
    outputs.ShowMachine(&machine);
    EXPECT_EQ(inputs.lamps.Lamp(0).GetColour().getARGB(), lampOnColour);
    EXPECT_EQ(inputs.lamps.Lamp(1).GetColour().getARGB(), lampOffColour);
    EXPECT_EQ(inputs.lamps.Lamp(2).GetColour().getARGB(), lampOnColour);
    // A frequency above zero on this output gives its lamp a colour of its own, different from
    // plain on and off.
    EXPECT_EQ(outputs.lamps.Lamp(1).GetColour().getARGB(), lampPwmColour);
    EXPECT_EQ(outputs.lamps.Lamp(0).GetColour().getARGB(), lampOffColour);
    EXPECT_EQ(ctrl.GetPreferredHeight(), 50);
    EXPECT_EQ(ext.GetPreferredHeight(), 30);
    // An event made by hand, with the row as its component and a click count of 2. The double
    // click unfolds the row from one line of lamps (30 pixels) to four (90), each further line
    // taking 20.
    ext.mouseDoubleClick(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                          0.0f, 0.0f, 0.0f, &ext, &ext, juce::Time(), {}, juce::Time(), 2, false));
    EXPECT_EQ(ext.GetPreferredHeight(), 90);
    Comp_LED led;
    // Two characters get the smaller font, a single one the larger.
    led.SetText("A1");
    EXPECT_EQ(led.GetFontHeight(), 10.0f);
    led.SetText("7");
    EXPECT_EQ(led.GetFontHeight(), 13.0f);
}

TEST(StateTabs, NoFilesGiveMainAndIo)
{
    SettingsScope keep;
    theSettings.displayMainState = 1;
    theSettings.displayIOState = 1;
    // Points at a sixth tab while only two will exist; RebuildTabs has to bring the stored index
    // back to 0.
    theSettings.displayTabState = 5;
    // createTempFile only picks an unused name, so the folder still has to be created.
    const juce::File folder = juce::File::createTempFile("state-tabs");
    folder.createDirectory();
    Panels::RefreshList list;
    {
        Comp_StateTab tabs(list, folder);
        tabs.RebuildTabs();
        EXPECT_EQ(tabs.getNumTabs(), 2);
        EXPECT_EQ(theSettings.displayTabState, 0);
        // The file numbers may have gaps. State3 gives two value rows, the second with an index
        // outside the store; State5 gives two spacers; State7 holds only a comment, gives no rows
        // and so gets no tab. That makes 2 + 2 = 4 tabs.
        folder.getChildFile("State3.txt").replaceWithText("param 1 3 One\nparam 99999 3 Outside\n");
        folder.getChildFile("State5.txt").replaceWithText("---\n---\n");
        folder.getChildFile("State7.txt").replaceWithText("; nothing\n");
        tabs.RebuildTabs();
        ASSERT_EQ(tabs.getNumTabs(), 4);
        EXPECT_EQ(tabs.getTabNames()[2], "State3.txt");
        ASSERT_EQ(tabs.paramPages.size(), 2u);
        EXPECT_EQ(tabs.paramPages[1]->RowCount(), 2);
        const int registered = list.Count();
        // Counted after the second rebuild, so rows of the first one that stayed registered would
        // raise the number. The spacers of State5 do not register, but the row with the index out
        // of range does.
        EXPECT_EQ(registered, 5 + 10 + 2); // main rows, I/O rows, the two value rows
    }
    EXPECT_EQ(list.Count(), 0);
    folder.deleteRecursively();
}

// Every position panel under component, for the kind of tab (0 work,
// 1 machine, ...).
void CollectPositionPanels(juce::Component& component, int kind, std::vector<Comp_PositionPanel*>& found)
{
    // Walks depth first and goes on below a match. It appends to found, so the caller starts with
    // an empty vector, and the pointers are good only as long as the page lives.
    if (auto* panel = dynamic_cast<Comp_PositionPanel*>(&component); panel != nullptr && panel->kind == kind)
        found.push_back(panel);
    for (juce::Component* child : component.getChildren())
        CollectPositionPanels(*child, kind, found);
}

// Gives the first panel for the axis, or null when there is none; the caller has to check before
// using it.
Comp_PositionPanel* AxisPanel(const std::vector<Comp_PositionPanel*>& panels, int axis)
{
    for (Comp_PositionPanel* panel : panels)
        if (panel->axis == axis)
            return panel;
    return nullptr;
}

// How many pixels of the picture inside area (page coordinates) have the
// colour, within a small tolerance per channel.
int PixelsOf(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    // Clipping first keeps the loops inside the picture; an area wholly outside it gives a count
    // of 0.
    area = area.getIntersection(image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x) {
            const juce::Colour p = image.getPixelAt(x, y);
            // Each channel may differ by up to 39, so the blended edge pixels of smoothed text can
            // count as well: 216 matches 255, 215 does not. The subtraction is done in int, so a
            // negative difference is no problem for abs.
            if (std::abs(p.getRed() - colour.getRed()) < 40 && std::abs(p.getGreen() - colour.getGreen()) < 40
                && std::abs(p.getBlue() - colour.getBlue()) < 40)
                ++count;
        }
    return count;
}

// The left column over the snapshot page's fake machine (X 12.5, Y -100 at
// its negative limit, Z 3.25): the machine tab's panels show those values
// and draw them in their text colour, Y's letter in the limit colour, and
// each of the four parts draws a picture, not one flat colour.
TEST(PanelsPage, DrawsTheLeftColumn)
{
    KORV_REQUIRE_DISPLAY();
    SettingsScope keep;
    // Overwrites the settings, so the number of decimals has to be set after it, and both before
    // the page is built.
    LoadSettings(); // every default
    theSettings.displayNumberOfDecimals = 3;
    auto page = UiSnapshot::MakePanelsPage({});
    // Declared after page and so destroyed before it; the window refers to the page but does not
    // own it.
    korvtest::gui::TestWindow window(*page, page->getWidth(), page->getHeight());
    korvtest::gui::DrainMessages();
    ASSERT_EQ(page->getWidth(), 420);

    std::vector<Comp_PositionPanel*> machine;
    CollectPositionPanels(*page, 1, machine);
    ASSERT_EQ(machine.size(), 9u);
    for (Comp_PositionPanel* panel : machine)
        panel->refresh(); // as the interface tick does
    Comp_PositionPanel* x = AxisPanel(machine, 0);
    Comp_PositionPanel* y = AxisPanel(machine, 1);
    Comp_PositionPanel* z = AxisPanel(machine, 2);
    ASSERT_TRUE(x != nullptr && y != nullptr && z != nullptr);
    EXPECT_EQ(x->GetValueText(), "12.500");
    EXPECT_EQ(y->GetValueText(), "-100.000");
    EXPECT_EQ(z->GetValueText(), "3.250");
    EXPECT_NE(y->GetTitleColour(), x->GetTitleColour()); // Y stands at its limit

    // Shown on the machine tab, the values are drawn in the panels' text
    // colour and Y's letter in its limit colour.
    auto* tabs = dynamic_cast<juce::TabbedComponent*>(page->getChildComponent(0));
    ASSERT_NE(tabs, nullptr);
    // isParentOf looks at any depth, so this finds the tab holding the X panel however deeply it
    // is nested. Only the current tab's content is showing, and a hidden panel would leave no
    // pixels to count.
    for (int tab = 0; tab < tabs->getNumTabs(); ++tab)
        if (juce::Component* content = tabs->getTabContentComponent(tab); content != nullptr && content->isParentOf(x))
            tabs->setCurrentTabIndex(tab);
    korvtest::gui::DrainMessages();
    ASSERT_TRUE(x->isShowing() && y->isShowing());
    const juce::Image image = page->createComponentSnapshot(page->getLocalBounds());
    // Converts a component's own bounds to page coordinates. The snapshot starts at the page's
    // origin, so these are picture coordinates too.
    const auto inPage = [&](juce::Component& c) { return page->getLocalArea(&c, c.getLocalBounds()); };
    // The thresholds are low floors, since the exact count depends on font rendering; a single
    // axis letter needs fewer pixels than a whole value.
    EXPECT_GT(PixelsOf(image, inPage(x->valueLabel), x->GetTextColour()), 20);
    EXPECT_GT(PixelsOf(image, inPage(y->titleButton), y->GetTitleColour()), 4);

    for (int part = 0; part < page->getNumChildComponents(); ++part) {
        juce::Component& c = *page->getChildComponent(part);
        const juce::Rectangle<int> area = inPage(c);
        ASSERT_FALSE(area.isEmpty()) << part;
        const juce::Image drawn = image.getClippedImage(area);
        EXPECT_GT(korvtest::gui::CountColours(drawn, 50), 10) << part;
    }
}

} // namespace
