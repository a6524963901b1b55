// The sound, audio data and audio group chunks as the runner reads them,
// and the sound lookups.
#include "shell/writer/assets/sound_chunks.h"

#include <cstring>

#include "audio/wav_reader.h"
#include "audio_env.h"
#include "shell/data/game_image.h"

namespace {

class SoundChunks : public AudioTest {};

TEST_F(SoundChunks, WrittenSoundsReadBackAndAreFoundByName) {
  SoundFile file;
  file.Add("snd_click", datafile::MakeWav(22050, 1, {1, 2, 3}));
  file.sounds.push_back(std::nullopt);  // an empty slot
  SoundDef& streamed = *file.sounds[static_cast<size_t>(file.AddStreamed("mus_theme", "music/theme.ogg"))];
  streamed.volume = 0.5f;
  streamed.pitch = 2;
  streamed.group = 1;
  file.groups.push_back(AudioGroupDef{"audiogroup_music"});
  Start(file);

  EXPECT_EQ(Sound_Count(), 3);
  EXPECT_EQ(Sound_Find("snd_click"), 0);
  EXPECT_EQ(Sound_Find("mus_theme"), 2);
  EXPECT_EQ(Sound_Find("snd_none"), -1);
  EXPECT_TRUE(Sound_Exists(0));
  EXPECT_FALSE(Sound_Exists(1));
  EXPECT_FALSE(Sound_Exists(3));
  EXPECT_FALSE(Sound_Exists(-1));
  EXPECT_STREQ(Sound_GetName(2), "mus_theme");
  EXPECT_EQ(Sound_GetName(1), nullptr);
  const SoundAsset* s = Sound_Get(2);
  EXPECT_EQ(s->flags, SOUND_FLAG_STREAMED);
  EXPECT_EQ(s->fileName, "music/theme.ogg");
  EXPECT_EQ(s->volume, 0.5f);
  EXPECT_EQ(s->pitch, 2.0f);
  EXPECT_EQ(s->group, 1);
  EXPECT_EQ(AudioGroup_Count(), 2);
  EXPECT_EQ(AudioGroup_Get(1)->name, "audiogroup_music");
  ASSERT_NE(Sound_Get(0)->pcm, nullptr);
  EXPECT_EQ(Sound_Get(0)->pcm->rate, 22050);
  EXPECT_EQ(Sound_Get(0)->pcm->samples, (std::vector<int16_t>{1, 2, 3}));
  // Only group 0 is loaded: the other group's sound plays nothing.
  EXPECT_FALSE(s->playable);
  EXPECT_EQ(Play(2), -1);
  EXPECT_GT(Play(0), kFirstVoiceId);
}

// Where a chunk's data starts inside the written image.
size_t ChunkData(const std::vector<uint8_t>& image, const char* tag) {
  return datafile::FindChunk(image, tag)->data;
}

TEST_F(SoundChunks, DamagedChunksFailTheLoadWithTheirName) {
  struct Case {
    const char* what;
    const char* expected;
    void (*damage)(std::vector<uint8_t>& image);
  } cases[] = {
      {"a sound count past the chunk", "Damaged chunk SOND: the list runs past the chunk",
       [](std::vector<uint8_t>& image) { Image_PutU32(image, ChunkData(image, "SOND"), 1000); }},
      {"a sound entry past the file", "Damaged chunk SOND: sound 0 runs past the end of the file",
       [](std::vector<uint8_t>& image) {
         Image_PutU32(image, ChunkData(image, "SOND") + 4, static_cast<uint32_t>(image.size() - 8));
       }},
      {"a sound name outside the file", "Damaged chunk SOND: sound 0 names a text outside the file",
       [](std::vector<uint8_t>& image) {
         uint32_t entry = 0;
         Image_U32(image, ChunkData(image, "SOND") + 4, &entry);
         Image_PutU32(image, entry, static_cast<uint32_t>(image.size() + 100));
       }},
      {"an audio length past the file", "Damaged chunk AUDO: audio entry 0 runs past the end of the file",
       [](std::vector<uint8_t>& image) {
         uint32_t entry = 0;
         Image_U32(image, ChunkData(image, "AUDO") + 4, &entry);
         Image_PutU32(image, entry, 0xFFFFFFF0u);
       }},
      {"a group count past the chunk", "Damaged chunk AGRP: the list runs past the chunk",
       [](std::vector<uint8_t>& image) { Image_PutU32(image, ChunkData(image, "AGRP"), 0x40000000u); }},
  };
  for (const Case& c : cases) {
    SoundFile file;
    file.Add("snd_a", datafile::MakeWav(48000, 2, {1, 2}));
    std::vector<uint8_t> image = file.Image();
    c.damage(image);
    EXPECT_EQ(LoadChunks(image), c.expected) << c.what;
  }
}

TEST_F(SoundChunks, DamagedWavDataMakesOnlyItsSoundUnplayable) {
  std::vector<uint8_t> good = datafile::MakeWav(48000, 2, {1, 2, 3, 4});
  std::vector<uint8_t> eightBit = good;
  eightBit[34] = 8;  // bits per sample
  std::vector<uint8_t> cut(good.begin(), good.begin() + 30);
  std::vector<uint8_t> longData = good;
  longData[40] = 0xFF;  // data length past the end
  SoundFile file;
  int32_t ok = file.Add("snd_ok", good);
  int32_t a = file.Add("snd_8bit", eightBit);
  int32_t b = file.Add("snd_cut", cut);
  int32_t c = file.Add("snd_long", longData);
  int32_t d = file.Add("snd_noise", {'a', 'b', 'c', 'd'});
  SoundDef badIndex;
  badIndex.name = "snd_nowhere";
  badIndex.audio_index = 99;
  file.sounds.push_back(badIndex);
  Start(file);
  for (int32_t s : {a, b, c, d, 5}) EXPECT_EQ(Play(s), -1) << Sound_GetName(s);
  EXPECT_GT(Play(ok), kFirstVoiceId);
}

TEST(WavReader, RefusesWhatItCannotPlayAndReadsNothingPastTheBytes) {
  std::vector<uint8_t> good = datafile::MakeWav(44100, 2, {7, -7, 8, -8});
  struct Case {
    const char* what;
    size_t at;
    uint8_t value;
    size_t keep;
    const char* error;
  } cases[] = {
      {"not RIFF", 0, 'X', 0, "not a RIFF WAVE file"},
      {"compressed", 20, 2, 0, "only PCM data is read"},
      {"three channels", 22, 3, 0, "only one or two channels are read"},
      {"8-bit", 34, 8, 0, "only 16-bit samples are read"},
      {"cut inside the data", 0, 'R', 46, "a part of the file runs past its end"},
      {"cut before the data", 0, 'R', 36, "no sample data"},
      {"header only", 0, 'R', 12, "no format part"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    bytes[c.at] = c.value;
    if (c.keep) bytes.resize(c.keep);
    PcmSound pcm;
    std::string error;
    EXPECT_FALSE(Wav_Read(bytes.data(), bytes.size(), &pcm, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  PcmSound pcm;
  std::string error;
  ASSERT_TRUE(Wav_Read(good.data(), good.size(), &pcm, &error)) << error;
  EXPECT_EQ(pcm.rate, 44100);
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.samples, (std::vector<int16_t>{7, -7, 8, -8}));
}

}  // namespace
