// How the process's allocator keeps memory it got back.
#pragma once

namespace rt {

// A session opens and closes windows holding thousands of rows, items and
// row blocks. By default glibc hands the memory freed on each close back to
// the kernel and, on the next open, takes it again a page at a time, each
// page a fault; on a virtual machine that cost more than building the window.
// Keeping up to 32 MB of freed memory, and serving blocks of up to 4 MB from
// the heap, makes a reopened window reuse what the last one freed. Called
// once, first thing, by the program (and by the benchmarks that measure it).
void keep_freed_memory();

}  // namespace rt
