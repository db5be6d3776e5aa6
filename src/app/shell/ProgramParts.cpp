#include "app/shell/ProgramParts.h"

#include "hooks/MainFormHooks.h"
#include "app/shell/Application.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/MainMenus.h"
#include "app/shell/MainWindow.h"
#include "app/windows/ShellParts.h"
#include "app/windows/rules/PreviewSummary.h"
#include "commands/backup/BackupCommand.h"
#include "commands/dispatch/Command.h"
#include "commands/help/HelpCommands.h"
#include "commands/machine/MachineSide.h"
#include "commands/scripts/MachineScriptOperations.h"
#include "commands/scripts/MachineScriptSide.h"
#include "commands/scripts/MachineScripts.h"
#include "panels/editor/Form_Editor.h"
#include "panels/listing/ListingPanel.h"
#include "commands/text/CommandLineHandover.h"
#include "commands/text/ControlChannel.h"
#include "commands/text/ProgramText.h"
#include "dialogs/camera/CameraParts.h"
#include "interpreter/LineList.h"
#include "settings_ui/apply/SettingsCommands.h"
#include "interpreter/ProgramWrite.h"
#include "settings/SettingsIO.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/loader/PreviewPortAdapter.h"

#include <memory>

namespace ProgramParts {

namespace PartsDetail {

// ---- The control socket: the text protocol's actions reach the window
// while it is served.

ShellTextPort& TextPort()
{
    static ShellTextPort port;
    return port;
}

// A later start's command line: logged, then handled as the application
// handles every command line.
void HandOverToApplication(const juce::String& commandLine)
{
    juce::MessageManager::callAsync([commandLine] {
        MainFormHooks::PostLog("Command line of a later start: " + commandLine);
        if (auto* application = dynamic_cast<KorvanderApplication*>(juce::JUCEApplicationBase::getInstance()))
            application->anotherInstanceStarted(commandLine);
    });
}

class ShellTextChannel final : public CommandTextChannel {
public:
    ShellTextChannel()
    {
        ControlSocketChannel::Options options;
        options.handOver = &HandOverToApplication;
        channel = std::make_unique<ControlSocketChannel>(std::move(options));
    }
    ~ShellTextChannel() override { Stop(500); }

    void Start() override
    {
        SetTextShellPort(&TextPort());
        channel->Start();
    }
    void Stop(int timeoutMs) override
    {
        channel->Stop(timeoutMs);
        if (GetTextShellPort() == &TextPort())
            SetTextShellPort(nullptr);
    }

private:
    std::unique_ptr<ControlSocketChannel> channel;
};

// ---- Command operations: the machine scripts' own, the file commands the
// shell can do, help and backup; the rest says it is not there yet.

void NotAvailable(const juce::String& what)
{
    MainFormHooks::PostLog(what + ": not available in this version");
}

juce::String FullName(int id)
{
    const Command* command = theCommand.load();
    return command != nullptr ? command->GetFullName(id, "/") : "Command " + juce::String(id);
}

void OpenFileNamed(const juce::File& file)
{
    if (const auto& open = ShellParts::Get().openOrImport)
        open(file);
}

struct ScriptsHolder {
    std::unique_ptr<MachineScripts> scripts;
};

std::unique_ptr<MachineScripts> MakeScripts(Command& command)
{
    MachineScriptsSetup setup;
    setup.command = &command;
    setup.loadProgram = &OpenFileNamed;
    return std::make_unique<MachineScripts>(setup);
}

GCode_Loader* Loader()
{
    return theGCodeLoader.load();
}

class ShellOperations;
// The operations of the main window while it lives (message thread).
ShellOperations* currentOperations = nullptr;

class ShellOperations final : private ScriptsHolder, public MachineScriptOperations {
public:
    explicit ShellOperations(Command& command)
        : ScriptsHolder{MakeScripts(command)}, MachineScriptOperations(*ScriptsHolder::scripts), command(command),
          backup(MakeBackupSetup())
    {
        for (int n : {2, 3, 4, 5, 6})
            ScriptsHolder::scripts->WriteDefaultMScript(n, false);
        ScriptsHolder::scripts->ReloadUserDefined();
        command.RebuildKeyBindings();
        currentOperations = this;
    }
    ~ShellOperations() override
    {
        if (currentOperations == this)
            currentOperations = nullptr;
    }

