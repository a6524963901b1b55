#pragma once
// The scrambling of a skeleton sprite's two texts in the game data file,
// shared by the data-file writer and the reader. Each text has its own key
// stream from the same seed: a byte is stored as (byte + key) mod 256 and the
// key then becomes key x (key + 1) mod 256.
#include <cstddef>
#include <cstdint>

namespace skeleton_scramble {

constexpr uint8_t kSeed = 0x5B;

inline void Scramble(const uint8_t* in, uint8_t* out, size_t n) {
  uint8_t key = kSeed;
  for (size_t i = 0; i < n; ++i) {
    out[i] = uint8_t(in[i] + key);
    key = uint8_t(key * (key + 1));
  }
}

inline void Unscramble(const uint8_t* in, uint8_t* out, size_t n) {
  uint8_t key = kSeed;
  for (size_t i = 0; i < n; ++i) {
    out[i] = uint8_t(in[i] - key);
    key = uint8_t(key * (key + 1));
  }
}

}  // namespace skeleton_scramble
