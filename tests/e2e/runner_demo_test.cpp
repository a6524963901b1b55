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
#include "runner_process.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"

namespace {

std::vector<uint8_t> DemoTestGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "demo_test";
  demo::SetHeader(&header);
  datafile::WriteGEN8(w, header);
  std::string error;
  demo::Options options;
  options.testVariant = true;
  EXPECT_TRUE(demo::WriteChunks(w, options, &error)) << error;
  w.StringTable();
  return w.Finish();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t BigEndian(const std::vector<uint8_t>& b, size_t at) {
  return (uint32_t{b[at]} << 24) | (uint32_t{b[at + 1]} << 16) | (uint32_t{b[at + 2]} << 8) | b[at + 3];
}

TEST(RunnerDemo, TestVariantVisitsBothRoomsSavesTheScreenAndEndsItself) {
  const std::string path = Runner_WriteFile("data.win", DemoTestGame());
  // screen_save writes into the game's save folder, under the data home.
  const std::string home = Runner_TestFolder();
  setenv("XDG_DATA_HOME", home.c_str(), 1);
  RunnerRun run = Runner_Run({"-game", path});
  unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("###game_end###0"), std::string::npos) << run.output;
  // The application surface is made and drawn at its size without a refused
  // device call (a wrong format or an empty viewport shows up here).
  EXPECT_EQ(run.output.find("function failed"), std::string::npos) << run.output;
  for (const char* name : {"room0.png", "room1.png"}) {
    const std::vector<uint8_t> png = ReadBytes(home + "/demo_test/" + name);
    ASSERT_GE(png.size(), 24u) << name;
    EXPECT_EQ(BigEndian(png, 16), uint32_t{demo::kWidth}) << name;
    EXPECT_EQ(BigEndian(png, 20), uint32_t{demo::kHeight}) << name;
  }
}

TEST(RunnerDemo, TruncatedDemoFileFailsTheLoad) {
  std::vector<uint8_t> image = DemoTestGame();
  image.resize(image.size() - 200);  // cuts into the texture pages at the end
  RunnerRun run = Runner_Run({"-game", Runner_WriteFile("data.win", image)});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("unexpected size"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Failed to load the game"), std::string::npos) << run.output;
}

}  // namespace
