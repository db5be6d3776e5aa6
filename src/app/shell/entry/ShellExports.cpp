// StartLib and the running and ready state, exported by libkorvander. The
// library records its own path when it is loaded.
#include "app/shell/entry/StartLib.h"

#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "platform/StartRecords.h"

namespace {

__attribute__((constructor)) void RecordLibraryPath()
{
    StartRecords::RecordModulePath(reinterpret_cast<const void*>(&RecordLibraryPath));
}

} // namespace

extern "C" {

int StartLib(int argc, char** argv, int showCmd)
{
    return Entry::RunProgram(argc, argv, showCmd);
}

int GetIsRunning(void)
{
    return theIsRunning.load() ? 1 : 0;
}

bool GetIsReady(void)
{
    return IsProgramReady();
}

} // extern "C"
