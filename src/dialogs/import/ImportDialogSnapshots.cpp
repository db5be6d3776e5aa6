// The import dialogs as tools/ui-snapshot draws them: each over a record
// filled from the loaded settings, as the import commands open them. The
// drill dialog's file is --program when given (its format is detected),
// else none.
#include "kit/snapshot/SnapshotPage.h"
#include "dialogs/import/ImportDialogs.h"

namespace {

// Owns the record and the dialog, at the dialog's size.
template <typename Record, typename Dialog>
class SnapshotFrame : public juce::Component {
public:
    explicit SnapshotFrame(Record initial) : record(std::move(initial)), dialog(record)
    {
        addAndMakeVisible(dialog);
        setSize(dialog.getWidth(), dialog.getHeight());
    }
    void resized() override { dialog.setBounds(getLocalBounds()); }

private:
    Record record;
    Dialog dialog;
};

} // namespace

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeImportCadDialog(const Context& context)
{
    return std::make_unique<SnapshotFrame<ImportCADOptions, Form_DlgCAD>>(
        OpenCADOptions(context.programFile.getFullPathName(), "DXF"));
}

std::unique_ptr<juce::Component> MakeImportGerberDialog(const Context& context)
{
    return std::make_unique<SnapshotFrame<ImportGerberOptions, Form_DlgGerber>>(
        OpenGerberOptions(context.programFile.getFullPathName()));
}

std::unique_ptr<juce::Component> MakeImportDrillDialog(const Context& context)
{
    const juce::String path = context.programFile == juce::File() ? juce::String() : context.programFile.getFullPathName();
    return std::make_unique<SnapshotFrame<ImportNCDrillOptions, Form_DlgNCDrill>>(OpenNCDrillOptions(path));
}

} // namespace UiSnapshot
