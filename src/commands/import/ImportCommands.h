#pragma once
// The import and export commands of the File menu (106 .. 115) and the
// import dialogs they and "File/Open ..." show.
//
// Import: the chooser (kind by command), then for G-code the program's own
// open, for CSV the converter at once, and for drawings the options dialog
// (Form_DlgCAD, Form_DlgGerber, Form_DlgNCDrill) in a modal, not resizable
// window titled "Korvander Import", centred on the screen. The command
// returns while the dialog is open; its completion (Run...Import) stores the
// options into theSettings on OK and, unless the machine is busy by then,
// starts the converter thread on a copy of the record. Cancel and the
// window's close button change nothing. The converter replaces theProgram
// only when the import succeeds: a file it refuses leaves the open program
// as it was, and the main form shows the reason.
//
// Export: with a preview loaded, the chooser (save); G-code is written
// through a temporary file renamed over the target once it is complete, the
// other formats by their exporter threads in the same way. An existing
// target therefore stays whole until the new file replaces it; a failure is
// shown in a message and the target is untouched.
//
// Every command is refused silently while the machine is busy. Message
// thread only; at most one import dialog is open at a time.
#include "converters/options/ImportOptions.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MyDocumentWindow;

struct ImportCommandsSetup {
    // The command layer's file chooser: the full path of a file of kind for
    // opening (save false) or saving, empty when cancelled. Empty: nothing
    // is ever chosen.
    std::function<juce::String(int kind, bool save)> chooseFile;
    // Loads a file as the G-code program ("File/Import G-Code ..."). Empty:
    // nothing happens.
    std::function<void(const juce::String& path)> openGCodeFile;
    // The machine-busy rule. Empty: theCommand's IsMachineRunning (never
    // busy without a command object).
    std::function<bool()> machineBusy;
    // A program preview is loaded. Empty: the command object's preview port.
    std::function<bool()> previewLoaded;
    // Refreshes the command states and toolbar buttons. Empty: theCommand's
    // RefreshAll.
    std::function<void()> refreshAll;
};

class ImportCommands {
public:
    static constexpr const char* kWindowTitle = "Korvander Import";
    static constexpr const char* kExportErrorTitle = "Korvander Export";

    explicit ImportCommands(ImportCommandsSetup setup = {});
    ~ImportCommands();
    ImportCommands(const ImportCommands&) = delete;
    ImportCommands& operator=(const ImportCommands&) = delete;

    // 106 G-code, 107 DXF, 108 PLT/HPGL, 109 Gerber, 110 NC drill, 111 CSV.
    void Import(int commandId);
    // 112 G-code, 113 DXF, 114 CSV, 115 STL.
    void Export(int commandId);

    // The options dialog of a drawing: kind 2 DXF, 3 PLT/HPGL, 4 Gerber, 5
    // NC drill (what "File/Open ..." hands a file of those kinds to).
    void ShowImportDialog(int kind, const juce::String& path);
    void ShowDxfImportDialog(const juce::String& path) { ShowImportDialog(2, path); }
    void ShowHpglImportDialog(const juce::String& path) { ShowImportDialog(3, path); }
    void ShowGerberImportDialog(const juce::String& path) { ShowImportDialog(4, path); }
    void ShowNCDrillImportDialog(const juce::String& path) { ShowImportDialog(5, path); }
    // A CSV point list, converted without an options dialog.
    void StartCsvImport(const juce::String& path);

    // The completions of the dialogs: result 2 stores the record into
    // theSettings and starts its converter unless the machine is busy; 1 and
    // 0 change nothing.
    void RunDxfImport(int result, const ImportCADOptions& record);
    void RunHpglImport(int result, const ImportCADOptions& record);
    void RunGerberImport(int result, const ImportGerberOptions& record);
    void RunNCDrillImport(int result, const ImportNCDrillOptions& record);

    // The window of the open import dialog; null when none is open.
    MyDocumentWindow* OpenDialogWindow() const;

    // Writes theProgram's text byte for byte to target through a temporary
    // file renamed into place; why it failed, empty when it did not.
    static juce::String WriteProgramFile(const juce::String& target);

private:
    bool Busy() const;
    bool PreviewLoaded() const;
    void RefreshAll() const;
    template <typename Record, typename Dialog>
    void ShowDialog(const juce::String& path, std::shared_ptr<Record> record,
                    void (ImportCommands::*run)(int, const Record&));
    void StartExport(int commandId, const juce::String& path);

    ImportCommandsSetup setup;
    juce::Component::SafePointer<juce::Component> window;
    // Lets a dialog's completion tell whether this object still exists.
    std::shared_ptr<bool> alive;
};

// The import commands of the running program: what the command layer's
// operations call for 106 .. 115 and for files of kinds 2 to 6 opened by
// name. InstallImportCommands replaces the setup (the chooser and the
// G-code open of the file commands); until then every member is at its
// default. Message thread only.
ImportCommands& TheImportCommands();
void InstallImportCommands(ImportCommandsSetup setup);
