#pragma once
// Decoded sound data: 16-bit samples, interleaved by channel.
#include <cstdint>
#include <vector>

struct PcmSound {
  int32_t rate = 0;
  int32_t channels = 0;  // 1 or 2
  std::vector<int16_t> samples;
  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
};
