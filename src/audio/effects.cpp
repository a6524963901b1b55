#include "audio/effects.h"

#include <algorithm>
#include <cmath>

#include "audio/mixer.h"

namespace {

constexpr float kPi = 3.14159265358979f;
// Decaying feedback is flushed to zero well before it turns denormal.
constexpr float kTiny = 1.0e-20f;

float Clamp(float x, float lo, float hi, float fallback) {
  if (!std::isfinite(x)) return fallback;
  return std::min(std::max(x, lo), hi);
}

float Flush(float x) {
  return std::fabs(x) < kTiny ? 0.0f : x;
}

// Delay lengths in frames at 48 kHz; mutually prime so echoes do not pile up.
constexpr int32_t kCombLength[4] = {1557, 1617, 1491, 1422};
constexpr int32_t kPassLength[2] = {556, 441};
constexpr int32_t kStereoSpread = 23;

}  // namespace

void Effect::Set(const EffectParams& in) {
  EffectParams p = in;
  if (p.type == EFFECT_LOWPASS) {
    p.cutoff = Clamp(p.cutoff, 10.0f, 0.45f * kMixRate, 1000.0f);
    p.q = Clamp(p.q, 0.1f, 20.0f, 0.7071f);
    bool fresh = params_.type != EFFECT_LOWPASS;
    float w = 2 * kPi * p.cutoff / kMixRate;
    float alpha = std::sin(w) / (2 * p.q);
    float c = std::cos(w);
    float a0 = 1 + alpha;
    b1_ = (1 - c) / a0;
    b0_ = b2_ = b1_ / 2;
    a1_ = -2 * c / a0;
    a2_ = (1 - alpha) / a0;
    if (fresh) z1_[0] = z1_[1] = z2_[0] = z2_[1] = 0;
  } else if (p.type == EFFECT_REVERB) {
    p.size = Clamp(p.size, 0.0f, 1.0f, 0.5f);
    p.damp = Clamp(p.damp, 0.0f, 1.0f, 0.5f);
    p.mix = Clamp(p.mix, 0.0f, 1.0f, 0.0f);
    if (params_.type != EFFECT_REVERB) {
      for (int32_t ch = 0; ch < 2; ++ch) {
        int32_t spread = ch * kStereoSpread;
        for (int32_t i = 0; i < kCombs; ++i) comb_[ch][i] = Line{std::vector<float>(kCombLength[i] + spread)};
        for (int32_t i = 0; i < kPasses; ++i)
          pass_[ch][i] = Line{std::vector<float>(kPassLength[i] + spread)};
      }
    }
    // Size 1 stays below unity feedback so the tail always decays.
    feedback_ = 0.7f + 0.25f * p.size;
    damp_ = 0.4f * p.damp;
  }
  params_ = p;
}

void Effect::Process(float* lr, int32_t frames) {
  if (params_.type == EFFECT_LOWPASS) ProcessLowPass(lr, frames);
  if (params_.type == EFFECT_REVERB) ProcessReverb(lr, frames);
}

void Effect::ProcessLowPass(float* lr, int32_t frames) {
  // Transposed direct form II.
  for (int32_t ch = 0; ch < 2; ++ch) {
    float z1 = z1_[ch], z2 = z2_[ch];
    for (int32_t f = 0; f < frames; ++f) {
      float x = lr[2 * f + ch];
      float y = b0_ * x + z1;
      z1 = b1_ * x - a1_ * y + z2;
      z2 = b2_ * x - a2_ * y;
      lr[2 * f + ch] = y;
    }
    z1_[ch] = Flush(z1);
    z2_[ch] = Flush(z2);
  }
}

void Effect::ProcessReverb(float* lr, int32_t frames) {
  const float mix = params_.mix;
  if (mix == 0) return;  // the input exactly, and no tail builds up
  const float dry = 1 - mix;
  constexpr float kInput = 0.25f;  // four combs sum
  for (int32_t ch = 0; ch < 2; ++ch) {
    for (int32_t f = 0; f < frames; ++f) {
      float x = lr[2 * f + ch];
      float wet = 0;
      for (Line& c : comb_[ch]) {
        float out = c.buf[c.at];
        c.store = Flush(out * (1 - damp_) + c.store * damp_);
        c.buf[c.at] = x * kInput + c.store * feedback_;
        if (++c.at == static_cast<int32_t>(c.buf.size())) c.at = 0;
        wet += out;
      }
      for (Line& p : pass_[ch]) {
        float delayed = p.buf[p.at];
        float out = delayed - wet;
        p.buf[p.at] = Flush(wet + delayed * 0.5f);
        if (++p.at == static_cast<int32_t>(p.buf.size())) p.at = 0;
        wet = out;
      }
      lr[2 * f + ch] = x * dry + wet * mix;
    }
  }
}

void EffectChain::Set(const std::vector<EffectParams>& params) {
  if (effects.size() != params.size()) effects.resize(params.size());
  for (size_t i = 0; i < params.size(); ++i)
    if (!(effects[i].Params() == params[i])) effects[i].Set(params[i]);
}

void EffectChain::Process(float* lr, int32_t frames) {
  for (Effect& e : effects) e.Process(lr, frames);
}
