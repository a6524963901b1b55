#pragma once
// The system heap under the runtime's own memory manager.

namespace platform {

// From now on the system heap keeps the pages it has been given instead of
// handing them back as blocks are freed. Handing them back means the next
// use faults them in again, and unmapping a large block holds the process's
// address-space lock while another thread may be touching memory: with the
// collector thread freeing, a step on the main thread then stalled for
// milliseconds. Memory in use stays at its peak, as a game's heap does.
void SystemHeap_KeepPages();

}  // namespace platform
