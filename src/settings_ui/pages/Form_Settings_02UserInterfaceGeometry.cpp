/*
 * Edits the display geometry in the settings copy: a preset box, rotation and mirroring per axis,
 * a link option, and one block of axes, origin and orientation per group. The constructor builds
 * the widgets and fills them through the GeoRules "Shown" functions; the change handlers find the
 * sender and store through the matching "Store" function. A preset takes the opposite path: it is
 * written to the copy first, and ShowCopy then refreshes the widgets from it. Editing a rotation
 * or a mirror by hand sets the preset box back to 0.
 */
#include "settings_ui/pages/Form_Settings_02UserInterfaceGeometry.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/UserInterfacePageRows.h"

namespace GeoRules = GeometryPageRules;

namespace geometry_page {

constexpr int kComboWidth = 150;
constexpr int kLinkColumn = 110;
constexpr int kAxisColumn = 40;
constexpr const char* kFieldCaptions[3] = {"X:", "Y:", "Z:"};

void SetRange(MySlider3& row, const GeoRules::FieldRange& r)
{
    row.SetRange(r.min, r.max, r.interval, r.step, r.span, r.defaultValue);
}

// Takes the reading function as a parameter, so origin and orientation share this code; it is
// called with components 0, 1 and 2 of the group.
void ShowGroup(MySlider3& row, double (*shown)(const SettingsData&, int, int), const SettingsData& copy, int group)
{
    row.SetValues(shown(copy, group, 0), shown(copy, group, 1), shown(copy, group, 2));
}

} // namespace geometry_page

Form_Settings_02UserInterfaceGeometry::MySliderWithRadioButton3::MySliderWithRadioButton3()
{
    AttachCaptionLeft(*this);
}

Form_Settings_02UserInterfaceGeometry::MySliderWithRadioButton3::~MySliderWithRadioButton3() = default;

// Called from the page's constructor, because the row needs the page for its texts, for the
// settings copy and as the listener of its six widgets.
void Form_Settings_02UserInterfaceGeometry::MySliderWithRadioButton3::Init(Form_Settings_02UserInterfaceGeometry& page)
{
    captionLabel.setText(page.Text("Rotate & Mirror"), juce::dontSendNotification);
    for (int axis = 0; axis < 3; ++axis) {
        Axis& a = axes[axis];
        const int x0 = kFieldX[axis];
        a.rotation.captionLabel.setText(geometry_page::kFieldCaptions[axis], juce::dontSendNotification);
        UserInterfacePageRows::ApplyRange(a.rotation, GeoRules::kRotationRange);
        a.rotation.SetValue(GeoRules::ShownRotation(*page.settings, axis));
        a.rotation.listener = &page;
        a.rotation.setBounds(x0, 0, kFieldWidth, kDefaultHeight);
        addAndMakeVisible(a.rotation);

        // The mirror box has a single option without a caption, so its changes are expected with
        // index 0. It sits directly to the right of its rotation field.
        a.mirror.AddOption({}, GeoRules::Mirrored(*page.settings, axis), true, kMirrorWidth);
        a.mirror.listener = &page;
        a.mirror.setBounds(x0 + kFieldWidth, 0, kMirrorWidth, kDefaultHeight);
        addAndMakeVisible(a.mirror);
    }
}

// Gives the axis 0 to 2 whose mirror box sent the change, or -1 for another sender, so the handler
// can try the remaining widgets.
int Form_Settings_02UserInterfaceGeometry::MySliderWithRadioButton3::MirrorIndexOf(const MyBaseComp* sender) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (sender == static_cast<const MyBaseComp*>(&axes[axis].mirror))
            return axis;
    return -1;
}

int Form_Settings_02UserInterfaceGeometry::MySliderWithRadioButton3::RotationIndexOf(const MyBaseComp* sender) const
{
    for (int axis = 0; axis < 3; ++axis)
        if (sender == static_cast<const MyBaseComp*>(&axes[axis].rotation))
            return axis;
    return -1;
}

