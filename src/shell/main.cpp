// Program entry of the runner. For now it finds the game data file, reads
// its container and says what it holds; the runtime that runs the game's
// objects is being built module by module behind it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/message_box.h"
#include "platform/paths.h"
#include "shell/gamedata_container.h"

namespace {

struct Options {
  std::string game;
};

Options ParseOptions(int argc, char** argv) {
  Options o;
  o.game = platform::GetExecutableDirectory() + "data.win";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-game") == 0 && i + 1 < argc) o.game = argv[++i];
  }
  return o;
}

bool ReadWhole(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  std::vector<uint8_t> image;
  if (!ReadWhole(options.game, &image)) {
    platform::MessageBox_Show("runner", "Unable to find game!!: " + options.game, {"OK"});
    return 1;
  }

  std::string listing;
  int chunks = 0;
  gamedata::ContainerInfo info = gamedata::Container_Walk(image, [&](const gamedata::Chunk& c) {
    char line[64];
    std::snprintf(line, sizeof line, "  %s %u bytes\n", c.name, c.size);
    listing += line;
    ++chunks;
  });
  if (info.error != gamedata::ContainerError::None) {
    platform::MessageBox_Show(
        "runner",
        "Damaged game data file " + options.game + ": " + gamedata::Container_Describe(info, image.size()),
        {"OK"});
    return 1;
  }

  platform::Console_Write("runner: read " + options.game + " (" + std::to_string(image.size()) + " bytes, " +
                          std::to_string(chunks) + " chunks)\n" + listing +
                          "runner: the game runtime is not built yet, so nothing more is run; exiting.\n");
  return 0;
}
