#pragma once
// Opening, closing and recent programs: puts a program into theProgram and
// starts its preview, or hands a file that is not G-code to its importer.
//
// A G-code file is read, indexed and checked off the message thread
// (ProgramOpenJob); once it stands, its text is swapped into theProgram in
// one step and its preview starts, and the old text is freed off the message
// thread as well. A newer open, a close, a paste (program text) or an import
// cancels a read that has not finished. The read's progress moves the
// progress bar without covering the window, so Stop, E-stop and the menus
// answer while a big program opens.
//
// The path of the open program has one source: theSourceFilePath, set here
// when a G-code file was read (and by the importers when an import
// succeeds); the recent list, the title and the backup take it from there,
// whole. A file that cannot be used (missing, a folder, FIFO or device, too
// large, not text, unreadable) is refused with a message naming the file
// and the reason, and the program that was open stays open.
//
// Every operation runs on the message thread and, except AddRecentFile, is
// refused silently while the machine is busy.
#include "commands/dispatch/Command.h"
#include "commands/files/FileChooser.h"
#include "commands/files/ProgramOpenJob.h"

#include <juce_core/juce_core.h>

// The importers and the settings import, reached by file kind.
class ImportPort {
public:
    virtual ~ImportPort() = default;
    // The import dialog of a drawing (kinds 2 DXF .. 5 NC drill) for path.
    virtual void ShowImportDialog(int kind, const juce::String& path) = 0;
    // The CSV point list converted without an options dialog.
    virtual void StartCsvImport(const juce::String& path) = 0;
    // Applies a settings file; temporary: for this run only, not written to
    // the profile.
    virtual void ImportSettings(const juce::String& path, bool temporary) = 0;
};

struct ProgramFilesSetup {
    Command* command = nullptr;           // required
    FileChooserPort* chooser = nullptr;   // null: no chooser, File/Open only refreshes
    ImportPort* imports = nullptr;        // null: files of other kinds are refused
    juce::StringArray* recentFiles = nullptr; // null: theRecentFiles
};

class ProgramFiles {
public:
    explicit ProgramFiles(ProgramFilesSetup setup);
    ~ProgramFiles();
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    // Opens or imports one file by its kind.
    void OpenOrImport(const juce::String& path);
    // Starts reading the file as the G-code program (see above); once read
    // it replaces the program and its preview starts, while a file that
    // cannot be used is refused with a message naming it and the program
    // that was open stays. True when the read was started. An empty path
    // closes the program.
    bool OpenGCodeFile(const juce::String& path);
    // A read started by OpenGCodeFile has not been taken in yet.
    bool IsOpening() const { return opening != 0; }
    // Stops such a read; the program stays as it is.
    void CancelOpen();
    // The text, split at "\r\n", "\n" or "\r", becomes the program (no path)
    // and its preview starts. A line longer than the interpreter reads is
    // refused with its number, and the old program stays. Empty text closes.
    bool LoadProgramLines(const juce::String& text);
    void CloseProgram();
    // File/Open ...: the chooser, then OpenOrImport.
    void OpenFile();
    // Entry n of the recent list; a missing one is dropped from the list.
    void OpenRecentFile(int n);
    // Entry 0 of the recent list, unless it is a settings file.
    void OpenLastFile();
    // A program loaded or an import finished: its path goes to the front of
    // the recent list and into fileLastOpen. An empty path does nothing.
    void AddRecentFile(const juce::String& path);
    // The main form's "program loaded" and "import finished": adds the open
    // program's source path to the recent list.
    void ProgramLoaded();

    juce::StringArray& RecentFiles() { return *recent; }
    // The recent list cut to the size the settings allow, and the File menu's
    // recent rows named after its entries: after the list or the settings
    // changed.
    void RebuildRecentRows();

private:
    bool Busy() const;
    void Refuse(const juce::String& path, const juce::String& reason);
    void ClearProgram();
    // The read text (indexed, with its path; empty: none) becomes the program
    // and its preview starts; false, with the reason shown, when the program
    // could not be replaced.
    bool ReplaceProgram(std::unique_ptr<Interpreter::LineListCls> text, const juce::String& path);
    // The outcome of a read, on the message thread.
    void FinishOpen(ProgramOpenJob::Outcome outcome);

    Command& command;
    FileChooserPort* chooser;
    ImportPort* imports;
    juce::StringArray* recent;
    ProgramOpenJob opener;
    uint64_t opening = 0; // ticket of the read whose outcome is awaited; 0 none
    // What the reads' posted outcomes find; reset before this object goes.
    std::shared_ptr<ProgramFiles*> self;
};

// The files part of the program's operations object while it exists (null
// before and after it): what the shell opens dropped files, command lines and
// the control protocol's files with, and what the main form's "program
// loaded" reaches. Message thread only.
ProgramFiles* TheProgramFiles();
void SetTheProgramFiles(ProgramFiles* files);

namespace ProgramFileRules {

// The longest line the interpreter reads, in bytes.
inline constexpr int kLineLimit = 511;

// Recent list after path was added: every equal entry (case-sensitive)
// removed, path at the front, at most size entries.
juce::StringArray WithRecent(juce::StringArray list, const juce::String& path, int size);

// Why bytes are not a program text, empty when they are: a NUL followed by
// anything but blanks on its line means a binary file.
juce::String TextProblem(const void* data, size_t size);
// The same for an indexed text, line by line; shouldStop (may be empty) is
// asked every few thousand lines, and a stopped check answers empty.
juce::String LinesProblem(const Interpreter::LineListCls& text, const std::function<bool()>& shouldStop);

} // namespace ProgramFileRules
