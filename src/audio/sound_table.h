#pragma once
// The game's sounds, their audio data and their audio groups, read from the
// data file's chunks. Every chunk is a list: count, then count 32-bit
// offsets from the start of the file to the entries (0 for an empty slot).
// Texts are offsets to zero-terminated texts of the string table.
//
//   SOND  sound entry, 28 bytes:
//           name          text offset
//           flags         u32, SOUND_FLAG_*
//           file name     text offset, 0 for none (streamed sounds)
//           volume        f32, multiplies every play's gain
//           pitch         f32, multiplies every play's pitch
//           group         i32, audio group index (only group 0 is loaded)
//           audio index   i32, AUDO entry of an embedded sound, -1 for none
//   AUDO  audio data entry: length u32, then that many bytes of a RIFF WAVE
//         file of 16-bit PCM or of an Ogg Vorbis stream (told apart by
//         their first bytes)
//   AGRP  audio group entry: name text offset
//
// Nothing is read past the chunk that holds the list or past the file.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/ogg_decoder.h"
#include "audio/pcm.h"

enum : uint32_t {
  SOUND_FLAG_EMBEDDED = 1,        // the data is the AUDO entry `audio index`
  SOUND_FLAG_DECODE_AT_LOAD = 2,  // an embedded Ogg stream is decoded whole at load
  SOUND_FLAG_STREAMED = 4,        // an Ogg file found by name, decoded while it plays
};

struct SoundAsset {
  std::string name;
  uint32_t flags = 0;
  std::string fileName;
  float volume = 1;
  float pitch = 1;
  int32_t group = 0;
  int32_t audioIndex = -1;
  // Filled by the audio preparation step: decoded samples, or Ogg bytes
  // decoded while playing, or (streamed) the file name above.
  std::shared_ptr<const PcmSound> pcm;
  OggBytes ogg;
  bool playable = false;
};

struct AudioGroup {
  std::string name;
};

// The pass-two chunk readers. Each replaces its table; false with a reason
// when the chunk is damaged.
bool Sound_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, std::string* error);
bool AudioData_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize,
                       std::string* error);
bool AudioGroup_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize,
                        std::string* error);

// The index of the sound of that name, or -1.
int32_t Sound_Find(const char* name);
bool Sound_Exists(int32_t index);
// The name, or null when there is no such sound.
const char* Sound_GetName(int32_t index);
int32_t Sound_Count();
// The sound of that index, or null.
SoundAsset* Sound_Get(int32_t index);
int32_t AudioData_Count();
int32_t AudioGroup_Count();
const AudioGroup* AudioGroup_Get(int32_t index);

// The audio preparation step: attaches each sound of group 0 to its data,
// decoding WAV data and Ogg data marked for it; a sound that cannot play
// says why in one line on the debug console.
void Sound_PrepareAll();
// Empties the three tables.
void Sound_FreeAll();
