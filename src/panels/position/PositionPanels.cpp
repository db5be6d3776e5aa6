/*
 * Shows live axis coordinates in four tabs and turns mouse input on them into commands. The tab
 * component builds one container per position kind, and each container owns nine axis panels that
 * register with a shared refresh list. On a refresh a panel reads the machine state or the
 * simulated position, converts it for display, and updates its value, limit marker and title
 * colour. Clicks, menu choices and typed text end in RunCommand, which passes the axis index, and
 * for typed text a coordinate, to the global command object. Row count and axis order come from
 * theSettings during layout.
 */
#include "panels/position/PositionPanels.h"

#include "kit/look/rules/ColorTables.h"
#include "commands/dispatch/Command.h"
#include "commands/table/CommandEntry.h"
#include "interpreter/machine/MachineState.h"
#include "core/AxisVector.h"
#include "interpreter/Interp.h"
#include "panels/base/PanelEditor.h"
#include "panels/base/rules/ValueFormat.h"
#include "panels/position/rules/PositionRules.h"
#include "view3d/sim/SimSlider.h"
#include "settings/SettingsData.h"
#include "settings/Translator.h"
#include "view3d/loader/GCodeLoader.h"

#include <cmath>
#include <limits>

namespace {

using namespace PanelRules;

const char* const kTabKeys[] = {"Wnd/Work", "Wnd/Machine", "Wnd/Motors", "Wnd/GCode"};

// Without a translator the last part of the key is the title, so "Wnd/Work" shows as "Work".
juce::String TabText(int i)
{
    return theTranslator != nullptr ? theTranslator->Translate(kTabKeys[i])
                                    : juce::String(kTabKeys[i]).fromLastOccurrenceOf("/", false, false);
}

// Active() is read on every call, so refresh() can compare the result with the panel's colour and
// follow a palette change.
juce::Colour KindColour(int kind)
{
    switch (kind) {
        case kPositionWork: return juce::Colour(paletteWork.Active());
        case kPositionMachine: return juce::Colour(paletteMachine.Active());
        case kPositionMotors: return juce::Colour(paletteMotors.Active());
        case kPositionGCode: return juce::Colour(paletteGCode.Active());
        default: return Panels::TextColour();
    }
}

// Indexes the members from X on as an array. axis must lie in 0..8, and the nine members must stay
// adjacent and in axis order, as refresh() also assumes when it fills a vector.
double AxisOf(const AxisVector& v, int axis)
{
    return (&v.X)[axis];
}

// Without a command object or an entry for the id, the number itself serves as the name.
juce::String CommandName(int id)
{
    const Command* command = theCommand.load();
    const CommandEntry* entry = command != nullptr ? command->GetEntry(id) : nullptr;
    return entry != nullptr ? entry->displayName : juce::String(id);
}

// A missing command object or entry counts as disabled, which greys the menu line and keeps a
// double click from opening the editor.
bool CommandEnabled(int id)
{
    const Command* command = theCommand.load();
    const CommandEntry* entry = command != nullptr ? command->GetEntry(id) : nullptr;
    return entry != nullptr && entry->enabled.load();
}

// False means there was no command object or Execute reported false. The pointer is loaded once,
// so the null test and the call see the same object.
bool RunCommand(int id, const CommandValue& value)
{
    Command* command = theCommand.load();
    return command != nullptr && command->Execute(id, &value);
}

} // namespace

// The panel keeps a reference to the refresh list and registers its raw pointer there, so the list
// has to outlive the panel.
Comp_PositionPanel::Comp_PositionPanel(int axisIndex, int panelKind, Panels::RefreshList& refresh)
    : axis(axisIndex), kind(panelKind), refreshList(refresh)
{
    // Panels of the same axis share this ID across the tabs; the container's "positions" ID, which
    // ends in the kind, tells them apart.
    setComponentID(juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))));
    SetTextColour(KindColour(kind));
    SetTitleIcon(38, 0.7f,
                 Panels::PathData(Panels::LetterPath(
                     juce::String::charToString(static_cast<juce::juce_wchar>(GetAxisLetter(axis))))),
                 Panels::TextColour());
    SetDecimals(theSettings.displayNumberOfDecimals);
    // refresh() reassigns this flag for the GCode kind alone, so the other kinds keep their marker
    // from here on.
    markerShown = true;
    refreshList.Register(this);
}

