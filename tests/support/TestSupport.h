#pragma once
// Helpers shared by the test programs.
#include <juce_core/juce_core.h>
#include <functional>
#include <string>

namespace korvtest {

// Folder of the checked-in test data (tests/data).
juce::File dataDir();

// A fresh, empty folder that is deleted with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const juce::File& dir() const { return folder; }
    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }

private:
    juce::File folder;
};

// Waits up to timeoutMs, looking every millisecond, for what another thread
// does; the condition's last answer. A bounded safety net, not a timing.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 10000);

std::string readFile(const juce::File& f);
void writeFile(const juce::File& f, const std::string& bytes);

// Switches the whole process to a locale whose decimal point is ',' and back
// to "C" when destroyed. Debian images often carry no such locale, so one is
// compiled into a private folder when localedef is at hand.
class CommaLocale {
public:
    CommaLocale() = default;
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False when no such locale can be had; the process stays in "C" then.
    bool Enter();

private:
    TempDir compiled;
};

} // namespace korvtest
