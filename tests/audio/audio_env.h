#pragma once
// Sounds written into a data file by the writer and read back through the
// runner's chunk readers, with the audio system started on a given output.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/sound_table.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "shell/data/chunk_table.h"
#include "shell/data/game_data.h"
#include "shell/data/gamedata_container.h"
#include "shell/writer/assets/sound_chunks.h"
#include "shell/writer/container/data_writer.h"

using datafile::AudioDataDef;
using datafile::AudioGroupDef;
using datafile::SoundDef;

struct SoundFile {
  std::vector<std::optional<SoundDef>> sounds;
  std::vector<std::optional<AudioDataDef>> data;
  std::vector<std::optional<AudioGroupDef>> groups{AudioGroupDef{"audiogroup_default"}};

  // One embedded sound of these bytes; returns its index.
  int32_t Add(const std::string& name, std::vector<uint8_t> bytes, uint32_t flags = SOUND_FLAG_EMBEDDED) {
    SoundDef s;
    s.name = name;
    s.flags = flags;
    s.audio_index = static_cast<int32_t>(data.size());
    data.push_back(AudioDataDef{std::move(bytes)});
    sounds.push_back(s);
    return static_cast<int32_t>(sounds.size() - 1);
  }

  // One sound streamed from the named file; returns its index.
  int32_t AddStreamed(const std::string& name, const std::string& fileName) {
    SoundDef s;
    s.name = name;
    s.flags = SOUND_FLAG_STREAMED;
    s.file_name = fileName;
    sounds.push_back(s);
    return static_cast<int32_t>(sounds.size() - 1);
  }

  std::vector<uint8_t> Image() const {
    datafile::DataWriter w;
    datafile::WriteSOND(w, sounds);
    datafile::WriteAUDO(w, data);
    datafile::WriteAGRP(w, groups);
    return w.Finish();
  }
};

// Runs the chunk table's readers over every chunk; the first failure's
// error text, or empty.
inline std::string LoadChunks(std::vector<uint8_t>& image) {
  std::string error;
  gamedata::Container_Walk(image, [&](const gamedata::Chunk& chunk) {
    ChunkReader read = Chunk_FindReader(chunk.tag);
    if (!read || !error.empty()) return;
    ChunkContext c{image, chunk};
    if (!read(c)) error = GameData_LastError();
  });
  return error;
}

// Reads a file whole (fixtures the build encodes).
inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Stereo frames as interleaved samples.
using Samples = std::vector<int16_t>;

class AudioTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Audio_Shutdown();
    // The buses are structs, and the first struct made caches the struct
    // prototype. With no keep-alive container (no game loaded, or an
    // earlier test's released) nothing keeps that prototype: the next
    // collection would free it under the cache.
    if (!ObjectContainer_Get()) Object_ReleaseGlobals();
  }

  // Loads the file's sounds and starts audio with the mixer driven by hand.
  void Start(const SoundFile& file, AudioOutput output = AudioOutput::Manual) {
    image_ = file.Image();
    ASSERT_EQ(LoadChunks(image_), "");
    Audio_Init(output);
    Audio_Prepare();
  }

  // Hands queued work over and mixes `frames` frames.
  static Samples Mix(int32_t frames) {
    Audio_ProcessQueued();
    Samples out(2 * static_cast<size_t>(frames), 12345);
    Audio_Render(out.data(), frames);
    return out;
  }

  static int32_t Play(int32_t sound, double gain = 1, bool loop = false, double pitch = 1,
                      double priority = 0) {
    AudioPlayParams r;
    r.sound = sound;
    r.gain = gain;
    r.loop = loop;
    r.pitch = pitch;
    r.priority = priority;
    return Audio_PlaySound(r);
  }

  std::vector<uint8_t> image_;
};