    void OpenRecentFile(int index) override
    {
        if (index >= 0 && index < theRecentFiles.size())
            OpenFileNamed(juce::File(theRecentFiles[index]));
    }
    void CloseProgram() override
    {
        if (IsMachineRunning())
            return;
        ProgramWriteScope write(ProgramWriteScope::Then::ClearPreview);
        if (!write.Granted()) {
            MainFormHooks::PostLog("Close: " + write.Refusal());
            return;
        }
        theProgram.Clear();
        theSourceFilePath.Clear();
        command.RefreshAll();
    }
    void OpenFile() override
    {
        const juce::File folder = theRecentFiles.isEmpty() ? juce::File() : juce::File(theRecentFiles[0]).getParentDirectory();
        chooser = std::make_unique<juce::FileChooser>("Open", folder, "*.gcode;*.nc;*.ngc;*.tap;*.cnc;*.txt;*");
        chooser->launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                             [](const juce::FileChooser& chosen) {
                                 if (chosen.getResult() != juce::File())
                                     OpenFileNamed(chosen.getResult());
                             });
    }
    void OpenLastFile() override { OpenRecentFile(0); }
    void PasteProgram() override { LoadProgramText(juce::SystemClipboard::getTextFromClipboard(), "Paste"); }
    void Import(int commandId) override { NotAvailable(FullName(commandId)); }
    void Export(int commandId) override { NotAvailable(FullName(commandId)); }
    juce::String ChooseFile(int kind, const juce::File& folder) override
    {
        return kind == 1001 ? SettingsCommands::ChooseSettingsFile(folder) : juce::String();
    }
    void ImportSettings(const juce::String& path, int mode) override
    {
        SettingsCommands::ImportSettings(path, mode != 0);
    }
    void ExportSettings() override { SettingsCommands::ExportSettings(); }
    void BackupProfile() override { backup.BackupProfile(); }
    void SelectLanguage(int index) override { SettingsCommands::SelectLanguage(index); }

    void ZoomView() override {}
    void ZoomPart() override {}
    void ToggleFollowPosition() override {}
    void CenterZero() override {}
    void ResetWindows() override { NotAvailable("Window reset"); }

    void Start() override { NotAvailable(FullName(230)); }
    void StartLoop() override { NotAvailable("Start loop"); }
    void StartFromSelectedLine() override { NotAvailable("Start from the selected line"); }
    void StartFromBookmarkToBookmark() override { NotAvailable("Start between bookmarks"); }
    void StartFromBeginningToBookmark() override { NotAvailable("Start to a bookmark"); }
    void StartFromBookmarkToEnd() override { NotAvailable("Start from a bookmark"); }

    void ShowCameraOffsetDialog() override { CameraParts::ShowCameraOffsetDialog(); }
    void StartFirmwareUpdate() override { NotAvailable("Firmware update"); }

    void ShowUserManual() override { help.ShowUserManual(); }
    void ShowGCodeManual() override { help.ShowGCodeManual(); }
    void CheckForUpdates() override { help.CheckForUpdates(); }

private:
    static BackupCommandSetup MakeBackupSetup()
    {
        BackupCommandSetup setup;
        setup.chooseTarget = [] {
            juce::FileChooser chooser("Save", {}, "*.zip");
            if (!chooser.browseForFileToSave(true))
                return juce::File();
            return chooser.getResult();
        };
        return setup;
    }

    Command& command;
    HelpCommands help;
    BackupCommand backup;
    std::unique_ptr<juce::FileChooser> chooser;
};

} // namespace PartsDetail

void ShellTextPort::SetMainWindowVisible(bool visible)
{
    if (MainWindow* window = GetMainWindow()) {
        window->setVisible(visible);
        if (visible)
            window->toFront(true);
    }
}

