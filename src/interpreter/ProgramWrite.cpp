#include "interpreter/ProgramWrite.h"

#include <chrono>
#include <mutex>

namespace {

struct Reader {
    ProgramWriteHooks::BeginFn begin = nullptr;
    ProgramWriteHooks::EndFn end = nullptr;
    void* user = nullptr;
};

// The writers' lock, recursive so that scopes nest on one thread, and the
// reader it guards: the reader changes only while no scope is open.
struct Writers {
    std::recursive_timed_mutex lock;
    Reader reader;   // guarded by lock
    int depth = 0;   // open scopes of the thread that holds lock
};

Writers& TheWriters()
{
    static Writers writers;
    return writers;
}

} // namespace

ProgramWriteScope::ProgramWriteScope(Then thenAction, int timeoutMs) : then(thenAction)
{
    Writers& writers = TheWriters();
    if (!writers.lock.try_lock_for(std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0))) {
        refusal = "Another change of the program is still under way";
        return;
    }
    outermost = writers.depth == 0;
    if (outermost && writers.reader.begin != nullptr &&
        !writers.reader.begin(writers.reader.user, timeoutMs > 0 ? timeoutMs : 0)) {
        refusal = "The program preview did not stop in time";
        writers.lock.unlock();
        outermost = false;
        return;
    }
    ++writers.depth;
    granted = true;
}

ProgramWriteScope::~ProgramWriteScope()
{
    if (!granted)
        return;
    Writers& writers = TheWriters();
    --writers.depth;
    if (outermost && writers.reader.end != nullptr)
        writers.reader.end(writers.reader.user, static_cast<int>(then));
    writers.lock.unlock();
}

namespace ProgramWriteHooks {

void Install(BeginFn begin, EndFn end, void* user)
{
    Writers& writers = TheWriters();
    const std::lock_guard<std::recursive_timed_mutex> guard(writers.lock);
    writers.reader = Reader{begin, end, user};
}

void Remove(void* user)
{
    Writers& writers = TheWriters();
    const std::lock_guard<std::recursive_timed_mutex> guard(writers.lock);
    if (writers.reader.user == user)
        writers.reader = Reader{};
}

} // namespace ProgramWriteHooks
