/*
 * Opens, replaces and closes the program and keeps the recent-files list. G-code is read by
 * opener, which reports back through the message queue to FinishOpen; ReplaceProgram then swaps
 * the text in and starts the preview, while drawings and settings go to imports. The member
 * opening holds the ticket of the read still wanted, 0 for none, and an outcome with another
 * ticket is dropped. Entry points do nothing while the machine runs, and the program is changed
 * only inside a granted ProgramWriteScope. Old texts go to opener.Dispose.
 */
#include "commands/files/ProgramFiles.h"

#include "commands/files/FileKinds.h"
#include "commands/table/CommandIds.h"
#include "core/CodePage.h"
#include "core/TextLines.h"
#include "core/FileRead.h"
#include "hooks/MainFormHooks.h"
#include "interpreter/Interp.h"
#include "interpreter/LineList.h"
#include "interpreter/ProgramWrite.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <juce_events/juce_events.h>

#include <cstring>

namespace ProgramFileRules {

// Puts path at the front and removes its earlier copies, so it appears once. With a, b, c, adding
// b at size 2 gives b, a. Paths are compared exactly, and a size of 0 or less gives an empty list.
juce::StringArray WithRecent(juce::StringArray list, const juce::String& path, int size)
{
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int i = list.size(); --i >= 0;)
        if (list[i] == path)
            list.remove(i);
    list.insert(0, path);
    list.removeRange(juce::jmax(0, size), list.size());
    return list;
}

namespace {

bool IsBlankByte(unsigned char c) { return c == ' ' || c == '\t' || c == '\0'; }

// The length limit of line `line` (from 0): the first line may carry a
// UTF-8 byte-order mark, which the reader skips.
size_t LineLimit(const unsigned char* start, size_t length, int line)
{
    // The mark's three bytes come on top of the limit, so the first line may hold as much text as
    // the others.
    if (line == 0 && length >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF)
        return static_cast<size_t>(kLineLimit) + 3;
    return static_cast<size_t>(kLineLimit);
}

// Why one line (without its end) cannot be read, empty when it can.
juce::String LineProblem(const unsigned char* start, size_t length, int line)
{
    if (length > LineLimit(start, length, line))
        return "Line " + juce::String(line + 1) + " is too long (more than " + juce::String(kLineLimit)
               + " bytes)";
    // A NUL is accepted when only blanks or further NULs follow it to the end of the line, as in
    // padding. "G0", NUL, space passes; "G0", NUL, "X1" is refused.
    const void* nul = std::memchr(start, '\0', length);
    if (nul != nullptr)
        for (const unsigned char* p = static_cast<const unsigned char*>(nul); p < start + length; ++p)
            if (!IsBlankByte(*p))
                return "Not a text file (line " + juce::String(line + 1) + " holds a NUL byte)";
    return {};
}

} // namespace

// Checks raw bytes line by line and returns the first problem, empty when there is none. LF, CR
// and CR LF each end one line, so the line numbers in the messages count all three.
juce::String TextProblem(const void* data, size_t size)
{
    const unsigned char* const bytes = static_cast<const unsigned char*>(data);
    size_t begin = 0;
    int line = 0;
    // i runs up to size itself, so that a last line without a line end is checked too; the i <
    // size test keeps that step from reading past the data.
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const juce::String problem = LineProblem(bytes + begin, i - begin, line);
        if (problem.isNotEmpty())
            return problem;
        if (i + 1 < size && bytes[i] == '\r' && bytes[i + 1] == '\n')
            ++i;
        begin = i + 1;
        ++line;
    }
    return {};
}

juce::String LinesProblem(const Interpreter::LineListCls& text, const std::function<bool()>& shouldStop)
{
    const int count = text.GetLineCount();
    for (int line = 0; line < count; ++line) {
        if ((line & 8191) == 0 && shouldStop && shouldStop())
            return {};
        const std::string_view bytes = text.GetLineView(line);
        const juce::String problem =
            LineProblem(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), line);
        if (problem.isNotEmpty())
            return problem;
    }
    return {};
}

} // namespace ProgramFileRules