void ShellTextPort::ExecuteMdiLine(const juce::String& line)
{
    const juce::String text = line.trim();
    if (text.isEmpty())
        return;
    if (ListingPanel* listing = GetShellListing()) {
        listing->Listing().GetMdi().Execute(text);
        return;
    }
    Command* command = theCommand.load();
    if (text.startsWithChar('/')) {
        const juce::String name = text.substring(1);
        if (command != nullptr)
            for (const auto& entry : command->Entries())
                if (entry != nullptr && !entry->IsHidden()
                    && (entry->TranslationKey() == name || command->GetFullName(entry->id, "/") == name)) {
                    command->ExecuteIfEnabled(entry->id);
                    return;
                }
        MainFormHooks::PostLog("MDI: no command " + name);
        return;
    }
    ScriptMachinePort& machine = TheMachineScriptSide();
    if (!machine.CanRunCode() || !machine.RunCode(text, nullptr))
        MainFormHooks::PostLog("MDI: the machine takes no code now: " + text);
}

void ShellTextPort::OpenOrImport(const juce::String& path)
{
    PartsDetail::OpenFileNamed(juce::File(path));
}

void ShellTextPort::LoadProgramLines(const juce::String& text)
{
    LoadProgramText(text, "Program text");
}

bool LoadProgramText(const juce::String& text, const juce::String& origin)
{
    if (IsMachineRunning()) {
        MainFormHooks::PostLog(origin + ": not while the machine runs");
        return false;
    }
    const std::string bytes = text.toStdString();
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Preview);
        if (!write.Granted()) {
            MainFormHooks::PostLog(origin + ": " + write.Refusal());
            return false;
        }
        theProgram.Clear();
        theProgram.SetText(bytes.data(), bytes.size());
        theProgram.BuildLineIndex();
        if (theProgram.GetLineCount() == 0)
            write.SetThen(ProgramWriteScope::Then::ClearPreview);
    }
    theSourceFilePath.Clear();
    if (Command* command = theCommand.load())
        command->RefreshAll();
    return true;
}

juce::String DescribePreview()
{
    GCode_Loader* loader = PartsDetail::Loader();
    if (loader == nullptr)
        return {};
    PreviewSummary::Facts facts;
    facts.busy = loader->IsBusy();
    const PreviewOutcome outcome = loader->GetOutcome();
    if (outcome == PreviewOutcome::Failed || outcome == PreviewOutcome::Aborted)
        facts.problem = loader->GetErrorText();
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

juce::String DescribeProgram()
{
    const int lines = theProgram.GetLineCount();
    if (lines <= 0)
        return {};
    const juce::String path = theProgram.GetPath();
    const juce::String name = path.isNotEmpty() ? juce::File(path).getFileName() : juce::String("Program");
    return name + ", " + juce::String(lines) + (lines == 1 ? " line" : " lines");
}

void Install(ShellParts::Parts& parts)
{
    parts.describeView = &DescribePreview;
    parts.describeListing = &DescribeProgram;
    parts.makeListing = &MakeShellListing;
    parts.makeEditor = []() -> std::unique_ptr<juce::Component> { return std::make_unique<Form_Editor>(); };
    parts.makeOperations = [](Command& command) -> std::unique_ptr<CommandOperations> {
        return std::make_unique<PartsDetail::ShellOperations>(command);
    };
    parts.makeTextChannel = []() -> std::unique_ptr<CommandTextChannel> {
        return std::make_unique<PartsDetail::ShellTextChannel>();
    };
    parts.buildMenu = [](int topIndex) {
        Command* command = theCommand.load();
        if (command == nullptr)
            return juce::PopupMenu();
        MainMenus::Sources sources;
        if (PartsDetail::currentOperations != nullptr)
            sources.userDefined = &PartsDetail::currentOperations->Scripts().GetUserDefinedScripts();
        return MainMenus::Build(*command, topIndex, sources);
    };
    parts.processText = [](const juce::String& text) { ProcessControlText(text, false); };
    parts.handOverToRunningInstance = [](const juce::StringArray& arguments, juce::String* problem) {
        return SendCommandLineToRunningInstance(arguments, problem);
    };
}

} // namespace ProgramParts
