#pragma once
// The Gerber import dialog without pixels: its layout and its one rule,
// "Holes" under "Pads" (pads with holes need pads). Every other control is
// independent of the rest: the group checks ("Isolation", "Centerline",
// Clear Copper's "Enable:") disable nothing.
#include "converters/options/ImportOptions.h"
#include "dialogs/import/rules/RecordDialogModel.h"

namespace ImportDialogs {

class GerberDialogModel : public RecordDialogModel<ImportGerberOptions> {
public:
    // Clears UsePadsWithHoles when UsePads is clear and builds the layout.
    explicit GerberDialogModel(ImportGerberOptions& record);

    bool IsEnabled(const juce::String& id) const override;
    void OptionChanged(const juce::String& id, int option, bool state) override;

    static DialogLayout MakeLayout();
};

} // namespace ImportDialogs