namespace {

// A path as the user gave it, made full; relative paths count from the
// working directory.
juce::File FileOf(const juce::String& path)
{
    if (juce::File::isAbsolutePath(path))
        return juce::File(path);
    return juce::File::getCurrentWorkingDirectory().getChildFile(path);
}

bool IsUsableFile(const juce::String& path)
{
    return path.isNotEmpty() && FileOf(path).existsAsFile();
}

} // namespace

// setup.command must not be null, as it is dereferenced here. The self pointer exists to be
// watched through weak pointers: queued outcomes test it before they touch this object.
ProgramFiles::ProgramFiles(ProgramFilesSetup setup)
    : command(*setup.command), chooser(setup.chooser), imports(setup.imports),
      recent(setup.recentFiles != nullptr ? setup.recentFiles : &theRecentFiles),
      self(std::make_shared<ProgramFiles*>(this))
{
}

ProgramFiles::~ProgramFiles()
{
    // Outcomes posted from now on find nobody.
    self.reset();
    opener.Cancel();
}

bool ProgramFiles::Busy() const { return command.IsMachineRunning(); }

// Reports in the log on one line and in a message box on two, then refreshes the command states.
// An empty path, as for pasted text, leaves only the reason.
void ProgramFiles::Refuse(const juce::String& path, const juce::String& reason)
{
    const juce::String text = path.isNotEmpty() ? path + "\n" + reason : reason;
    MainFormHooks::PostLog("Not opened: " + (path.isNotEmpty() ? path + ": " : juce::String()) + reason);
    MainFormHooks::ShowMessage(juce::translate("Error"), text);
    command.RefreshAll();
}

// Swaps an empty program in. If the write is refused, text, path and preview all stay as they
// were. The inner block ends the write scope before the preview is cleared.
void ProgramFiles::ClearProgram()
{
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (!write.Granted()) {
            MainFormHooks::PostLog("The program was not closed: " + write.Refusal());
            return;
        }
        theInterp.runtime.linesRead = 0;
        // The old text is freed elsewhere: giving a big one back takes a while.
        auto old = std::make_unique<Interpreter::LineListCls>();
        theProgram.Swap(*old);
        // The swapped-in list is new, so its line index is built before the scope ends.
        theProgram.BuildLineIndex();
        theSourceFilePath.Clear();
        opener.Dispose(std::move(old));
    }
    if (PreviewPort* preview = command.GetPorts().preview)
        preview->ClearPreview();
}

void ProgramFiles::CancelOpen()
{
    if (opening == 0)
        return;
    // Clearing the ticket is what makes FinishOpen drop an outcome that is already queued.
    opening = 0;
    opener.Cancel();
    MainForm_LoadProgress_CB(0.0);
}

// Sends a file by its extension to the importer or to OpenGCodeFile. Classify returns Any for
// unlisted extensions, so those take the default branch.
void ProgramFiles::OpenOrImport(const juce::String& path)
{
    if (Busy())
        return;
    const int kind = FileKind::Classify(path);
    switch (kind) {
    case FileKind::Dxf:
    case FileKind::Hpgl:
    case FileKind::Gerber:
    case FileKind::NcDrill:
    case FileKind::Csv:
    case FileKind::Settings: {
        // An import replaces the program: a read still under way would
        // replace it again afterwards.
        CancelOpen();
        if (!IsUsableFile(path)) {
            // Something that exists but is no plain file, such as a folder, gets a different
            // reason from a missing path.
            Refuse(path, FileRead::Describe(FileOf(path).exists() ? FileRead::Failure::NotRegular
                                                                     : FileRead::Failure::NotFound,
                                            0));
            return;
        }
        if (imports == nullptr) {
            Refuse(path, "This kind of file cannot be imported here");
            return;
        }
        const juce::String full = FileOf(path).getFullPathName();
        if (kind == FileKind::Csv)
            imports->StartCsvImport(full);
        else if (kind == FileKind::Settings)
            imports->ImportSettings(full, true);
        else
            imports->ShowImportDialog(kind, full);
        return;
    }
    default:
        OpenGCodeFile(path);
        return;
    }
}

