/*
 * Arranges the main window as four toolbars around a split, with a column of panels on one side
 * and a second split of view and listing on the other. The MainLayoutRules functions compute
 * rectangles from sizes and theSettings, and the components then take them. Bar sizes travel both
 * ways: constructors read them from theSettings and resized() stores what the split settled on.
 * The two paint() methods draw nothing but trigger follow-up work, namely rebuilding toolbars
 * after a settings change and placing the view with a delay. Toolbar clicks run a command or
 * evaluate an expression.
 */
#include "app/layout/MainLayouts.h"

#include "app/toolbar/ToolbarPictures.h"

#include "app/layout/rules/MainLayoutRules.h"
#include "kit/look/MyLookAndFeel.h"
#include "kit/windows/Displays.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "commands/table/CommandIds.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

namespace LayoutParts {

// The left column's stand-ins until the panels are built.
class PlaceholderColumn : public ShellParts::LeftColumnPanels {
public:
    juce::Component& PositionTab() override { return positionTab; }
    juce::Component& StateTab() override { return stateTab; }
    juce::Component& Jog() override { return jog; }
    juce::Component& JogPanel() override { return jogPanel; }
    // Both heights enter PlaceLeftColumn() as those of real panels do, so the column can be laid
    // out without them.
    int PositionRowHeight() override { return 30; }
    int JogPanelHeight() override { return 150; }

private:
    Placeholder positionTab{"Position tabs"};
    Placeholder stateTab{"State tabs"};
    Placeholder jog{"Jog buttons"};
    Placeholder jogPanel{"Jog panel"};
};

} // namespace LayoutParts

// Climbs to the outermost component, so a click in any nested layout gives the keys to the same
// window.
void FocusOwnWindow(juce::Component& component)
{
    if (juce::Component* top = component.getTopLevelComponent())
        top->grabKeyboardFocus();
}

// ---- Layout_MainLeft

Layout_MainLeft::Layout_MainLeft()
{
    const auto& make = ShellParts::Get().makeLeftColumn;
    if (make)
        panels = make();
    // Covers an unset factory as well as one that returned null; the other methods use panels
    // without testing it.
    if (panels == nullptr)
        panels = std::make_unique<LayoutParts::PlaceholderColumn>();
    addAndMakeVisible(panels->PositionTab());
    addAndMakeVisible(panels->StateTab());
    // The jog parts start hidden, since resized() decides from the settings and the free space
    // whether they show.
    addChildComponent(panels->Jog());
    addChildComponent(panels->JogPanel());
}

void Layout_MainLeft::resized()
{
    MainLayoutRules::LeftColumnInput input;
    input.width = getWidth();
    input.height = getHeight();
    input.positionRows = theSettings.displayNumberOfPosRows;
    input.positionRowHeight = panels->PositionRowHeight();
    input.jogPanelMode = theSettings.displayJogPanel;
    input.jogPanelHeight = panels->JogPanelHeight();
    const MainLayoutRules::LeftColumnPlacement place = MainLayoutRules::PlaceLeftColumn(input);
    panels->PositionTab().setBounds(ShellDisplays::ToJuce(place.positionTab));
    panels->StateTab().setBounds(ShellDisplays::ToJuce(place.stateTab));
    panels->Jog().setVisible(place.jogVisible);
    panels->JogPanel().setVisible(place.jogPanelVisible);
    // A hidden part keeps its old bounds, because its rectangle counts only while its visible flag
    // is set.
    if (place.jogVisible)
        panels->Jog().setBounds(ShellDisplays::ToJuce(place.jog));
    if (place.jogPanelVisible)
        panels->JogPanel().setBounds(ShellDisplays::ToJuce(place.jogPanel));
}

void Layout_MainLeft::mouseDown(const juce::MouseEvent&)
{
    FocusOwnWindow(*this);
}

// The panels must take their new sizes first, as resized() reads the row and panel heights from
// them. It is called directly because the column's own bounds may be unchanged, in which case JUCE
// would not call it.
void Layout_MainLeft::ApplySizes()
{
    panels->ApplySizes();
    resized();
}

// ---- Layout_MainRight

Layout_MainRight::Layout_MainRight(juce::Component* view, juce::Component* listing) : bar(split)
{
    split.rules.fixed = PanelSplitRules::FixedSide::Second;
    split.rules.firstMinimum = 50;
    split.rules.secondMinimum = 50;
    split.rules.barThickness = 3;
    split.rules.size = theSettings.displayBar2;
    split.first = view;
    split.second = listing;
    split.bar = &bar;
    // View and listing may each be null; the split is still set up, and later uses of the view
    // test for it.
    if (view != nullptr)
        addAndMakeVisible(view);
    if (listing != nullptr)
        addAndMakeVisible(listing);
    addAndMakeVisible(bar);
}

