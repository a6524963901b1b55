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
#include "core/console.h"
#include "instance/async_requests.h"
#include "instance/event_stages.h"
#include "io/load_save.h"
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
  Dispatch_Hooks().audioQueued = nullptr;
  g_audio.reset();
}

}  // namespace

AudioHooks& Audio_Hooks() {
  static AudioHooks hooks{Async_QueueEvent};
  return hooks;
}

void Audio_Init(AudioOutput output) {
  StopSystem();
  g_audio = std::make_unique<AudioState>();
  Dispatch_Hooks().audioQueued = Audio_ProcessQueued;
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
  AsyncMapHooks& maps = Async_MapHooks();
  if (!maps.create || !maps.addString) {
    DebugConsole->Output("Audio: no maps yet, the audio-system status event is skipped\n");
    return;
  }
  int32_t map = maps.create();
  maps.addString(map, "event_type", "audio_system_status");
  maps.addString(map, "status", Audio_DeviceAvailable() ? "available" : "unavailable");
  Audio_Hooks().queueAsyncEvent(map, kAsyncSystemEvent);
}

void Audio_ProcessQueued() {
  if (g_audio) g_audio->mixer.Submit(&g_audio->pending);
}

void Audio_Tick() {
  if (!g_audio) return;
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
std::shared_ptr<StreamRing> StartStream(const SoundAsset& s, const PlayRequest& r, int32_t id) {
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

int32_t Audio_PlaySound(const PlayRequest& r) {
  if (!g_audio) return -1;
  SoundAsset* s = Sound_Get(r.sound);
  if (!s || !s->playable) return -1;
  int32_t slot = ChooseSlot(r.priority);
  if (slot < 0) return -1;
  MixCommand c;
  c.kind = MixCommand::Play;
  c.slot = slot;
  c.id = NextVoiceId();
  c.loop = r.loop;
  c.gain = GainOf(r.gain, *s);
  c.pitch = NonNegative(r.pitch) * NonNegative(s->pitch);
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
  v = VoiceRecord{};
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

void Audio_Render(int16_t* out, int32_t frames) {
  if (g_audio) g_audio->mixer.Render(out, frames);
}

void Audio_StreamPass() {
  OggAudio().Pass();
}
