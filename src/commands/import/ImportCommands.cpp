/*
 * Runs the File menu's imports and exports: it checks that the machine is idle, gets a path from
 * the chooser and hands the work to a converter or exporter, or writes the G-code itself. Drawings
 * go from Import through ShowImportDialog and ShowDialog to a Run...Import completion, which
 * starts the converter after the dialog has closed. The machine may start while a chooser or
 * dialog is open, so converters and exporters start only after a further busy test. Hooks in setup
 * take precedence over the global command object.
 */
#include "commands/import/ImportCommands.h"

#include "app/windows/MyDocumentWindow.h"
#include "commands/dispatch/Command.h"
#include "commands/import/rules/ImportCommandRules.h"
#include "converters/csv/CSV2GCodeThread.h"
#include "converters/drill/NCDrill.h"
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/export/ExportFile.h"
#include "converters/export/GCode2CSV.h"
#include "converters/export/GCode2Dxf.h"
#include "converters/export/GCode2STL.h"
#include "converters/gerber/Gerber2GCode.h"
#include "converters/hpgl/HPGL2GCode.h"
#include "dialogs/import/ImportDialogs.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/LineList.h"

#include <memory>

using namespace ImportCommandRules;

ImportCommands::ImportCommands(ImportCommandsSetup commandSetup)
    : setup(std::move(commandSetup)), alive(std::make_shared<bool>(true))
{
}

// A dialog may still be open when this object goes. Clearing the flag makes its completion return
// without calling into the destroyed object.
ImportCommands::~ImportCommands()
{
    *alive = false;
}

// A hook decides alone when it is set; otherwise the global command object is asked, and without
// one the machine counts as idle.
bool ImportCommands::Busy() const
{
    if (setup.machineBusy)
        return setup.machineBusy();
    const Command* command = theCommand.load();
    return command != nullptr && command->IsMachineRunning();
}

bool ImportCommands::PreviewLoaded() const
{
    if (setup.previewLoaded)
        return setup.previewLoaded();
    const Command* command = theCommand.load();
    return command != nullptr && command->GetPorts().preview != nullptr && command->GetPorts().preview->IsLoaded();
}

void ImportCommands::RefreshAll() const
{
    if (setup.refreshAll)
        setup.refreshAll();
    else if (Command* command = theCommand.load())
        command->RefreshAll();
}

void ImportCommands::Import(int commandId)
{
    const int kind = ImportFileKind(commandId);
    if (kind == 0 || Busy())
        return;
    const juce::String path = setup.chooseFile ? setup.chooseFile(kind, false) : juce::String();
    if (!IsImportableFile(path)) {
        RefreshAll();
        return;
    }
    if (kind == kGCode) {
        // Whatever its extension: the file is the program.
        if (setup.openGCodeFile)
            setup.openGCodeFile(path);
    } else if (kind == kCsv) {
        StartCsvImport(path);
    } else {
        ShowImportDialog(kind, path);
    }
}

// Callable directly as well as from Import, so it makes its own busy test; after Import this
// catches a machine started while the chooser was open.
void ImportCommands::StartCsvImport(const juce::String& path)
{
    if (Busy())
        return;
    StartCSV2GCode(path);
}

// Returns while the dialog is still open; run, the member that fits the record's type, is called
// when it closes. The dialog works on a reference to the record, so the shared_ptr held by the
// completion must keep the record alive until then.
template <typename Record, typename Dialog>
void ImportCommands::ShowDialog(const juce::String& path, std::shared_ptr<Record> record,
                                void (ImportCommands::*run)(int, const Record&))
{
    // The dialog edits the record; the completion owns it.
    auto* documentWindow = new MyDocumentWindow(new Dialog(*record), false, false, 0, 0, false);
    documentWindow->setName(kWindowTitle);
    // The title names the file being imported, not the program loaded now.
    documentWindow->SetShownPath(path);
    documentWindow->setVisible(true);
    // A SafePointer becomes null when the window is deleted, so the next dialog can open without a
    // reset here.
    window = documentWindow;
    // The completion captures this as a plain pointer and may use it only after owner has shown
    // that the object still exists.
    std::weak_ptr<bool> owner = alive;
    documentWindow->enterModalState(true, juce::ModalCallbackFunction::create([this, owner, record, run](int result) {
                                        const std::shared_ptr<bool> living = owner.lock();
                                        if (living != nullptr && *living)
                                            (this->*run)(result, *record);
                                    }),
                                    false);
}

// While a dialog is open or the machine is busy, a request is dropped without a message.
void ImportCommands::ShowImportDialog(int kind, const juce::String& path)
{
    if (Busy() || window != nullptr)
        return;
    switch (kind) {
    case kDxf:
    case kHpgl:
        // DXF and HPGL share the record and the dialog; the file type and the completion tell them
        // apart.
        ShowDialog<ImportCADOptions, Form_DlgCAD>(
            path, std::make_shared<ImportCADOptions>(OpenCADOptions(path, CadFileType(kind))),
            kind == kDxf ? &ImportCommands::RunDxfImport : &ImportCommands::RunHpglImport);
        break;
    case kGerber:
        ShowDialog<ImportGerberOptions, Form_DlgGerber>(
            path, std::make_shared<ImportGerberOptions>(OpenGerberOptions(path)), &ImportCommands::RunGerberImport);
        break;
    case kNcDrill:
        ShowDialog<ImportNCDrillOptions, Form_DlgNCDrill>(
            path, std::make_shared<ImportNCDrillOptions>(OpenNCDrillOptions(path)), &ImportCommands::RunNCDrillImport);
        break;
    default:
        break;
    }
}