// Restarts the 100 ms countdown, so a pending placement of the view waits until painting has
// paused. A paint 60 ms after resized() moves it from 100 to 160 ms. With nothing pending, the
// timer fires once and merely stops.
void Layout_MainRight::paint(juce::Graphics&)
{
    startTimer(100);
}

void Layout_MainRight::resized()
{
    stopTimer();
    const KitRect area = ShellDisplays::FromJuce(getLocalBounds());
    const PanelSplitRules::Placement placement = PanelSplitRules::LayOut(split.rules, area);
    // Must be worked out before LayOut() runs, because it compares the view's present bounds with
    // the panel it would get in the new area.
    const bool viewStays = split.first != nullptr && split.first->isVisible() &&
                           MainLayoutRules::ViewStaysPut(
                               ShellDisplays::FromJuce(split.first->getBounds()),
                               MainLayoutRules::ViewPanel(area, placement.first, split.rules.secondVisible));
    split.LayOut(getLocalBounds(), !viewStays);
    theSettings.displayBar2 = split.rules.size;
    repaint();
    layoutPending = true;
    startTimer(100);
}

// Acts once per start, since it stops its own timer. It reads the area and first bounds that the
// last LayOut() left in the split, so after several quick resizes only the latest one is applied
// to the view.
void Layout_MainRight::timerCallback()
{
    if (layoutPending && split.first != nullptr && split.first->isVisible()) {
        const KitRect panel = MainLayoutRules::ViewPanel(split.GetArea(), split.GetFirstBounds(), split.rules.secondVisible);
        split.first->setBounds(ShellDisplays::ToJuce(MainLayoutRules::InsetViewBounds(panel)));
    }
    layoutPending = false;
    stopTimer();
}

void Layout_MainRight::mouseDown(const juce::MouseEvent&)
{
    FocusOwnWindow(*this);
}

// ---- Layout_Main

Layout_Main::Layout_Main(Command* commands, const juce::File& profileFolder, juce::Component* view,
                         juce::Component* listing, HintHost* hintHost)
    : command(commands), hints(hintHost), bar(split), right(view, listing)
{
    // One picture store, so one budget, for all four toolbars.
    const auto pictures = std::make_shared<ToolbarPictureStore>();
    // The order top, left, bottom, right is shared with the rectangles in resized() and with the
    // casts between index and ToolbarPosition. Changing it in one place would give a bar another
    // bar's buttons or position.
    factories[0] = std::make_unique<MyToolbarItemFactoryTop>(this, profileFolder, commands, pictures);
    factories[1] = std::make_unique<MyToolbarItemFactoryLeft>(this, profileFolder, commands, pictures);
    factories[2] = std::make_unique<MyToolbarItemFactoryBottom>(this, profileFolder, commands, pictures);
    factories[3] = std::make_unique<MyToolbarItemFactoryRight>(this, profileFolder, commands, pictures);
    for (size_t i = 0; i < toolbars.size(); ++i) {
        toolbars[i].setVertical(i == 1 || i == 3);
        toolbars[i].setStyle(juce::Toolbar::iconsOnly);
        toolbars[i].setEditingActive(false);
        toolbars[i].addDefaultItems(*factories[i]);
        // A click on a toolbar's empty part gives the window the keys, as
        // one on an empty part of the layout does.
        toolbars[i].addMouseListener(this, false);
        addChildComponent(toolbars[i]);
    }
    // Records what the bars were filled with, so that the first paint() does not build them again.
    lastToolbarColour = paletteBackground.Active();
    lastToolbarButtons = theSettings.displayToolbarButtons;
    ShowToolbarsInUse();

    split.rules.fixed = PanelSplitRules::FixedSide::First;
    split.rules.firstMinimum = 250;
    split.rules.secondMinimum = 100;
    split.rules.barThickness = 3;
    split.rules.size = theSettings.displayBar1;
    split.first = &left;
    split.second = &right;
    split.bar = &bar;
    addAndMakeVisible(left);
    addAndMakeVisible(right);
    addAndMakeVisible(bar);
}

Layout_Main::~Layout_Main()
{
    // Members outlive the destructor body, so the buttons are deleted here while the factories and
    // the rest of the layout still exist.
    for (juce::Toolbar& toolbar : toolbars) {
        toolbar.removeMouseListener(this);
        toolbar.clear();
    }
}

bool Layout_Main::IsToolbarInUse(ToolbarPosition position) const
{
    const auto& factory = *factories[static_cast<size_t>(position)];
    return ButtonFile::InUse(factory.GetBar(), theSettings.displayToolbarButtons != 0, factory.Definitions());
}

void Layout_Main::ShowToolbarsInUse()
{
    for (size_t i = 0; i < toolbars.size(); ++i)
        toolbars[i].setVisible(IsToolbarInUse(static_cast<ToolbarPosition>(i)));
}

// Visibility must be up to date first, so ShowToolbarsInUse() goes before this. A bar out of use
// ends up empty.
void Layout_Main::FillToolbars()
{
    for (size_t i = 0; i < toolbars.size(); ++i) {
        toolbars[i].clear();
        if (toolbars[i].isVisible())
            toolbars[i].addDefaultItems(*factories[i]);
    }
}

