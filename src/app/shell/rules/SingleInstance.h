#pragma once
// One running program per user and one per profile. Each rule is an
// exclusive lock (flock) on a file "Korvander.lock" that the program holds
// for as long as it runs: one in the user's runtime folder, the folder of the
// control socket, and one in the profile folder, which a start with another
// environment (another XDG_RUNTIME_DIR or TMPDIR) meets too. A later start
// finds a lock held and hands its command line to the running program
// instead of opening a second window. The operating system drops a lock when
// its process ends, however it ends, so a lock file left behind by a program
// that is gone blocks nothing.
//
// The profile's lock file records where the program that holds it serves
// its control socket (Holder), so that a later start reaches it whatever its
// own environment says.
#include <juce_core/juce_core.h>

#include <string>

namespace SingleInstance {

// The user's runtime folder as the program needs it
// (Platform::PrepareRuntimeFolder: found or made, and private). Empty with
// the reason in *problem when none can be had; *note says why the folder is
// not the usual one when another user took that name first.
juce::File RuntimeFolder(juce::String* problem = nullptr, juce::String* note = nullptr);

// What the holder of a profile's lock records in its lock file.
struct Holder {
    std::string socketPath; // its control socket; empty when unknown
    int processId = 0;      // 0 when unknown
};

// The text of a record, and its reading (unknown lines are skipped, so a
// damaged record reads as unknown values).
juce::String FormatHolder(const Holder& holder);
Holder ParseHolder(const juce::String& text);

class Lock {
public:
    enum class State {
        Held,      // this process holds the lock
        HeldByOther,
        Failed,    // the lock file could not be made or opened
    };

    // Takes the lock of name in folder; never waits. A lock file this user
    // may read but not write (another user's) is locked through a reading
    // descriptor: holding it then works, recording does not.
    explicit Lock(const juce::File& folder, const juce::String& name = "Korvander.lock");
    // Releases the lock (when held) and closes the file; the file stays.
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    State GetState() const { return state; }
    juce::String GetProblem() const { return problem; }
    juce::File GetFile() const { return file; }

    // Replaces the lock file's content with text while the lock is held;
    // false when it is not held or the file cannot be written.
    bool Record(const juce::String& text);
    // The content of the lock file (at most kMaxRecordBytes), as the holder
    // recorded it; empty when there is none or it cannot be read.
    juce::String ReadRecord() const;

    static constexpr size_t kMaxRecordBytes = 4096;

private:
    juce::File file;
    int descriptor = -1;
    bool writable = false;
    State state = State::Failed;
    juce::String problem;
};

} // namespace SingleInstance
