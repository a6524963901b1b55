// The audio system's state on the main thread: the voices as scripts see
// them, the work queued for the mixer, and the output that runs the mixer.
#include "audio/audio.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "audio/mixer.h"
#include "audio/ogg_audio.h"
#include "audio/sound_table.h"
#include "core/errors/console.h"
#include "core/events/async_queue.h"
#include "io/buffers/load_save.h"
#include "platform/audio_device.h"

namespace {

// The next voice id (static construction).
int32_t g_nextVoiceId = kFirstVoiceId + 1;

struct VoiceRecord {
  int32_t id = 0;
  int32_t sound = -1;
  double priority = 0;
  bool live = false;
  bool paused = false;
  std::shared_ptr<StreamRing> ring;
  // A positioned voice follows its emitter, or stays at a fixed point.
  int32_t kind = AUDIO_PLAY_PLAIN;
  int32_t emitter = -1;
  SoundPlace at;
  double pitch = 1;  // before the emitter's
  double gain = 1;
  // What the mixer was last told.
  float panLeft = 1, panRight = 1;
  int32_t bus = 0;
  double placedPitch = 1;
};

struct AudioState {
  bool device = false;
  Mixer mixer;
  VoiceRecord voices[kMixSlots];
  std::vector<MixCommand> pending;
  // The stand-in output when no device opens: mixes in real time.
  std::thread nullThread;
  std::atomic<bool> nullRunning{false};
};

std::unique_ptr<AudioState> g_audio;

void Fill(void* user, int16_t* out, int32_t frames) {
  static_cast<Mixer*>(user)->Render(out, frames);
}

void RunNullOutput(AudioState* a) {
  constexpr int32_t kFrames = 512;
  int16_t block[2 * kFrames];
  auto period = std::chrono::microseconds(1000000LL * kFrames / kMixRate);
  auto next = std::chrono::steady_clock::now();
  while (a->nullRunning.load(std::memory_order_acquire)) {
    a->mixer.Render(block, kFrames);
    next += period;
    std::this_thread::sleep_until(next);
  }
}

bool Matches(const VoiceRecord& v, int32_t target) {
  if (!v.live) return false;
  return target >= kFirstVoiceId ? v.id == target : v.sound == target;
}

void Queue(MixCommand::Kind kind, int32_t slot, int32_t id) {
  MixCommand c;
  c.kind = kind;
  c.slot = slot;
  c.id = id;
  g_audio->pending.push_back(std::move(c));
}

// A free slot, else the live voice of lowest priority not above `priority`
// (the earliest slot among equals); -1 when every voice outranks it.
int32_t ChooseSlot(double priority) {
  int32_t best = -1;
  for (int32_t s = 0; s < kMixSlots; ++s) {
    const VoiceRecord& v = g_audio->voices[s];
    if (!v.live) return s;
    if (v.priority <= priority && (best < 0 || v.priority < g_audio->voices[best].priority)) best = s;
  }
  return best;
}

double NonNegative(double x) {
  return std::isfinite(x) && x > 0 ? x : 0;
}
// Gains are kept to a range that a float sum cannot overflow.
float GainOf(double gain, const SoundAsset& s) {
  return static_cast<float>(std::min(NonNegative(gain) * NonNegative(s.volume), 1.0e6));
}

// The decoder of a sound played from its Ogg data; null with a reason.
std::unique_ptr<OggStream> OpenStream(const SoundAsset& s, std::string* error) {
  auto stream = std::make_unique<OggStream>();
  if (s.ogg) {
    if (!stream->OpenMemory(s.ogg, error)) return nullptr;
    return stream;
  }
  char path[4096];
  if (!LoadSave_FindFile(path, sizeof path, s.fileName.c_str())) {
    *error = "the file " + s.fileName + " is missing";
    return nullptr;
  }
  if (!stream->OpenFile(path, error)) return nullptr;
  return stream;
}

template <class F>
void ForEachMatch(int32_t target, F f) {
  if (!g_audio) return;
  for (int32_t s = 0; s < kMixSlots; ++s)
    if (Matches(g_audio->voices[s], target)) f(s, g_audio->voices[s]);
}

// Closes the output, joins the threads and forgets every voice; the sound
// tables stay.
void StopSystem() {
  if (!g_audio) return;
  if (g_audio->device) platform::AudioDevice_Close();
  if (g_audio->nullThread.joinable()) {
    g_audio->nullRunning = false;
    g_audio->nullThread.join();
  }
  OggAudio().StopThread();
  OggAudio().Clear();
  g_audio.reset();
}

}  // namespace