MyDocumentWindow* ImportCommands::OpenDialogWindow() const
{
    return dynamic_cast<MyDocumentWindow*>(window.getComponent());
}

// theProgram is not cleared before a start: the converter replaces it only
// when the import succeeds, so a refused file keeps the open program.
void ImportCommands::RunDxfImport(int result, const ImportCADOptions& record)
{
    // Busy is asked when the dialog closes, not when it opened, so a machine started meanwhile
    // keeps the converter from starting. The other three completions do the same with their own
    // converters.
    if (CloseImportOptions(result, record, !Busy()))
        StartDxf2GCode(record);
}

void ImportCommands::RunHpglImport(int result, const ImportCADOptions& record)
{
    if (CloseImportOptions(result, record, !Busy()))
        StartHPGL2GCode(record);
}

void ImportCommands::RunGerberImport(int result, const ImportGerberOptions& record)
{
    if (CloseImportOptions(result, record, !Busy()))
        StartGerber2GCode(record);
}

void ImportCommands::RunNCDrillImport(int result, const ImportNCDrillOptions& record)
{
    if (CloseImportOptions(result, record, !Busy()))
        StartNCDrill2GCode(record);
}

void ImportCommands::Export(int commandId)
{
    const int kind = ExportFileKind(commandId);
    if (kind == 0 || Busy())
        return;
    if (!PreviewLoaded()) {
        RefreshAll();
        return;
    }
    const juce::String path = setup.chooseFile ? setup.chooseFile(kind, true) : juce::String();
    if (Busy() || path.isEmpty())
        return;
    // G-code is written at once on the calling thread and its error is known here; the other
    // formats report through a hook when their thread is done.
    if (kind == kGCode) {
        const juce::String error = WriteProgramFile(path);
        if (error.isNotEmpty())
            MainFormHooks::ShowMessage(kExportErrorTitle, error);
        return;
    }
    StartExport(commandId, path);
}

// Picks the exporter object and its start function by format; an unknown format does nothing. The
// hook keeps the exporter's pointer and runs after this method may have returned, so the exporter
// must outlive the export.
void ImportCommands::StartExport(int commandId, const juce::String& path)
{
    const juce::String format = ExportFormat(commandId);
    ExportThread* thread = nullptr;
    bool (*start)(const juce::String&, ExportThread::CompletionHook) = nullptr;
    if (format == "dxf") {
        thread = &TheGCode2Dxf();
        start = &StartGCode2Dxf;
    } else if (format == "csv") {
        thread = &TheGCode2CSV();
        start = &StartGCode2CSV;
    } else if (format == "stl") {
        thread = &TheGCode2STL();
        start = &StartGCode2STL;
    } else {
        return;
    }
    // The hook runs on the exporter's thread once the file is in place or
    // the export failed; the message is opened on the message thread.
    const bool started = start(path, [thread](bool success) {
        if (!success)
            MainFormHooks::ShowMessage(kExportErrorTitle, thread->LastError());
    });
    // A refused start stays silent when the program has no lines; otherwise the user learns that
    // the file was not written.
    if (!started && theProgram.GetLineCount() > 0)
        MainFormHooks::ShowMessage(kExportErrorTitle, "An export of this kind is still running; nothing was written to " +
                                                          path + ".");
}

juce::String ImportCommands::WriteProgramFile(const juce::String& target)
{
    juce::String error;
    std::unique_ptr<ExportFile> file = ExportFile::OpenPath(target, error);
    if (file == nullptr)
        return error.isNotEmpty() ? error : "Cannot write " + target;
    const bool written = theProgram.WriteText(file->Stream());
    // Finish is called after a failed write too and is told the outcome, because only a complete
    // file may replace the target.
    const juce::String finishError = file->Finish(written);
    // A failed write is reported first, with the reason from Finish added if there is one;
    // otherwise the text from Finish is the result, empty on success.
    if (!written)
        return "Cannot write " + target + (finishError.isNotEmpty() ? ": " + finishError : juce::String());
    return finishError;
}

namespace {

std::unique_ptr<ImportCommands>& Installed()
{
    static std::unique_ptr<ImportCommands> commands;
    return commands;
}

} // namespace

ImportCommands& TheImportCommands()
{
    std::unique_ptr<ImportCommands>& commands = Installed();
    if (commands == nullptr)
        commands = std::make_unique<ImportCommands>();
    return *commands;
}

// The new object is built before the old one is destroyed. The old one's destructor drops the
// answer of a dialog still open, and references taken earlier from TheImportCommands are no longer
// valid.
void InstallImportCommands(ImportCommandsSetup setup)
{
    Installed() = std::make_unique<ImportCommands>(std::move(setup));
}
