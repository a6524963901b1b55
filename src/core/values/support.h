#pragma once
// Small helpers shared across the runner.
#include <cstdint>

// A new memory-manager text: the path up to its last backslash or slash,
// the separator included when keepSeparator is set; an empty text when
// there is no separator or the part would be empty.
char* Path_GetDirectoryPart(const char* path, bool keepSeparator);

// The smallest power of two not below n (32-bit arithmetic: 0 gives 0).
uint32_t NextPowerOfTwo(uint32_t n);
