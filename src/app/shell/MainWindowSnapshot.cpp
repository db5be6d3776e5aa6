// "main" for tools/ui-snapshot: the main window as the program builds it,
// with the machine side on the simulated controller and the parts the
// program installs.
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "app/snapshot/SnapshotPage.h"
#include "app/windows/ShellParts.h"

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeMainWindow(const Context& context)
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        ShellParts::InstallProgramParts(ShellParts::Get());
    }
    auto window = std::make_unique<MainWindow>();
    if (context.width > 0 && context.height > 0)
        window->setSize(context.width, context.height);
    return window;
}

} // namespace UiSnapshot
