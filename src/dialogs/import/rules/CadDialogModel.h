#pragma once
// The CAD import dialog (DXF and HPGL/PLT drawings) without pixels: its
// layout and the rules that keep the record's dependent choices consistent.
//
// 3D mode ("Mode" 1) maps the drawing onto the machine with the plane checks
// "UVW", "ZXY" and "YZX" (at most one on) and has no tabs and no tangent
// knife; 2D mode cuts at the height fields and has no plane mapping. A
// mapped plane or UVW has no safe height: the writer then lifts on the
// mapped axis before every traverse, which the note beside the buttons says.
#include "converters/options/ImportOptions.h"
#include "dialogs/import/rules/RecordDialogModel.h"

namespace ImportDialogs {

class CadDialogModel : public RecordDialogModel<ImportCADOptions> {
public:
    // Runs the consistency step on the record (3D: no tabs; 2D: no plane
    // mapping; UVW: plane 0; a mapped plane or UVW: no safe height) and
    // builds the layout.
    explicit CadDialogModel(ImportCADOptions& record);

    bool IsOn(const juce::String& id, int option) const override;
    bool IsEnabled(const juce::String& id) const override;
    void OptionChanged(const juce::String& id, int option, bool state) override;
    juce::String Note(const juce::String& id) const override;

    // The safe-height check takes input: X Y Z without UVW.
    bool SafeHeightAllowed() const;
    // The axis a traverse first lifts on when the mode has no safe height
    // ("Z and W", "Y", "X"); empty when the safe height applies.
    juce::String LiftAxes() const;

    static DialogLayout MakeLayout(const juce::String& fileType);

private:
    void Normalise();
};

} // namespace ImportDialogs
