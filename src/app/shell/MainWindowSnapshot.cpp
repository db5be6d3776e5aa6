// "main" for tools/ui-snapshot: the main window as the program builds it,
// with the machine side on the simulated controller and the parts the
// program installs. A --program file is opened as the program opens one
// (listing, title, preview) and drawn once its preview is made.
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "commands/files/ProgramFiles.h"
#include "kit/snapshot/SnapshotPage.h"
#include "parts/ShellParts.h"
#include "view3d/loader/GCodeLoader.h"

namespace UiSnapshot {
namespace {

// Opens the file through the shell's own open and waits (bounded) for its
// preview, delivering what the loader posts meanwhile.
void OpenAndPreview(const juce::File& file)
{
    if (const auto& open = ShellParts::Get().openOrImport)
        open(file);
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    for (;;) {
        // The file is read off the message thread first, then previewed.
        const ProgramFiles* files = TheProgramFiles();
        const bool reading = files != nullptr && files->IsOpening();
        GCode_Loader* loader = theGCodeLoader.load();
        if ((!reading && (loader == nullptr || !loader->IsBusy())) || juce::Time::getMillisecondCounter() > deadline)
            break;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
}

} // namespace

std::unique_ptr<juce::Component> MakeMainWindow(const Context& context)
{
    // Once a process (some parts wrap what they find): the preview loader
    // is among the parts only when they are installed.
    if (!ShellParts::Get().makePreviewLoader) {
        ShellParts::InstallProgramParts(ShellParts::Get());
        // A picture serves no control socket.
        ShellParts::Get().makeTextChannel = nullptr;
    }
    auto window = std::make_unique<MainWindow>();
    if (context.width > 0 && context.height > 0)
        window->setSize(context.width, context.height);
    if (context.programFile != juce::File())
        OpenAndPreview(context.programFile);
    return window;
}

} // namespace UiSnapshot
