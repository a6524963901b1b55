#include "platform/audio_device.h"

#include <SDL.h>

namespace platform {

namespace {

SDL_AudioDeviceID g_device = 0;
AudioFill g_fill = nullptr;
void* g_user = nullptr;
int32_t g_channels = 2;

void Callback(void*, Uint8* stream, int length) {
  g_fill(g_user, reinterpret_cast<int16_t*>(stream), length / (2 * g_channels));
}

}  // namespace

bool AudioDevice_Open(int32_t rate, int32_t channels, AudioFill fill, void* user, const char** error) {
  if (g_device) AudioDevice_Close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  g_fill = fill;
  g_user = user;
  g_channels = channels;
  SDL_AudioSpec want{};
  want.freq = rate;
  want.format = AUDIO_S16SYS;
  want.channels = static_cast<Uint8>(channels);
  want.samples = 512;
  want.callback = Callback;
  SDL_AudioSpec have{};
  // No changes allowed: SDL converts to whatever the hardware takes.
  g_device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!g_device) {
    *error = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return false;
  }
  SDL_PauseAudioDevice(g_device, 0);
  return true;
}

void AudioDevice_Close() {
  if (!g_device) return;
  SDL_CloseAudioDevice(g_device);
  g_device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace platform
