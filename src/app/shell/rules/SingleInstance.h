#pragma once
// One running program per user: the first start holds an exclusive lock
// (flock) on "Korvander.lock" in the user's runtime folder for as long as it
// runs; a later start finds the lock held and hands its command line to the
// running program instead of opening a second window. The operating system
// drops the lock when the process ends, however it ends.
#include <juce_core/juce_core.h>

namespace SingleInstance {

// The user's runtime folder: $XDG_RUNTIME_DIR when it is an absolute path of
// a folder owned by this user and closed to others; otherwise
// /tmp/korvander-<uid>, created with mode 0700 and used only when it is a
// real folder (not a link) owned by this user with no access for others.
// Empty with the reason in *problem when neither can be had.
juce::File RuntimeFolder(juce::String* problem = nullptr);

class Lock {
public:
    enum class State {
        Held,      // this process holds the lock
        HeldByOther,
        Failed,    // the lock file could not be made or opened
    };

    // Takes the lock of name in folder ("Korvander.lock" in the runtime
    // folder by default); never waits.
    explicit Lock(const juce::File& folder, const juce::String& name = "Korvander.lock");
    // Releases the lock (when held) and closes the file; the file stays.
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    State GetState() const { return state; }
    juce::String GetProblem() const { return problem; }
    juce::File GetFile() const { return file; }

private:
    juce::File file;
    int descriptor = -1;
    State state = State::Failed;
    juce::String problem;
};

} // namespace SingleInstance
