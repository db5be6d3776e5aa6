#pragma once
// Opening a file or a web page with the desktop's default program.
#include <string>

namespace Platform {

// Starts xdg-open (looked up in PATH) with pathOrUrl as its one argument,
// through posix_spawn and an argument vector, never through a shell. The
// child is handed to the reaper (ReapDetachedProcesses, which this call also
// runs), so the caller never waits for it. A text that begins with '-'
// (which xdg-open would read as an option) or is empty is refused. False
// with the reason in error when nothing was started.
bool OpenWithDesktop(const std::string& pathOrUrl, std::string& error);

} // namespace Platform
