/*
 * Frees dialog requests, derives their fields' parameter names, and keeps one process-wide opener
 * behind a mutex, so one thread can install it while another fetches it.
 */
#include "interpreter/reader/DialogRequest.h"

#include <mutex>

namespace {

std::mutex& OpenerLock()
{
    static std::mutex lock;
    return lock;
}

GCodeDialogOpener& InstalledOpener()
{
    static GCodeDialogOpener opener;
    return opener;
}

char ParameterNameCharacter(char c)
{
    if (c == ' ')
        return '_';
    if ((c >= '0' && c <= '9') || c == '_' || c == '-')
        return c;
    if (c >= 'A' && c <= 'Z')
        return static_cast<char>(c - 'A' + 'a');
    if (c >= 'a' && c <= 'z')
        return c;
    // Non-ASCII bytes also end here, one underscore per byte.
    return '_';
}

} // namespace

void FreeControlRecord(GCodeDialogRequest* request)
{
    delete request;
}

// Title "Tool 1" with label "X+" gives "_tool_1-x_".
void BuildDialogParameterName(char (&out)[kDialogTextSize], const char* title, const char* label)
{
    int length = 0;
    // A null text adds nothing; stopping at 511 characters leaves room for the terminator.
    auto append = [&](const char* text) {
        for (; text != nullptr && *text != '\0' && length < kDialogTextSize - 1; ++text)
            out[length++] = ParameterNameCharacter(*text);
    };
    append("_");
    append(title);
    append("-");
    append(label);
    out[length] = '\0';
}

void SetGCodeDialogOpener(GCodeDialogOpener opener)
{
    const std::lock_guard<std::mutex> guard(OpenerLock());
    InstalledOpener() = std::move(opener);
}

GCodeDialogOpener GetGCodeDialogOpener()
{
    const std::lock_guard<std::mutex> guard(OpenerLock());
    // The copy is made before the guard unlocks, so callers run it without holding the lock.
    return InstalledOpener();
}