Comp_PositionPanel::~Comp_PositionPanel()
{
    refreshList.Unregister(this);
}

// Picks the shown value by kind, then the marker figures, then the colours. Without a machine
// state the positions are NaN, which LimitColour treats as being at no limit.
void Comp_PositionPanel::refresh()
{
    Comp_BasePanel::refresh();
    const int units = theSettings.units;
    const MachineState* m = theMachineState.load();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double machine = m != nullptr ? static_cast<double>(m->machine[axis]) : nan;
    const double motor = m != nullptr ? static_cast<double>(m->motor[axis]) : nan;
    double shown = 0.0;
    if (kind == kPositionWork) {
        // ToWork takes a whole axis vector, so all nine coordinates are gathered although the
        // panel reads back just its own.
        AxisVector machineAll{}, work{};
        for (int a = 0; a < 9; ++a)
            (&machineAll.X)[a] = m != nullptr ? static_cast<double>(m->machine[a]) : nan;
        theInterp.utils.ToWork(machineAll, work, true);
        shown = DisplayAxisValue(AxisOf(work, axis), axis, units);
    } else if (kind == kPositionMachine) {
        shown = DisplayAxisValue(machine, axis, units);
    } else if (kind == kPositionMotors) {
        shown = DisplayAxisValue(motor, axis, units);
    } else if (kind == kPositionGCode) {
        shown = DisplayAxisValue(AxisOf(Panels::GetSimPosition(), axis), axis, units);
    }
    SetValue(shown);

    const double before[3] = {markerValue, markerMin, markerMax};
    const bool shownBefore = markerShown;
    // A work panel shows a work coordinate, but its marker uses the machine coordinate, because
    // the motion limits are compared with that. Value and limits both stay unconverted here, so
    // display units do not affect the comparison.
    if (kind == kPositionWork || kind == kPositionMachine) {
        markerValue = machine;
        markerMin = theSettings.motionLimitNeg[axis];
        markerMax = theSettings.motionLimitPos[axis];
    } else if (kind == kPositionMotors) {
        markerValue = motor;
        markerMin = theSettings.motorLimitNeg[axis];
        markerMax = theSettings.motorLimitPos[axis];
    } else {
        // The local snapshot is held while its figures are read. With no program loaded the marker
        // is hidden and its figures are zero, so they compare equal on the next tick and cause no
        // repaint.
        GCode_Loader* loader = theGCodeLoader.load();
        const ToolpathSnapshot path = loader != nullptr ? loader->Snapshot() : nullptr;
        markerShown = path != nullptr && path->IsLoaded();
        // Both the value and the feed extents are program positions.
        markerValue = markerShown ? shown : 0.0;
        markerMin = markerShown ? DisplayAxisValue(AxisOf(path->Figures().minFeed, axis), axis, units) : 0.0;
        markerMax = markerShown ? DisplayAxisValue(AxisOf(path->Figures().maxFeed, axis), axis, units) : 0.0;
    }
    if (KindColour(kind) != textColour)
        SetTextColour(KindColour(kind));
    // The GCode kind is left out because its range is the extent of the program, not a limit of
    // the axis.
    if (kind >= kPositionWork && kind <= kPositionMotors) {
        const juce::Colour limit(LimitColour(markerValue, markerMin, markerMax, Panels::TextColour().getARGB()));
        if (limit != titleColour)
            SetTitleColour(limit);
    }
    // The marker moves only when its figures change (NaN never equals, so a
    // lost position repaints once a tick, which is rare).
    if (markerShown != shownBefore || before[0] != markerValue || before[1] != markerMin || before[2] != markerMax)
        repaint();
}

void Comp_PositionPanel::mouseDown(const juce::MouseEvent& e)
{
    if (e.mods.isRightButtonDown())
        ShowMenu(e.getScreenPosition());
}

void Comp_PositionPanel::mouseDoubleClick(const juce::MouseEvent&)
{
    // 0 stands for no command: motor and program positions cannot be typed in, so a double click
    // there does nothing.
    const int command = kind == kPositionWork ? 928 : kind == kPositionMachine ? 907 : 0;
    if (command != 0 && CommandEnabled(command))
        ShowValueEditor(command, GetValue());
}

