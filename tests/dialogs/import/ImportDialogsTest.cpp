// The import dialogs as components under Xvfb: every child where the layout
// table puts it, the user's clicks reaching the record through the model and
// the widgets showing the model's state, and OK refusing a value out of range
// with the field named.
#include "dialogs/import/ImportDialogs.h"

#include "app/look/rules/LookMetrics.h"
#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds what the import dialogs report, so a test can read it after a click. The hook set in SetUp
// sends each report through RecordMessage into this one list. The list outlives a single test, so
// SetUp empties it; otherwise a count such as the single message expected after a refused OK would
// include those of earlier tests.
juce::StringArray& Messages()
{
    static juce::StringArray messages;
    return messages;
}

// Joins both parts as "title: text", so one startsWith can check the title and the beginning of
// the text together.
void RecordMessage(const juce::String& title, const juce::String& text)
{
    Messages().add(title + ": " + text);
}

// Runs each test on freshly loaded settings with the message hook in place, and puts the global
// settings back afterwards so that no test sees another's changes.
class ImportDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to come before LoadSettings: TearDown restores what was there before the
        // test, not what was loaded for it.
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        Messages().clear();
        MainFormHooks::SetShowMessage(&RecordMessage);
    }
    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        theSettings = *saved;
    }

    static void Click(juce::Button& button)
    {
        // triggerClick only posts the click to the message queue. Without draining the queue, the
        // checks after a click would still see the old state.
        button.triggerClick();
        korvtest::gui::DrainMessages();
    }
    // Finds the button for an option in either kind of row. An Extents row has one component per
    // option, each holding a single button, so option 2 is button 0 of the third component. Any
    // other kind holds all its buttons in one component, so option 1 of "Mode" is its button 1.
    // The id and option must exist in the dialog's layout, as the row is dereferenced here.
    static juce::ToggleButton& Option(ImportDialog& dialog, const juce::String& id, int option = 0)
    {
        MyRadioButton* row = dialog.OptionRow(id, option);
        EXPECT_NE(row, nullptr) << id;
        const bool perOption = dialog.Model().Layout().Find(id)->kind == ImportDialogs::RowKind::Extents;
        return *row->GetOption(perOption ? 0 : option);
    }

    // Every placed child has the bounds of its row, and the dialog the
    // table's size.
    static void ExpectLayoutFollowed(ImportDialog& dialog)
    {
        const ImportDialogs::DialogLayout& layout = dialog.Model().Layout();
        EXPECT_EQ(dialog.getWidth(), layout.width);
        // The expected height is worked out from the layout and the displayMenuDlgSize setting, so
        // it follows the settings loaded in SetUp.
        EXPECT_EQ(dialog.getHeight(), ImportDialogs::DialogHeight(layout, theSettings.displayMenuDlgSize));
        // One component per row, so a row that got no component fails here instead of being passed
        // over by the loop. The assertion leaves only this helper; the calling test goes on.
        ASSERT_EQ(dialog.PlacedComponents().size(), layout.rows.size());
        for (const ImportDialog::Placed& p : dialog.PlacedComponents()) {
            const ImportDialogs::Bounds& b = p.row->bounds;
            EXPECT_EQ(p.component->getBounds(), juce::Rectangle<int>(b.x, b.y, b.width, b.height))
                << p.row->id << " " << p.row->caption;
            // Bounds are relative to the parent, so the comparison above means a place in the
            // dialog only if the dialog is the direct parent.
            EXPECT_EQ(p.component->getParentComponent(), &dialog);
            EXPECT_TRUE(p.component->isVisible());
        }
    }

    std::unique_ptr<SettingsData> saved;
};

