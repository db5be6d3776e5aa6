// tools/ui-snapshot's page of the G-code editor window with the --program
// file loaded.
#include "kit/snapshot/SnapshotPage.h"
#include "panels/editor/Form_Editor.h"

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeEditor(const Context& context)
{
    auto editor = std::make_unique<Form_Editor>();
    editor->setSize(context.width > 0 ? context.width : 700, context.height > 0 ? context.height : 500);
    editor->LoadProgramText();
    return editor;
}

} // namespace UiSnapshot