// Serves as a change detector for the background colour and the toolbar button setting. The new
// values are stored before the rebuild, so the repaints it causes return early. Visibility,
// buttons, states and bounds follow in that order, each relying on the one before.
void Layout_Main::paint(juce::Graphics&)
{
    const juce::uint32 colour = paletteBackground.Active();
    if (colour == lastToolbarColour && theSettings.displayToolbarButtons == lastToolbarButtons)
        return;
    lastToolbarColour = colour;
    lastToolbarButtons = theSettings.displayToolbarButtons;
    ShowToolbarsInUse();
    FillToolbars();
    ShowCommandStates();
    resized();
}

// The buttons of bars filled again are new: they show their commands'
// states at once, not only once those next change.
void Layout_Main::ShowCommandStates()
{
    if (command == nullptr)
        return;
    for (juce::Toolbar& toolbar : toolbars)
        for (int i = 0; i < toolbar.getNumItems(); ++i) {
            juce::ToolbarItemComponent* item = toolbar.getItemComponent(i);
            const int id = CommandId::OfToolbarItem(toolbar.getItemId(i));
            const CommandEntry* entry = id >= 0 ? command->GetEntry(id) : nullptr;
            if (item == nullptr || entry == nullptr)
                continue;
            item->setEnabled(entry->enabled.load());
            // Without dontSendNotification, JUCE would report the changed tick as a click.
            item->setToggleState(entry->ticked.load(), juce::dontSendNotification);
        }
}

void Layout_Main::resized()
{
    MainLayoutRules::ToolbarUse use;
    use.top = IsToolbarInUse(ToolbarPosition::Top);
    use.left = IsToolbarInUse(ToolbarPosition::Left);
    use.bottom = IsToolbarInUse(ToolbarPosition::Bottom);
    use.right = IsToolbarInUse(ToolbarPosition::Right);
    const MainLayoutRules::ToolbarPlacement place =
        MainLayoutRules::PlaceToolbars(getWidth(), getHeight(), theSettings.displayToolbarSize, use);
    const KitRect rects[4] = {place.top, place.left, place.bottom, place.right};
    const bool used[4] = {use.top, use.left, use.bottom, use.right};
    // The flags come from IsToolbarInUse(), the same test that sets visibility, so a bar without a
    // place is also a hidden one.
    for (size_t i = 0; i < toolbars.size(); ++i)
        if (used[i])
            toolbars[i].setBounds(ShellDisplays::ToJuce(rects[i]));
    split.LayOut(ShellDisplays::ToJuce(place.splitArea));
    theSettings.displayBar1 = split.rules.size;
}

void Layout_Main::mouseDown(const juce::MouseEvent&)
{
    FocusOwnWindow(*this);
}

// The sign of the item id tells the two kinds of button apart: zero and above is a command, run
// only if enabled, and below zero is an expression.
void Layout_Main::buttonClicked(juce::Button* button)
{
    const auto* item = dynamic_cast<juce::ToolbarItemComponent*>(button);
    if (item == nullptr)
        return;
    const int id = item->getItemId();
    if (id >= 0) {
        if (command != nullptr)
            command->ExecuteIfEnabled(ToolbarItems::CommandOf(id), nullptr, CommandFlags::kMenuOrButton);
        return;
    }
    const int n = ToolbarItems::ExpressionIndexOf(id);
    // The list may be shorter than the index asks for: with three expressions, 0 to 2 are
    // evaluated and 3 is ignored. The resulting value is dropped.
    if (n >= 0 && n < theToolbarExpressions.size()) {
        double value = 0.0;
        EvaluateInterpExpressionText(theToolbarExpressions[n], value);
    }
}

// JUCE calls this on hovering, pressing and releasing alike, so lastHovered keeps one button from
// showing its hint again at each change. That pointer is compared but not dereferenced, which
// matters because FillToolbars() deletes buttons.
void Layout_Main::buttonStateChanged(juce::Button* button)
{
    const auto* item = dynamic_cast<juce::ToolbarItemComponent*>(button);
    if (item == nullptr)
        return;
    if (hints != nullptr && theSettings.displayToolbarHints != 0 && button->isOver() && button != lastHovered
        && button->getButtonText().isNotEmpty()) {
        juce::Component& area = hints->GetHintArea();
        // The button sits inside a toolbar, so its bounds are converted to the hint area's
        // coordinates before PlaceHint() weighs them against that area's width.
        const juce::Rectangle<int> bounds = area.getLocalArea(button, button->getLocalBounds());
        const MainLayoutRules::HintPoint point =
            MainLayoutRules::PlaceHint(bounds.getX(), bounds.getWidth(), bounds.getCentreY(), area.getWidth());
        hints->ShowHint(button->getButtonText(), point.x, point.y, point.placement);
    }
    lastHovered = button;
}
