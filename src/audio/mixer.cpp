#include "audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kBlock = 1024;
constexpr uint64_t kOne = uint64_t{1} << 32;
constexpr float kFracScale = 1.0f / 4294967296.0f;

}  // namespace

uint64_t Mixer_Step(int32_t rate, double pitch) {
  double step = pitch * rate / kMixRate;
  if (!(step > 0)) return 0;
  if (step > 64) step = 64;
  return static_cast<uint64_t>(std::llround(step * static_cast<double>(kOne)));
}

void Mixer::Submit(std::vector<MixCommand>* commands) {
  if (commands->empty()) return;
  std::lock_guard<std::mutex> lock(queueMutex_);
  for (MixCommand& c : *commands) queue_.push_back(std::move(c));
  commands->clear();
}

void Mixer::Reset() {
  std::lock_guard<std::mutex> lock(queueMutex_);
  queue_.clear();
  for (int32_t i = 0; i < kMixSlots; ++i) {
    voices_[i] = Voice{};
    ended_[i].store(0);
    position_[i].store(0);
  }
  chains_.clear();
  limiter_ = Limiter(kMixRate);
}

void Mixer::SetCapture(bool on) {
  capture_.store(on, std::memory_order_release);
}

std::vector<AudioMixCapture> Mixer::Captures() {
  std::lock_guard<std::mutex> lock(captureMutex_);
  std::vector<AudioMixCapture> out;
  out.swap(captures_);
  return out;
}

void Mixer::End(Voice& v, int32_t slot) {
  if (v.ring) v.ring->closed.store(true, std::memory_order_release);
  ended_[slot].store(v.id, std::memory_order_release);
  v = Voice{};
}

namespace {

// Puts an in-memory voice at a frame; a looping one wraps into the sound.
void Seek(Mixer::Voice& v, int64_t frame) {
  int64_t frames = static_cast<int64_t>(v.pcm->Frames());
  if (v.loop && frames > 0) frame %= frames;
  v.pos = static_cast<uint64_t>(frame) << 32;
}

}  // namespace

void Mixer::Apply(MixCommand& c) {
  if (c.kind == MixCommand::StopAll) {
    for (int32_t i = 0; i < kMixSlots; ++i)
      if (voices_[i].id) End(voices_[i], i);
    return;
  }
  if (c.kind == MixCommand::Effects) {
    if (c.slot < 0) return;
    if (static_cast<size_t>(c.slot) >= chains_.size()) chains_.resize(c.slot + 1);
    chains_[c.slot].Set(c.effects);
    return;
  }
  Voice& v = voices_[c.slot];
  if (c.kind == MixCommand::Play) {
    // A voice the scripts replaced is dropped without a report.
    if (v.ring) v.ring->closed.store(true, std::memory_order_release);
    v = Voice{};
    v.id = c.id;
    v.pcm = std::move(c.pcm);
    v.ring = std::move(c.ring);
    v.loop = c.loop;
    v.gain = v.gainTarget = c.gain;
    v.panLeft = c.panLeft;
    v.panRight = c.panRight;
    v.bus = c.bus;
    int32_t rate = v.rate = v.pcm ? v.pcm->rate : v.ring->rate;
    v.channels = v.pcm ? v.pcm->channels : v.ring->channels;
    v.step = Mixer_Step(rate, c.pitch);
    if (v.pcm) {
      Seek(v, c.offsetFrames);
    } else {
      v.pos = v.ring->read.load(std::memory_order_acquire) << 32;
    }
    return;
  }
  if (v.id != c.id) return;  // that voice has ended meanwhile
  switch (c.kind) {
    case MixCommand::Stop:
      End(v, c.slot);
      break;
    case MixCommand::Pause:
      v.paused = true;
      break;
    case MixCommand::Resume:
      v.paused = false;
      break;
    case MixCommand::Place:
      v.panLeft = c.panLeft;
      v.panRight = c.panRight;
      v.bus = c.bus;
      v.step = Mixer_Step(v.rate, c.pitch);
      break;
    case MixCommand::Seek:
      if (v.pcm) Seek(v, c.offsetFrames);
      break;
    case MixCommand::Gain:
      v.gainTarget = c.gain;
      if (c.rampFrames <= 0) {
        v.gain = c.gain;
        v.rampLeft = 0;
      } else {
        v.rampLeft = c.rampFrames;
        v.gainStep = (c.gain - v.gain) / static_cast<float>(c.rampFrames);
      }
      break;
    default:
      break;
  }
}

namespace {

// Frames from the voice's position whose both source frames lie inside the
// sound, so that they need no end or loop check (at most `limit`).
int32_t SafeRun(const Mixer::Voice& v, uint64_t length, int32_t limit) {
  if (length < 2 || (v.pos >> 32) + 1 >= length) return 0;
  if (v.step == 0) return limit;
  uint64_t last = ((length - 1) << 32) - 1;  // the last position whose next frame exists
  uint64_t n = (last - v.pos) / v.step + 1;
  return n < static_cast<uint64_t>(limit) ? static_cast<int32_t>(n) : limit;
}

// The inner loop over such a run.
void MixRun(Mixer::Voice& v, const int16_t* samples, float* acc, int32_t run) {
  const int32_t ch = v.channels;
  uint64_t pos = v.pos;
  float gain = v.gain;
  const float pl = v.panLeft, pr = v.panRight;
  for (int32_t f = 0; f < run; ++f) {
    const int16_t* a = samples + (pos >> 32) * ch;
    const int16_t* b = a + ch;
    float t = static_cast<float>(static_cast<uint32_t>(pos)) * kFracScale;
    float left = a[0] + (b[0] - a[0]) * t;
    float right = ch == 2 ? a[1] + (b[1] - a[1]) * t : left;
    acc[2 * f] += left * gain * pl;
    acc[2 * f + 1] += right * gain * pr;
    if (v.rampLeft > 0) gain = --v.rampLeft == 0 ? v.gainTarget : gain + v.gainStep;
    pos += v.step;
  }
  v.pos = pos;
  v.gain = gain;
}

}  // namespace

