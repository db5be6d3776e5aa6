/*
 * Supplies the interface tick only where no factory is set yet; the worker handlers are installed
 * on each call.
 */
#include "app/refresh/RefreshParts.h"

#include "app/refresh/UIStateManager.h"
#include "app/refresh/WorkerMessageHandlers.h"

namespace ShellParts {

void InstallRefreshParts(Parts& parts)
{
    if (!parts.makeUiRefresh)
        parts.makeUiRefresh = [] { return std::make_unique<UIStateManager>(); };
    InstallWorkerMessageHandlers();
}

} // namespace ShellParts
