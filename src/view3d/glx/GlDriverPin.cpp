/*
 * Finds the loaded GL driver libraries by their paths and marks them as not to be unloaded. A
 * driver loaded after the call is not covered, so the call belongs after the driver has been
 * loaded.
 */
#include "view3d/glx/GlDriverPin.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORV_LEAK_CHECKED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KORV_LEAK_CHECKED 1
#endif

#if defined(KORV_LEAK_CHECKED)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

bool IsGlDriver(const char* path)
{
    return std::strstr(path, "/dri/") != nullptr || std::strstr(path, "libGLX_mesa") != nullptr
           || std::strstr(path, "libgallium") != nullptr;
}

int CollectGlDriver(dl_phdr_info* info, size_t, void* data)
{
    if (info->dlpi_name != nullptr && IsGlDriver(info->dlpi_name))
        static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
    // Zero lets the walk go on to the next library.
    return 0;
}

} // namespace

void KeepGlDriverLoadedForLeakChecks()
{
    // The paths are copied first, so that dlopen runs after the walk over the loader's list has
    // ended.
    std::vector<std::string> drivers;
    dl_iterate_phdr(&CollectGlDriver, &drivers);
    // RTLD_NOLOAD only marks what is loaded already; it loads nothing.
    for (const std::string& path : drivers)
        dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}
#else
void KeepGlDriverLoadedForLeakChecks() {}
#endif
