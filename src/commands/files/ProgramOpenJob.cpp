/*
 * Runs program reads and the freeing of old texts on worker threads, which stay in one list until
 * they have ended. Start cancels the current read, takes a new ticket and launches Read on a
 * worker; the outcome is passed on if that ticket is still the wanted one. The list and the reader
 * pointer are shared under workersLock, and ended workers are taken out at the next launch or by
 * an idle wait.
 */
#include "commands/files/ProgramOpenJob.h"

#include "commands/files/ProgramFiles.h"
#include "core/FileRead.h"

#include <algorithm>

// One piece of work on a thread of its own; it ends when its body returns.
class ProgramOpenJob::Worker : public juce::Thread {
public:
    Worker(const char* name, std::function<void(Worker&)> work) : juce::Thread(name), body(std::move(work)) {}
    ~Worker() override
    {
        // Every body looks at the stop between chunks, so it ends promptly;
        // a thread is never killed, since that would leave locks held.
        signalThreadShouldExit();
        if (!waitForThreadToExit(kStopTimeoutMs))
            waitForThreadToExit(-1);
    }

    void run() override { body(*this); }

private:
    std::function<void(Worker&)> body;
};

ProgramOpenJob::ProgramOpenJob() = default;

ProgramOpenJob::~ProgramOpenJob()
{
    Cancel();
    // The list is moved out under the lock and the waiting happens without it. All threads are
    // signalled before the first wait, so they wind down together instead of one after another.
    std::vector<std::unique_ptr<Worker>> ending;
    {
        const std::lock_guard<std::mutex> guard(workersLock);
        ending.swap(workers);
        reader = nullptr;
    }
    for (auto& worker : ending)
        worker->signalThreadShouldExit();
    // Each worker's destructor waits for its thread, bounded.
    ending.clear();
}

void ProgramOpenJob::ReapFinished()
{
    // Declared outside the locked block, so the destructors of the ended workers run after
    // workersLock is released.
    std::vector<std::unique_ptr<Worker>> finished;
    {
        const std::lock_guard<std::mutex> guard(workersLock);
        for (auto it = workers.begin(); it != workers.end();) {
            if (!(*it)->isThreadRunning()) {
                // reader is a plain pointer into the list; it is cleared before its worker goes,
                // so Cancel cannot signal a destroyed thread.
                if (it->get() == reader)
                    reader = nullptr;
                finished.push_back(std::move(*it));
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void ProgramOpenJob::Launch(std::function<void(Worker&)> body, const char* name, bool isRead)
{
    ReapFinished();
    auto worker = std::make_unique<Worker>(name, std::move(body));
    Worker* const started = worker.get();
    {
        const std::lock_guard<std::mutex> guard(workersLock);
        workers.push_back(std::move(worker));
        if (isRead)
            reader = started;
    }
    started->startThread(juce::Thread::Priority::normal);
}

uint64_t ProgramOpenJob::Start(const juce::File& file, Progress progress, Done done)
{
    Cancel();
    const uint64_t ticket = ++lastTicket;
    // Stored before the thread starts: the new read compares its ticket with this value and would
    // otherwise take itself for stopped.
    wanted.store(ticket, std::memory_order_release);
    Launch(
        [this, ticket, file, progress = std::move(progress), done = std::move(done)](Worker& self) {
            // Either sign ends the read. If ticket 4 is running when Start is called again, wanted
            // goes to 0 and then to 5, so read 4 sees a difference even while read 5 is already
            // under way.
            const auto stopped = [&] { return self.threadShouldExit() || Wanted() != ticket; };
            Outcome outcome = Read(file, progress, stopped);
            outcome.ticket = ticket;
            if (!stopped())
                done(std::move(outcome));
        },
        "ProgramOpen", true);
    return ticket;
}

void ProgramOpenJob::Cancel()
{
    wanted.store(0, std::memory_order_release);
    const std::lock_guard<std::mutex> guard(workersLock);
    if (reader != nullptr)
        reader->signalThreadShouldExit();
    // Only the pointer is forgotten. The thread may still be finishing its chunk, and its worker
    // stays in the list until it is reaped.
    reader = nullptr;
}

void ProgramOpenJob::Dispose(std::unique_ptr<Interpreter::LineListCls> text)
{
    if (text == nullptr)
        return;
    // std::function needs a copyable callable, and a lambda holding a unique_ptr is not one, so
    // the text travels in a shared_ptr.
    std::shared_ptr<Interpreter::LineListCls> held(std::move(text));
    Launch([held](Worker&) mutable { held.reset(); }, "ProgramFree", false);
}

// Polls every 2 ms. The threads are looked at before the clock, so a timeout of 0 (or a negative
// one, taken as 0) still answers true when nothing is running.
bool ProgramOpenJob::WaitUntilIdle(int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(std::max(timeoutMs, 0));
    for (;;) {
        bool running = false;
        {
            const std::lock_guard<std::mutex> guard(workersLock);
            for (const auto& worker : workers)
                running = running || worker->isThreadRunning();
        }
        if (!running) {
            ReapFinished();
            return true;
        }
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep(2);
    }
}

ProgramOpenJob::Outcome ProgramOpenJob::Read(const juce::File& file, const Progress& progress,
                                             const std::function<bool()>& shouldStop)
{
    Outcome outcome;
    outcome.path = file.getFullPathName();
    auto text = std::make_unique<Interpreter::LineListCls>();
    // At least 1, so an empty file does not lead to a division by zero in the progress.
    const double size = static_cast<double>(std::max<int64_t>(file.getSize(), 1));
    juce::uint32 lastPost = juce::Time::getMillisecondCounter();
    const auto onChunk = [&](int64_t bytesRead) {
        const juce::uint32 now = juce::Time::getMillisecondCounter();
        // The unsigned difference stays right when the millisecond counter wraps. With 512 of 2048
        // bytes read the share is 0.25; the cap at 1.0 covers a file that grew after its size was
        // taken.
        if (progress && now - lastPost >= 100) {
            lastPost = now;
            progress(std::min(1.0, static_cast<double>(bytesRead) / size));
        }
        return !shouldStop();
    };
    FileRead::Failure failure = FileRead::Failure::None;
    const int64_t bytes = text->LoadFile(outcome.path, &failure, FileRead::kMaxProgramBytes, onChunk);
    // A negative count without a stated reason is reported as a file that cannot be opened, so a
    // failed load always carries a problem text.
    if (bytes < 0 || failure != FileRead::Failure::None) {
        outcome.problem = FileRead::Describe(failure == FileRead::Failure::None ? FileRead::Failure::CannotOpen : failure,
                                             FileRead::kMaxProgramBytes);
        return outcome;
    }
    if (shouldStop())
        return outcome;
    // The index stops with the thread; an empty count of a text that has
    // bytes means the memory ran out.
    const int lines = text->BuildLineIndex();
    if (lines < 0 || shouldStop())
        return outcome;
    // An empty file has 0 lines and 0 bytes, so it passes this test and goes on to the line check.
    if (lines == 0 && bytes > 0) {
        outcome.problem = FileRead::Describe(FileRead::Failure::NoMemory, 0);
        return outcome;
    }
    outcome.problem = ProgramFileRules::LinesProblem(*text, shouldStop);
    // LinesProblem answers empty for a good text and for a stopped check alike, so the stop is
    // asked once more before the text is handed over.
    if (outcome.problem.isEmpty() && !shouldStop()) {
        text->SetPath(outcome.path);
        outcome.text = std::move(text);
    }
    return outcome;
}
