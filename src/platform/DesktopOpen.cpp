/*
 * Opens a path or address through xdg-open without waiting for it, so true means the opener was
 * started, not that the target opened.
 */
#include "platform/DesktopOpen.h"

#include "platform/ProcessSpawn.h"

namespace Platform {

bool OpenWithDesktop(const std::string& pathOrUrl, std::string& error)
{
    ReapDetachedProcesses();
    // A leading dash would reach xdg-open as an option instead of a target.
    if (pathOrUrl.empty() || pathOrUrl[0] == '-') {
        error = "\"" + pathOrUrl + "\" is not a file path or an address";
        return false;
    }
    const std::string program = FindInPath("xdg-open");
    if (program.empty()) {
        error = "xdg-open was not found";
        return false;
    }
    ChildProcess child;
    if (!SpawnProcess(program, {"xdg-open", pathOrUrl}, child, error))
        return false;
    DetachProcess(child);
    return true;
}

} // namespace Platform