TEST_F(ImportDialogsTest, ChildrenFollowTheLayoutTables)
{
    KORV_REQUIRE_DISPLAY();
    ImportCADOptions cad = OpenCADOptions("/drawings/part.dxf", "DXF");
    Form_DlgCAD cadDialog(cad);
    // Declared after the dialog, the window is destroyed before it. The record comes before both,
    // because the dialog keeps working on it.
    korvtest::gui::TestWindow cadWindow(cadDialog, cadDialog.getWidth(), cadDialog.getHeight());
    ExpectLayoutFollowed(cadDialog);
    // Spot checks against the table itself, and a caption left of its field.
    EXPECT_EQ(cadDialog.NumberField("FeedSpeed")->getBounds(), juce::Rectangle<int>(100, 251, 140, 22));
    EXPECT_EQ(cadDialog.Button("OK")->getBounds(), juce::Rectangle<int>(570, 471, 70, 26));
    const juce::Label& caption = cadDialog.NumberField("FeedSpeed")->captionLabel;
    EXPECT_EQ(caption.getText(), "Feed Speed:");
    // The caption ends at x 100, exactly where the field checked above begins.
    EXPECT_EQ(caption.getRight(), 100);
    // The button's parent is its row component, and that is what the layout places, so the row's
    // bounds are compared.
    EXPECT_EQ(Option(cadDialog, "Extents", 2).getParentComponent()->getBounds(), juce::Rectangle<int>(16, 16, 25, 22));

    ImportGerberOptions gerber = OpenGerberOptions("/boards/top.gbr");
    Form_DlgGerber gerberDialog(gerber);
    korvtest::gui::TestWindow gerberWindow(gerberDialog, gerberDialog.getWidth(), gerberDialog.getHeight());
    ExpectLayoutFollowed(gerberDialog);
    EXPECT_EQ(gerberDialog.Button("Cancel")->getBounds(), juce::Rectangle<int>(650, 540, 70, 26));

    ImportNCDrillOptions drill = OpenNCDrillOptions({});
    Form_DlgNCDrill drillDialog(drill);
    korvtest::gui::TestWindow drillWindow(drillDialog, drillDialog.getWidth(), drillDialog.getHeight());
    ExpectLayoutFollowed(drillDialog);
    EXPECT_EQ(drillDialog.getWidth(), 500);
    EXPECT_EQ(drillDialog.Button("OK")->getBounds(), juce::Rectangle<int>(320, 348, 70, 26));
}

// Nothing the dialogs show lies over another control, a caption or a
// divider: a caption reaching under a divider is cut ("Cut Height:" of the
// Gerber dialog was), an option wider than its place lies under the control
// beside it. The lines between the rows are left out (they run under the
// columns' captions by design).
TEST_F(ImportDialogsTest, NoControlOrCaptionOverlapsAnother)
{
    KORV_REQUIRE_DISPLAY();
    ImportCADOptions cad = OpenCADOptions("/drawings/part.dxf", "DXF");
    ImportGerberOptions gerber = OpenGerberOptions("/boards/top.gbr");
    ImportNCDrillOptions drill = OpenNCDrillOptions({});
    // The three records are declared before this list and so outlive the dialogs that refer to
    // them.
    std::vector<std::unique_ptr<ImportDialog>> dialogs;
    dialogs.push_back(std::make_unique<Form_DlgCAD>(cad));
    dialogs.push_back(std::make_unique<Form_DlgGerber>(gerber));
    dialogs.push_back(std::make_unique<Form_DlgNCDrill>(drill));
    for (const std::unique_ptr<ImportDialog>& dialog : dialogs) {
        korvtest::gui::TestWindow window(*dialog, dialog->getWidth(), dialog->getHeight());
        // The first row's caption serves to tell the dialogs apart in a failure message.
        const juce::String heading = dialog->Model().Layout().rows.front().caption;
        // What shows: every child but the lines, and the options in their rows.
        std::vector<std::pair<juce::String, juce::Rectangle<int>>> shown;
        for (juce::Component* child : dialog->getChildren()) {
            if (!child->isVisible() || dynamic_cast<MySeparatorH*>(child) != nullptr)
                continue;
            auto* row = dynamic_cast<MyRadioButton*>(child);
            // A row component without options has no buttons to look at, so it counts as one plain
            // control.
            if (row == nullptr || row->GetOptionCount() == 0) {
                const auto* label = dynamic_cast<juce::Label*>(child);
                if (label != nullptr && label->getText().isEmpty())
                    continue; // an empty caption or unit shows nothing
                shown.push_back({label != nullptr ? label->getText() : child->getName(), child->getBounds()});
                continue;
            }
            for (int k = 0; k < row->GetOptionCount(); ++k) {
                juce::ToggleButton& option = *row->GetOption(k);
                // A button's bounds are relative to its row, so they are converted to dialog
                // coordinates before being compared with other children. They are then cut to the
                // row's bounds, since a component does not paint outside its parent.
                shown.push_back({"option " + option.getButtonText(),
                                 dialog->getLocalArea(row, option.getBounds()).getIntersection(child->getBounds())});
            }
        }
        // Each pair is compared once. Rectangles that only share an edge do not intersect, so a
        // caption ending at x 100 beside a field starting there passes.
        for (std::size_t i = 0; i < shown.size(); ++i)
            for (std::size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].second.intersects(shown[j].second))
                    << heading << ": \"" << shown[i].first << "\" " << shown[i].second.toString() << " and \""
                    << shown[j].first << "\" " << shown[j].second.toString();
    }
}

