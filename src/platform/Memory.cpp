/*
 * Trims the allocator and looks at this process's own address space without dereferencing doubtful
 * pointers. Memory is copied through a pipe made for the call, so that the kernel does the
 * reading, and code addresses are checked against a snapshot of /proc/self/maps taken anew each
 * time. Nothing is kept between calls.
 */
#include "platform/Memory.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr size_t kMaxCopyBytes = 4096; // well inside a pipe's capacity

// Half-open range: start belongs to the mapping, end is the first address past it.
struct Mapping {
    uintptr_t start;
    uintptr_t end;
};

std::vector<Mapping> ExecutableMappings()
{
    std::vector<Mapping> mappings;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (maps == nullptr)
        return mappings;
    char line[512];
    while (std::fgets(line, sizeof line, maps) != nullptr) {
        unsigned long start = 0, end = 0;
        char permissions[5] = {};
        // The permissions read like r-xp, so index 2 is the execute flag; a line without all three
        // fields is skipped.
        if (std::sscanf(line, "%lx-%lx %4s", &start, &end, permissions) == 3 && permissions[2] == 'x')
            mappings.push_back({start, end});
        // A line longer than the buffer: the rest of it is read and dropped.
        while (std::strchr(line, '\n') == nullptr && std::fgets(line, sizeof line, maps) != nullptr) {
        }
    }
    std::fclose(maps);
    return mappings;
}

} // namespace

void ReturnFreedMemory()
{
    malloc_trim(0);
}

bool CopyReadableMemory(const void* address, void* out, size_t size)
{
    if (address == nullptr || size == 0 || size > kMaxCopyBytes)
        return false;
    // Writing from an unreadable address fails with EFAULT instead of
    // faulting; what was written is read back from the pipe.
    int ends[2];
    // Non-blocking ends turn a full or empty pipe into an error instead of a hang.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    ssize_t written;
    do
        written = ::write(ends[1], address, size);
    while (written < 0 && errno == EINTR);
    bool copied = false;
    if (written == static_cast<ssize_t>(size)) {
        // Reading into a buffer first leaves out untouched when the read falls short.
        std::vector<unsigned char> bytes(size);
        copied = ::read(ends[0], bytes.data(), size) == static_cast<ssize_t>(size);
        if (copied)
            std::memcpy(out, bytes.data(), size);
    }
    ::close(ends[0]);
    ::close(ends[1]);
    return copied;
}

bool AllExecutable(const void* const* addresses, size_t count)
{
    const std::vector<Mapping> mappings = ExecutableMappings();
    // With count 0 the answer is true; without mappings the first address already gives false.
    for (size_t i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(addresses[i]);
        bool inside = false;
        for (const Mapping& mapping : mappings)
            inside = inside || (address >= mapping.start && address < mapping.end);
        if (!inside)
            return false;
    }
    return true;
}

} // namespace Platform
