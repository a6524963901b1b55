#pragma once
// The audio system: start-up, the per-frame work, shutdown, and the voices
// that scripts play. Voices are named by ids from kFirstVoiceId up; lower
// numbers name sound assets.
#include <cstdint>
#include <string>
#include <vector>

#include "audio/mixer.h"
#include "audio/spatial.h"

constexpr int32_t kFirstVoiceId = 400000;

enum class AudioOutput {
  Device,  // an SDL device at 48 kHz stereo, else a thread mixing in real time
  Manual,  // no device and no threads: Audio_Render and Audio_StreamPass are called by hand
  Off,     // sound switched off ("-noaudio"): no system, no voices
};

// Starts the system; a system already running is stopped first, keeping the
// sounds read so far. Whatever the output, the bus table starts again with a
// new main bus: scripts build their buses and effect chains with sound off
// too, they only make no sound then.
void Audio_Init(AudioOutput output = AudioOutput::Device);
bool Audio_IsOn();
// True when a real output device opened.
bool Audio_DeviceAvailable();
// The audio preparation step: sounds are attached to their data.
void Audio_Prepare();
// After the run starts: the asynchronous audio-system status event.
void Audio_PostStatusEvent();
// The frame's audio update: hands queued work to the mixer and takes in the
// voices that ended.
void Audio_Tick();
// Hands the work that events queued to the mixer; nothing while no system
// runs (sound switched off, or before the start). The world's update pass
// calls it after each stage.
void Audio_ProcessQueued();
// Stops every voice (game end and restart).
void Audio_StopAll();
// Joins the threads, closes the device, forgets every voice, bus and sound.
void Audio_Shutdown();

// Voices, as the builtins and sequences use them. Play gives the voice id
// or -1.
enum AudioPlayKind : int32_t {
  AUDIO_PLAY_PLAIN = 0,
  AUDIO_PLAY_AT = 1,       // at `at`, a fixed point with its own falloff
  AUDIO_PLAY_EMITTER = 2,  // from `emitter`, following it
};
struct AudioPlayParams {
  int32_t kind = AUDIO_PLAY_PLAIN;
  int32_t sound = -1;
  double priority = 0;
  bool loop = false;
  double gain = 1;
  double offset = -1;  // seconds; below 0 plays from the start
  double pitch = 1;
  uint32_t listenerMask = 1;  // there is one listener
  int32_t emitter = -1;
  SoundPlace at;
};
void AudioPlayParams_Init(AudioPlayParams* request);
int32_t Audio_PlaySound(const AudioPlayParams& request);
// `target` is a voice id or a sound index.
void Audio_StopSound(int32_t target);
bool Audio_IsPlaying(int32_t target);
bool Audio_IsPaused(int32_t target);
void Audio_PauseSound(int32_t target);
void Audio_ResumeSound(int32_t target);
void Audio_SoundGain(int32_t target, double gain, double milliseconds);

// Moves a voice's play position.
void Audio_SetTrackPosition(int32_t voice, float seconds);
// Stops the voices playing from the emitter (it was freed).
void Audio_StopEmitterVoices(int32_t emitter);

// What the debug overlay shows of each voice.
enum AudioVoiceState : int32_t { VOICE_INITIAL = 0, VOICE_PLAYING = 1, VOICE_PAUSED = 2, VOICE_STOPPED = 3 };
struct AudioVoiceInfo {
  int32_t id = 0;
  int32_t sound = -1;
  std::string name = "none";
  int32_t processed = 0, queued = 0;
  int32_t gain = 0;     // x 65535
  double position = 0;  // seconds
  float fraction = 0;   // of the sound's length
  int32_t state = VOICE_INITIAL;
};
// One record per voice slot; empty with audio off.
std::vector<AudioVoiceInfo> Audio_GetVoiceInfo();
// While on, the mixer keeps every block it mixes; the list hands them over.
void Audio_SetMixCapture(bool on);
std::vector<AudioMixCapture> Audio_MixCaptureList();

// Manual output: mixes frames of 16-bit stereo at 48 kHz.
void Audio_Render(int16_t* out, int32_t frames);
// Manual output: one pass of the streaming work.
void Audio_StreamPass();

// The sync group the debug overlay's sync-group window shows (-1 none).
int32_t& Audio_DebugSyncGroup();

// The "Sound.." builtin group, and the emitter, listener, bus and effect
// builtins beside it (with the places of the debug overlay's audio_debug and
// audio_sync_group_debug).
void Audio_RegisterBuiltins();
void Audio_RegisterSpatialBuiltins();
// The video builtins: video does not play, so they answer as for no video.
// Appended by the Kestrel table in its place.
void Video_RegisterBuiltins();
void Video_Update();