// Options the model keeps to one choice are drawn as choices (the units,
// the plane, the extents corner, the radio rows), the others as check boxes.
TEST_F(ImportDialogsTest, ChoicesLookLikeChoicesAndChecksLikeCheckBoxes)
{
    KORV_REQUIRE_DISPLAY();
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    Form_DlgCAD dialog(record);
    // A property that was never set reads as an empty value and converts to false, so a button
    // without the mark counts as a choice.
    const auto checkBox = [&](const char* id, int option) {
        return static_cast<bool>(Option(dialog, id, option).getProperties()[LookMetrics::kCheckBoxProperty]);
    };
    for (const auto& [id, option] : {std::pair<const char*, int>{"Metric", 0}, {"Imperial", 0}, {"Plane", 2},
                                     {"Mode", 1}, {"Extents", 3}})
        EXPECT_FALSE(checkBox(id, option)) << id;
    for (const char* id : {"UseToolChange", "UseFlood", "TabEnabled", "ScriptEnabled"})
        EXPECT_TRUE(checkBox(id, 0)) << id;
}

TEST_F(ImportDialogsTest, CadClicksKeepTheChoicesConsistent)
{
    KORV_REQUIRE_DISPLAY();
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    // Set before the dialog is built, so the first checks show that the widgets take their state
    // from the record.
    record.Mode = 0;
    record.TabEnabled = true;
    Form_DlgCAD dialog(record);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_TRUE(Option(dialog, "TabEnabled").getToggleState());
    EXPECT_FALSE(dialog.OptionRow("Plane")->isEnabled());

    // Position and stored value differ here: button 0 stores Mode 1. The change also clears the
    // tabs and disables what depends on them, while the plane becomes available.
    Click(Option(dialog, "Mode", 0)); // 3D
    EXPECT_EQ(record.Mode, 1);
    EXPECT_FALSE(record.TabEnabled);
    EXPECT_FALSE(Option(dialog, "TabEnabled").getToggleState());
    EXPECT_FALSE(dialog.OptionRow("TabEnabled")->isEnabled());
    EXPECT_FALSE(dialog.NumberField("CutHeight")->isEnabled());
    EXPECT_TRUE(dialog.OptionRow("Plane")->isEnabled());
    EXPECT_TRUE(Option(dialog, "Mode", 0).getToggleState());
    EXPECT_FALSE(Option(dialog, "Mode", 1).getToggleState());

    Click(Option(dialog, "Plane", 0)); // UVW
    // Picking a plane has to undo UVW, which the record keeps in a separate flag, UseUVW, beside
    // Plane.
    Click(Option(dialog, "Plane", 1)); // ZXY
    EXPECT_FALSE(Option(dialog, "Plane", 0).getToggleState());
    EXPECT_TRUE(Option(dialog, "Plane", 1).getToggleState());
    EXPECT_EQ(record.Plane, 1);
    EXPECT_FALSE(record.UseUVW);
    EXPECT_FALSE(Option(dialog, "SafeHeightEnabled").getToggleState());
    EXPECT_FALSE(dialog.OptionRow("SafeHeightEnabled")->isEnabled());
    EXPECT_FALSE(dialog.NumberField("SafeHeight")->isEnabled());
    EXPECT_TRUE(dialog.NoteLabel("SafeHeightNote")->getText().contains("lift on Y"));

    // Extents is stored counting from one, with 0 for no corner: button 4 stores 5, and a second
    // click on the lit button returns it to 0.
    Click(Option(dialog, "Extents", 4));
    EXPECT_EQ(record.Extents, 5);
    Click(Option(dialog, "Extents", 4));
    EXPECT_EQ(record.Extents, 0);
    EXPECT_FALSE(Option(dialog, "Extents", 4).getToggleState());

    // Both unit buttons show the one UnitsMM flag, so switching Metric off lights Imperial.
    Click(Option(dialog, "Metric"));
    EXPECT_FALSE(record.UnitsMM);
    EXPECT_TRUE(Option(dialog, "Imperial").getToggleState());

    // With kNotifyNow the record is updated within the call, so no messages need draining before
    // it is read.
    dialog.NumberField("Loops")->SetValue(4.0, MySliderBase::kNotifyNow);
    EXPECT_EQ(record.Loops, 4);
    // The result stays -1 until OK or Cancel closes the dialog; none of the edits above may do so.
    EXPECT_EQ(dialog.GetCloseResult(), -1);
}

