#pragma once
// Memory the allocator holds for the process, and looks at this process's
// own memory that never fault.
#include <cstddef>

namespace Platform {

// Gives the system back the pages of freed memory the allocator still keeps
// resident (glibc keeps what a thread freed inside its arena until it is
// used again or trimmed). Cheap next to a large load (a few milliseconds
// after a million-line program), but it holds each arena's lock while it
// trims it: call it off the message thread, once a large piece of work
// has freed what it needed meanwhile.
void ReturnFreedMemory();

// Copies size bytes (at most 4096) from address into out when every one of
// them can be read; false, and out untouched, when some cannot (not mapped,
// or not readable). The kernel reads them, so a bad address never faults.
bool CopyReadableMemory(const void* address, void* out, size_t size);

// Whether every one of count addresses lies in a mapping of this process
// that may be executed (code); false when the mappings cannot be read.
bool AllExecutable(const void* const* addresses, size_t count);

} // namespace Platform