// True means only that a read was started; success or failure comes later in FinishOpen. An empty
// path closes the program and returns false.
bool ProgramFiles::OpenGCodeFile(const juce::String& path)
{
    if (Busy())
        return false;
    CancelOpen();
    if (path.isEmpty()) {
        ClearProgram();
        return false;
    }
    // The callback holds a weak pointer instead of this, because the object may be gone when the
    // outcome arrives.
    const std::weak_ptr<ProgramFiles*> target = self;
    MainForm_LoadProgress_CB(0.0);
    opening = opener.Start(
        FileOf(path), [](double fraction) { MainForm_LoadProgress_CB(fraction); },
        [target](ProgramOpenJob::Outcome outcome) {
            // callAsync takes a std::function, which must be copyable, while the outcome owns its
            // text and can only be moved; the shared pointer bridges the two. The call is queued,
            // not run at once, so on the message thread opening is set before FinishOpen runs.
            auto held = std::make_shared<ProgramOpenJob::Outcome>(std::move(outcome));
            juce::MessageManager::callAsync([target, held] {
                if (const auto files = target.lock())
                    (*files)->FinishOpen(std::move(*held));
            });
        });
    return true;
}

// Takes the result of a read on the message thread. The ticket test comes first, so that a stale
// outcome neither resets the newer read's ticket and progress nor shows an error.
void ProgramFiles::FinishOpen(ProgramOpenJob::Outcome outcome)
{
    // A newer open, a close or a paste came in between: this read is not
    // wanted any more.
    if (outcome.ticket != opening) {
        opener.Dispose(std::move(outcome.text));
        return;
    }
    opening = 0;
    MainForm_LoadProgress_CB(0.0);
    // Tested again because the machine may have started while the file was being read.
    if (Busy()) {
        MainFormHooks::PostLog("Not opened while the machine runs: " + outcome.path);
        opener.Dispose(std::move(outcome.text));
        return;
    }
    if (outcome.text == nullptr) {
        Refuse(outcome.path, outcome.problem);
        return;
    }
    if (ReplaceProgram(std::move(outcome.text), outcome.path))
        MainFormHooks::PostLog("Program " + outcome.path + " loaded, " + juce::String(theProgram.GetLineCount())
                               + " lines");
}

// The single way a new text becomes the program; text must not be null. On a refusal the open
// program stays and the new text is disposed of. The preview starts loading only after the write
// scope has ended.
bool ProgramFiles::ReplaceProgram(std::unique_ptr<Interpreter::LineListCls> text, const juce::String& path)
{
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (!write.Granted()) {
            Refuse(path, write.Refusal());
            opener.Dispose(std::move(text));
            return false;
        }
        theProgram.Swap(*text);
        theProgram.SetPath(path);
        theSourceFilePath.Set(path);
    }
    // text holds the old program now.
    opener.Dispose(std::move(text));
    if (PreviewPort* preview = command.GetPorts().preview)
        preview->StartLoading();
    return true;
}

// Makes a program from text, as OpenGCodeFile does from a file, but at once: true means it is
// already in place. Empty text closes the program.
bool ProgramFiles::LoadProgramLines(const juce::String& text)
{
    if (Busy())
        return false;
    CancelOpen();
    if (text.isEmpty()) {
        ClearProgram();
        return false;
    }
    // Encoded first, so that a line the interpreter cannot read refuses the
    // whole text before the open program is touched.
    const juce::StringArray lines = SplitTextLines(text);
    juce::MemoryOutputStream encoded;
    // One byte more than a line may hold: a line that fills it is too long.
    char buffer[ProgramFileRules::kLineLimit + 2];
    for (int i = 0; i < lines.size(); ++i) {
        const int length = StringToCodePage(lines[i], buffer);
        if (length > ProgramFileRules::kLineLimit) {
            Refuse({}, "Line " + juce::String(i + 1) + " is too long (more than "
                           + juce::String(ProgramFileRules::kLineLimit) + " bytes)");
            return false;
        }
        encoded.write(buffer, static_cast<size_t>(length));
        // Each line gets its own LF, the last one too, whatever line ends the text had.
        encoded.writeByte('\n');
    }
    // A program given as text has no path.
    auto program = std::make_unique<Interpreter::LineListCls>();
    if (program->SetText(encoded.getData(), encoded.getDataSize()) == 0 || program->BuildLineIndex() <= 0) {
        Refuse({}, FileRead::Describe(FileRead::Failure::NoMemory, 0));
        return false;
    }
    return ReplaceProgram(std::move(program), {});
}

