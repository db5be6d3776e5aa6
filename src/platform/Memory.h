#pragma once
// Memory the allocator holds for the process.

namespace Platform {

// Gives the system back the pages of freed memory the allocator still keeps
// resident (glibc keeps what a thread freed inside its arena until it is
// used again or trimmed). Cheap next to a large load (a few milliseconds
// after a million-line program), but it holds each arena's lock while it
// trims it: call it off the message thread, once a large piece of work
// has freed what it needed meanwhile.
void ReturnFreedMemory();

} // namespace Platform
