// Front end of the data-file writer used by the content build: writes a
// game data file from the content sources.
//
//   make_game_data --content <folder> [--demo] [--demo-test] [--bunnymark N] --out <file>
//
// --demo adds the demo game (content/demo/), which then sets the header's
// format, window, speed and room order; --demo-test adds its test object.
// --bunnymark N writes the bunnymark instead: N bouncing sprites, unpaced
// (the environment variable BUNNIES, when set, gives N).
//
// The content folder holds:
//   header.txt   key=value lines for the header chunk (game_name,
//                display_name, window_width, window_height, game_speed)
//   strings.txt  one per line, the texts the game's string table starts with
//   shaders.txt  shader asset names in id order, each a GLSL pair in
//                shaders/<name>.vsh and shaders/<name>.fsh
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "content_shaders.h"
#include "demo/demo_game.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/header_chunk.h"

namespace {

std::map<std::string, std::string> ReadKeyValues(const std::string& path) {
  std::map<std::string, std::string> values;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

datafile::HeaderDef Header(const std::map<std::string, std::string>& values) {
  datafile::HeaderDef h;
  auto text = [&](const char* key, const char* fallback) {
    auto it = values.find(key);
    return it == values.end() ? std::string(fallback) : it->second;
  };
  h.game_name = text("game_name", "game");
  h.display_name = text("display_name", "");
  h.window_width = std::atoi(text("window_width", "640").c_str());
  h.window_height = std::atoi(text("window_height", "480").c_str());
  h.game_speed = std::strtof(text("game_speed", "60").c_str(), nullptr);
  return h;
}

bool WriteFile(const std::string& out, const std::vector<uint8_t>& image) {
  std::string tmp = out + ".tmp";
  std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  file.close();
  return file && std::rename(tmp.c_str(), out.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content, out;
  bool withDemo = false;
  demo::Options demoOptions;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      withDemo = true;
    } else if (std::strcmp(argv[i], "--demo-test") == 0) {
      withDemo = demoOptions.testVariant = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--bunnymark") == 0) {
      withDemo = true;
      demoOptions.bunnies = std::atoi(argv[++i]);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--content") == 0) {
      content = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
      out = argv[++i];
    }
  }
  if (content.empty() || out.empty()) {
    std::fprintf(stderr, "usage: make_game_data --content <folder> [--demo] [--demo-test] [--bunnymark N] --out <file>\n");
    return 2;
  }

  datafile::DataWriter w;
  datafile::HeaderDef header = Header(ReadKeyValues(content + "/header.txt"));
  if (const char* bunnies = std::getenv("BUNNIES"); withDemo && demoOptions.bunnies > 0 && bunnies != nullptr)
    demoOptions.bunnies = std::atoi(bunnies);
  if (withDemo) demo::SetHeader(&header, demoOptions);
  datafile::WriteGEN8(w, header);
  std::ifstream strings(content + "/strings.txt");
  for (std::string line; std::getline(strings, line);)
    if (!line.empty()) w.AddString(line);
  std::vector<datafile::ShaderDef> shaders;
  std::string error;
  if (!Content_BuildShaders(content, &shaders, &error)) {
    std::fprintf(stderr, "make_game_data: shaders: %s\n", error.c_str());
    return 1;
  }
  if (!shaders.empty()) datafile::WriteSHDR(w, shaders);
  if (withDemo && !demo::WriteChunks(w, demoOptions, &error)) {
    std::fprintf(stderr, "make_game_data: demo: %s\n", error.c_str());
    return 1;
  }
  w.StringTable();
  if (!WriteFile(out, w.Finish())) {
    std::fprintf(stderr, "make_game_data: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}