// Command ids double as menu item ids, so the result that comes back is the command itself. Motor
// and GCode panels return before a menu is shown.
void Comp_PositionPanel::ShowMenu(juce::Point<int> screenPoint)
{
    juce::PopupMenu menu;
    auto add = [&menu](int group, int id) {
        menu.addItem(id, CommandName(group) + "/" + CommandName(id), CommandEnabled(id));
    };
    if (kind == kPositionWork) {
        add(925, 929);
        add(925, 928);
        menu.addSeparator();
        add(945, 949);
    } else if (kind == kPositionMachine) {
        add(904, 908);
        add(904, 907);
    } else {
        return;
    }
    // The menu is asynchronous and the panel may be deleted while it is open; the safe pointer
    // then yields null, which PositionMenuResult ignores.
    juce::Component::SafePointer<Comp_PositionPanel> safe(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetScreenArea({screenPoint.x, screenPoint.y, 1, 1}),
                       [safe](int result) { PositionMenuResult(result, safe.getComponent()); });
}

// A result of 0 means the menu was dismissed. 907 and 928 need a coordinate, so they open the
// editor first; the others need just the axis and run at once.
void PositionMenuResult(int result, Comp_PositionPanel* panel)
{
    if (result == 0 || panel == nullptr)
        return;
    if (result == 907 || result == 928) {
        panel->ShowValueEditor(result, panel->GetValue());
        return;
    }
    if (result == 908 || result == 929 || result == 949) {
        CommandValue value;
        value.index = panel->axis;
        RunCommand(result, value);
    }
}

// The title button runs a command only if the button mode setting for this panel's kind is 1;
// motor and GCode panels ignore it.
void Comp_PositionPanel::buttonClicked(juce::Button* button)
{
    if (button != &titleButton)
        return;
    CommandValue value;
    value.index = axis;
    if (kind == kPositionWork && theSettings.displayWorkPosBtnMode == 1)
        RunCommand(929, value);
    else if (kind == kPositionMachine && theSettings.displayMachinePosBtnMode == 1)
        RunCommand(908, value);
}

// The editor starts with the value formatted to the panel's decimals. The listener must be added
// before the move, since editor is null afterwards.
void Comp_PositionPanel::ShowValueEditor(int commandId, double shownValue)
{
    auto editor = std::make_unique<Comp_Panel_Editor>(order, commandId, FormatPanelValue(shownValue, GetDecimals()));
    editor->addChangeListener(this);
    LaunchPanelEditor(std::move(editor), *this);
}

// The text is in display units, the command value is not: with units 1, typing 2 on X converts to
// 50.8. Nothing runs if the text gives no number or the id is neither 907 nor 928.
bool Comp_PositionPanel::ApplyEditorText(const juce::String& text, int commandId)
{
    const auto typed = PositionFromEditor(text, axis, theSettings.units, theSettings.displayDoEval != 0);
    if (!typed || (commandId != 907 && commandId != 928))
        return false;
    CommandValue value;
    value.index = typed->axis;
    value.value = typed->value;
    return RunCommand(commandId, value);
}

// Text and command id are read before the editor is dismissed. It closes even if the text was not
// accepted.
void Comp_PositionPanel::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    auto* editor = dynamic_cast<Comp_Panel_Editor*>(source);
    if (editor == nullptr)
        return;
    ApplyEditorText(editor->GetText(), editor->GetCommandId());
    DismissPanelEditor(*editor);
}

// ---- Comp_PositionPanels

Comp_PositionPanels::Comp_PositionPanels(int panelKind, Panels::RefreshList& refresh) : kind(panelKind)
{
    setComponentID("positions" + juce::String(panelKind));
    // panels[a] stays bound to axis a; the operator's order changes placement and visibility,
    // never the index.
    for (int a = 0; a < 9; ++a) {
        panels[static_cast<size_t>(a)] = std::make_unique<Comp_PositionPanel>(a, kind, refresh);
        addAndMakeVisible(*panels[static_cast<size_t>(a)]);
    }
}

