/*
 * Scans a chunk for '\n' and carries the half line and the discard flag over to the next call, so
 * a line may be cut at any byte.
 */
#include "commands/text/LineSplitter.h"

#include <cstring>

void LineSplitter::Feed(const char* data, size_t length, const LineFn& onLine, const TooLongFn& onTooLong)
{
    const char* const end = data + length;
    while (data < end) {
        const char* newline = static_cast<const char*>(std::memchr(data, '\n', static_cast<size_t>(end - data)));
        const char* pieceEnd = newline != nullptr ? newline : end;
        if (!discarding) {
            const size_t piece = static_cast<size_t>(pieceEnd - data);
            // Tested before the append, so pending never exceeds kMaxLineBytes: 1000 bytes held
            // plus a piece of 24 make 1024, and the line is dropped.
            if (pending.size() + piece > kMaxLineBytes) {
                pending.clear();
                discarding = true;
                onTooLong();
            } else {
                pending.append(data, piece);
            }
        }
        if (newline == nullptr)
            return;
        if (!discarding)
            onLine(pending);
        pending.clear();
        discarding = false;
        data = newline + 1;
    }
}
