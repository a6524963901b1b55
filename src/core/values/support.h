#pragma once
// Small helpers shared across the runner.
#include <cstdint>

// A new memory-manager text: the path up to its last backslash or slash,
// the separator included when keepSeparator is set; an empty text when
// there is no separator or the part would be empty.
char* Path_GetDirectoryPart(const char* path, bool keepSeparator);

// The smallest power of two not below n; 0 gives 0. Sizes past 2^31 give
// 2^32 and up rather than wrapping to 0; past 2^63, where no 64-bit power of
// two lies, the answer is 0 (none).
uint64_t NextPowerOfTwo(uint64_t n);
