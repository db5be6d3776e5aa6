/*
 * Fills the process-wide start records and reads the module path back as text, and prints
 * formatted text to standard output.
 */
#include "platform/StartRecords.h"

#include <cstdio>
#include <dlfcn.h>
#include <unistd.h>

wchar_t theModulePath[kModulePathCapacity] = {};
bool theIsAdmin = false;
int theShowCmd = 0;
std::atomic<bool> theIsRunning{false};

namespace StartRecords {

void RecordModulePath(const void* address)
{
    Dl_info info {};
    if (::dladdr(address, &info) == 0 || info.dli_fname == nullptr)
        return;
    // The loader may report a relative name, which is completed with the current folder; an
    // absolute one passes unchanged.
    const juce::File library = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(info.dli_fname));
    const juce::String path = library.getFullPathName();
    int length = 0;
    // Stops one short of the capacity to leave room for the terminator.
    for (auto p = path.getCharPointer(); !p.isEmpty() && length < kModulePathCapacity - 1; ++p)
        theModulePath[length++] = static_cast<wchar_t>(*p);
    theModulePath[length] = 0;
}

juce::String ModulePath()
{
    return juce::String(theModulePath);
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
    // Without the flush, text sent to a pipe would sit in the buffer.
    std::fflush(stdout);
    return written;
}
