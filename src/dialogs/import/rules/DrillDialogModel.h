#pragma once
// The drill import dialog without pixels: its layout, the number format it
// finds in the file when it opens, and the choices of units, format and
// zero handling.
//
// The detection reads the file once, writes no program and records nothing
// as the loaded program's source: a cancelled dialog leaves the open
// program, its path and the recent files as they were.
//
// The format choices "2:3" .. "2:5" and "4:2" .. "4:4" act as one choice of
// six; a format found in the file outside them (3:3) shows none on and is
// used as found. The three zero checks each set both zero flags when turned
// on and turn the other two off; turning one off changes no field.
#include "converters/options/ImportOptions.h"
#include "dialogs/import/rules/RecordDialogModel.h"

namespace ImportDialogs {

class DrillDialogModel : public RecordDialogModel<ImportNCDrillOptions> {
public:
    // Runs the format detection on record.FileName (a file that cannot be
    // read gives inches, both zeros kept and no format) and builds the
    // layout.
    explicit DrillDialogModel(ImportNCDrillOptions& record);

    bool IsOn(const juce::String& id, int option) const override;
    void OptionChanged(const juce::String& id, int option, bool state) override;

    static DialogLayout MakeLayout();

private:
    // "KeepZeros", "SuppressLeading", "SuppressTrailing" as shown.
    bool zeroShown[3] = {false, false, false};
};

} // namespace ImportDialogs