void Audio_Init(AudioOutput output) {
  StopSystem();
  Spatial_Start();
  if (output == AudioOutput::Off) return;
  g_audio = std::make_unique<AudioState>();
  if (output == AudioOutput::Manual) return;
  const char* error = "";
  g_audio->device = platform::AudioDevice_Open(kMixRate, 2, Fill, &g_audio->mixer, &error);
  if (!g_audio->device) {
    DebugConsole->Output("Audio: no output device (%s); mixing continues without one\n", error);
    g_audio->nullRunning = true;
    g_audio->nullThread = std::thread(RunNullOutput, g_audio.get());
  }
  OggAudio().StartThread();
}

bool Audio_IsOn() {
  return g_audio != nullptr;
}
bool Audio_DeviceAvailable() {
  return g_audio && g_audio->device;
}

void Audio_Prepare() {
  if (g_audio) Sound_PrepareAll();
}

void Audio_PostStatusEvent() {
  if (!g_audio) return;
  constexpr int32_t kAsyncSystemEvent = 75;
  Async_QueueFields({AsyncField_Text("event_type", "audio_system_status"),
                     AsyncField_Text("status", Audio_DeviceAvailable() ? "available" : "unavailable")},
                    kAsyncSystemEvent);
}

void Audio_ProcessQueued() {
  if (g_audio) g_audio->mixer.Submit(&g_audio->pending);
}

namespace {

// Where a positioned voice is now; false for a plain voice or one whose
// emitter is gone.
bool CurrentPlace(const VoiceRecord& v, SoundPlace* place) {
  if (v.kind == AUDIO_PLAY_AT) {
    *place = v.at;
    return true;
  }
  return v.kind == AUDIO_PLAY_EMITTER && Audio_EmitterPlace(v.emitter, place);
}

// Tells the mixer of the voice's place when it changed.
void Place(int32_t slot, VoiceRecord& v) {
  SoundPlace place;
  if (!CurrentPlace(v, &place)) return;
  float left, right;
  Audio_PlaceGains(place, &left, &right);
  double pitch = v.pitch * place.pitch;
  if (left == v.panLeft && right == v.panRight && place.bus == v.bus && pitch == v.placedPitch) return;
  v.panLeft = left;
  v.panRight = right;
  v.bus = place.bus;
  v.placedPitch = pitch;
  MixCommand c;
  c.kind = MixCommand::Place;
  c.slot = slot;
  c.id = v.id;
  c.panLeft = left;
  c.panRight = right;
  c.bus = place.bus;
  c.pitch = pitch;
  g_audio->pending.push_back(std::move(c));
}

}  // namespace

void Audio_Tick() {
  if (!g_audio) return;
  // Effects and places as scripts left them this frame.
  std::vector<std::pair<int32_t, std::vector<EffectParams>>> chains;
  Audio_ChangedChains(&chains);
  for (auto& [bus, effects] : chains) {
    MixCommand c;
    c.kind = MixCommand::Effects;
    c.slot = bus;
    c.effects = std::move(effects);
    g_audio->pending.push_back(std::move(c));
  }
  for (int32_t s = 0; s < kMixSlots; ++s)
    if (g_audio->voices[s].live) Place(s, g_audio->voices[s]);
  Audio_ProcessQueued();
  for (int32_t s = 0; s < kMixSlots; ++s) {
    VoiceRecord& v = g_audio->voices[s];
    if (!v.live || g_audio->mixer.EndedId(s) != v.id) continue;
    v.live = false;
    if (v.ring && v.ring->failed.load(std::memory_order_acquire)) {
      DebugConsole->Output("Sound %s: %s, its voice %d ends\n",
                           Sound_GetName(v.sound) ? Sound_GetName(v.sound) : "?", v.ring->error.c_str(),
                           v.id);
    }
    v.ring.reset();
  }
}

