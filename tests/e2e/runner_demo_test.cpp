// Whole runs of the runner on the demo game's test variant: the generator's
// file loads (texture pages, sprites, tileset, objects, rooms with layers),
// the compiled events of the demo and its test object run, the test object
// presses space, saves the screen in each room and ends the game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "demo/demo_game.h"
#include "gfx/images/image_decode.h"
#include "runner_process.h"

namespace {

std::vector<uint8_t> DemoGame(const demo::Options& options) {
  std::string error;
  std::vector<uint8_t> file = demo::GameFile(options, "demo_test", &error);
  EXPECT_FALSE(file.empty()) << error;
  return file;
}

std::vector<uint8_t> DemoTestGame(bool byteCode = false) {
  demo::Options options;
  options.testVariant = true;
  options.byteCode = byteCode;
  return DemoGame(options);
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The saved screen, decoded: 0xRRGGBB at (x, y).
struct Screen {
  std::vector<uint8_t> rgba;
  int width = -1, height = -1;
  uint32_t At(int x, int y) const {
    const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
  }
  bool AnyInRect(int x0, int y0, int x1, int y1, uint32_t colour) const {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (At(x, y) == colour) return true;
    return false;
  }
};

Screen DecodeScreen(const std::vector<uint8_t>& png) {
  Screen s;
  const uint8_t* pixels = ReadPNG(png.data(), static_cast<int>(png.size()), &s.width, &s.height, false);
  if (pixels != nullptr) s.rgba.assign(pixels, pixels + static_cast<size_t>(s.width) * s.height * 4);
  ReadPNG_FreeCache();
  return s;
}

// Runs the game with the data home in a fresh folder: screen_save writes
// into the game's save folder, in the runner's folder of the data home.
RunnerRun RunSavingScreens(const std::vector<uint8_t>& game, std::string* home) {
  const std::string path = Runner_WriteFile("data.win", game);
  *home = Runner_TestFolder();
  setenv("XDG_DATA_HOME", home->c_str(), 1);
  RunnerRun run = Runner_Run({"-game", path});
  unsetenv("XDG_DATA_HOME");
  return run;
}

TEST(RunnerDemo, TestVariantVisitsBothRoomsSavesTheScreenAndEndsItself) {
  std::string home;
  RunnerRun run = RunSavingScreens(DemoTestGame(), &home);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("###game_end###0"), std::string::npos) << run.output;
  // The application surface is made and drawn at its size without a refused
  // device call (a wrong format or an empty viewport shows up here).
  EXPECT_EQ(run.output.find("function failed"), std::string::npos) << run.output;
  // Event order, from the marks the test object's compiled events print: it
  // presses space in step 4 (the key events come at the next frame's input
  // stage; the label's step then changes rooms, which ends room 0's frame)
  // and releases it in step 7.
  std::string missing;
  EXPECT_TRUE(
      InOrder(run.output,
              {"demo_test: create", "demo_test: room start", "demo_test: step 1", "demo_test: draw 1",
               "demo_test: step 2", "demo_test: step 4", "demo_test: keyboard space",
               "demo_test: key press space", "demo_test: room end", "demo_test: create",
               "demo_test: room start", "demo_test: keyboard space", "demo_test: step 5", "demo_test: step 7",
               "demo_test: key release space", "demo_test: step 8", "demo_test: draw 9"},
              &missing))
      << missing << "\n"
      << run.output;
  // Game start pops back to the states pushed when the game was prepared.
  EXPECT_EQ(run.output.find("drop below bottom"), std::string::npos) << run.output;
  for (const char* name : {"room0.png", "room1.png"}) {
    const std::vector<uint8_t> png = ReadBytes(home + "/tessera/demo_test/" + name);
    ASSERT_GE(png.size(), 24u) << name;
    EXPECT_EQ(BigEndian(png, 16), uint32_t{demo::kWidth}) << name;
    EXPECT_EQ(BigEndian(png, 20), uint32_t{demo::kHeight}) << name;
  }
  // What each layer drew lands on the screen: background, tilemap, the ball
  // (a sprite drawn by its compiled draw event) and the white label text.
  const Screen room0 = DecodeScreen(ReadBytes(home + "/tessera/demo_test/room0.png"));
  ASSERT_EQ(room0.width, demo::kWidth);
  EXPECT_EQ(room0.At(demo::kWidth / 2 + 3, 100 + 3), demo::kSky0);
  EXPECT_EQ(room0.At(demo::kWidth / 2 + 3, demo::kGroundRow * demo::kTile + demo::kTile / 2),
            demo::kGroundColour);
  // Saved by the test object's Draw after three steps: the ball has moved
  // three times and still shows its first frame (a frame a step would be a
  // 30 Hz flicker); its one-texel edge is darker.
  static_assert(3 < demo::kBallStepsPerFrame);
  const int ballLeft = demo::kBallStartX + 3 * demo::kBallSpeed - demo::kBallSize / 2;
  EXPECT_NE(room0.At(ballLeft, demo::kBallY), demo::kSky0);
  EXPECT_EQ(room0.At(ballLeft - 1, demo::kBallY), demo::kSky0);
  EXPECT_EQ(room0.At(ballLeft + 1, demo::kBallY), demo::kBallColour);
  EXPECT_EQ(room0.At(ballLeft + demo::kBallSize - 2, demo::kBallY), demo::kBallColour);
  EXPECT_TRUE(room0.AnyInRect(32, 32, 300, 56, 0xFFFFFFu)) << "no label text";
  const Screen room1 = DecodeScreen(ReadBytes(home + "/tessera/demo_test/room1.png"));
  ASSERT_EQ(room1.width, demo::kWidth);
  EXPECT_EQ(room1.At(demo::kWidth / 2 + 3, 100 + 3), demo::kSky1);
  EXPECT_EQ(room1.At(demo::kBallStartX + 4, demo::kBallY), demo::kSky1) << "room 1 has no ball";
  EXPECT_TRUE(room1.AnyInRect(32, 32, 300, 56, 0xFFFFFFu)) << "no label text";
}

TEST(RunnerDemo, ARoomLayersParticleSystemIsDrawnInTheSavedScreen) {
  demo::Options options;
  options.testVariant = true;
  options.particles = true;
  std::string home;
  RunnerRun run = RunSavingScreens(DemoGame(options), &home);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("Particle systems are not available"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("no reader for this chunk"), std::string::npos) << run.output;
  // Five still squares of 0.5 (a 29-pixel square shape) on the element's
  // place, burst when the room's layer made the system; gone in room 1,
  // whose layers hold none.
  const Screen room0 = DecodeScreen(ReadBytes(home + "/tessera/demo_test/room0.png"));
  ASSERT_EQ(room0.width, demo::kWidth);
  EXPECT_EQ(room0.At(demo::kSparkX, demo::kSparkY), demo::kSparkColour);
  EXPECT_EQ(room0.At(demo::kSparkX + 12, demo::kSparkY - 12), demo::kSparkColour);
  EXPECT_EQ(room0.At(demo::kSparkX + 20, demo::kSparkY), demo::kSky0);
  const Screen room1 = DecodeScreen(ReadBytes(home + "/tessera/demo_test/room1.png"));
  ASSERT_EQ(room1.width, demo::kWidth);
  EXPECT_EQ(room1.At(demo::kSparkX, demo::kSparkY), demo::kSky1);
}

TEST(RunnerDemo, ByteCodeVariantTracesItsEventsInOrder) {
  RunnerRun run = Runner_Run({"-game", Runner_WriteFile("data.win", DemoTestGame(true)), "-trace"});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(InOrder(run.output,
                      {"script = bc_Object_obj_demo_test_Create_0",
                       "script = bc_Object_obj_demo_test_Other_4", "script = bc_Object_obj_demo_ball_Step_0",
                       "script = bc_Object_obj_demo_test_Step_0", "###game_end###0"},
                      &missing))
      << missing << "\n"
      << run.output;
}

TEST(RunnerDemo, BunnymarkTimesItsFramesAndEndsItself) {
  demo::Options options;
  options.bunnies = 50;
  setenv("BUNNY_WARMUP", "2", 1);
  setenv("BUNNY_FRAMES", "3", 1);
  RunnerRun run = Runner_Run({"-game", Runner_WriteFile("data.win", DemoGame(options))});
  unsetenv("BUNNY_WARMUP");
  unsetenv("BUNNY_FRAMES");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("bunnymark: 3 frames in"), std::string::npos) << run.output;
}

TEST(RunnerDemo, TruncatedDemoFileFailsTheLoad) {
  std::vector<uint8_t> image = DemoTestGame();
  // Cuts into the texture pages at the end; erased, not resized, so that no
  // path can grow the image.
  ASSERT_GT(image.size(), 200u);
  image.erase(image.end() - 200, image.end());
  RunnerRun run = Runner_Run({"-game", Runner_WriteFile("data.win", image)});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("unexpected size"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Failed to load the game"), std::string::npos) << run.output;
}

}  // namespace
