#include "platform/DesktopOpen.h"

#include "platform/ProcessSpawn.h"

namespace Platform {

bool OpenWithDesktop(const std::string& pathOrUrl, std::string& error)
{
    if (pathOrUrl.empty() || pathOrUrl[0] == '-') {
        ReapDetachedProcesses();
        error = "\"" + pathOrUrl + "\" is not a file path or an address";
        return false;
    }
    return SpawnDetached({"xdg-open", pathOrUrl}, error);
}

} // namespace Platform