void Audio_StopAll() {
  if (!g_audio) return;
  for (VoiceRecord& v : g_audio->voices) {
    v.live = false;
    v.ring.reset();
  }
  Queue(MixCommand::StopAll, 0, 0);
}

void Audio_Shutdown() {
  StopSystem();
  Spatial_Reset();
  Sound_FreeAll();
}

namespace {

int32_t NextVoiceId() {
  int32_t id = g_nextVoiceId;
  g_nextVoiceId = id == INT32_MAX ? kFirstVoiceId + 1 : id + 1;
  return id;
}

// The ring of a sound decoded while it plays, its first part decoded; null
// (said on the debug console) when the stream cannot be opened.
std::shared_ptr<StreamRing> StartStream(const SoundAsset& s, const AudioPlayParams& r, int32_t id) {
  std::string error;
  std::unique_ptr<OggStream> stream = OpenStream(s, &error);
  if (!stream) {
    DebugConsole->Output("Sound %s: %s, its voice %d ends\n", s.name.c_str(), error.c_str(), id);
    return nullptr;
  }
  int64_t skip = static_cast<int64_t>(std::min(NonNegative(r.offset) * stream->Rate(), 9.0e15));
  auto ring = std::make_shared<StreamRing>(std::move(stream), r.loop);
  ring->SkipTo(skip);
  ring->Fill();  // before the mixer looks
  return ring;
}

}  // namespace

void AudioPlayParams_Init(AudioPlayParams* request) {
  *request = AudioPlayParams{};
}

int32_t Audio_PlaySound(const AudioPlayParams& r) {
  if (!g_audio) return -1;
  SoundAsset* s = Sound_Get(r.sound);
  if (!s || !s->playable) return -1;
  VoiceRecord placed;
  placed.kind = r.kind;
  placed.emitter = r.emitter;
  placed.at = r.at;
  SoundPlace place;
  bool positioned = r.kind != AUDIO_PLAY_PLAIN;
  if (positioned && !CurrentPlace(placed, &place)) return -1;
  int32_t slot = ChooseSlot(r.priority);
  if (slot < 0) return -1;
  MixCommand c;
  c.kind = MixCommand::Play;
  c.slot = slot;
  c.id = NextVoiceId();
  c.loop = r.loop;
  c.gain = GainOf(r.gain, *s);
  c.pitch = NonNegative(r.pitch) * NonNegative(s->pitch);
  placed.pitch = c.pitch;
  if (positioned) {
    Audio_PlaceGains(place, &c.panLeft, &c.panRight);
    c.bus = place.bus;
    c.pitch *= place.pitch;
    placed.panLeft = c.panLeft;
    placed.panRight = c.panRight;
    placed.bus = c.bus;
  }
  placed.placedPitch = c.pitch;
  if (s->pcm) {
    c.pcm = s->pcm;
    c.offsetFrames = static_cast<int64_t>(std::min(NonNegative(r.offset) * s->pcm->rate, 9.0e15));
  } else {
    c.ring = StartStream(*s, r, c.id);
    // The voice ended before it began; whatever held the slot plays on.
    if (!c.ring) return c.id;
    OggAudio().Add(c.ring);
  }
  VoiceRecord& v = g_audio->voices[slot];
  v = placed;
  v.gain = c.gain;
  v.id = c.id;
  v.sound = r.sound;
  v.priority = r.priority;
  v.ring = c.ring;
  v.live = true;
  g_audio->pending.push_back(std::move(c));
  return v.id;
}

void Audio_StopSound(int32_t target) {
  ForEachMatch(target, [](int32_t s, VoiceRecord& v) {
    v.live = false;
    v.ring.reset();
    Queue(MixCommand::Stop, s, v.id);
  });
}

bool Audio_IsPlaying(int32_t target) {
  bool any = false;
  ForEachMatch(target, [&](int32_t, VoiceRecord&) { any = true; });
  return any;
}

bool Audio_IsPaused(int32_t target) {
  bool any = false;
  ForEachMatch(target, [&](int32_t, VoiceRecord& v) { any = any || v.paused; });
  return any;
}

