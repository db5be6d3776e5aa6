/*
 * Finds an axis whose enabled lower bound exceeds its enabled upper bound and words the refusal
 * for it. One set of functions serves both pages: a BoundKeys holds the page's texts and member
 * pointers, and the code reads the copy through them. Each check goes from RefusalOf through
 * InvertedBoundsText to FirstInvertedAxis, and no inverted axis yields an empty text and so a
 * refusal left at its defaults. The copy is only read.
 */
#include "settings_ui/pages/rules/BoundPairRules.h"

#include "commands/table/CommandEntry.h"
#include "settings_ui/pages/rules/AxisValueRules.h"

namespace BoundPairRules {

namespace {

using AxisValueRules::Quantity;

juce::String PageTitle(const char* treePath)
{
    const juce::String name = TranslateWithDefault(treePath);
    // Keeps what follows the first colon, so a name such as "Motors: Limits" gives "Limits"; a
    // name without one is used whole.
    return name.containsChar(':') ? name.fromFirstOccurrenceOf(":", false, false).trim() : name;
}

juce::String ShownBound(double stored, int axis, int units)
{
    const double shown = AxisValueRules::ShowAxisValue(Quantity::Bound, stored, axis, units);
    // Zeros go before the point, so 12.5000 becomes 12.5 and 100.0000 becomes 100; the point stops
    // the first trim from eating the zeros of 100.
    return juce::String(shown, 4).trimCharactersAtEnd("0").trimCharactersAtEnd(".") + " "
           + AxisValueRules::UnitText(Quantity::Bound, axis, units);
}

juce::String Problem(const SettingsData& copy, const BoundKeys& keys, int axis)
{
    const juce::String header = TranslateWithDefault(juce::String(keys.treePath) + "/" + keys.headerKey);
    const juce::String row = AxisValueRules::AxisRowCaption(TranslateWithDefault(keys.rowCaptionKey), axis);
    // Drops the colon that AxisRowCaption ends with, as the sentence adds its own.
    return PageTitle(keys.treePath) + ", " + row.dropLastCharacters(1) + ": " + header + " - "
           + ShownBound((copy.*keys.lower)[axis], axis, copy.units) + " is above " + header + " + "
           + ShownBound((copy.*keys.upper)[axis], axis, copy.units) + ".";
}

} // namespace

const BoundKeys& MotorLimits()
{
    static const BoundKeys keys{"Set/Motors:Limits", "Limit", "Set/Motors/Motor",
                                &SettingsData::motorLimitNeg, &SettingsData::motorLimitNegAct,
                                &SettingsData::motorLimitPos, &SettingsData::motorLimitPosAct};
    return keys;
}

const BoundKeys& MotionRange()
{
    static const BoundKeys keys{"Set/Motion:Range", "Range", "Set/Motion:Range/Axis",
                                &SettingsData::motionLimitNeg, &SettingsData::motionLimitNegAct,
                                &SettingsData::motionLimitPos, &SettingsData::motionLimitPosAct};
    return keys;
}

int FirstInvertedAxis(const SettingsData& copy, const BoundKeys& keys)
{
    // Compares the stored values, so the result doesn't depend on the display unit; equal bounds
    // pass.
    for (int axis = 0; axis < AxisValueRules::kAxisCount; ++axis)
        if (FlagShownOn((copy.*keys.lowerOn)[axis]) && FlagShownOn((copy.*keys.upperOn)[axis])
            && (copy.*keys.lower)[axis] > (copy.*keys.upper)[axis])
            return axis;
    return -1;
}

juce::String InvertedBoundsText(const SettingsData& copy, const BoundKeys& keys)
{
    const int axis = FirstInvertedAxis(copy, keys);
    return axis >= 0 ? Problem(copy, keys, axis) : juce::String();
}

namespace {

PageOkChecks::Refusal RefusalOf(const SettingsData& copy, const BoundKeys& keys)
{
    PageOkChecks::Refusal refusal;
    const juce::String text = InvertedBoundsText(copy, keys);
    if (text.isNotEmpty()) {
        refusal.message = text + " Correct one of them or switch one off; nothing was changed.";
        refusal.treePath = keys.treePath;
    }
    return refusal;
}

} // namespace

PageOkChecks::Refusal CheckMotorLimits(const SettingsData& copy) { return RefusalOf(copy, MotorLimits()); }
PageOkChecks::Refusal CheckMotionRange(const SettingsData& copy) { return RefusalOf(copy, MotionRange()); }

} // namespace BoundPairRules
