#pragma once
// Our reader of RIFF WAVE files holding 16-bit PCM in one or two channels.
// Nothing outside the given bytes is read; any other form is refused with a
// reason.
#include <cstddef>
#include <cstdint>
#include <string>

#include "audio/pcm.h"

bool Wav_Read(const uint8_t* data, size_t size, PcmSound* out, std::string* error);
// True when the bytes start like a RIFF WAVE file.
bool Wav_Looks(const uint8_t* data, size_t size);