void Comp_PositionPanels::resized()
{
    const int w = getWidth();
    // Leaves 2 pixels on the left and 18 on the right: a width of 200 gives panels of 180. The min
    // calls keep the width from going negative, so a width of 10 gives 0.
    const int x = std::min(w, 2);
    const int width = w - x - std::min(w - x, 18);
    // -1 marks a panel without a row, and whatever still has it after the loop is hidden. If the
    // order names an axis twice, the later row wins and the earlier one stays blank.
    for (auto& p : panels)
        p->order = -1;
    std::array<int, 9> order{};
    for (size_t i = 0; i < 9; ++i)
        order[i] = theSettings.displayAxisOrder[i];
    const auto rows = PositionRows(theSettings.displayNumberOfPosRows, order);
    int y = 0;
    for (int i = 0; i < std::clamp(theSettings.displayNumberOfPosRows, 0, 9); ++i) {
        const int a = rows[static_cast<size_t>(i)].axis;
        // An invalid entry in the order takes up one panel's height, so the rows after it keep
        // their place.
        int h = panels[0]->GetPreferredHeight();
        if (a >= 0) {
            Comp_PositionPanel& p = *panels[static_cast<size_t>(a)];
            h = std::min(getHeight() - y, p.GetPreferredHeight());
            p.order = i;
            p.setBounds(x, y, width, h);
        }
        y += h;
    }
    for (auto& p : panels)
        p->setVisible(p->order >= 0);
}

// ---- Comp_PositionTab

Comp_PositionTab::Comp_PositionTab(Panels::RefreshList& refresh)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtTop), rememberedBase(Panels::TabColour())
{
    // Tab i shows kind i + 1, matching the kTabKeys order. The false passed to addTab leaves
    // ownership of the viewports with this class.
    for (int i = 0; i < 4; ++i) {
        containers[static_cast<size_t>(i)] = std::make_unique<Comp_PositionPanels>(i + 1, refresh);
        viewports[static_cast<size_t>(i)] =
            std::make_unique<Comp_TabViewport>(containers[static_cast<size_t>(i)].get(), -1);
        addTab(TabText(i), Panels::TabColour(), viewports[static_cast<size_t>(i)].get(), false);
    }
    setColour(backgroundColourId, Panels::TabColour());
    setColour(outlineColourId, Panels::DarkColour());
    setOutline(0);
    setIndent(0);
    setTabBarDepth(26);
    // Done once all tabs exist, so the saved index can be selected; the clamp covers a saved value
    // out of range.
    setCurrentTabIndex(std::clamp(theSettings.displayTabPos, 0, 3));
}

// One panel can speak for all because SetValueFontHeight gives every panel the same font height.
int Comp_PositionTab::PanelHeight()
{
    return containers[0] != nullptr ? containers[0]->panels[0]->GetPreferredHeight() : 30;
}

void Comp_PositionTab::SetValueFontHeight(int height)
{
    for (auto& c : containers)
        if (c != nullptr)
            for (auto& panel : c->panels)
                panel->SetValueFontHeight(height);
    // The fonts must be set first, as this takes the container height from the panels' new
    // preferred height. The containers are then laid out explicitly, because JUCE calls resized()
    // from setBounds only if the size changed.
    resized();
    for (auto& c : containers)
        if (c != nullptr)
            c->resized();
}

void Comp_PositionTab::SetDecimals(int digits)
{
    for (auto& c : containers)
        if (c != nullptr)
            for (auto& panel : c->panels)
                panel->SetDecimals(digits);
}

// The bound of 4 keeps TabText inside kTabKeys.
void Comp_PositionTab::UpdateTabNames()
{
    for (int i = 0; i < getNumTabs() && i < 4; ++i)
        if (getTabNames()[i] != TabText(i))
            setTabName(i, TabText(i));
}

void Comp_PositionTab::paint(juce::Graphics& g)
{
    Panels::PaintPanelTabs(*this, rememberedBase, g);
}

void Comp_PositionTab::resized()
{
    juce::TabbedComponent::resized();
    // The height follows the row count, not the tab's own height: three rows of 30 give 95. At
    // least one row is counted even if the setting is 0.
    const int h = PanelHeight() * std::clamp(theSettings.displayNumberOfPosRows, 1, 9) + 5;
    for (auto& c : containers)
        if (c != nullptr) // not while the tabs are added
            c->setBounds(0, std::min(getHeight(), 26 + 2), getWidth(), h);
}

// JUCE selects the first tab as soon as it is added. The tab count test ignores that call, which
// would otherwise overwrite the saved index with 0 before the constructor restores it.
void Comp_PositionTab::currentTabChanged(int index, const juce::String&)
{
    if (index >= 0 && getNumTabs() >= 3)
        theSettings.displayTabPos = index;
}
