/*
 * Takes a drawing from a file path to program lines in stages: the bytes are loaded under a size
 * limit, parsed into a Dxf2GCode object, refused when no path came out, and only then written as a
 * program. The worker runs the same chain through Convert, adding progress and stop handling by
 * way of the callback. A stage that fails fills the error text and ends the chain, so the later
 * stages do not run.
 */
#include "converters/dxf/Dxf2GCodeThread.h"

#include "converters/dxf/CadProgram.h"
#include "converters/dxf/Dxf2GCode.h"
#include "converters/dxf/DxfReader.h"
#include "core/FileRead.h"

bool LoadDrawingFile(const juce::String& path, juce::int64 maxBytes, juce::MemoryBlock& bytes, juce::String& error)
{
    // A relative path becomes the empty File, which the next test refuses, so nothing is looked up
    // against the current directory.
    const juce::File file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
    if (file == juce::File() || !file.existsAsFile()) {
        error = "Unable to open file " + path;
        return false;
    }
    if (file.getSize() > maxBytes) {
        error = "The file is larger than " + juce::String(maxBytes / (1024 * 1024)) + " MB: " + path;
        return false;
    }
    // Only a regular file is read: a FIFO would block the import and a
    // device would never end it (both report a size of 0).
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, maxBytes, bytes, &failure)) {
        error = (failure == FileRead::Failure::NotRegular ? "Not a regular file: " : "Unable to read file ") + path;
        return false;
    }
    return true;
}

namespace {

// Why a drawing read without error gave no path: the file is empty, or
// holds no entity that draws outside its blocks (what it left out named).
juce::String DrawsNothing(std::string_view text, const std::vector<juce::String>& leftOut)
{
    if (text.find_first_not_of(" \t\r\n") == std::string_view::npos)
        return "The DXF file is empty";
    juce::String reason = "The DXF file draws nothing: no point, line, arc, circle, ellipse, polyline or spline "
                          "outside its block definitions, and no insert of a block that holds one";
    reason += ImportMessages::LeftOutClause(leftOut);
    return reason;
}

} // namespace

bool ConvertDxfText(std::string_view text, const ImportCADOptions& options, Interpreter::LineListCls& program,
                    juce::String& error, std::vector<juce::String>* messages, const CadProgress& progress)
{
    auto importer = std::make_unique<Dxf2GCode>();
    const bool read = DxfReader::Read(text, *importer, error, progress);
    // Copied before the result is looked at, so the caller also gets the messages of a read that
    // failed.
    if (messages != nullptr)
        *messages = importer->Messages();
    if (!read)
        return false;
    if (importer->Writer().CountPaths() == 0) {
        error = DrawsNothing(text, importer->Messages());
        return false;
    }
    return WriteCadProgram(importer->Writer(), options, program, error);
}

bool ConvertDxf(const ImportCADOptions& options, Interpreter::LineListCls& program, juce::String& error,
                std::vector<juce::String>* messages, const CadProgress& progress)
{
    juce::MemoryBlock bytes;
    if (!LoadDrawingFile(options.FileName, DxfReader::kMaxFileBytes, bytes, error))
        return false;
    // The view borrows the memory of bytes, which must therefore outlive the conversion below.
    const std::string_view text(static_cast<const char*>(bytes.getData()), bytes.getSize());
    return ConvertDxfText(text, options, program, error, messages, progress);
}

bool Dxf2GCodeThread::Convert(Interpreter::LineListCls& staged, juce::String& error)
{
    const ImportCADOptions job = options;
    std::vector<juce::String> messages;
    // One callback serves both directions: it posts the fraction and, by returning false after a
    // stop request, makes the read fail.
    const bool ok = ConvertDxf(job, staged, error, &messages, [this](double fraction) {
        PostProgress(fraction);
        return !StopRequested();
    });
    PostMessages(messages);
    // Set only on success; a failed import leaves the source path alone, though its messages are
    // posted.
    if (ok)
        SetSourcePath(job.FileName);
    return ok;
}

Dxf2GCodeThread& TheDxf2GCodeThread()
{
    static Dxf2GCodeThread thread;
    return thread;
}

bool StartDxf2GCode(const ImportCADOptions& options)
{
    Dxf2GCodeThread& thread = TheDxf2GCodeThread();
    // The options are copied inside the callback rather than here, since a Convert still running
    // may be reading them.
    return StartImportThread(thread, [&] { thread.options.CopyFrom(options); });
}
