#pragma once
// Helpers shared by the test programs.
#include <juce_core/juce_core.h>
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

std::string readFile(const juce::File& f);
void writeFile(const juce::File& f, const std::string& bytes);

} // namespace korvtest