bool Mixer::MixVoice(Voice& v, float* acc, int32_t frames) {
  const PcmSound* pcm = v.pcm.get();
  StreamRing* ring = v.ring.get();
  if (ring && ring->failed.load(std::memory_order_acquire)) return false;
  uint64_t length = pcm ? pcm->Frames() : 0;
  uint64_t available = 0;
  bool finished = false;
  if (ring) {
    // `finished` first: once set, `write` is final.
    finished = ring->finished.load(std::memory_order_acquire);
    available = ring->write.load(std::memory_order_acquire);
  }
  const int32_t ch = v.channels;
  for (int32_t f = 0; f < frames; ++f) {
    if (pcm) {
      int32_t run = SafeRun(v, length, frames - f);
      if (run > 0) {
        MixRun(v, pcm->samples.data(), acc + 2 * f, run);
        f += run;
        if (f == frames) break;
      }
    }
    uint64_t i = v.pos >> 32;
    uint32_t frac = static_cast<uint32_t>(v.pos);
    uint64_t j = i + 1;
    const int16_t* a;
    const int16_t* b;
    if (pcm) {
      if (i >= length) {
        if (!v.loop || length == 0) return false;
        v.pos -= (i / length * length) << 32;
        i = v.pos >> 32;
        j = i + 1;
      }
      if (j >= length) j = v.loop ? 0 : i;
      a = &pcm->samples[i * ch];
      b = &pcm->samples[j * ch];
    } else {
      if (i >= available) {
        if (finished) return false;
        break;  // the decoder is behind: silence until it catches up
      }
      if (j >= available) {
        if (!finished && frac != 0) break;
        j = i;
      }
      a = ring->Frame(i);
      b = ring->Frame(j);
    }
    float t = static_cast<float>(frac) * kFracScale;
    float left = a[0] + (b[0] - a[0]) * t;
    float right = ch == 2 ? a[1] + (b[1] - a[1]) * t : left;
    acc[2 * f] += left * v.gain * v.panLeft;
    acc[2 * f + 1] += right * v.gain * v.panRight;
    if (v.rampLeft > 0) {
      v.gain = --v.rampLeft == 0 ? v.gainTarget : v.gain + v.gainStep;
    }
    v.pos += v.step;
  }
  if (ring) ring->read.store(std::min(v.pos >> 32, available), std::memory_order_release);
  return true;
}

void Mixer::Render(int16_t* out, int32_t frames) {
  std::unique_lock<std::mutex> lock(queueMutex_, std::try_to_lock);
  if (lock.owns_lock()) {
    taken_.swap(queue_);
    lock.unlock();
    for (MixCommand& c : taken_) Apply(c);
    taken_.clear();
  }
  if (chains_.empty()) chains_.resize(1);
  const int32_t buses = static_cast<int32_t>(chains_.size());
  if (static_cast<int32_t>(busAcc_.size()) < buses) busAcc_.resize(buses);
  for (std::vector<float>& b : busAcc_) b.resize(2 * kBlock);
  std::vector<float>& main = busAcc_[0];
  const int16_t* start = out;
  const int32_t total = frames;
  while (frames > 0) {
    int32_t n = std::min(frames, kBlock);
    for (int32_t b = 0; b < buses; ++b) std::fill(busAcc_[b].begin(), busAcc_[b].begin() + 2 * n, 0.0f);
    for (int32_t s = 0; s < kMixSlots; ++s) {
      Voice& v = voices_[s];
      if (!v.id || v.paused) continue;
      // A bus the mixer has not heard of yet plays straight into the main bus.
      float* acc = v.bus > 0 && v.bus < buses ? busAcc_[v.bus].data() : main.data();
      if (!MixVoice(v, acc, n)) End(v, s);
    }
    for (int32_t b = 1; b < buses; ++b) {
      chains_[b].Process(busAcc_[b].data(), n);
      for (int32_t k = 0; k < 2 * n; ++k) main[k] += busAcc_[b][k];
    }
    chains_[0].Process(main.data(), n);
    limiter_.Process(main.data(), n);
    for (int32_t k = 0; k < 2 * n; ++k) out[k] = static_cast<int16_t>(std::nearbyint(main[k]));
    out += 2 * n;
    frames -= n;
  }
  for (int32_t s = 0; s < kMixSlots; ++s) position_[s].store(voices_[s].pos >> 32, std::memory_order_release);
  if (capture_.load(std::memory_order_acquire)) {
    AudioMixCapture c;
    c.data.assign(start, start + 2 * total);
    c.samples = total;
    std::lock_guard<std::mutex> lock(captureMutex_);
    captures_.push_back(std::move(c));
  }
}
