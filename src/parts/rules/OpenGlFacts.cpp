/*
 * Stores one process-wide provider and its lock as function-local statics, so both are constructed
 * before their first use.
 */
#include "parts/rules/OpenGlFacts.h"

#include <mutex>

namespace Reports {

namespace {

std::mutex& ProviderLock()
{
    static std::mutex lock;
    return lock;
}

std::function<OpenGlFacts()>& Provider()
{
    static std::function<OpenGlFacts()> provider;
    return provider;
}

} // namespace

void SetOpenGlFacts(std::function<OpenGlFacts()> provider)
{
    const std::lock_guard<std::mutex> guard(ProviderLock());
    Provider() = std::move(provider);
}

std::function<OpenGlFacts()> OpenGlFactsProvider()
{
    const std::lock_guard<std::mutex> guard(ProviderLock());
    // The copy is made before the guard lets go, so a caller can run it while another thread
    // replaces the provider.
    return Provider();
}

} // namespace Reports
