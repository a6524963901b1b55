// Any bytes as a WAV file: refused with a reason or read into samples that
// the declared data holds, never past the bytes given.
#include "audio/wav_reader.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exact size: a read past it is seen
  PcmSound pcm;
  std::string error;
  if (Wav_Read(copy.data(), copy.size(), &pcm, &error)) {
    if (pcm.channels != 1 && pcm.channels != 2) __builtin_trap();
    if (pcm.samples.size() * 2 > size) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