void ProgramFiles::CloseProgram()
{
    if (Busy())
        return;
    CancelOpen();
    ClearProgram();
}

void ProgramFiles::OpenFile()
{
    if (Busy())
        return;
    // The kind Any offers all filters; what happens to the file is decided afterwards by its
    // extension. OpenOrImport tests Busy again, since the machine may have started while the
    // chooser was open.
    const juce::String path = FileChoice::Choose(chooser, command.GetPorts().window, FileKind::Any, {}, false);
    if (path.isEmpty()) {
        command.RefreshAll();
        return;
    }
    OpenOrImport(path);
}

// n counts from 0. An entry whose file is gone is taken off the list instead of being reported as
// an error.
void ProgramFiles::OpenRecentFile(int n)
{
    if (Busy())
        return;
    if (n < 0 || n >= recent->size()) {
        command.RefreshAll();
        return;
    }
    const juce::String entry = (*recent)[n];
    if (!IsUsableFile(entry)) {
        recent->remove(n);
        RebuildRecentRows();
        command.RefreshAll();
        return;
    }
    OpenOrImport(FileOf(entry).getFullPathName());
}

// Looks at the newest entry only and does not fall back to an older one. Unlike OpenRecentFile, it
// leaves a missing file on the list.
void ProgramFiles::OpenLastFile()
{
    if (Busy())
        return;
    if (!recent->isEmpty()) {
        const juce::String entry = (*recent)[0];
        // Settings has the highest kind number, so the comparison lets the other kinds through and
        // keeps a settings file from being applied here.
        if (IsUsableFile(entry) && FileKind::Classify(entry) < FileKind::Settings) {
            OpenOrImport(FileOf(entry).getFullPathName());
            return;
        }
    }
    command.RefreshAll();
}

void ProgramFiles::AddRecentFile(const juce::String& path)
{
    if (path.isEmpty())
        return;
    // StartLocation reads this setting, so the next chooser can start in this file's folder.
    SetSettingText(theSettings.fileLastOpen, path);
    *recent = ProgramFileRules::WithRecent(*recent, path, theSettings.fileRecentSize);
    RebuildRecentRows();
}

namespace {
// Not owned: whoever sets it has to reset it before the object is destroyed. It is null until
// then, so callers test it.
ProgramFiles* theProgramFiles = nullptr;
}

ProgramFiles* TheProgramFiles() { return theProgramFiles; }
void SetTheProgramFiles(ProgramFiles* files) { theProgramFiles = files; }

// A program given as text has an empty path, which AddRecentFile ignores.
void ProgramFiles::ProgramLoaded() { AddRecentFile(theSourceFilePath.Get()); }

void ProgramFiles::RebuildRecentRows()
{
    // The setting may have shrunk since the list was filled, so the list is cut here too. Entry i
    // names command first + i, and entries beyond the command range stay on the list without a
    // row.
    const int size = juce::jmax(0, static_cast<int>(theSettings.fileRecentSize));
    if (recent->size() > size)
        recent->removeRange(size, recent->size());
    for (int i = 0; i < recent->size() && i < CommandId::kRecentFiles.Size(); ++i)
        command.SetDisplayName(CommandId::kRecentFiles.first + i, (*recent)[i]);
}
