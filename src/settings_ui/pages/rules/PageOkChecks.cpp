/*
 * Runs the pages' value checks over a settings copy and words the refusal for a lower bound above
 * its upper one. FirstRefusal walks the list from Checks and stops at the first result with a
 * message, so the order of that list decides which problem is reported. The copy is only read.
 */
#include "settings_ui/pages/rules/PageOkChecks.h"

#include "kit/widgets/rules/SliderRules.h"
#include "commands/table/CommandEntry.h"
#include "settings_ui/pages/rules/BoundPairRules.h"
#include "settings_ui/pages/rules/IOExtPageRules.h"
#include "settings_ui/pages/rules/SpindlePageRules.h"
#include "settings_ui/registry/rules/PageOrder.h"

namespace PageOkChecks {

const std::vector<Check>& Checks()
{
    // Each entry must be a plain function matching Check; a new check takes part as soon as it is
    // listed here.
    static const std::vector<Check> checks{
        &BoundPairRules::CheckMotorLimits,
        &BoundPairRules::CheckMotionRange,
        &SpindlePageRules::CheckSpeedRange,
        &IOExtPageRules::CheckServoRange,
    };
    return checks;
}

Refusal FirstRefusal(const SettingsData& copy)
{
    for (Check check : Checks()) {
        Refusal refusal = check(copy);
        if (refusal.Refused())
            return refusal;
    }
    return {};
}

Refusal LowerAboveUpper(const juce::String& treePath, const char* lowerCaption, double lower,
                        const char* upperCaption, double upper, int decimals)
{
    // The negated comparison lets equal bounds and NaN pass; 10 over 5 is refused.
    if (!(lower > upper))
        return {};
    const juce::String page = SettingsPageOrder::TitleText(TranslateWithDefault(treePath));
    const juce::String low = TranslateWithDefault(treePath + "/" + lowerCaption);
    const juce::String high = TranslateWithDefault(treePath + "/" + upperCaption);
    Refusal refusal;
    // The path stays untranslated, as it identifies the page, while the message carries the
    // translated title.
    refusal.treePath = treePath;
    // A message that is not empty is what makes Refused() true. Its closing words hold only if the
    // caller runs the checks before writing anything.
    refusal.message = page + ": " + low + " (" + SliderRules::FormatValue(lower, decimals) + ") is above " + high
                      + " (" + SliderRules::FormatValue(upper, decimals) + "). Lower " + low + " or raise " + high
                      + "; nothing was changed.";
    return refusal;
}

} // namespace PageOkChecks
