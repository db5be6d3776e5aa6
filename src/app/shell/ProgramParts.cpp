/*
 * Binds the shell's seams to the program's working parts: Install stores functions and factories,
 * and nothing is built until the shell calls them. Most of these functions look up the program's
 * objects (command, files, operations, loader, window) at the moment of the call and check for
 * null, because the objects come and go with the main window. Text arriving over the control
 * channel goes through the one ShellTextPort, which is registered only while a channel is started.
 * The operations get their settings, backup, import and help functions from a shared bundle that
 * those functions keep alive themselves.
 */
#include "app/shell/ProgramParts.h"

#include "hooks/MainFormHooks.h"
#include "app/shell/Application.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/MainMenus.h"
#include "app/shell/MainWindow.h"
#include "app/shell/SliderLoopCountDialog.h"
#include "parts/ShellParts.h"
#include "kit/windows/rules/PreviewSummary.h"
#include "commands/backup/BackupCommand.h"
#include "commands/dispatch/Command.h"
#include "commands/help/HelpCommands.h"
#include "commands/import/ImportCommands.h"
#include "commands/machine/MachineSide.h"
#include "commands/operations/gui/ProgramOperationsGui.h"
#include "commands/scripts/MachineScriptSide.h"
#include "dialogs/reports/ReportFacts.h"
#include "panels/editor/Form_Editor.h"
#include "panels/listing/ListingPanel.h"
#include "commands/text/CommandLineHandover.h"
#include "commands/text/ControlChannel.h"
#include "commands/text/ProgramText.h"
#include "dialogs/camera/CameraParts.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "app/apply/SettingsCommands.h"
#include "view3d/loader/GCodeLoader.h"

#include <memory>

namespace ProgramParts {

namespace PartsDetail {

// ---- The control socket: the text protocol's actions reach the window
// while it is served.

ShellTextPort& TextPort()
{
    // One object for the whole process, so its address is constant; ShellTextChannel compares that
    // address to tell whether the registered port is still its own.
    static ShellTextPort port;
    return port;
}

// A later start's command line: logged, then handled as the application
// handles every command line.
void HandOverToApplication(const juce::String& commandLine)
{
    // The string is captured by value because this call returns before the message thread runs the
    // lambda. The application is looked up inside the lambda, so the cast tests the instance that
    // exists by then.
    juce::MessageManager::callAsync([commandLine] {
        MainFormHooks::PostLog("Command line of a later start: " + commandLine);
        if (auto* application = dynamic_cast<KorvanderApplication*>(juce::JUCEApplicationBase::getInstance()))
            application->anotherInstanceStarted(commandLine);
    });
}

// Ties the registration of the text port to the running time of the socket channel it owns. Start
// and Stop mirror each other, so the port is registered before the channel starts and withdrawn
// after it has stopped.
class ShellTextChannel final : public CommandTextChannel {
public:
    ShellTextChannel()
    {
        ControlSocketChannel::Options options;
        options.handOver = &HandOverToApplication;
        channel = std::make_unique<ControlSocketChannel>(std::move(options));
    }
    // Ends a channel that is still running with a limit of 500 ms. The class is final, so the call
    // from the destructor reaches exactly the Stop below.
    ~ShellTextChannel() override { Stop(500); }

