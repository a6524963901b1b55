// The game's sounds as the content build wrote them, decoded by the runner's
// own Ogg reader: every sound within its role's length, mono, each loop
// joining without a click; the data file's sounds all playable after the
// runner's audio preparation; and the build refusing a sound or a row that
// leaves its role.
#include "content/audio/game_sounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "audio/ogg_decoder.h"
#include "audio/sound_table.h"
#include "content/game/game_tables.h"
#include "core/errors/console.h"
#include "game/common/game_assets.h"
#include "shell/data/gamedata_container.h"

namespace {

namespace fs = std::filesystem;
using gamesounds::Role;

std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<gamedata::SoundRow> SoundRows() {
  gamedata::GameTables t;
  std::string error;
  EXPECT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  return t.sounds;
}

TEST(GameSounds, EveryFileDecodesThroughTheRunnersReaderWithinItsRole) {
  const std::vector<gamedata::SoundRow> rows = SoundRows();
  ASSERT_EQ(rows.size(), static_cast<size_t>(game_assets::kSoundCount));
  int decoded = 0, loops = 0;
  for (const gamedata::SoundRow& row : rows) {
    SCOPED_TRACE("sound " + std::to_string(row.index) + " " + row.name);
    const Role role = gamesounds::Sound_Role(row.index);
    if (row.source == "silence") {
      EXPECT_EQ(role, Role::kSilence);
      continue;
    }
    auto bytes =
        std::make_shared<const std::vector<uint8_t>>(ReadBytes(fs::path(KK_GAME_DIR) / "media" / row.source));
    ASSERT_TRUE(Ogg_Looks(bytes->data(), bytes->size()));
    PcmSound pcm;
    std::string error;
    ASSERT_TRUE(Ogg_DecodeAll(bytes, &pcm, &error)) << error;
    // Mono: most play on an emitter or at a point, the music on the
    // director's emitter.
    EXPECT_EQ(pcm.channels, 1);
    EXPECT_EQ(pcm.rate, gamesounds::kRate);
    // The decoder gives back exactly the frames that were encoded.
    EXPECT_EQ(pcm.Frames(), gamesounds::Sound_Make(row.index).size());
    EXPECT_EQ(gamesounds::Sound_Check(row.index, pcm.samples, pcm.rate), "");
    if (gamesounds::Role_Range(role).loops) {
      const gamesounds::Steps s = gamesounds::Sound_Steps(pcm.samples);
      EXPECT_LE(s.seam, s.inside);
      ++loops;
    }
    // Nothing is silent that has a use, and what the game plays loud is
    // levelled for its gain: played so, it peaks well under full scale.
    int32_t peak = 0;
    for (int16_t v : pcm.samples) peak = std::max(peak, std::abs(int32_t{v}));
    const double gain = gamesounds::Sound_Gain(row.index);
    EXPECT_GT(peak * gain, 4000);
    if (gain > 1) {
      EXPECT_LT(peak * gain, 0.35 * 32768);
    }
    ++decoded;
  }
  EXPECT_EQ(decoded, 65);
  EXPECT_EQ(loops, 6);
}

// The data file's sound chunks read as the runner reads them at start-up,
// then its audio preparation: every slot is a sound that can play.
TEST(GameSounds, TheDataFilesSoundsAllPrepareToPlay) {
  const std::vector<uint8_t> image = ReadBytes(fs::path(KK_GAME_DIR) / "data.win");
  ASSERT_FALSE(image.empty());
  DummyConsole quiet;
  tagIConsole* before = DebugConsole;
  DebugConsole = &quiet;
  int read = 0;
  std::string error;
  const gamedata::ContainerInfo info = gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
    const size_t at = c.offset + 8;
    if (c.tag == gamedata::ChunkTag("SOND")) read += Sound_LoadAll(image, at, c.size, &error);
    if (c.tag == gamedata::ChunkTag("AUDO")) read += AudioData_LoadAll(image, at, c.size, &error);
    if (c.tag == gamedata::ChunkTag("AGRP")) read += AudioGroup_LoadAll(image, at, c.size, &error);
  });
  EXPECT_EQ(info.error, gamedata::ContainerError::None);
  EXPECT_EQ(read, 3) << error;
  Sound_PrepareAll();
  EXPECT_EQ(Sound_Count(), game_assets::kSoundCount);
  for (int32_t i = 0; i < Sound_Count(); ++i) {
    const SoundAsset* s = Sound_Get(i);
    ASSERT_NE(s, nullptr) << i;
    EXPECT_TRUE(s->playable) << i;
    // The synthesised ones stay Ogg data, decoded while they play.
    EXPECT_EQ(s->ogg != nullptr, gamesounds::Sound_Role(i) != Role::kSilence) << i;
  }
  Sound_FreeAll();
  DebugConsole = before;
}

