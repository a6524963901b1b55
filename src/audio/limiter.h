#pragma once
// The final mix's limiter: a sum louder than the ceiling is turned down at
// once, held down a while and let back up slowly, so that what leaves the
// mixer never reaches full scale and never clips or wraps.
#include <cstdint>

class Limiter {
 public:
  // About -0.5 dBFS of 16-bit full scale.
  static constexpr float kCeiling = 30934.0f;
  static constexpr float kHoldSeconds = 0.060f;
  static constexpr float kReleaseSeconds = 0.200f;

  explicit Limiter(int32_t rate);
  // Interleaved stereo in place; a sample that is not a number becomes 0.
  void Process(float* lr, int32_t frames);
  float Gain() const { return gain_; }

 private:
  int32_t holdFrames_;
  float release_;  // per frame, the share of the way back to 1
  float gain_ = 1;
  int32_t holdLeft_ = 0;
};
