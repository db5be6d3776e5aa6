/*
 * Implements both pages of lower and upper bounds in one class, with BoundKeys telling which
 * settings arrays, texts and tree path a page uses. Bounds and their flags are written to the
 * settings as they change, even when a lower bound lies above its upper one. After the rows are
 * built and after each such edit, ShowInvertedBounds checks the settings again and brings the
 * page's message up to date.
 */
#include "settings_ui/pages/Form_Settings_MotorsLimit.h"

#include "commands/table/CommandEntry.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"

namespace {

constexpr int kBoundsFieldX[2] = {0, 200};
constexpr int kBoundsCheckX[2] = {170, 370};
constexpr int kBoundsCheckWidth = 25;
constexpr int kBoundsUnitWidth = 100;
constexpr int kBoundsHeaderWidth = 190;

} // namespace

// The keys are kept by reference, not copied, so the object passed in must outlive the page.
Form_Settings_AxisBounds::Form_Settings_AxisBounds(Form_Settings* dialog, const BoundPairRules::BoundKeys& pageKeys)
    : Form_SettingsBase(*dialog, pageKeys.treePath), keys(pageKeys)
{
    const juce::String title = Text(keys.headerKey);
    header.Init({{kBoundsFieldX[kLower], kBoundsHeaderWidth, title + " -"}, {kBoundsFieldX[kUpper], kBoundsHeaderWidth, title + " +"}});
    addAndMakeVisible(header);

    const juce::String caption = TranslateWithDefault(keys.rowCaptionKey);
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        MotorAxisRow& row = rows[static_cast<size_t>(axis)];
        row.SetCaption(AxisValueRules::AxisRowCaption(caption, axis));
        const AxisValueRules::FieldRange range = AxisValueRules::AxisRange(AxisValueRules::Quantity::Bound, axis, settings->units);
        const juce::String unit = AxisValueRules::UnitText(AxisValueRules::Quantity::Bound, axis, settings->units);
        // Indexed by side first and axis second: values[kUpper][3] is the upper bound of the
        // fourth axis. The order must follow kLower 0 and kUpper 1.
        const double* values[2] = {settings->*keys.lower, settings->*keys.upper};
        const int32_t* flags[2] = {settings->*keys.lowerOn, settings->*keys.upperOn};
        // Lower goes first so that the index FieldIndexOf returns later can be compared with
        // kLower.
        for (int which : {kLower, kUpper}) {
            MySlider& field = row.AddField(kBoundsFieldX[which], unit, kBoundsUnitWidth, this);
            field.SetRange(range.min, range.max, range.interval, range.step, range.span, range.defaultValue);
            field.SetValue(AxisValueRules::ShowAxisValue(AxisValueRules::Quantity::Bound, values[which][axis], axis, settings->units));
        }
        // The check boxes come after both fields so that the fields' unit
        // texts do not cover them.
        for (int which : {kLower, kUpper})
            row.AddCheck(kBoundsCheckX[which], kBoundsCheckWidth, {}, kBoundsCheckWidth,
                         BoundPairRules::FlagShownOn(flags[which][axis]), this);
        addAndMakeVisible(row);
    }
    // Names pairs that were already inverted in the settings when the page opened, before any
    // edit.
    ShowInvertedBounds();
}

Form_Settings_AxisBounds::~Form_Settings_AxisBounds() = default;

void Form_Settings_AxisBounds::mySliderValueChanged(MyBaseComp* sender)
{
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        const int which = rows[static_cast<size_t>(axis)].FieldIndexOf(sender);
        if (which < 0)
            continue;
        const auto stored =
            AxisValueRules::StoreAxisValue(AxisValueRules::Quantity::Bound, Bound(axis, which).GetValue(), axis, settings->units);
        // An inverted pair is accepted here, since moving a range often passes through one: going
        // from 0..10 to 20..30 by the lower bound first gives 20..10 for a moment.
        if (stored)
            (settings->*(which == kLower ? keys.lower : keys.upper))[axis] = *stored;
        ShowInvertedBounds();
        return;
    }
}

void Form_Settings_AxisBounds::myRadioButtonChanged(MyBaseComp* sender, int, bool on, int)
{
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis) {
        // The side comes from the sender's place in the row. The reported option index is ignored,
        // as each flag is a button of its own.
        const int which = rows[static_cast<size_t>(axis)].CheckIndexOf(sender);
        if (which < 0)
            continue;
        (settings->*(which == kLower ? keys.lowerOn : keys.upperOn))[axis] = BoundPairRules::FlagFromState(on);
        // Must follow the write, because the text is worked out from the settings and not from the
        // widgets.
        ShowInvertedBounds();
        return;
    }
}

void Form_Settings_AxisBounds::ShowInvertedBounds()
{
    // The text is compared with the one on show, so edits that do not change it leave the message
    // alone.
    const juce::String text = BoundPairRules::InvertedBoundsText(*settings, keys);
    if (text != GetMessage())
        ShowMessage(text);
}

// The page's path is taken from the keys' treePath and not from kTreePath, so the two have to be
// changed together; the same holds for the motion range page.
Form_Settings_MotorsLimit::Form_Settings_MotorsLimit(Form_Settings* dialog)
    : Form_Settings_AxisBounds(dialog, BoundPairRules::MotorLimits())
{
}

Form_Settings_MotionRange::Form_Settings_MotionRange(Form_Settings* dialog)
    : Form_Settings_AxisBounds(dialog, BoundPairRules::MotionRange())
{
}