    void Start() override
    {
        // Registered first, so that a text action arriving as soon as the channel runs already
        // finds its port.
        SetTextShellPort(&TextPort());
        channel->Start();
    }
    void Stop(int timeoutMs) override
    {
        // The channel stops before the port is withdrawn, the reverse of Start. The port is
        // cleared only if it is still this one, so a port registered by someone else meanwhile
        // stays in place.
        channel->Stop(timeoutMs);
        if (GetTextShellPort() == &TextPort())
            SetTextShellPort(nullptr);
    }

private:
    std::unique_ptr<ControlSocketChannel> channel;
};

// ---- Command operations: the program's operations object, with what other
// parts of the shell answer (settings, backup, help) handed to it.

void NotAvailable(const juce::String& what)
{
    MainFormHooks::PostLog(what + ": not available in this version");
}

// Dropped files, command lines, the control protocol's "open": by kind,
// through the operations' files part while it exists.
void OpenFileNamed(const juce::File& file)
{
    // The files part sorts the file by kind itself; before it exists, or after it has gone, the
    // shell's plain program opening takes the file.
    if (ProgramFiles* files = TheProgramFiles())
        files->OpenOrImport(file.getFullPathName());
    else
        ShellParts::OpenProgramFile(file);
}

// Reads the shared pointer afresh at each call; the result is null while no loader exists, so
// callers test it.
GCode_Loader* Loader()
{
    return theGCodeLoader.load();
}

// The importers by file kind: the drawing and point-list imports through
// the import commands, settings files through the settings commands.
class ShellImports final : public ImportPort {
public:
    void ShowImportDialog(int kind, const juce::String& path) override
    {
        TheImportCommands().ShowImportDialog(kind, path);
    }
    void StartCsvImport(const juce::String& path) override { TheImportCommands().StartCsvImport(path); }
    void ImportSettings(const juce::String& path, bool temporary) override
    {
        SettingsCommands::ImportSettings(path, temporary);
    }
};

// The target chooser runs when a backup asks for it, so the dialog setting is read each time and a
// change applies to the next backup.
BackupCommandSetup MakeBackupSetup()
{
    BackupCommandSetup setup;
    setup.chooseTarget = [] {
        // The platform's own chooser showing the archives, or the
        // framework's showing every file, as the setting chooses.
        const bool native = theSettings.displayDialogNative == 1;
        juce::FileChooser chooser("Save", {}, native ? "*.zip" : "*", native);
        // The argument makes the chooser ask before an existing file is overwritten. Cancelling
        // yields an empty File, which stands for no target.
        if (!chooser.browseForFileToSave(true))
            return juce::File();
        return chooser.getResult();
    };
    setup.reportComputer = &Reports::ReportComputer;
    setup.reportDevice = &Reports::ReportController;
    setup.reportUsb = &Reports::ReportUsbDevices;
    return setup;
}

// What the operations reach of the shell's other parts; the operations'
// functions share it, so it lives as long as they do.
struct OtherParts {
    HelpCommands help;
    BackupCommand backup{MakeBackupSetup()};
    ShellImports imports;
    SliderLoopCountDialog loops;
};

// Builds a new bundle for each operations object. The setup takes imports and loops as raw
// pointers into the bundle, and these stay valid only while at least one function holding the
// shared pointer lives.
ProgramOperationsSetup OtherOperations()
{
    auto others = std::make_shared<OtherParts>();
    ProgramOperationsSetup setup;
    setup.imports = &others->imports;
    setup.loops = &others->loops;
    // The capture is not used in the body; it only adds an owner of the bundle, as the other
    // captures of it do.
    setup.exportSettings = [others] { SettingsCommands::ExportSettings(); };
    setup.selectLanguage = [others](int index) { SettingsCommands::SelectLanguage(index); };
    setup.backupProfile = [others] { others->backup.BackupProfile(); };
    setup.cameraOffset = [] { CameraParts::ShowCameraOffsetDialog(); };
    setup.userManual = [others] { others->help.ShowUserManual(); };
    setup.gcodeManual = [others] { others->help.ShowGCodeManual(); };
    setup.checkForUpdates = [others] { others->help.CheckForUpdates(); };
    return setup;
}

} // namespace PartsDetail

void ShellTextPort::SetMainWindowVisible(bool visible)
{
    if (MainWindow* window = GetMainWindow()) {
        window->setVisible(visible);
        // Only showing raises the window and asks for the focus; hiding leaves the window order
        // alone.
        if (visible)
            window->toFront(true);
    }
}

// Tries three receivers in order: the listing's MDI, then a command for a line starting with a
// slash, then the machine. Blank lines end here without a log entry.
void ShellTextPort::ExecuteMdiLine(const juce::String& line)
{
    const juce::String text = line.trim();
    if (text.isEmpty())
        return;
    // With a listing present its MDI gets the whole trimmed line, a leading slash included, and
    // the branches below are not reached.
    if (ListingPanel* listing = GetShellListing()) {
        listing->Listing().GetMdi().Execute(text);
        return;
    }
    Command* command = theCommand.load();
    if (text.startsWithChar('/')) {
        // For "/Open" the name is "Open". It must equal an entry's translation key or its full
        // name joined with slashes, and upper and lower case count.
        const juce::String name = text.substring(1);
        if (command != nullptr)
            for (const auto& entry : command->Entries())
                if (entry != nullptr && !entry->IsHidden()
                    && (entry->TranslationKey() == name || command->GetFullName(entry->id, "/") == name)) {
                    // The first visible match ends the search, whether or not the command was
                    // enabled, so the line never goes on to the machine as code.
                    command->ExecuteIfEnabled(entry->id);
                    return;
                }
        MainFormHooks::PostLog("MDI: no command " + name);
        return;
    }
    ScriptMachinePort& machine = TheMachineScriptSide();
    // RunCode is tried only when the machine says it can take code; a refusal at either step leads
    // to the same log line.
    if (!machine.CanRunCode() || !machine.RunCode(text, nullptr))
        MainFormHooks::PostLog("MDI: the machine takes no code now: " + text);
}

void ShellTextPort::OpenOrImport(const juce::String& path)
{
    if (ProgramFiles* files = TheProgramFiles())
        files->OpenOrImport(path);
    else
        PartsDetail::NotAvailable("Open " + path);
}

void ShellTextPort::LoadProgramLines(const juce::String& text)
{
    if (ProgramFiles* files = TheProgramFiles())
        files->LoadProgramLines(text);
    else
        PartsDetail::NotAvailable("Program text");
}

// Returns an empty string without a loader. Otherwise it collects the facts and leaves the wording
// to PreviewSummary.
juce::String DescribePreview()
{
    GCode_Loader* loader = PartsDetail::Loader();
    if (loader == nullptr)
        return {};
    PreviewSummary::Facts facts;
    facts.busy = loader->IsBusy();
    const PreviewOutcome outcome = loader->GetOutcome();
    // The error text is taken over only for these two outcomes, so other outcomes carry no problem
    // into the summary.
    if (outcome == PreviewOutcome::Failed || outcome == PreviewOutcome::Aborted)
        facts.problem = loader->GetErrorText();
    // One snapshot is held for all that follows, so that the loaded state, point count, extents
    // and length belong to the same toolpath even if the loader publishes another meanwhile.
    const ToolpathSnapshot snapshot = loader->Snapshot();
    const ToolpathFigures& figures = snapshot->Figures();
    facts.loaded = snapshot->IsLoaded();
    facts.points = snapshot->PointCount();
    facts.lines = figures.lineCount;
    facts.minX = figures.minAll.X;
    facts.maxX = figures.maxAll.X;
    facts.minY = figures.minAll.Y;
    facts.maxY = figures.maxAll.Y;
    facts.minZ = figures.minAll.Z;
    facts.maxZ = figures.maxAll.Z;
    facts.length = figures.totalLength;
    return PreviewSummary::Describe(facts);
}

// A file part.nc with 12 lines gives "part.nc, 12 lines", and one with a single line "part.nc, 1
// line". Lines without a path are named "Program", and an empty program gives an empty string.
juce::String DescribeProgram()
{
    const int lines = theProgram.GetLineCount();
    if (lines <= 0)
        return {};
    const juce::String path = theProgram.GetPath();
    const juce::String name = path.isNotEmpty() ? juce::File(path).getFileName() : juce::String("Program");
    return name + ", " + juce::String(lines) + (lines == 1 ? " line" : " lines");
}

// Only assigns the seams, so it can run before the window, the command object or the operations
// exist. A later installer or caller may replace an entry, because the last assignment counts.
void Install(ShellParts::Parts& parts)
{
    parts.describeView = &DescribePreview;
    parts.describeListing = &DescribeProgram;
    parts.makeListing = &MakeShellListing;
    parts.makeEditor = []() -> std::unique_ptr<juce::Component> { return std::make_unique<Form_Editor>(); };
    parts.makeOperations = [](Command& command) -> std::unique_ptr<CommandOperations> {
        return MakeProgramOperations(command, PartsDetail::OtherOperations());
    };
    parts.openOrImport = &PartsDetail::OpenFileNamed;
    parts.makeTextChannel = []() -> std::unique_ptr<CommandTextChannel> {
        return std::make_unique<PartsDetail::ShellTextChannel>();
    };
    // Built anew at each call, so the menu follows the current entries and user-defined scripts.
    // Without a command object it is empty; without operations the sources keep their default for
    // the scripts.
    parts.buildMenu = [](int topIndex) {
        Command* command = theCommand.load();
        if (command == nullptr)
            return juce::PopupMenu();
        MainMenus::Sources sources;
        if (ProgramOperations* operations = TheProgramOperations())
            sources.userDefined = &operations->Scripts().GetUserDefinedScripts();
        return MainMenus::Build(*command, topIndex, sources);
    };
    parts.processText = [](const juce::String& text) { ProcessControlText(text, false); };
    parts.handOverToRunningInstance = [](const std::string& socketPath, const juce::StringArray& arguments,
                                         juce::String* problem) {
        return SendCommandLineToRunningInstance(socketPath, arguments, problem);
    };
}

} // namespace ProgramParts
