#pragma once
// What the settings dialog checks in its copy on OK before it takes
// anything: pairs of values that cannot stand together (a lower bound above
// its upper bound). A refusal names the page and the fields; the dialog
// shows it, opens that page and stays open with nothing written.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace PageOkChecks {

struct Refusal {
    juce::String message;  // empty: nothing refused
    juce::String treePath; // the page that edits the fields

    bool Refused() const { return message.isNotEmpty(); }
};

using Check = Refusal (*)(const SettingsData&);

// The checks, in the order of the pages they belong to.
const std::vector<Check>& Checks();
// The first refusal of the checks; an empty one when all pass.
Refusal FirstRefusal(const SettingsData& copy);

// "<page>: <lower> (<value>) is above <upper> (<value>). Lower <lower> or
// raise <upper>." with the translated page name and captions of the page at
// treePath; a lower bound equal to the upper one passes, and so does a NaN.
Refusal LowerAboveUpper(const juce::String& treePath, const char* lowerCaption, double lower,
                        const char* upperCaption, double upper, int decimals);

} // namespace PageOkChecks
