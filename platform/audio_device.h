#pragma once
// The sound output device: 16-bit interleaved samples at a fixed rate,
// pulled by a callback on the device's own thread.
#include <cstdint>

namespace platform {

// Fills `frames` frames of `out` (interleaved by channel).
using AudioFill = void (*)(void* user, int16_t* out, int32_t frames);

// Opens and starts the default output device; false when there is none
// (the reason in *error). Only one device is open at a time.
bool AudioDevice_Open(int32_t rate, int32_t channels, AudioFill fill, void* user, const char** error);
// Stops the callback (waiting for one in progress) and closes the device.
void AudioDevice_Close();

}  // namespace platform