TEST_F(ImportDialogsTest, GerberPadsTakeTheirHoles)
{
    KORV_REQUIRE_DISPLAY();
    ImportGerberOptions record = OpenGerberOptions("/boards/top.gbr");
    record.UsePads = record.UsePadsWithHoles = true;
    Form_DlgGerber dialog(record);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_TRUE(Option(dialog, "UsePadsWithHoles").getToggleState());
    Click(Option(dialog, "UsePads"));
    EXPECT_FALSE(record.UsePads);
    EXPECT_FALSE(record.UsePadsWithHoles);
    EXPECT_FALSE(Option(dialog, "UsePadsWithHoles").getToggleState());
    EXPECT_FALSE(dialog.OptionRow("UsePadsWithHoles")->isEnabled());
    // Switching pads back on makes the holes option available again but does not restore its
    // earlier tick.
    Click(Option(dialog, "UsePads"));
    EXPECT_TRUE(dialog.OptionRow("UsePadsWithHoles")->isEnabled());
    EXPECT_FALSE(Option(dialog, "UsePadsWithHoles").getToggleState());
    // The two cut modes do not exclude each other: after this click both are set.
    Click(Option(dialog, "CutModeCenterline"));
    EXPECT_TRUE(record.CutModeCenterline);
    EXPECT_TRUE(record.CutModeIsolation);
}

TEST_F(ImportDialogsTest, DrillFormatsActAsOneChoice)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::TempDir dir;
    const juce::File file = dir.file("board.drl");
    // The header decides the opening state: METRIC lights the second units button, 2:4 the second
    // button of Format2, and TZ, which keeps trailing zeros, lights SuppressLeading.
    korvtest::writeFile(file, ";FILE_FORMAT=2:4\nM48\nMETRIC,TZ\n%\nT1\nX123456Y1\n");
    ImportNCDrillOptions record = OpenNCDrillOptions(file.getFullPathName());
    Form_DlgNCDrill dialog(record);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    EXPECT_TRUE(Option(dialog, "Units", 1).getToggleState());
    EXPECT_TRUE(Option(dialog, "Format2", 1).getToggleState());
    EXPECT_TRUE(Option(dialog, "SuppressLeading").getToggleState());
    // The formats are spread over several rows, so choosing 4:3 in one must put out 2:4 in
    // another.
    Click(Option(dialog, "Format4", 1)); // 4:3
    EXPECT_FALSE(Option(dialog, "Format2", 1).getToggleState());
    EXPECT_TRUE(Option(dialog, "Format4", 1).getToggleState());
    EXPECT_EQ(record.IntegerDigits, 4);
    EXPECT_EQ(record.DecimalDigits, 3);
    Click(Option(dialog, "SuppressLeading")); // the lit one: off, no field changed
    EXPECT_FALSE(record.LeadingZeros);
    EXPECT_FALSE(Option(dialog, "SuppressLeading").getToggleState());
    EXPECT_FALSE(Option(dialog, "KeepZeros").getToggleState());
    Click(Option(dialog, "Units", 0));
    EXPECT_FALSE(record.UnitsMM);
}

TEST_F(ImportDialogsTest, OkRefusesAValueOutOfRangeNamingTheField)
{
    KORV_REQUIRE_DISPLAY();
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    // Written to the record before the dialog exists, so the value does not pass through the
    // field's own input.
    record.PlungeSpeed = -5; // below the field's range, as a damaged setting could hold it
    Form_DlgCAD dialog(record);
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    Click(*dialog.Button("OK"));
    EXPECT_EQ(dialog.GetCloseResult(), -1);
    // Stops the test if nothing was reported, as the next line reads the first entry.
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("Korvander Import: \"Plunge Speed\" is out of range")) << Messages()[0];
    // Corrected in the field, OK closes.
    dialog.NumberField("PlungeSpeed")->SetValue(50.0, MySliderBase::kNotifyNow);
    Click(*dialog.Button("OK"));
    EXPECT_EQ(dialog.GetCloseResult(), ImportDialog::kOk);
    // The dialog object still exists after OK, because closing only records a result; Cancel then
    // replaces it.
    Click(*dialog.Button("Cancel"));
    EXPECT_EQ(dialog.GetCloseResult(), ImportDialog::kCancel);
}

} // namespace