void Audio_PauseSound(int32_t target) {
  ForEachMatch(target, [](int32_t s, VoiceRecord& v) {
    v.paused = true;
    Queue(MixCommand::Pause, s, v.id);
  });
}

void Audio_ResumeSound(int32_t target) {
  ForEachMatch(target, [](int32_t s, VoiceRecord& v) {
    v.paused = false;
    Queue(MixCommand::Resume, s, v.id);
  });
}

void Audio_SoundGain(int32_t target, double gain, double milliseconds) {
  ForEachMatch(target, [&](int32_t s, VoiceRecord& v) {
    const SoundAsset* asset = Sound_Get(v.sound);
    MixCommand c;
    c.kind = MixCommand::Gain;
    c.slot = s;
    c.id = v.id;
    c.gain = asset ? GainOf(gain, *asset) : 0;
    c.rampFrames = static_cast<int32_t>(std::min(NonNegative(milliseconds) * kMixRate / 1000, 2.0e9));
    g_audio->pending.push_back(std::move(c));
  });
}

void Audio_SetTrackPosition(int32_t voice, float seconds) {
  if (voice < kFirstVoiceId) return;
  ForEachMatch(voice, [&](int32_t s, VoiceRecord& v) {
    const SoundAsset* asset = Sound_Get(v.sound);
    if (v.ring || !asset || !asset->pcm) {
      DebugConsole->Output("Audio: voice %d is streamed; its play position stays\n", v.id);
      return;
    }
    MixCommand c;
    c.kind = MixCommand::Seek;
    c.slot = s;
    c.id = v.id;
    c.offsetFrames = static_cast<int64_t>(std::min(NonNegative(seconds) * asset->pcm->rate, 9.0e15));
    g_audio->pending.push_back(std::move(c));
  });
}

void Audio_StopEmitterVoices(int32_t emitter) {
  if (!g_audio) return;
  for (int32_t s = 0; s < kMixSlots; ++s) {
    VoiceRecord& v = g_audio->voices[s];
    if (!v.live || v.kind != AUDIO_PLAY_EMITTER || v.emitter != emitter) continue;
    v.live = false;
    v.ring.reset();
    Queue(MixCommand::Stop, s, v.id);
  }
}

std::vector<AudioVoiceInfo> Audio_GetVoiceInfo() {
  std::vector<AudioVoiceInfo> out;
  if (!g_audio) return out;
  out.resize(kMixSlots);
  for (int32_t s = 0; s < kMixSlots; ++s) {
    const VoiceRecord& v = g_audio->voices[s];
    AudioVoiceInfo& info = out[s];
    info.id = s;
    if (!v.id) continue;
    info.id = v.id;
    info.state = !v.live ? VOICE_STOPPED : v.paused ? VOICE_PAUSED : VOICE_PLAYING;
    const SoundAsset* asset = Sound_Get(v.sound);
    if (!asset) continue;
    info.sound = v.sound;
    info.name = asset->name;
    info.gain = static_cast<int32_t>(std::min(v.gain, 1.0) * 65535);
    info.queued = 1;
    info.processed = v.live ? 0 : 1;
    uint64_t frames = g_audio->mixer.Position(s);
    int32_t rate = asset->pcm ? asset->pcm->rate : v.ring ? v.ring->rate : 0;
    if (rate > 0) info.position = static_cast<double>(frames) / rate;
    uint64_t length = asset->pcm ? asset->pcm->Frames() : 0;
    if (length > 0) info.fraction = static_cast<float>(static_cast<double>(frames) / length);
  }
  return out;
}

void Audio_SetMixCapture(bool on) {
  if (g_audio) g_audio->mixer.SetCapture(on);
}

std::vector<AudioMixCapture> Audio_MixCaptureList() {
  return g_audio ? g_audio->mixer.Captures() : std::vector<AudioMixCapture>{};
}

void Audio_Render(int16_t* out, int32_t frames) {
  if (g_audio) g_audio->mixer.Render(out, frames);
}

void Audio_StreamPass() {
  OggAudio().Pass();
}

int32_t& Audio_DebugSyncGroup() {
  static int32_t group = -1;
  return group;
}
