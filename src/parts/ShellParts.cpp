/*
 * Keeps the process's single set of parts, made on first use with its functions empty, and a
 * non-owning pointer to the running refresh.
 */
#include "parts/ShellParts.h"

namespace ShellParts {

namespace {

UiRefresh* runningUiRefresh = nullptr;

} // namespace

UiRefresh* RunningUiRefresh() { return runningUiRefresh; }

void SetRunningUiRefresh(UiRefresh* refresh) { runningUiRefresh = refresh; }

Parts& Get()
{
    static Parts parts;
    return parts;
}

} // namespace ShellParts
