#include "interpreter/ProgramWrite.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Reader {
    ProgramWriteHooks::BeginFn begin = nullptr;
    ProgramWriteHooks::EndFn end = nullptr;
    void* user = nullptr;
};

// The writers' lock: held by one thread at a time, any number of times over
// (scopes nest), waited for with a time-out; and the reader it guards, which
// changes only while nobody holds it.
class Writers {
public:
    // False when another thread held it for all of timeoutMs; depth tells
    // how often this thread holds it now.
    bool Acquire(int timeoutMs, int& depth)
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(lock);
        if (!freed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                            [&] { return holds == 0 || owner == self; }))
            return false;
        owner = self;
        depth = ++holds;
        return true;
    }
    void ReleaseOnce()
    {
        {
            const std::lock_guard<std::mutex> guard(lock);
            if (--holds == 0)
                owner = std::thread::id();
        }
        freed.notify_all();
    }
    // The reader as it stands while this thread holds the lock.
    Reader Current()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return reader;
    }
    // Waits (without end: nobody holds the lock for long) until no other
    // thread holds it, then sets the reader.
    void Replace(const Reader& newReader, bool onlyIfUser, void* user)
    {
        const std::thread::id self = std::this_thread::get_id();
        std::unique_lock<std::mutex> guard(lock);
        freed.wait(guard, [&] { return holds == 0 || owner == self; });
        if (!onlyIfUser || reader.user == user)
            reader = newReader;
    }

private:
    std::mutex lock;
    std::condition_variable freed;
    std::thread::id owner;
    int holds = 0;
    Reader reader;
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
    const int wait = timeoutMs > 0 ? timeoutMs : 0;
    int depth = 0;
    if (!writers.Acquire(wait, depth)) {
        refusal = "Another change of the program is still under way";
        return;
    }
    outermost = depth == 1;
    if (outermost) {
        const Reader reader = writers.Current();
        if (reader.begin != nullptr && !reader.begin(reader.user, wait)) {
            refusal = "The program preview did not stop in time";
            writers.ReleaseOnce();
            outermost = false;
            return;
        }
    }
    granted = true;
}

ProgramWriteScope::~ProgramWriteScope()
{
    if (!granted)
        return;
    Writers& writers = TheWriters();
    if (outermost) {
        const Reader reader = writers.Current();
        if (reader.end != nullptr)
            reader.end(reader.user, static_cast<int>(then));
    }
    writers.ReleaseOnce();
}

namespace ProgramWriteHooks {

void Install(BeginFn begin, EndFn end, void* user)
{
    TheWriters().Replace(Reader{begin, end, user}, false, nullptr);
}

void Remove(void* user)
{
    TheWriters().Replace(Reader{}, true, user);
}

} // namespace ProgramWriteHooks
