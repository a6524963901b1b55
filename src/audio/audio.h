#pragma once
// The audio system: start-up, the per-frame work, shutdown, and the voices
// that scripts play. Voices are named by ids from kFirstVoiceId up; lower
// numbers name sound assets.
#include <cstdint>

constexpr int32_t kFirstVoiceId = 400000;

enum class AudioOutput {
  Device,  // an SDL device at 48 kHz stereo, else a thread mixing in real time
  Manual,  // no device and no threads: Audio_Render and Audio_StreamPass are called by hand
};

// Starts the system (callers skip it when audio is switched off); a system
// already running is stopped first, keeping the sounds read so far.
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
// Hands the work that events queued to the mixer.
void Audio_ProcessQueued();
// Stops every voice (game end and restart).
void Audio_StopAll();
// Joins the threads, closes the device, forgets every voice and sound.
void Audio_Shutdown();

// Voices, as the builtins use them. Play gives the voice id or -1.
struct PlayRequest {
  int32_t sound = -1;
  double priority = 0;
  bool loop = false;
  double gain = 1;
  double offset = 0;  // seconds
  double pitch = 1;
};
int32_t Audio_PlaySound(const PlayRequest& request);
// `target` is a voice id or a sound index.
void Audio_StopSound(int32_t target);
bool Audio_IsPlaying(int32_t target);
bool Audio_IsPaused(int32_t target);
void Audio_PauseSound(int32_t target);
void Audio_ResumeSound(int32_t target);
void Audio_SoundGain(int32_t target, double gain, double milliseconds);

// Manual output: mixes frames of 16-bit stereo at 48 kHz.
void Audio_Render(int16_t* out, int32_t frames);
// Manual output: one pass of the streaming work.
void Audio_StreamPass();

// Where the audio system posts its asynchronous events: the event queue,
// unless a test stands in.
struct AudioHooks {
  void (*queueAsyncEvent)(int32_t map, int32_t event);
};
AudioHooks& Audio_Hooks();

// The "Sound.." builtin group.
void Audio_RegisterBuiltins();
