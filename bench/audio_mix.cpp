// 64 voices mixed into 48 kHz stereo by the mixer: looping 44.1 kHz sounds
// (resampled, with a gain ramp on each) and 48 kHz ones at pitch 1, against
// a baseline that adds 64 voices' samples straight through with
// saturation. `realtime_x` is seconds of sound mixed per second of CPU on
// one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/mixer.h"

namespace {

constexpr int32_t kVoices = 64;
constexpr int32_t kBlock = 512;

std::shared_ptr<const PcmSound> Tone(int32_t rate, double hz) {
  auto pcm = std::make_shared<PcmSound>();
  pcm->rate = rate;
  pcm->channels = 2;
  for (int32_t f = 0; f < rate; ++f) {
    auto s = static_cast<int16_t>(3000 * std::sin(2 * M_PI * hz * f / rate));
    pcm->samples.push_back(s);
    pcm->samples.push_back(static_cast<int16_t>(-s));
  }
  return pcm;
}

// Hands the commands over, then mixes block after block.
void RenderBlocks(benchmark::State& state, Mixer& mixer, std::vector<MixCommand>* commands) {
  mixer.Submit(commands);
  std::vector<int16_t> out(2 * kBlock);
  for (auto _ : state) {
    mixer.Render(out.data(), kBlock);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime_x"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock / 48000.0, benchmark::Counter::kIsRate);
}

void BM_MixerVoices(benchmark::State& state) {
  auto resampled = Tone(44100, 440), native = Tone(48000, 660);
  auto mixer = std::make_unique<Mixer>();
  std::vector<MixCommand> commands;
  for (int32_t v = 0; v < kVoices; ++v) {
    MixCommand c;
    c.slot = v;
    c.id = 400001 + v;
    c.pcm = v % 2 ? resampled : native;
    c.loop = true;
    c.pitch = v % 2 ? 1.0 + v / 640.0 : 1.0;
    c.offsetFrames = v * 100;
    commands.push_back(c);
    MixCommand fade;
    fade.kind = MixCommand::Gain;
    fade.slot = v;
    fade.id = c.id;
    fade.gain = 0.25f;
    fade.rampFrames = 48000 * 60;
    commands.push_back(fade);
  }
  RenderBlocks(state, *mixer, &commands);
}
BENCHMARK(BM_MixerVoices);

void BM_BaselinePlainSum(benchmark::State& state) {
  auto native = Tone(48000, 660);
  std::vector<int32_t> acc(2 * kBlock);
  std::vector<int16_t> out(2 * kBlock);
  size_t pos = 0;
  const size_t length = native->samples.size();
  for (auto _ : state) {
    std::fill(acc.begin(), acc.end(), 0);
    for (int32_t v = 0; v < kVoices; ++v) {
      size_t p = (pos + 200 * static_cast<size_t>(v)) % length;
      for (int32_t k = 0; k < 2 * kBlock; ++k) {
        acc[k] += native->samples[p];
        if (++p == length) p = 0;
      }
    }
    for (int32_t k = 0; k < 2 * kBlock; ++k) out[k] = static_cast<int16_t>(std::clamp(acc[k], -32768, 32767));
    pos = (pos + 2 * kBlock) % length;
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["realtime_x"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlock / 48000.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BaselinePlainSum);

// 32 positioned voices through a reverb bus, then a low-pass on the main
// bus: the game's emitter set-up.
void BM_EmittersThroughReverbAndLowPass(benchmark::State& state) {
  constexpr int32_t kEmitterVoices = 32;
  auto resampled = Tone(44100, 440), native = Tone(48000, 660);
  auto mixer = std::make_unique<Mixer>();
  std::vector<MixCommand> commands;
  MixCommand reverb;
  reverb.kind = MixCommand::Effects;
  reverb.slot = 1;
  EffectParams r;
  r.type = EFFECT_REVERB;
  r.size = 0.7f;
  r.damp = 0.4f;
  r.mix = 0.3f;
  reverb.effects = {r};
  commands.push_back(reverb);
  MixCommand lowpass;
  lowpass.kind = MixCommand::Effects;
  lowpass.slot = 0;
  EffectParams l;
  l.type = EFFECT_LOWPASS;
  l.cutoff = 700;
  lowpass.effects = {l};
  commands.push_back(lowpass);
  for (int32_t v = 0; v < kEmitterVoices; ++v) {
    MixCommand c;
    c.slot = v;
    c.id = 400001 + v;
    c.pcm = v % 2 ? resampled : native;
    c.loop = true;
    c.offsetFrames = v * 100;
    float angle = static_cast<float>(v) / kEmitterVoices * 1.5707963f;
    c.panLeft = std::cos(angle);
    c.panRight = std::sin(angle);
    c.bus = 1;
    commands.push_back(c);
  }
  RenderBlocks(state, *mixer, &commands);
}
BENCHMARK(BM_EmittersThroughReverbAndLowPass);

}  // namespace
