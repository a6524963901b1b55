#include "audio/sound_table.h"

#include <cstring>

#include "audio/wav_reader.h"
#include "core/errors/console.h"
#include "io/buffers/image_reader.h"

namespace {

std::vector<std::unique_ptr<SoundAsset>> g_sounds;
std::vector<OggBytes> g_audioData;  // null for an empty slot
std::vector<std::unique_ptr<AudioGroup>> g_groups;

// The list's entry offsets, 0 for empty slots; false when the list does not
// fit the chunk.
bool ReadList(ImageReader& r, size_t chunkOffset, size_t chunkSize, std::vector<size_t>* out,
              std::string* error) {
  out->clear();
  if (chunkSize < 4) {
    *error = "the chunk is too short for its count";
    return false;
  }
  uint64_t count = r.U32(chunkOffset);
  if (r.failed || count > (chunkSize - 4) / 4) {
    *error = "the list runs past the chunk";
    return false;
  }
  out->reserve(static_cast<size_t>(count));
  for (size_t i = 0; i < count; ++i) out->push_back(r.U32(chunkOffset + 4 + 4 * i));
  return true;
}

std::string TextAt(ImageReader& r, size_t offset) {
  const char* text = r.Text(offset);
  return text ? text : "";
}

// Replaces the table with the list's entries, an empty slot for offset 0;
// read(r, at, i, &entry) makes the others and returns the reason it failed.
template <class Table, class ReadEntry>
bool ReadEntries(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, std::string* error,
                 Table* table, ReadEntry read) {
  table->clear();
  ImageReader r{image};
  std::vector<size_t> entries;
  if (!ReadList(r, chunkOffset, chunkSize, &entries, error)) return false;
  for (size_t i = 0; i < entries.size(); ++i) {
    table->emplace_back();
    if (entries[i] == 0) continue;
    std::string why = read(r, entries[i], i, &table->back());
    if (!why.empty()) {
      *error = why;
      return false;
    }
  }
  return true;
}

}  // namespace

bool Sound_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize, std::string* error) {
  return ReadEntries(
      image, chunkOffset, chunkSize, error, &g_sounds,
      [](ImageReader& r, size_t at, size_t i, std::unique_ptr<SoundAsset>* out) -> std::string {
        if (!r.Has(at, 28)) return "sound " + std::to_string(i) + " runs past the end of the file";
        auto s = std::make_unique<SoundAsset>();
        s->name = TextAt(r, r.U32(at));
        s->flags = r.U32(at + 4);
        s->fileName = TextAt(r, r.U32(at + 8));
        s->volume = r.F32(at + 12);
        s->pitch = r.F32(at + 16);
        s->group = r.I32(at + 20);
        s->audioIndex = r.I32(at + 24);
        if (r.failed) return "sound " + std::to_string(i) + " names a text outside the file";
        *out = std::move(s);
        return {};
      });
}

bool AudioData_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize,
                       std::string* error) {
  return ReadEntries(image, chunkOffset, chunkSize, error, &g_audioData,
                     [&image](ImageReader& r, size_t at, size_t i, OggBytes* out) -> std::string {
                       uint32_t length = r.U32(at);
                       if (r.failed || !r.Has(at + 4, length))
                         return "audio entry " + std::to_string(i) + " runs past the end of the file";
                       const uint8_t* bytes = image.data() + at + 4;
                       *out = std::make_shared<const std::vector<uint8_t>>(bytes, bytes + length);
                       return {};
                     });
}

bool AudioGroup_LoadAll(std::span<const uint8_t> image, size_t chunkOffset, size_t chunkSize,
                        std::string* error) {
  return ReadEntries(
      image, chunkOffset, chunkSize, error, &g_groups,
      [](ImageReader& r, size_t at, size_t i, std::unique_ptr<AudioGroup>* out) -> std::string {
        auto g = std::make_unique<AudioGroup>();
        g->name = TextAt(r, r.U32(at));
        if (r.failed) return "audio group " + std::to_string(i) + " runs past the end of the file";
        *out = std::move(g);
        return {};
      });
}

int32_t Sound_Find(const char* name) {
  if (!name) return -1;
  for (size_t i = 0; i < g_sounds.size(); ++i)
    if (g_sounds[i] && g_sounds[i]->name == name) return static_cast<int32_t>(i);
  return -1;
}

SoundAsset* Sound_Get(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_sounds.size()) return nullptr;
  return g_sounds[static_cast<size_t>(index)].get();
}

bool Sound_Exists(int32_t index) {
  return Sound_Get(index) != nullptr;
}

const char* Sound_GetName(int32_t index) {
  SoundAsset* s = Sound_Get(index);
  return s ? s->name.c_str() : nullptr;
}

int32_t Sound_Count() {
  return static_cast<int32_t>(g_sounds.size());
}
int32_t AudioData_Count() {
  return static_cast<int32_t>(g_audioData.size());
}
int32_t AudioGroup_Count() {
  return static_cast<int32_t>(g_groups.size());
}

const AudioGroup* AudioGroup_Get(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_groups.size()) return nullptr;
  return g_groups[static_cast<size_t>(index)].get();
}

namespace {

// Why the sound cannot play, or empty when it is ready.
std::string Attach(SoundAsset& s) {
  if (s.group != 0) return "it belongs to audio group " + std::to_string(s.group) + ", which is not loaded";
  if (s.flags & SOUND_FLAG_STREAMED) {
    if (s.fileName.empty()) return "it is streamed but names no file";
    return {};
  }
  if (!(s.flags & SOUND_FLAG_EMBEDDED)) return "it has no audio data";
  if (s.audioIndex < 0 || static_cast<size_t>(s.audioIndex) >= g_audioData.size() ||
      !g_audioData[static_cast<size_t>(s.audioIndex)])
    return "its audio entry " + std::to_string(s.audioIndex) + " does not exist";
  const OggBytes& bytes = g_audioData[static_cast<size_t>(s.audioIndex)];
  std::string error;
  if (Wav_Looks(bytes->data(), bytes->size())) {
    auto pcm = std::make_shared<PcmSound>();
    if (!Wav_Read(bytes->data(), bytes->size(), pcm.get(), &error))
      return "its WAV data is damaged: " + error;
    s.pcm = std::move(pcm);
    return {};
  }
  if (!Ogg_Looks(bytes->data(), bytes->size())) return "its audio data is neither WAV nor Ogg Vorbis";
  if (s.flags & SOUND_FLAG_DECODE_AT_LOAD) {
    auto pcm = std::make_shared<PcmSound>();
    if (!Ogg_DecodeAll(bytes, pcm.get(), &error)) return "its Ogg data is damaged: " + error;
    s.pcm = std::move(pcm);
    return {};
  }
  // Checked once here, so that a damaged stream is found at load.
  OggStream probe;
  if (!probe.OpenMemory(bytes, &error)) return "its Ogg data is damaged: " + error;
  s.ogg = bytes;
  return {};
}

}  // namespace

void Sound_PrepareAll() {
  for (auto& s : g_sounds) {
    if (!s) continue;
    s->pcm.reset();
    s->ogg.reset();
    std::string why = Attach(*s);
    s->playable = why.empty();
    if (!s->playable) DebugConsole->Output("Sound %s cannot play: %s\n", s->name.c_str(), why.c_str());
  }
}

void Sound_FreeAll() {
  g_sounds.clear();
  g_audioData.clear();
  g_groups.clear();
}