Form_Settings_02UserInterfaceGeometry::Form_Settings_02UserInterfaceGeometry(Form_Settings* dialog)
    : Form_SettingsBase(*dialog, kTreePath)
{
    preset.captionLabel.setText(Caption("Select Preset"), juce::dontSendNotification);
    preset.width = geometry_page::kComboWidth;
    for (const GeoRules::Preset& p : GeoRules::Presets())
        preset.addItem(TranslateWithDefault(p.key), p.id);
    // Starts at 0 whatever the copy holds: no search is made for a preset that matches the stored
    // angles.
    preset.SetSelectedId(0);
    preset.listener = this;
    addAndMakeVisible(preset);

    rotateAndMirror.Init(*this);
    addAndMakeVisible(rotateAndMirror);
    addAndMakeVisible(linkSeparator);

    axisSystem.captionLabel.setText(Caption("Axis System"), juce::dontSendNotification);
    axisSystem.AddOption(Text("Link"), GeoRules::Linked(*settings), false, geometry_page::kLinkColumn);
    axisSystem.listener = this;
    addAndMakeVisible(axisSystem);

    for (int g = 0; g < GeoRules::kGroups; ++g) {
        Group& group = groups[g];
        addAndMakeVisible(group.separator);
        group.heading.SetText(GeoRules::GroupName(g));
        addAndMakeVisible(group.heading);

        group.axes.captionLabel.setText(Caption("Axis"), juce::dontSendNotification);
        for (int k = 0; k < 3; ++k)
            group.axes.AddOption(GeoRules::AxisLetter(g, k), GeoRules::AxisEnabled(*settings, g, k), false,
                                 geometry_page::kAxisColumn);
        group.axes.listener = this;
        addAndMakeVisible(group.axes);

        // A local table that lets both three-field rows share one set-up loop. It holds
        // references, so the loop works on the group's own widgets and not on copies.
        struct Triple {
            MySlider3& row;
            const char* caption;
            const GeoRules::FieldRange& range;
        };
        for (const Triple& t : {Triple{group.origin, "Origin", GeoRules::kOriginRange},
                                Triple{group.orientation, "Orientation", GeoRules::kOrientationRange}}) {
            t.row.Init(this);
            t.row.captionLabel.setText(Caption(t.caption), juce::dontSendNotification);
            for (int k = 0; k < 3; ++k)
                t.row.Field(k).captionLabel.setText(geometry_page::kFieldCaptions[k], juce::dontSendNotification);
            // The limits are in place before ShowGroup sets the values further down, so these are
            // set against the row's own range and not the widget's initial one.
            geometry_page::SetRange(t.row, t.range);
        }
        geometry_page::ShowGroup(group.origin, GeoRules::ShownOrigin, *settings, g);
        addAndMakeVisible(group.origin);
        geometry_page::ShowGroup(group.orientation, GeoRules::ShownOrientation, *settings, g);
        addAndMakeVisible(group.orientation);
    }
    addAndMakeVisible(trailing);
}

Form_Settings_02UserInterfaceGeometry::~Form_Settings_02UserInterfaceGeometry() = default;

// Refreshes the widgets that show stored values and leaves the preset box alone, so the choice
// just made stays visible. The setters used here have to stay silent: a callback for a rotation or
// a mirror would put the preset box back to 0. A setting added to the page needs a line here as
// well as in the constructor, or it would show an old value after a preset that changes it.
void Form_Settings_02UserInterfaceGeometry::ShowCopy()
{
    for (int axis = 0; axis < 3; ++axis) {
        rotateAndMirror.Rotation(axis).SetValue(GeoRules::ShownRotation(*settings, axis));
        rotateAndMirror.Mirror(axis).SetOptionState(0, GeoRules::Mirrored(*settings, axis));
    }
    axisSystem.SetOptionState(0, GeoRules::Linked(*settings));
    for (int g = 0; g < GeoRules::kGroups; ++g) {
        Group& group = groups[g];
        for (int k = 0; k < 3; ++k)
            group.axes.SetOptionState(k, GeoRules::AxisEnabled(*settings, g, k));
        geometry_page::ShowGroup(group.origin, GeoRules::ShownOrigin, *settings, g);
        geometry_page::ShowGroup(group.orientation, GeoRules::ShownOrientation, *settings, g);
    }
}

void Form_Settings_02UserInterfaceGeometry::myValueChanged(MyBaseComp* sender, int value)
{
    if (sender != &preset)
        return;
    // A value without a preset leaves both the copy and the widgets as they are.
    if (const GeoRules::Preset* chosen = GeoRules::PresetOf(value)) {
        // Has to come before ShowCopy, which reads the copy and would otherwise show the old
        // values again.
        GeoRules::ApplyPreset(*settings, *chosen);
        ShowCopy();
    }
}

void Form_Settings_02UserInterfaceGeometry::mySliderValueChanged(MyBaseComp* sender)
{
    if (const int axis = rotateAndMirror.RotationIndexOf(sender); axis >= 0) {
        GeoRules::StoreRotation(*settings, axis, rotateAndMirror.Rotation(axis).GetValue());
        // An angle set by hand may no longer fit the chosen preset, so the box stops naming one.
        // Origin and orientation edits below leave it alone.
        preset.SetSelectedId(0);
        return;
    }
    // IndexOf is asked group by group and gives the component within the row, or a negative number
    // when the sender is not in it. A change in the second field of group 1's origin is thus
    // stored with g = 1, k = 1.
    for (int g = 0; g < GeoRules::kGroups; ++g) {
        Group& group = groups[g];
        if (const int k = group.origin.IndexOf(sender); k >= 0) {
            GeoRules::StoreOrigin(*settings, g, k, group.origin.Field(k).GetValue());
            return;
        }
        if (const int k = group.orientation.IndexOf(sender); k >= 0) {
            GeoRules::StoreOrientation(*settings, g, k, group.orientation.Field(k).GetValue());
            return;
        }
    }
}

void Form_Settings_02UserInterfaceGeometry::myRadioButtonChanged(MyBaseComp* sender, int index, bool state, int)
{
    if (sender == &axisSystem) {
        // The link is only stored, as 1 or 0; no other widget on this page changes with it.
        if (index == 0)
            settings->displayAxisLink = state ? 1 : 0;
        return;
    }
    if (const int axis = rotateAndMirror.MirrorIndexOf(sender); axis >= 0) {
        if (index != 0)
            return;
        GeoRules::StoreMirror(*settings, axis, state);
        // Mirroring is treated like a rotation: a change by hand takes the box off its preset.
        preset.SetSelectedId(0);
        return;
    }
    for (int g = 0; g < GeoRules::kGroups; ++g)
        if (sender == &groups[g].axes) {
            // The options were added in the order of k, so index is the axis number within the
            // group and needs no conversion.
            GeoRules::StoreAxisEnabled(*settings, g, index, state);
            return;
        }
}
