#include "audio/limiter.h"

#include <cmath>

Limiter::Limiter(int32_t rate)
    : holdFrames_(static_cast<int32_t>(kHoldSeconds * static_cast<float>(rate))),
      release_(1.0f - std::exp(-1.0f / (kReleaseSeconds * static_cast<float>(rate)))) {}

void Limiter::Process(float* lr, int32_t frames) {
  for (int32_t f = 0; f < frames; ++f) {
    float& left = lr[2 * f];
    float& right = lr[2 * f + 1];
    if (!std::isfinite(left)) left = 0;
    if (!std::isfinite(right)) right = 0;
    // Both channels by one gain, so that the image does not move.
    const float peak = std::fmax(std::fabs(left), std::fabs(right));
    const float needed = peak > kCeiling ? kCeiling / peak : 1.0f;
    // The hold starts again at every frame that still needs the cut.
    if (needed < 1.0f && needed <= gain_) {
      gain_ = needed;
      holdLeft_ = holdFrames_;
    } else if (holdLeft_ > 0) {
      --holdLeft_;
    } else if (gain_ < 1.0f) {
      gain_ = std::fmin(needed, gain_ + (1.0f - gain_) * release_);
      if (gain_ > 0.99999f) gain_ = 1.0f;
    }
    left *= gain_;
    right *= gain_;
  }
}