TEST(GameSounds, RolesFollowWhereTheCodePlaysEachSound) {
  const struct {
    int32_t index;
    Role role;
  } cases[] = {
      {77, Role::kMusic},   {66, Role::kMusic}, {78, Role::kLoop},     {29, Role::kLoop},
      {83, Role::kLoop},    {59, Role::kLoop},  {33, Role::kClick},    {47, Role::kClick},
      {85, Role::kStep},    {86, Role::kStep},  {5, Role::kStep},      {27, Role::kStep},
      {36, Role::kMurmur},  {81, Role::kCue},   {56, Role::kCue},      {13, Role::kOneShot},
      {73, Role::kOneShot}, {41, Role::kSong},  {44, Role::kEndMusic}, {1, Role::kSilence},
      {79, Role::kSilence},
  };
  for (const auto& c : cases) EXPECT_EQ(gamesounds::Sound_Role(c.index), c.role) << c.index;
  // A footstep sounds only while none of its set plays, and the typing
  // clicks come every 4 frames: both stay short.
  EXPECT_LE(gamesounds::Role_Range(Role::kStep).maxSeconds, 0.25);
  EXPECT_LE(gamesounds::Role_Range(Role::kClick).maxSeconds, 0.06);
}

// The director's main bus passes little above 700 Hz: the typing clicks
// keep most of their energy under it, or the opening's typing is lost.
TEST(GameSounds, TheTypingClicksLieUnderTheMainBussLowPass) {
  for (int32_t index : {33, 47}) {
    const std::vector<int16_t> samples = gamesounds::Sound_Make(index);
    // A second-order low-pass at 700 Hz, Q 1, over the click.
    const double w = 2 * M_PI * 700 / gamesounds::kRate, alpha = std::sin(w) / 2, c = std::cos(w);
    const double a0 = 1 + alpha, b0 = (1 - c) / 2 / a0, b1 = (1 - c) / a0, a1 = -2 * c / a0,
                 a2 = (1 - alpha) / a0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0, before = 0, after = 0;
    for (int16_t v : samples) {
      const double x = v, y = b0 * x + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
      x2 = x1, x1 = x, y2 = y1, y1 = y;
      before += x * x;
      after += y * y;
    }
    EXPECT_GT(after / before, 0.5) << index;
  }
}

TEST(GameSounds, TheSynthesiserIsTheSameOnEveryCall) {
  for (int32_t index : {29, 41, 85, 13})
    EXPECT_EQ(gamesounds::Sound_Make(index), gamesounds::Sound_Make(index)) << index;
}

TEST(GameSounds, ChecksNameWhatIsWrong) {
  const std::vector<int16_t> step(gamesounds::kRate * 3 / 10, 100);  // 0.3 s
  EXPECT_EQ(gamesounds::Sound_Check(85, step, gamesounds::kRate), "footstep of 0.300 s, outside 0.01-0.25 s");
  // A loop whose end does not meet its start: one step across the seam
  // larger than any inside.
  std::vector<int16_t> ramp(gamesounds::kRate * 6);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 20000 / ramp.size());
  const std::string why = gamesounds::Sound_Check(29, ramp, gamesounds::kRate);
  EXPECT_EQ(why.rfind("loop clicks at its seam: a step of", 0), 0u) << why;
  EXPECT_EQ(gamesounds::Sound_Check(1, std::vector<int16_t>(2205, 0), gamesounds::kRate), "");
}

// A table row that gives a sound of no use a file, or a used one silence,
// is refused naming the sound, and no WAV is written for it.
TEST(GameSounds, TheGeneratorRefusesARowAtOddsWithItsRole) {
  const fs::path root = fs::temp_directory_path() / "kk_sounds_refused";
  const struct {
    const char* row;
    const char* said;
  } cases[] = {
      {"1 snd_01 sounds/snd_01.ogg\n",
       "sound 1 snd_01: its source sounds/snd_01.ogg does not suit a silence"},
      {"77 snd_77 silence\n", "sound 77 snd_77: its source silence does not suit a music"},
      {"13 snd_13 sounds/snd_13.wav\n", "sound 13 snd_13: sounds/snd_13.wav is no Ogg file"},
      {"90 snd_90 silence\n", "sound 90 snd_90: beyond the game's sounds"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    fs::remove_all(root);
    fs::create_directories(root);
    std::ofstream(root / "sounds.txt") << c.row;
    std::string command = KK_MAKE_GAME_SOUNDS;
    command.append(" --table ")
        .append((root / "sounds.txt").string())
        .append(" --out ")
        .append(root.string());
    command.append(" 2>").append((root / "stderr.txt").string());
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::ifstream err(root / "stderr.txt");
    const std::string said((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    for (const auto& entry : fs::directory_iterator(root)) EXPECT_NE(entry.path().extension(), ".wav");
  }
  fs::remove_all(root);
}

}  // namespace
