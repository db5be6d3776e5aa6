#pragma once
// Reading a program file off the message thread. A big program (hundreds of
// megabytes, millions of lines) takes seconds to read, index and check; the
// window must keep answering meanwhile (Stop and E-stop above all), so
// ProgramOpenJob does that work on a thread of its own ("ProgramOpen") into
// a store of its own, and hands the finished store to a function that posts
// it to the message thread, where it is swapped into theProgram at once
// (LineListCls::Swap).
//
// One read at a time: Start stops the read still running, whose result is
// then never delivered; Cancel stops it without a new one. The stores it is
// handed by Dispose (an old program, a read nobody wants any more) are freed
// on a thread of their own too, since giving back a big text's pages takes
// a while.
//
// Start, Cancel and Dispose are called from one thread (the message
// thread); the destructor stops every thread it started, each wait bounded.
#include "interpreter/LineList.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class ProgramOpenJob {
public:
    // What a read came to.
    struct Outcome {
        uint64_t ticket = 0;  // the Start that asked for it
        juce::String path;    // the file's full path
        // The text, read and indexed, with the path; null when refused.
        std::unique_ptr<Interpreter::LineListCls> text;
        juce::String problem; // why the file is no program; empty when read
    };
    // The share of the file read, 0 to 1, at most every 100 ms; on the job's
    // thread.
    using Progress = std::function<void(double fraction)>;
    // The outcome, on the job's thread; never for a read that was stopped.
    using Done = std::function<void(Outcome outcome)>;

    // Bound of each wait for a thread at destruction.
    static constexpr int kStopTimeoutMs = 30000;

    ProgramOpenJob();
    ~ProgramOpenJob();
    ProgramOpenJob(const ProgramOpenJob&) = delete;
    ProgramOpenJob& operator=(const ProgramOpenJob&) = delete;

    // Starts reading file; the read still running is stopped. The ticket of
    // this read (never 0).
    uint64_t Start(const juce::File& file, Progress progress, Done done);
    // Stops the running read, if any.
    void Cancel();
    // The ticket of the newest read still wanted; 0 after Cancel.
    uint64_t Wanted() const { return wanted.load(std::memory_order_acquire); }

    // Frees text on another thread.
    void Dispose(std::unique_ptr<Interpreter::LineListCls> text);

    // Waits until every thread it started has ended (reads and frees); false
    // when timeoutMs passed first. For tests and tools.
    bool WaitUntilIdle(int timeoutMs);

    // Reads and checks a file in the calling thread, as a job does: the
    // outcome (ticket 0); shouldStop is asked between chunks and line
    // batches. For the job's thread and for tests.
    static Outcome Read(const juce::File& file, const Progress& progress, const std::function<bool()>& shouldStop);

private:
    class Worker;

    void Launch(std::function<void(Worker&)> body, const char* name, bool isRead);
    void ReapFinished();

    std::atomic<uint64_t> wanted{0};
    uint64_t lastTicket = 0;
    std::mutex workersLock;
    std::vector<std::unique_ptr<Worker>> workers; // guarded by workersLock
    Worker* reader = nullptr;                     // the running read, guarded by workersLock
};
