#pragma once
// High-resolution monotonic clock and sleeping.
#include <cstdint>

namespace platform {

// Microseconds since an arbitrary fixed point; never goes backwards.
int64_t Clock_Microseconds();

// Sleeps the calling thread for at least the given time (nothing for <= 0).
void Clock_SleepMicroseconds(int64_t us);

}  // namespace platform
