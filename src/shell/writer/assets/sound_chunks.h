#pragma once
// The sound chunks: SOND (sounds), AUDO (their embedded data) and AGRP
// (audio groups), each a list of entry offsets (0 for an empty slot).
// A sound entry is {name, flags, file name or 0, volume, pitch, group,
// audio index}; an audio entry {length, bytes}; a group entry {name}.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct SoundDef {
  std::string name;
  uint32_t flags = 1;  // 1 embedded, 2 Ogg decoded at load, 4 streamed from a file
  std::string file_name;
  float volume = 1;
  float pitch = 1;
  int32_t group = 0;
  int32_t audio_index = -1;
};

struct AudioDataDef {
  std::vector<uint8_t> bytes;  // a WAV file of 16-bit PCM or an Ogg Vorbis stream
};

struct AudioGroupDef {
  std::string name;
};

void WriteSOND(DataWriter& w, Slots<SoundDef> sounds);
void WriteAUDO(DataWriter& w, Slots<AudioDataDef> data);
void WriteAGRP(DataWriter& w, Slots<AudioGroupDef> groups);

// A RIFF WAVE file of 16-bit PCM holding the interleaved samples.
std::vector<uint8_t> MakeWav(int32_t rate, int32_t channels, const std::vector<int16_t>& samples);

}  // namespace datafile
