#pragma once
// The effects a bus runs over its mixed stereo block: a second-order
// low-pass and a reverb of parallel combs into series all-passes. Other
// types pass sound through unchanged.
#include <cstdint>
#include <vector>

enum EffectType : int32_t {
  EFFECT_LOWPASS = 4,
  EFFECT_REVERB = 5,
};

// An effect's members as scripts last set them (clamped on use).
struct EffectParams {
  int32_t type = -1;
  float cutoff = 1000, q = 0.7071f;         // low-pass
  float size = 0.5f, damp = 0.5f, mix = 0;  // reverb
  bool operator==(const EffectParams& o) const {
    return type == o.type && cutoff == o.cutoff && q == o.q && size == o.size && damp == o.damp &&
           mix == o.mix;
  }
};

class Effect {
 public:
  // Keeps the filter's memory when only the members change.
  void Set(const EffectParams& p);
  const EffectParams& Params() const { return params_; }
  // Processes interleaved stereo in place.
  void Process(float* lr, int32_t frames);

 private:
  void ProcessLowPass(float* lr, int32_t frames);
  void ProcessReverb(float* lr, int32_t frames);

  EffectParams params_;
  // Low-pass: biquad coefficients and each channel's two states.
  float b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float z1_[2] = {}, z2_[2] = {};
  // Reverb: delay lines per channel.
  struct Line {
    std::vector<float> buf;
    int32_t at = 0;
    float store = 0;  // the comb's damped feedback
  };
  static constexpr int32_t kCombs = 4, kPasses = 2;
  Line comb_[2][kCombs];
  Line pass_[2][kPasses];
  float feedback_ = 0, damp_ = 0;
};

// A chain of effects, as one bus runs them.
struct EffectChain {
  std::vector<Effect> effects;
  // Adopts new members; an effect at a position whose type is unchanged
  // keeps its memory.
  void Set(const std::vector<EffectParams>& params);
  void Process(float* lr, int32_t frames);
};
