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

#include <cstring>

namespace ProgramFileRules {

juce::StringArray WithRecent(juce::StringArray list, const juce::String& path, int size)
{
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
    const void* nul = std::memchr(start, '\0', length);
    if (nul != nullptr)
        for (const unsigned char* p = static_cast<const unsigned char*>(nul); p < start + length; ++p)
            if (!IsBlankByte(*p))
                return "Not a text file (line " + juce::String(line + 1) + " holds a NUL byte)";
    return {};
}

} // namespace

juce::String TextProblem(const void* data, size_t size)
{
    const unsigned char* const bytes = static_cast<const unsigned char*>(data);
    size_t begin = 0;
    int line = 0;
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

ProgramFiles::ProgramFiles(ProgramFilesSetup setup)
    : command(*setup.command), chooser(setup.chooser), imports(setup.imports),
      recent(setup.recentFiles != nullptr ? setup.recentFiles : &theRecentFiles)
{
}

bool ProgramFiles::Busy() const { return command.IsMachineRunning(); }

void ProgramFiles::Refuse(const juce::String& path, const juce::String& reason)
{
    const juce::String text = path.isNotEmpty() ? path + "\n" + reason : reason;
    MainFormHooks::PostLog("Not opened: " + (path.isNotEmpty() ? path + ": " : juce::String()) + reason);
    MainFormHooks::ShowMessage(juce::translate("Error"), text);
    command.RefreshAll();
}

void ProgramFiles::ClearProgram()
{
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (!write.Granted()) {
            MainFormHooks::PostLog("The program was not closed: " + write.Refusal());
            return;
        }
        theInterp.runtime.linesRead = 0;
        theProgram.Clear();
        theProgram.BuildLineIndex();
        theSourceFilePath.Clear();
    }
    if (PreviewPort* preview = command.GetPorts().preview)
        preview->ClearPreview();
}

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
        if (!IsUsableFile(path)) {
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

bool ProgramFiles::OpenGCodeFile(const juce::String& path)
{
    if (Busy())
        return false;
    if (path.isEmpty()) {
        ClearProgram();
        return false;
    }
    const juce::File file = FileOf(path);
    const juce::String full = file.getFullPathName();
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, FileRead::kMaxProgramBytes, bytes, &failure)) {
        Refuse(full, FileRead::Describe(failure, FileRead::kMaxProgramBytes));
        return false;
    }
    const juce::String problem = ProgramFileRules::TextProblem(bytes.getData(), bytes.getSize());
    if (problem.isNotEmpty()) {
        Refuse(full, problem);
        return false;
    }
    if (!ReplaceProgram(bytes.getData(), bytes.getSize(), full))
        return false;
    MainFormHooks::PostLog("Program " + full + " loaded, " + juce::String(theProgram.GetLineCount()) + " lines");
    return true;
}

bool ProgramFiles::ReplaceProgram(const void* data, size_t size, const juce::String& path)
{
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (!write.Granted()) {
            Refuse(path, write.Refusal());
            return false;
        }
        theProgram.Clear();
        if (size > 0 && theProgram.SetText(data, size, path) == 0) {
            theProgram.Clear();
            theProgram.BuildLineIndex();
            theSourceFilePath.Clear();
            Refuse(path, FileRead::Describe(FileRead::Failure::NoMemory, 0));
            if (PreviewPort* preview = command.GetPorts().preview)
                preview->ClearPreview();
            return false;
        }
        theProgram.SetPath(path);
        theProgram.BuildLineIndex();
        theSourceFilePath.Set(path);
    }
    if (PreviewPort* preview = command.GetPorts().preview)
        preview->StartLoading();
    return true;
}

bool ProgramFiles::LoadProgramLines(const juce::String& text)
{
    if (Busy())
        return false;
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
        encoded.writeByte('\n');
    }
    // A program given as text has no path.
    return ReplaceProgram(encoded.getData(), encoded.getDataSize(), {});
}

void ProgramFiles::CloseProgram()
{
    if (Busy())
        return;
    ClearProgram();
}

void ProgramFiles::OpenFile()
{
    if (Busy())
        return;
    const juce::String path = FileChoice::Choose(chooser, command.GetPorts().window, FileKind::Any, {}, false);
    if (path.isEmpty()) {
        command.RefreshAll();
        return;
    }
    OpenOrImport(path);
}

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

void ProgramFiles::OpenLastFile()
{
    if (Busy())
        return;
    if (!recent->isEmpty()) {
        const juce::String entry = (*recent)[0];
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
    SetSettingText(theSettings.fileLastOpen, path);
    *recent = ProgramFileRules::WithRecent(*recent, path, theSettings.fileRecentSize);
    RebuildRecentRows();
}

namespace {
ProgramFiles* theProgramFiles = nullptr;
}

ProgramFiles* TheProgramFiles() { return theProgramFiles; }
void SetTheProgramFiles(ProgramFiles* files) { theProgramFiles = files; }

void ProgramFiles::ProgramLoaded() { AddRecentFile(theSourceFilePath.Get()); }

void ProgramFiles::RebuildRecentRows()
{
    const int size = juce::jmax(0, static_cast<int>(theSettings.fileRecentSize));
    if (recent->size() > size)
        recent->removeRange(size, recent->size());
    for (int i = 0; i < recent->size() && i < CommandId::kRecentFiles.Size(); ++i)
        command.SetDisplayName(CommandId::kRecentFiles.first + i, (*recent)[i]);
}
