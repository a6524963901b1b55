#include "shell/writer/assets/sound_chunks.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

void WriteSOND(DataWriter& w, Slots<SoundDef> sounds) {
  WriteSlotChunk(w, "SOND", sounds, [](DataWriter& w, const SoundDef& s) {
    w.String(s.name);
    w.U32(s.flags);
    w.StringOrNone(s.file_name);
    w.F32(s.volume);
    w.F32(s.pitch);
    w.I32(s.group);
    w.I32(s.audio_index);
  });
}

void WriteAUDO(DataWriter& w, Slots<AudioDataDef> data) {
  WriteSlotChunk(w, "AUDO", data, [](DataWriter& w, const AudioDataDef& d) {
    w.U32(static_cast<uint32_t>(d.bytes.size()));
    w.Bytes(d.bytes);
    w.Align(4);
  });
}

void WriteAGRP(DataWriter& w, Slots<AudioGroupDef> groups) {
  WriteSlotChunk(w, "AGRP", groups, [](DataWriter& w, const AudioGroupDef& g) { w.String(g.name); });
}

std::vector<uint8_t> MakeWav(int32_t rate, int32_t channels, const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out;
  auto u32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(v >> (8 * k)));
  };
  auto u16 = [&](uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  auto tag = [&](const char* t) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(t[k]));
  };
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  tag("RIFF");
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);
  u16(static_cast<uint32_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint32_t>(channels * 2));
  u16(16);
  tag("data");
  u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

}  // namespace datafile
