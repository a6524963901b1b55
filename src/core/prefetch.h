#pragma once
// A hint that the line at an address will be read soon. It never faults, on
// any address, null included.
//
// GCC may drop __builtin_prefetch when nothing else uses the loads that made
// its address (as in a walk that only looks ahead), so on x86 the
// instruction is written out.
inline void Cache_Prefetch(const void* address) {
#if defined(__x86_64__) || defined(__i386__)
  asm volatile("prefetcht0 (%0)" : : "r"(address));
#else
  __builtin_prefetch(address);
#endif
}
