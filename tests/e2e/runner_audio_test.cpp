// Whole runs with sounds in the data file: the sound chunks are read in the
// second pass, audio starts in the game's preparation (on SDL's dummy
// device) unless switched off, and a damaged sound chunk fails the load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/assets/sound_chunks.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"

namespace {

std::vector<uint8_t> GameWithSounds() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "sounds";
  header.version = 17;
  datafile::WriteGEN8(w, header);
  Runner_WriteCode(w, std::vector<datafile::CodeEntryDef>{}, 17);
  datafile::SoundDef click;
  click.name = "snd_click";
  click.audio_index = 0;
  datafile::SoundDef music = click;
  music.name = "mus_later";
  music.group = 1;
  std::vector<std::optional<datafile::SoundDef>> sounds = {click, music};
  std::vector<std::optional<datafile::AudioDataDef>> data = {
      datafile::AudioDataDef{datafile::MakeWav(48000, 2, {1, 2, 3, 4})}};
  std::vector<std::optional<datafile::AudioGroupDef>> groups = {datafile::AudioGroupDef{"audiogroup_default"},
                                                                datafile::AudioGroupDef{"audiogroup_later"}};
  datafile::WriteSOND(w, sounds);
  datafile::WriteAUDO(w, data);
  datafile::WriteAGRP(w, groups);
  return w.Finish();
}

RunnerRun RunGame(const std::vector<uint8_t>& image, std::vector<std::string> extra = {}) {
  std::string path = Runner_WriteFile("data.win", image);
  std::vector<std::string> args = {"-game", path};
  args.insert(args.end(), extra.begin(), extra.end());
  return Runner_Run(args);
}

TEST(RunnerAudio, SoundChunksAreReadAndAudioStartsInPreparation) {
  RunnerRun run = RunGame(GameWithSounds());
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(InOrder(
      run.output,
      {"Audio_Init()\n", "Sound mus_later cannot play: it belongs to audio group 1, which is not loaded",
       "Finished PrepareGame()", "Run_Start\n"},
      &missing))
      << missing << "\n"
      << run.output;
  EXPECT_EQ(run.output.find("no reader for this chunk"), std::string::npos) << run.output;
}

TEST(RunnerAudio, WithAudioOffNothingStarts) {
  RunnerRun run = RunGame(GameWithSounds(), {"-noaudio"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("Audio_Init()\n"), std::string::npos);
  EXPECT_EQ(run.output.find("cannot play"), std::string::npos) << run.output;
}

TEST(RunnerAudio, ADamagedSoundChunkFailsTheLoad) {
  std::vector<uint8_t> image = GameWithSounds();
  // The SOND count, just after its tag and size, claims far more entries.
  const char tag[] = "SOND";
  auto at = std::search(image.begin(), image.end(), tag, tag + 4);
  ASSERT_NE(at, image.end());
  size_t count = static_cast<size_t>(at - image.begin()) + 8;
  image[count + 3] = 0x7F;
  RunnerRun run = RunGame(image);
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.output.find("Damaged chunk SOND: the list runs past the chunk"), std::string::npos)
      << run.output;
  EXPECT_EQ(run.output.find("Finished PrepareGame()"), std::string::npos);
}

}  // namespace
