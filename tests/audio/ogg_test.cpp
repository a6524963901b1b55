// Ogg Vorbis sounds mixed at gain 1 give the decoder's own samples, whether
// decoded at load, streamed from the data file or streamed from a file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "audio/ogg_decoder.h"
#include "audio_env.h"
#include "io/files/save_area.h"

namespace {

const std::string kFixture = std::string(KK_AUDIO_FIXTURES) + "/tone48k.ogg";

Samples DecodeDirectly(const std::vector<uint8_t>& bytes) {
  PcmSound pcm;
  std::string error;
  EXPECT_TRUE(Ogg_DecodeAll(std::make_shared<std::vector<uint8_t>>(bytes), &pcm, &error)) << error;
  EXPECT_EQ(pcm.rate, 48000);
  EXPECT_EQ(pcm.channels, 2);
  return pcm.samples;
}

class OggSounds : public AudioTest {
 protected:
  // Mixes at least `samples` samples in blocks, streaming between blocks.
  static Samples MixFor(size_t samples) {
    Samples out;
    while (out.size() < samples) {
      Audio_StreamPass();
      Samples block = Mix(256);
      out.insert(out.end(), block.begin(), block.end());
    }
    return out;
  }
  // Mixes a voice of that many samples past its end.
  static Samples MixAll(int32_t voice, size_t samples) {
    Samples out = MixFor(samples + 1024);
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(voice));
    return out;
  }
  // Starts audio with the fixture as one sound streamed from the data file;
  // `once_` holds the decoder's own samples of it.
  int32_t StartStreamed() {
    std::vector<uint8_t> bytes = ReadBytes(kFixture);
    once_ = DecodeDirectly(bytes);
    SoundFile file;
    int32_t sound = file.Add("snd_streamed", bytes, SOUND_FLAG_EMBEDDED);
    Start(file);
    return sound;
  }
  Samples once_;
};

TEST_F(OggSounds, MixedAtGainOneTheyEqualTheDecodersOwnSamples) {
  std::vector<uint8_t> bytes = ReadBytes(kFixture);
  ASSERT_FALSE(bytes.empty()) << kFixture;
  const Samples expected = DecodeDirectly(bytes);
  ASSERT_GT(expected.size(), 2u * 20000);

  // The same stream as a file of the game's folder, streamed by name.
  std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("kk_audio_ogg_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::filesystem::copy_file(kFixture, dir / "music.ogg", std::filesystem::copy_options::overwrite_existing);
  LoadSave_Roots().gameDirectory = dir.string() + "/";
  LoadSave_Roots().workingDirectory = dir.string() + "/";
  LoadSave_Roots().saveArea = (dir / "save").string() + "/";

  SoundFile file;
  int32_t atLoad = file.Add("snd_decoded", bytes, SOUND_FLAG_EMBEDDED | SOUND_FLAG_DECODE_AT_LOAD);
  int32_t inMemory = file.Add("snd_streamed", bytes, SOUND_FLAG_EMBEDDED);
  int32_t onDisk = file.AddStreamed("snd_file", "music.ogg");
  Start(file);

  for (int32_t sound : {atLoad, inMemory, onDisk}) {
    int32_t voice = Play(sound);
    ASSERT_GT(voice, kFirstVoiceId) << Sound_GetName(sound);
    Samples out = MixAll(voice, expected.size());
    for (size_t k = 0; k < expected.size(); ++k)
      ASSERT_EQ(out[k], expected[k]) << Sound_GetName(sound) << " sample " << k;
    for (size_t k = expected.size(); k < out.size(); ++k) ASSERT_EQ(out[k], 0) << Sound_GetName(sound);
  }
  LoadSave_Roots() = LoadSaveRoots();
  std::filesystem::remove_all(dir);
}

TEST_F(OggSounds, AStreamedLoopStartsAgainWithoutAGap) {
  Play(StartStreamed(), 1, true);
  Samples out = MixFor(2 * once_.size() + 512);
  for (size_t k = 0; k < out.size(); ++k) ASSERT_EQ(out[k], once_[k % once_.size()]) << k;
}

TEST_F(OggSounds, AStreamedVoiceAtPitchTwoTakesEveryOtherFrame) {
  int32_t voice = Play(StartStreamed(), 1, false, 2);
  Samples out = MixAll(voice, once_.size() / 2);
  for (size_t f = 0; f < once_.size() / 4; ++f) {
    ASSERT_EQ(out[2 * f], once_[4 * f]) << f;
    ASSERT_EQ(out[2 * f + 1], once_[4 * f + 1]) << f;
  }
}

TEST_F(OggSounds, DamagedStreamsMakeTheirSoundUnplayableAndAMissingFileEndsItsVoice) {
  std::vector<uint8_t> bytes = ReadBytes(kFixture);
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 60);  // inside the first header page
  std::vector<uint8_t> scrambled = bytes;
  for (size_t k = bytes.size() / 2; k < scrambled.size(); k += 7) scrambled[k] ^= 0x5A;
  SoundFile file;
  int32_t truncated = file.Add("snd_cut", cut, SOUND_FLAG_EMBEDDED | SOUND_FLAG_DECODE_AT_LOAD);
  int32_t streamedCut = file.Add("snd_cut_streamed", cut, SOUND_FLAG_EMBEDDED);
  int32_t garbled = file.Add("snd_garbled", scrambled, SOUND_FLAG_EMBEDDED);
  std::vector<uint8_t> shortened(bytes.begin(), bytes.begin() + static_cast<long>(bytes.size() * 6 / 10));
  int32_t halfway = file.Add("snd_shortened", shortened, SOUND_FLAG_EMBEDDED);
  int32_t absent = file.AddStreamed("snd_missing", "no_such_music.ogg");
  Start(file);

  EXPECT_EQ(Play(truncated), -1);
  EXPECT_EQ(Play(streamedCut), -1);
  int32_t voice = Play(absent);
  EXPECT_GT(voice, kFirstVoiceId);
  EXPECT_FALSE(Audio_IsPlaying(voice));
  // A stream cut short plays until the cut, and one garbled past its
  // headers is refused at load or plays until the damage; either way its
  // voice ends and the mixer goes on.
  ASSERT_GT(Play(halfway), kFirstVoiceId);
  Play(garbled);
  for (int k = 0; k < 400 && (Audio_IsPlaying(halfway) || Audio_IsPlaying(garbled)); ++k) {
    Audio_StreamPass();
    Mix(256);
    Audio_Tick();
  }
  EXPECT_FALSE(Audio_IsPlaying(halfway));
  EXPECT_FALSE(Audio_IsPlaying(garbled));
}

}  // namespace
