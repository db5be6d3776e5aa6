/*
 * Keeps one process-wide mutex, built on first use, and copies records under it.
 */
#include "settings/SettingsCopy.h"

namespace SettingsCopy {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

void Take(SettingsData& target, const SettingsData& source)
{
    const std::lock_guard<std::mutex> held(Lock());
    target = source;
}

} // namespace SettingsCopy
