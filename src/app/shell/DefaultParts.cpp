#include "app/shell/DefaultParts.h"

#include "app/hooks/MainFormHooks.h"
#include "app/shell/MainWindow.h"
#include "app/windows/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"

namespace ShellParts {

void OpenProgramFile(const juce::File& file)
{
    // Never while a program runs: the engine reads theProgram then.
    if (IsMachineRunning())
        return;
    const juce::String problem = Interpreter::LoadProgramText(file, theProgram);
    if (problem.isNotEmpty()) {
        MainFormHooks::PostLog(file.getFullPathName() + ": " + problem);
        return;
    }
    if (theProgram.GetPath().isEmpty())
        theProgram.SetPath(file.getFullPathName());
    theSourceFilePath.Set(file.getFullPathName());
    MainFormHooks::PostLog("Program " + file.getFullPathName() + " loaded, " + juce::String(theProgram.GetLineCount())
                           + " lines");
    if (MainWindow* window = GetMainWindow())
        window->repaint();
    if (Command* command = theCommand.load())
        command->RefreshAll();
}

void InstallDefaultParts(Parts& parts)
{
    if (!parts.openOrImport)
        parts.openOrImport = &OpenProgramFile;
}

} // namespace ShellParts
