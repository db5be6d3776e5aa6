#include "converters/threads/ConverterThreads.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/ProgramWrite.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <condition_variable>
#include <memory>
#include <new>
#include <vector>

#include <malloc.h>

namespace {

// Every converter thread object, for the one-import-at-a-time rule and the
// stop at shutdown.
struct Registry {
    std::mutex lock;
    std::vector<ImportThread*> imports;
    std::vector<ExportThread*> exports;
};

Registry& Threads()
{
    static Registry registry;
    return registry;
}

std::atomic<bool> startsRefused{false};

// Held by an import while it converts and replaces theProgram: two importers
// never write the program (or run an import script) at the same time.
class ImportSlot {
public:
    // Waits at most timeoutMs for the slot; true when it was taken.
    bool Take(int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(lock);
        if (!freed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [this] { return !busy; }))
            return false;
        busy = true;
        return true;
    }

    void Give()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            busy = false;
        }
        freed.notify_one();
    }

    static ImportSlot& Get()
    {
        static ImportSlot slot;
        return slot;
    }

private:
    std::mutex lock;
    std::condition_variable freed;
    bool busy = false;
};

template <typename T>
void Register(std::vector<T*> Registry::*list, T* item)
{
    const std::lock_guard<std::mutex> guard(Threads().lock);
    (Threads().*list).push_back(item);
}

template <typename T>
void Unregister(std::vector<T*> Registry::*list, T* item)
{
    const std::lock_guard<std::mutex> guard(Threads().lock);
    auto& items = Threads().*list;
    items.erase(std::remove(items.begin(), items.end(), item), items.end());
}

// Waits for each thread in turn, sharing one deadline; true when all ended.
template <typename T>
bool WaitAll(const std::vector<T*>& threads, juce::uint32 deadline)
{
    bool allEnded = true;
    for (T* thread : threads) {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        const int remaining = deadline > now ? static_cast<int>(deadline - now) : 0;
        if (!thread->waitForThreadToExit(std::max(remaining, 1)))
            allEnded = false;
    }
    return allEnded;
}

} // namespace

// ---- Imports

ImportThread::ImportThread(const juce::String& threadName) : juce::Thread(threadName)
{
    Register(&Registry::imports, this);
}

ImportThread::~ImportThread()
{
    StopBeforeDestruction();
    Unregister(&Registry::imports, this);
}

void ImportThread::StopBeforeDestruction()
{
    stopThread(kStopTimeoutMs);
}

ImportThread::Result ImportThread::LastResult() const
{
    const juce::ScopedLock guard(resultLock);
    return result;
}

void ImportThread::PostProgress(double fraction)
{
    const juce::uint32 now = juce::Time::getMillisecondCounter();
    if (now - lastProgressMs > kProgressIntervalMs) {
        lastProgressMs = now;
        MainForm_Progress_CB(fraction);
    }
}

void ImportThread::PostMessages(const std::vector<juce::String>& messages)
{
    for (const juce::String& message : messages) {
        MainFormHooks::PostLog(getThreadName() + ": " + message);
        leftOut.push_back(message);
    }
}

juce::String ImportThread::LeftOutWarning(const std::vector<juce::String>& items)
{
    if (items.empty())
        return {};
    juce::String text = "The import left out what it does not build:";
    for (const juce::String& item : items)
        text += "\n" + item;
    return text;
}

std::vector<juce::String> ImportThread::LeftOutComment(const std::vector<juce::String>& items)
{
    std::vector<juce::String> lines;
    if (items.empty())
        return lines;
    lines.push_back(";  Left out by the import:");
    for (const juce::String& item : items) {
        // One program line each, whatever the converter's text holds.
        juce::String line = ";  - ";
        for (const juce::juce_wchar c : item)
            line += c < 0x20 ? juce::juce_wchar(' ') : c;
        lines.push_back(line);
    }
    return lines;
}

