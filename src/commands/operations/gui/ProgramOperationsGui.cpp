/*
 * Creates the operations object that the program installs and connects it to the file choosers,
 * machine scripts and import commands. MakeProgramOperations builds an InstalledOperations, whose
 * constructor registers it in the global pointers and installs the import commands, and whose
 * destructor takes these back. Callbacks look up the current program files when they run and do
 * nothing if there are none. File requests go to the platform's dialog when asked for and
 * available, else to FileChooserWindow.
 */
#include "commands/operations/gui/ProgramOperationsGui.h"

#include "commands/files/FileChooser.h"
#include "commands/files/FileKinds.h"
#include "commands/files/ProgramFiles.h"
#include "commands/operations/gui/FileChooserWindow.h"
#include "commands/import/ImportCommands.h"
#include "settings/SettingsData.h"

#include <juce_gui_basics/juce_gui_basics.h>

// Only the first entry's patterns are used, joined by semicolons; a filter text that yields none
// allows every file.
juce::String ChooserPatterns(const juce::String& filterText)
{
    const std::vector<FileKind::FilterEntry> entries = FileKind::ParseFilter(filterText);
    if (entries.empty() || entries[0].patterns.isEmpty())
        return "*";
    return entries[0].patterns.joinIntoString(";");
}

juce::URL JuceFileChooser::Choose(const Request& request)
{
    // The platform's chooser (zenity or kdialog), where one is installed,
    // takes one wildcard list from JUCE: the first entry's.
    if (request.native && juce::FileChooser::isPlatformDialogAvailable()) {
        juce::FileChooser chooser(request.title, request.initialFile, ChooserPatterns(request.filterText), true);
        // The argument true makes the save dialog warn before an existing file is overwritten.
        const bool chosen = request.save ? chooser.browseForFileToSave(true) : chooser.browseForFileToOpen();
        return chosen ? chooser.getURLResult() : juce::URL();
    }
    FileChooserWindow::Options options;
    options.title = request.title;
    options.initialFile = request.initialFile;
    options.types = FileKind::ChooserEntries(request.filterText);
    options.save = request.save;
    const juce::File chosen = FileChooserWindow::RunModal(options);
    // A cancelled chooser gives File(), which is passed on as an empty URL, as in the platform
    // branch.
    return chosen == juce::File() ? juce::URL() : juce::URL(chosen);
}

namespace {

// Does not own the object; InstalledOperations sets it when built and clears it when destroyed.
ProgramOperations* theOperations = nullptr;

// A user-defined script becomes the program as pasted text does: without
// a path, so the title names no file and saving asks for one.
void LoadScriptText(const juce::String& text)
{
    if (ProgramFiles* files = TheProgramFiles())
        files->LoadProgramLines(text);
}

// Members made before the operations object they are handed to.
struct OperationsParts {
    explicit OperationsParts(Command& command)
    {
        MachineScriptsSetup scriptSetup;
        scriptSetup.command = &command;
        scriptSetup.done = &ProgramDoneCB;
        scriptSetup.doneReload = &ProgramDoneReloadCB;
        scriptSetup.loadProgram = &LoadScriptText;
        scripts = std::make_unique<MachineScripts>(std::move(scriptSetup));
    }
    std::unique_ptr<MachineScripts> scripts;
    JuceFileChooser chooser;
};

ProgramOperationsSetup MakeSetup(Command& command, OperationsParts& parts, ProgramOperationsSetup setup)
{
    // These three replace whatever the caller put in the setup, while the import and export
    // functions below are filled in only when empty.
    setup.command = &command;
    setup.scripts = parts.scripts.get();
    setup.chooser = &parts.chooser;
    if (!setup.import)
        setup.import = [](int id) { TheImportCommands().Import(id); };
    if (!setup.exportFile)
        setup.exportFile = [](int id) { TheImportCommands().Export(id); };
    return setup;
}

// The import commands choose their files with this chooser and open a
// chosen G-code file as the file commands do.
ImportCommandsSetup MakeImportSetup(Command& command, FileChooserPort& chooser)
{
    ImportCommandsSetup setup;
    // Command and chooser are captured by reference, so both must live as long as this setup is
    // installed.
    setup.chooseFile = [&command, &chooser](int kind, bool save) {
        return FileChoice::Choose(&chooser, command.GetPorts().window, kind, {}, save);
    };
    setup.openGCodeFile = [](const juce::String& path) {
        if (ProgramFiles* files = TheProgramFiles())
            files->OpenGCodeFile(path);
    };
    return setup;
}

// The order of the bases matters: OperationsParts is built first, so MakeSetup can take pointers
// to its scripts and chooser, and is destroyed last, after the operations that use them.
class InstalledOperations final : private OperationsParts, public ProgramOperations {
public:
    InstalledOperations(Command& command, ProgramOperationsSetup others)
        : OperationsParts(command), ProgramOperations(MakeSetup(command, *this, std::move(others)))
    {
        theOperations = this;
        // Registered here so that script text and imported G-code files, which ask
        // TheProgramFiles, reach this object's files.
        SetTheProgramFiles(&Files());
        InstallImportCommands(MakeImportSetup(command, OperationsParts::chooser));
        for (int n : {2, 3, 4, 5, 6})
            OperationsParts::scripts->WriteDefaultMScript(n, false);
        OperationsParts::scripts->ReloadUserDefined();
        Files().RebuildRecentRows();
        command.RebuildKeyBindings();
    }
    ~InstalledOperations() override
    {
        // The import commands' chooser is this object's.
        InstallImportCommands({});
        // Both global pointers are cleared only if they still point here, so an object installed
        // later keeps its place.
        if (TheProgramFiles() == &Files())
            SetTheProgramFiles(nullptr);
        if (theOperations == this)
            theOperations = nullptr;
    }
};

} // namespace

// The caller owns the result, and TheProgramOperations returns it only while it lives.
std::unique_ptr<ProgramOperations> MakeProgramOperations(Command& command, ProgramOperationsSetup others)
{
    return std::make_unique<InstalledOperations>(command, std::move(others));
}

ProgramOperations* TheProgramOperations() { return theOperations; }
