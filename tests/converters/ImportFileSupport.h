#pragma once
// Imports a text written to a file of its own as the import command does
// (RunImportHeadless: the converter's start function and its worker), so
// that a test sees the state, the message of the end, the log lines and
// the program that the user would get.
#include "converters/threads/HeadlessImport.h"
#include "interpreter/LineList.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace convtest {

struct ImportedFile {
    HeadlessImportResult result;

    bool LogHas(const std::string& part) const
    {
        for (const juce::String& m : result.messages)
            if (m.contains(part))
                return true;
        return false;
    }
    bool ProgramHas(const std::string& part) const { return result.program.find(part) != std::string::npos; }
};

// Writes bytes to a file named name in a fresh folder and imports it as kind.
inline ImportedFile ImportText(const std::string& bytes, const char* name, const char* kind,
                               const juce::File& profile = {})
{
    korvtest::TempDir folder;
    const juce::File file = folder.file(name);
    korvtest::writeFile(file, bytes);
    ImportedFile out;
    out.result = RunImportHeadless(file, kind, profile, 0);
    return out;
}

// A profile folder whose settings file holds the given keys and values;
// every other setting keeps its default.
inline juce::File WriteProfile(const korvtest::TempDir& folder, const std::map<std::string, std::string>& settings)
{
    const juce::File profile = folder.file("profile");
    profile.createDirectory();
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>";
    for (const auto& [key, value] : settings)
        xml += "<" + key + ">" + value + "</" + key + ">";
    xml += "</Settings>\n";
    korvtest::writeFile(profile.getChildFile("Settings.settings"), xml);
    return profile;
}

// Pseudo-random bytes, the same for the same seed.
inline std::string RandomBytes(size_t count, unsigned seed)
{
    std::string bytes(count, '\0');
    unsigned state = seed;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

} // namespace convtest
