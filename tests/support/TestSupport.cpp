/*
 * Gives tests their surroundings: data and scratch folders, whole-file reads and writes, bounded
 * waiting, environment switches and a comma-decimal locale. The locale part builds on the scratch
 * folder, which holds a locale compiled on demand. Locale and LOCPATH belong to the whole process,
 * so a switch affects all its threads until it is undone.
 */
#include "support/TestSupport.h"
#include "support/WindowTests.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <stdlib.h>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvtest {

bool WaitFor(const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        // Past the deadline the condition is asked once more, so a change during the last sleep
        // still counts.
        if (std::chrono::steady_clock::now() > deadline)
            return condition();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

juce::File dataDir()
{
    if (const char* env = std::getenv("KORV_TEST_DATA"); env != nullptr && env[0] != 0)
        return juce::File(juce::String::fromUTF8(env));
    // The checkout the test program was built from: it runs from any folder.
    return juce::File(juce::String::fromUTF8(KORV_DEFAULT_TEST_DATA));
}

bool WindowsRequired()
{
    const char* required = std::getenv("KORV_REQUIRE_WINDOWS");
    // Exactly "1" switches this on; "true" or "0" count as not set.
    return required != nullptr && std::strcmp(required, "1") == 0;
}

bool PackagesRequired()
{
    const char* required = std::getenv("KORV_REQUIRE_PACKAGES");
    return required != nullptr && std::strcmp(required, "1") == 0;
}

TempDir::TempDir()
{
    // mkdtemp picks and creates the folder in one step: test programs run in
    // parallel, and a name that was free a moment ago may be taken by now.
    auto pattern = juce::File::getSpecialLocation(juce::File::tempDirectory)
                       .getChildFile("korvtest-XXXXXX").getFullPathName().toStdString();
    // mkdtemp replaces the six X in place, so pattern then holds the real folder name.
    if (::mkdtemp(pattern.data()) != nullptr)
        folder = juce::File(pattern);
    else
    {
        folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                     .getNonexistentChildFile("korvtest", "", false);
        folder.createDirectory();
    }
}

TempDir::~TempDir() { folder.deleteRecursively(); }

std::string readFile(const juce::File& f)
{
    std::ifstream in(f.getFullPathName().toStdString(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    // A file that cannot be opened gives an empty string, not an error.
    return s.str();
}

void writeFile(const juce::File& f, const std::string& bytes)
{
    std::ofstream out(f.getFullPathName().toStdString(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

namespace {

bool TryCommaLocale(const char* name)
{
    // A successful setlocale has already switched the process, so a locale without the comma must
    // be undone below.
    if (std::setlocale(LC_ALL, name) != nullptr && std::strcmp(std::localeconv()->decimal_point, ",") == 0)
        return true;
    std::setlocale(LC_ALL, "C");
    return false;
}

} // namespace

bool CommaLocale::Enter()
{
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "it_IT.UTF-8"}) {
        if (TryCommaLocale(name))
            return true;
    }
    const juce::String folder = compiled.dir().getFullPathName();
    const juce::String command = "localedef -i de_DE -f UTF-8 \"" + folder + "/de_DE.UTF-8\" >/dev/null 2>&1";
    // -1 means no shell could be started; a failing localedef passes here and shows up in the last
    // try.
    if (std::system(command.toRawUTF8()) == -1)
        return false;
    ::setenv("LOCPATH", folder.toRawUTF8(), 1);
    return TryCommaLocale("de_DE.UTF-8");
}

CommaLocale::~CommaLocale()
{
    // Runs before the member folder is deleted, so the process leaves the compiled locale first.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

} // namespace korvtest