namespace {

constexpr int kProgramLineBytes = 511; // what the interpreter reads of a line

// The error for a line longer than a program line holds: line `number`
// (from 1) of `length` bytes.
juce::String LongLineError(int number, size_t length)
{
    return "Line " + juce::String(number) + " of the imported program has " +
           juce::String(static_cast<juce::int64>(length)) + " characters, more than the " +
           juce::String(kProgramLineBytes) + " a program line holds";
}

// The number (from 1) and length of the first line of the text longer than a
// program line holds; 0 when there is none. A line ends at "\n", "\r\n"
// or a lone '\r', as the program store cuts it.
int FirstLongLine(const char* data, size_t size, size_t& length)
{
    int number = 1;
    for (size_t start = 0; start < size; ++number) {
        const void* newline = std::memchr(data + start, '\n', size - start);
        const size_t lineEnd = newline != nullptr ? static_cast<size_t>(static_cast<const char*>(newline) - data) : size;
        const void* ret = std::memchr(data + start, '\r', lineEnd - start);
        const size_t end = ret != nullptr ? static_cast<size_t>(static_cast<const char*>(ret) - data) : lineEnd;
        if (end - start > static_cast<size_t>(kProgramLineBytes)) {
            length = end - start;
            return number;
        }
        const bool crlf = end + 1 < size && data[end] == '\r' && data[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    return 0;
}

// The staged program as one text, with the comment lines after its opening
// "%" line (or first, when it has none); null when memory ran out. A staged
// line longer than a program line holds is named in error instead. The text
// lies in huge pages of `arena`: faulting in a large text page by page costs
// more than writing it.
const char* ProgramWithComment(const Interpreter::LineListCls& staged, const std::vector<juce::String>& comment,
                               Interpreter::Detail::PageArena& arena, size_t& size, juce::String& error)
{
    // The comment lines as the store encodes and cuts lines it is given.
    auto encoded = std::make_unique<Interpreter::LineListCls>();
    for (const juce::String& line : comment)
        if (encoded->AddString(line) <= 0)
            return nullptr;
    const auto stagedBytes = static_cast<size_t>(staged.GetTotalBytes());
    const auto commentBytes = static_cast<size_t>(encoded->GetTotalBytes());
    const size_t capacity = stagedBytes + commentBytes + 1;
    char* const text = arena.Reserve(capacity, capacity);
    if (text == nullptr)
        return nullptr;
    {
        juce::MemoryOutputStream stream(text, capacity);
        if (!staged.WriteText(stream) || stream.getDataSize() != stagedBytes)
            return nullptr;
    }
    size_t length = 0;
    if (const int line = FirstLongLine(text, stagedBytes, length)) {
        error = LongLineError(line, length);
        return nullptr;
    }
    size = stagedBytes + commentBytes;
    arena.Commit(size);
    if (commentBytes == 0)
        return text;
    const bool opening = stagedBytes >= 2 && text[0] == '%' && (text[1] == '\n' || text[1] == '\r');
    const size_t at = !opening ? 0 : text[1] == '\r' && stagedBytes > 2 && text[2] == '\n' ? 3 : 2;
    std::memmove(text + at + commentBytes, text + at, stagedBytes - at);
    juce::MemoryOutputStream lines(text + at, commentBytes);
    if (!encoded->WriteText(lines) || lines.getDataSize() != commentBytes)
        return nullptr;
    return text;
}

} // namespace

bool ImportThread::StoreStaged(Interpreter::LineListCls& staged, juce::String& error)
{
    // Indexed where it was written, the staged text becomes the program by
    // an exchange: no copy of it is made, however long it is.
    const int lines = staged.BuildLineIndex();
    if (lines < 0) {
        error = "The import was stopped";
        return false;
    }
    if (lines == 0 && staged.GetTotalBytes() > 0) {
        error = "Out of memory: the imported program could not be stored";
        return false;
    }
    // The index knows its longest line: only a text with a line too long is
    // looked through for the first one.
    const bool tooLong = staged.GetLongestLineLength() > kProgramLineBytes;
    for (int i = 0; tooLong && i < lines; ++i) {
        const std::string_view line = staged.GetLineView(i);
        if (line.size() > static_cast<size_t>(kProgramLineBytes)) {
            error = LongLineError(i + 1, line.size());
            return false;
        }
    }
    // Stops a running preview and previews the new program afterwards.
    ProgramWriteScope write(ProgramWriteScope::Then::Preview);
    if (!write.Granted()) {
        error = write.Refusal();
        return false;
    }
    theProgram.Clear();
    theProgram.Swap(staged);
    return true;
}

bool ImportThread::Commit(Interpreter::LineListCls& staged, juce::String& error)
{
    // theProgram is replaced only by a text it can hold and the interpreter
    // can read, so that a refused program never costs the loaded one.
    const std::vector<juce::String> comment = LeftOutComment(leftOut);
    if (comment.empty())
        return StoreStaged(staged, error);
    // The comment lines go after the opening "%" line: the text is made
    // again with them.
    Interpreter::Detail::PageArena arena;
    size_t size = 0;
    const char* const text = ProgramWithComment(staged, comment, arena, size, error);
    if (text == nullptr) {
        if (error.isEmpty())
            error = "Out of memory while the program was written";
        return false;
    }
    // Stops a running preview and previews the new program afterwards.
    ProgramWriteScope write(ProgramWriteScope::Then::Preview);
    if (!write.Granted()) {
        error = write.Refusal();
        return false;
    }
    staged.Clear(); // its memory is needed for the new program
    // The staged chunks came from the heap: given back to the system now,
    // the text is not held three times over while it is stored.
    malloc_trim(0);
    theProgram.Clear();
    if (size > 0 && theProgram.SetText(text, size) <= 0) {
        theProgram.Clear();
        theProgram.BuildLineIndex();
        write.SetThen(ProgramWriteScope::Then::ClearPreview);
        error = "Out of memory: the imported program could not be stored";
        return false;
    }
    theProgram.BuildLineIndex();
    return true;
}

void ImportThread::run()
{
    MainForm_Progress_CB(100);
    lastProgressMs = juce::Time::getMillisecondCounter();
    sourcePath.clear();
    leftOut.clear();
    juce::String error;
    bool ok = false;
    if (!ImportSlot::Get().Take(kStopTimeoutMs)) {
        error = "Another import is still running";
    } else {
        try {
            auto staged = std::make_unique<Interpreter::LineListCls>();
            ok = Convert(*staged, error);
            if (ok && threadShouldExit()) {
                ok = false;
                error = "The import was stopped";
            }
            // What the conversion built and freed goes back to the system
            // before the program is stored, so that the two never add up.
            malloc_trim(0);
            if (ok)
                ok = Commit(*staged, error);
            if (ok)
                theSourceFilePath.Set(sourcePath);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = "Out of memory";
        }
        ImportSlot::Get().Give();
    }
    MainForm_Progress_CB(0);
    if (!ok && error.isEmpty())
        error = "The import failed";
    const juce::String warning = ok ? LeftOutWarning(leftOut) : juce::String();
    {
        const juce::ScopedLock guard(resultLock);
        result.state = ok ? static_cast<int>(MainFormState::ImportFinished) : static_cast<int>(MainFormState::ImportFailed);
        result.error = ok ? juce::String() : error;
        result.warning = warning;
    }
    if (!ok)
        MainFormHooks::PostLog(getThreadName() + ": " + error);
    MainForm_State_CB(ok ? static_cast<int>(MainFormState::ImportFinished) : static_cast<int>(MainFormState::ImportFailed),
                      ok ? warning : error);
    notify();
}

bool StartImportThread(ImportThread& thread, const std::function<void()>& copyIn, int stopTimeoutMs)
{
    if (startsRefused.load())
        return false;
    std::vector<ImportThread*> running;
    {
        const std::lock_guard<std::mutex> guard(Threads().lock);
        for (ImportThread* import : Threads().imports)
            if (import->isThreadRunning())
                running.push_back(import);
    }
    for (ImportThread* import : running) {
        import->signalThreadShouldExit();
        import->notify();
    }
    const juce::uint32 deadline =
        juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(std::max(stopTimeoutMs, 0));
    if (!WaitAll(running, deadline)) {
        MainForm_State_CB(static_cast<int>(MainFormState::ImportFailed), "The previous import could not be stopped");
        return false;
    }
    if (copyIn)
        copyIn();
    return thread.startThread(juce::Thread::Priority::normal);
}

// ---- Exports

ExportThread::ExportThread(const juce::String& threadName) : juce::Thread(threadName)
{
    Register(&Registry::exports, this);
}

ExportThread::~ExportThread()
{
    StopBeforeDestruction();
    Unregister(&Registry::exports, this);
}

void ExportThread::StopBeforeDestruction()
{
    stopThread(ImportThread::kStopTimeoutMs);
}

void ExportThread::SetTarget(const juce::String& path)
{
    const juce::ScopedLock guard(targetLock);
    target = path;
}

juce::String ExportThread::GetTarget() const
{
    const juce::ScopedLock guard(targetLock);
    return target;
}

void ExportThread::SetCompletionHook(CompletionHook hook)
{
    const juce::ScopedLock guard(targetLock);
    completion = std::move(hook);
}

juce::String ExportThread::LastError() const
{
    const juce::ScopedLock guard(targetLock);
    return lastError;
}

double ExportThread::ChordTolerance() const
{
    return theSettings.displayResolution;
}

bool ExportThread::OnSegment(void* user, int line, const double position[kAxisCount], int kind, double feed)
{
    return static_cast<ExportThread*>(user)->Segment(line, position, kind, feed);
}

bool ExportThread::StartRun()
{
    const juce::ScopedLock guard(targetLock);
    if (isThreadRunning())
        return false;
    runTarget = target;
    runCompletion = completion;
    return startThread(juce::Thread::Priority::normal);
}

void ExportThread::run()
{
    juce::String path;
    CompletionHook hook;
    {
        const juce::ScopedLock guard(targetLock);
        path = runTarget;
        hook = runCompletion;
    }
    bool success = false;
    juce::String failure;
    if (OpenTarget(path)) {
        MainForm_Progress_CB(100);
        const ExportPassResult pass = RunExportInterpreterPass(&ExportThread::OnSegment, this, ChordTolerance(), this);
        success = pass.Succeeded();
        FinishOutput(success);
        // The file then holds only the first passes of those loops.
        if (success && pass.loopsCut > 0)
            MainFormHooks::PostLog(getThreadName() + ": " + juce::String(pass.loopsCut) +
                                   " loop(s) cut after " + juce::String(theSettings.displayLoopLimit) +
                                   " passes (the loop limit); the export holds only those passes");
        const juce::String outputError = OutputError();
        if (outputError.isNotEmpty()) {
            success = false;
            failure = outputError;
        } else if (!success) {
            failure = pass.errorText.isNotEmpty() ? pass.errorText
                      : pass.code == 2            ? juce::String("The export was stopped")
                                                  : juce::String("The program could not be run");
        }
    } else {
        failure = OutputError();
        if (failure.isEmpty())
            failure = "Cannot write " + path;
    }
    MainForm_Progress_CB(0);
    {
        const juce::ScopedLock guard(targetLock);
        lastError = failure;
    }
    lastSuccess.store(success);
    if (!success)
        MainFormHooks::PostLog(getThreadName() + ": " + failure.trim());
    notify();
    if (hook)
        hook(success);
}

bool StartExportThread(ExportThread& thread, const juce::String& target, ExportThread::CompletionHook hook)
{
    if (startsRefused.load() || theProgram.GetLineCount() <= 0)
        return false;
    thread.SetTarget(target);
    thread.SetCompletionHook(hook ? std::move(hook) : [](bool) {});
    return thread.StartRun();
}

// ---- The private interpreter pass

ExportPassResult RunExportInterpreterPass(Interpreter::SegmentCallback callback, void* user, double chordTolerance,
                                          const juce::Thread* thread)
{
    ExportPassResult out;
    const juce::ScopedReadLock programGuard(theProgram.GetLock());
    auto interp = std::make_unique<Interpreter::InterpCls>();
    int code = interp->Init(&theProgram, &theInterp.setup, &theInterp.runtime);
    interp->segmentCallback = callback;
    interp->segmentUser = user;
    interp->chordTolerance = chordTolerance;
    auto stopWanted = [thread] { return thread != nullptr && thread->threadShouldExit(); };

    if (code == 0) {
        Interpreter::InterpSetup& setup = interp->setup;
        // A private pass: every run option off.
        setup.PrepareOffMachineRun();
        setup.optionalBlock = 0;
        setup.machinePositions = 0;
        setup.commentCommands = 0;
        setup.runScripts = 0;
        setup.loopLimit = theSettings.displayLoopLimit;
        interp->runtime.linesRead = 0;
        interp->runtime.loopLimitHits = 0;

        while ((code = interp->ScanLine()) == 0) {
            if (stopWanted()) {
                code = 2;
                break;
            }
        }
        if (code == -1) {
            interp->Reset();
            code = interp->exec.Cmd_Program_Begin();
            while (code == 0) {
                if (stopWanted()) {
                    code = 2;
                    break;
                }
                code = interp->ProcessLine();
            }
            interp->exec.Cmd_Program_End(code);
        }
    }
    out.code = code;
    out.errorText = interp->GetErrorText();
    out.loopsCut = interp->runtime.loopLimitHits;
    return out;
}

// ---- Shutdown

bool StopConverterThreads(int timeoutMs)
{
    startsRefused.store(true);
    std::vector<juce::Thread*> all;
    {
        const std::lock_guard<std::mutex> guard(Threads().lock);
        all.insert(all.end(), Threads().imports.begin(), Threads().imports.end());
        all.insert(all.end(), Threads().exports.begin(), Threads().exports.end());
    }
    for (juce::Thread* thread : all) {
        thread->signalThreadShouldExit();
        thread->notify();
    }
    return WaitAll(all, juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(std::max(timeoutMs, 0)));
}

void AllowConverterStarts()
{
    startsRefused.store(false);
}
