/*
 * Loads a G-code file as the current program, serving as the open handler when none is set. The
 * text is replaced inside a write scope on theProgram; after it closes, the source path is
 * recorded and the window and commands are refreshed. A refusal or a failed read is logged and
 * ends the load early.
 */
#include "app/shell/DefaultParts.h"

#include "hooks/MainFormHooks.h"
#include "app/shell/MainWindow.h"
#include "parts/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"

namespace ShellParts {

void OpenProgramFile(const juce::File& file)
{
    // Never while a program runs: the engine reads theProgram then.
    if (IsMachineRunning()) {
        MainFormHooks::PostLog(file.getFullPathName() + ": not opened while the machine runs");
        return;
    }
    {
        // The preview of the new text starts when the scope ends.
        ProgramWriteScope write(ProgramWriteScope::Then::Preview);
        if (!write.Granted()) {
            MainFormHooks::PostLog(file.getFullPathName() + ": " + write.Refusal());
            return;
        }
        theProgram.Clear(); // the new text replaces the old one, never follows it
        const juce::String problem = Interpreter::LoadProgramText(file, theProgram);
        if (problem.isNotEmpty()) {
            // The old text is already gone here, so a failed load leaves an empty program with a
            // matching line index, and no preview is started.
            theProgram.Clear();
            theProgram.BuildLineIndex();
            write.SetThen(ProgramWriteScope::Then::ClearPreview);
            MainFormHooks::PostLog(file.getFullPathName() + ": " + problem);
            return;
        }
        // A path already set during loading is kept.
        if (theProgram.GetPath().isEmpty())
            theProgram.SetPath(file.getFullPathName());
    }
    // Reached only after a successful load, so a refused or failed one leaves the former source
    // path in place.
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
