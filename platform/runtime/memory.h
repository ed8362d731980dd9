#pragma once

namespace pebbla::runtime {

// glibc gives each allocating thread an arena of its own and, each time a mapped block is freed, raises
// the size below which blocks come from the arenas; both leave the freed memory of start-up's passing
// peaks (the database thread's board reads, decoded pictures) resident for the life of the process.
// Called once at the start of main, before the first thread starts.
void keepFreedMemoryReturnable();

// Hands the free pages inside the heap back to the system. glibc returns only the free memory at the top
// of a heap by itself; what a burst of work freed below memory still in use stays resident until then.
// Safe from any thread; it briefly holds the allocator's locks.
void returnFreedMemory();

}  // namespace pebbla::runtime
