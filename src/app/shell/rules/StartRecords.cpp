/*
 * Defines the program-wide start values and the functions that fill in the module path and the
 * admin flag, plus a printf that flushes.
 */
#include "app/shell/rules/StartRecords.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

juce::String theModulePath;
bool theIsAdmin = false;
int theShowCmd = 0;
std::atomic<bool> theIsRunning{false};

namespace StartRecords {

void RecordModulePath(const void* address)
{
    Dl_info info {};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return;
    // The loader may report a relative name, which is resolved against the current folder; an
    // absolute one passes through unchanged.
    const juce::File library = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(info.dli_fname));
    theModulePath = library.getFullPathName().substring(0, kMaxModulePathChars);
}

void RecordAdmin()
{
    theIsAdmin = ::geteuid() == 0;
}

} // namespace StartRecords

int PrintToStdout(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int written = std::vprintf(format, arguments);
    va_end(arguments);
    // Flushed so that the text appears at once even when stdout is a pipe or file.
    std::fflush(stdout);
    return written;
}
