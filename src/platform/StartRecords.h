#pragma once
// The process-wide records of the program's start.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdarg>

// The library file's full path, at most 259 wide characters and always
// terminated; set when the library is loaded (before any other static of the
// library is made, so it is a plain array), empty before.
inline constexpr int kModulePathCapacity = 260;
extern wchar_t theModulePath[kModulePathCapacity];
// The process runs with effective user id 0.
extern bool theIsAdmin;
// The show code the host passed to StartLib (1000: start hidden).
extern int theShowCmd;
// True from just before the application object is made until StartLib
// returns; read by any thread.
extern std::atomic<bool> theIsRunning;

namespace StartRecords {

// Records the path of the library that holds address (dladdr); nothing when
// it cannot be found.
void RecordModulePath(const void* address);
// theIsAdmin from the effective user id.
void RecordAdmin();
// theModulePath as text.
juce::String ModulePath();

} // namespace StartRecords

// printf-style output to standard output; what the C library's vprintf returns.
int PrintToStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
