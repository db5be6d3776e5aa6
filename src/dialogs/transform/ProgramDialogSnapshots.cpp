// The program dialogs as tools/ui-snapshot draws them: over a host with no
// machine, no preview and nothing running. The warp and tool-table dialogs
// show a few sample entries when theInterp has none (the tool's own
// process only).
#include "kit/snapshot/SnapshotPage.h"
#include "dialogs/transform/PointsDialog.h"
#include "dialogs/transform/ProgramDialogs.h"
#include "interpreter/Interp.h"

namespace {

// Stands in for the shell: the dialogs under it meet an idle interpreter, no preview and unset
// positions, so pictures do not depend on a machine.
class IdleHost : public ProgramDialogHost {
public:
    bool IsInterpreterBusy() override { return false; }
    bool RunProgramChange(const std::function<void()>& change) override
    {
        // The change runs at once and counts as run, so a dialog that makes one here takes its
        // normal path and not the refused one.
        change();
        return true;
    }
    bool IsPreviewLoaded() override { return false; }
    void RestartPreview() override {}
    void ProgramChanged() override {}
    AxisVector GetMachinePosition() override { return AxisVector{}.SetUnset(); }
    AxisVector GetSelectedLinePosition() override { return AxisVector{}.SetUnset(); }
    // False tells the caller that the two extents were not filled in, so they must not be read.
    bool GetFeedExtents(AxisVector&, AxisVector&) override { return false; }
    void CopyTextToClipboard(const juce::String&) override {}
    // Answers at once with an empty file, which Form_DlgWarp::LoadFile takes as no choice and
    // returns from without a message.
    void ChoosePointFile(bool, std::function<void(const juce::File&)> done) override { done(juce::File()); }
};

// Owns the host and the dialog, at the dialog's size.
class SnapshotFrame : public juce::Component {
public:
    // kind must be one MakeProgramDialog knows: its null for an unknown kind would be dereferenced
    // here. The frame takes the size the dialog gave itself in its constructor.
    explicit SnapshotFrame(int kind) : dialog(MakeProgramDialog(kind, host))
    {
        addAndMakeVisible(*dialog);
        setSize(dialog->getWidth(), dialog->getHeight());
    }
    void resized() override { dialog->setBounds(getLocalBounds()); }
    ProgramDialog& Dialog() { return *dialog; }

private:
    // Declared before dialog, because members are built in this order and destroyed in reverse:
    // the dialog gets a finished host and is gone before the host is.
    IdleHost host;
    std::unique_ptr<ProgramDialog> dialog;
};

// Fills a 3 by 3 grid only when the interpreter holds no warp points, so a set that is already
// there is drawn as it is and a second call adds nothing.
void SampleWarpPoints()
{
    Interpreter::PointArray& points = theInterp.transformation.warpPoints;
    if (points.Count() > 0)
        return;
    const double z[3][3] = {{0.0, 0.12, 0.2}, {-0.05, 0.04, 0.11}, {-0.1, -0.02, 0.06}};
    // X runs fastest, in steps of 50, and Y in steps of 40: row 2, column 1 gives X 50, Y 80, Z
    // -0.02.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            points.Add({column * 50.0, row * 40.0, z[row][column], 0, 0, 0, 0, 0, 0});
}

void SampleTools()
{
    Interpreter::ToolTable& table = theInterp.setup.toolTable;
    // A single tool with a positive number is enough to leave the whole table alone; the search
    // starts at index 1.
    for (int n = 1; n <= Interpreter::kMaxToolNumber; ++n)
        if (table.tools[n].number > 0)
            return;
    const struct {
        int number;
        double d, z;
        const char* name;
    } samples[] = {{1, 6, -25.5, "flat 6"}, {2, 3.175, -31.2, "ball 1/8"}, {5, 10, -18, "chamfer 90"}, {12, 1, -40, "drill 1"}};
    for (const auto& s : samples) {
        // The tool number is also the index of its record, so the samples land at 1, 2, 5 and 12
        // with gaps between them.
        Interpreter::ToolRecord& tool = table.tools[s.number];
        tool.Clear();
        tool.number = s.number;
        tool.D = s.d;
        tool.offsets.Z = s.z;
        tool.SetComment(s.name);
    }
}

std::unique_ptr<juce::Component> Make(int kind)
{
    return std::make_unique<SnapshotFrame>(kind);
}

} // namespace

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeMirrorDialog(const Context&) { return Make(kDialogMirror); }
std::unique_ptr<juce::Component> MakeRotateDialog(const Context&) { return Make(kDialogRotate); }
std::unique_ptr<juce::Component> MakeScaleDialog(const Context&) { return Make(kDialogScale); }
std::unique_ptr<juce::Component> MakeShiftDialog(const Context&) { return Make(kDialogShift); }
std::unique_ptr<juce::Component> MakeMatrixDialog(const Context&) { return Make(kDialogTransformation); }

std::unique_ptr<juce::Component> MakeWarpDialog(const Context&)
{
    // The points must be there before the dialog is made, as its constructor reads their count for
    // the label.
    SampleWarpPoints();
    return Make(kDialogWarp);
}

std::unique_ptr<juce::Component> MakePointPairsDialog(const Context&)
{
    auto frame = std::make_unique<SnapshotFrame>(kDialogPoints);
    // The pairs belong to the dialog, not to theInterp, so they can only be set once it exists,
    // through the public member.
    if (auto* points = dynamic_cast<Form_DlgPoints*>(&frame->Dialog())) {
        points->pairs = {{0, 0, 10.02, 5.01}, {100, 0, 109.98, 6.2}, {0, 80, 8.9, 85.03}};
        // The table was set up while the list was empty; without this it would not learn of the
        // three new rows.
        points->table.updateContent();
    }
    return frame;
}

std::unique_ptr<juce::Component> MakeToolTableDialog(const Context&)
{
    SampleTools();
    return Make(kDialogToolTable);
}

} // namespace UiSnapshot
