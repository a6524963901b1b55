// Front end of the data-file writer used by the content build: writes a
// game data file from the content sources.
//
//   make_game_data --content <folder> [--demo] [--demo-test] [--bunnymark N] [--bunnymark-like N] --out
//   <file> make_game_data --game --content <folder> [--fonts <folder>] [--media <folder>]
//                  [--models <folder>] --out <file>
//   make_game_data --prop-models --out <models folder> [--game-folder <folder>]
//   make_game_data --pictures --out <folder>
//   make_game_data --facility-models --out <folder>
//
// --demo adds the demo game (content/demo/), which then sets the header's
// format, window, speed and room order; --demo-test adds its test object.
// --bunnymark N writes the bunnymark instead: N bouncing sprites, unpaced
// (the environment variable BUNNIES, when set, gives N); --bunnymark-like N
// the same work as the peer runtime's bunnymark script (sprites kept inside
// the window, no background; N may be 0, the empty frame).
//
// --game writes the game itself from the tables of <folder>/game/ (see
// content/game/game_tables.h) and the rooms of content/facility/, with
// fonts from --fonts, pictures and sounds from --media and the model files
// checked under --models. A table or room the checks refuse ends the run
// with status 1, the reason on standard error and no file written.
//
// --prop-models writes the game's static models (content/models/) into the
// models folder and babybed2.obj into the game folder (by default the
// models folder's parent); --pictures the sprites' PNG strips
// (content/pictures/) into the folder; --facility-models the house models
// of the rooms' floor plans. Each refuses, with the file and its fault, a
// model or picture that breaks the reader's or the page's rules.
//
// The content folder holds:
//   header.txt   key=value lines for the header chunk (game_name,
//                display_name, window_width, window_height, game_speed)
//   strings.txt  one per line, the texts the game's string table starts with
//   shaders.txt  shader asset names in id order, each a GLSL pair in
//                shaders/<name>.vsh and shaders/<name>.fsh
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "content/facility/facility_rooms.h"
#include "content/game/game_checks.h"
#include "content/game/game_data.h"
#include "content/models/prop_models.h"
#include "content/pictures/pictures.h"
#include "content_shaders.h"
#include "demo/demo_game.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"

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

// Written whole or not at all: a refused or failed run leaves no file.
bool WriteFile(const std::string& out, const std::vector<uint8_t>& image) {
  std::string tmp = out + ".tmp";
  std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  file.close();
  if (file && std::rename(tmp.c_str(), out.c_str()) == 0) return true;
  std::remove(tmp.c_str());
  return false;
}

int Refuse(const std::string& what) {
  std::fprintf(stderr, "make_game_data: %s\n", what.c_str());
  return 1;
}

struct GameArgs {
  std::string content, fonts, media, models, out;
  bool probe = false;  // the end-to-end variant
};

int WriteGame(const GameArgs& args) {
  gamedata::GameTables tables;
  std::string error;
  if (!gamedata::Tables_Read(args.content + "/game", &tables, &error)) return Refuse(error);
  std::vector<gamedata::GameRoom> rooms = {gamedata::FirstRoom()};
  for (gamedata::GameRoom& r : Facility_Rooms()) rooms.push_back(std::move(r));
  if (args.probe) gamedata::Add_Probe(&tables, &rooms);
  // Refused before anything is built: a broken table costs no shader compile.
  if (!gamedata::Check_Game(tables, rooms, args.models, &error) || !Facility_Check(&error))
    return Refuse(error);
  gamedata::BuildOptions options;
  options.fontFolder = args.fonts;
  options.mediaFolder = args.media;
  options.modelsFolder = args.models;
  std::vector<ContentShader> list;
  for (const gamedata::ShaderRow& s : tables.shaders) {
    if (list.size() <= static_cast<size_t>(s.index)) list.resize(static_cast<size_t>(s.index) + 1);
    list[static_cast<size_t>(s.index)] = {s.name, s.source, s.defines};
  }
  if (!Content_BuildShaderList(args.content, list, &options.shaders, &error))
    return Refuse("shaders: " + error);
  std::vector<uint8_t> image;
  if (!gamedata::Build_Game(tables, rooms, options, &image, &error)) return Refuse(error);
  if (!WriteFile(args.out, image)) return Refuse("cannot write " + args.out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string content, out, gameFolder;
  bool withDemo = false, game = false, facilityModels = false, propModels = false, pictures = false;
  GameArgs gameArgs;
  demo::Options demoOptions;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--demo") == 0) {
      withDemo = true;
    } else if (std::strcmp(argv[i], "--demo-test") == 0) {
      withDemo = demoOptions.testVariant = true;
    } else if (std::strcmp(argv[i], "--game") == 0) {
      game = true;
    } else if (std::strcmp(argv[i], "--probe") == 0) {
      gameArgs.probe = true;
    } else if (std::strcmp(argv[i], "--facility-models") == 0) {
      facilityModels = true;
    } else if (std::strcmp(argv[i], "--prop-models") == 0) {
      propModels = true;
    } else if (std::strcmp(argv[i], "--pictures") == 0) {
      pictures = true;
    } else if (i + 1 < argc && std::strcmp(argv[i], "--bunnymark") == 0) {
      withDemo = true;
      demoOptions.bunnies = std::atoi(argv[++i]);
    } else if (i + 1 < argc && std::strcmp(argv[i], "--bunnymark-like") == 0) {
      withDemo = demoOptions.likeForLike = true;
      demoOptions.bunnies = std::max(0, std::atoi(argv[++i]));
    } else if (i + 1 < argc && std::strcmp(argv[i], "--content") == 0) {
      content = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--out") == 0) {
      out = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--fonts") == 0) {
      gameArgs.fonts = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--media") == 0) {
      gameArgs.media = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--models") == 0) {
      gameArgs.models = argv[++i];
    } else if (i + 1 < argc && std::strcmp(argv[i], "--game-folder") == 0) {
      gameFolder = argv[++i];
    }
  }
  if (propModels && !out.empty()) {
    std::string error;
    const std::string top = gameFolder.empty() ? out + "/.." : gameFolder;
    return props::Props_Write(out, top, &error) ? 0 : Refuse(error);
  }
  if (pictures && !out.empty()) {
    std::string error;
    return pictures::Pictures_Write(out, &error) ? 0 : Refuse(error);
  }
  if (facilityModels && !out.empty()) {
    std::string error;
    return Facility_WriteModels(out, &error) ? 0 : Refuse(error);
  }
  if (content.empty() || out.empty()) {
    std::fprintf(
        stderr,
        "usage: make_game_data --content <folder> [--demo] [--demo-test] [--bunnymark N] [--bunnymark-like N]"
        " --out <file>\n"
        "       make_game_data --game --content <folder> [--fonts <folder>] [--media <folder>]"
        " [--models <folder>] [--probe] --out <file>\n"
        "       make_game_data --prop-models --out <folder> [--game-folder <folder>]\n"
        "       make_game_data --pictures --out <folder>\n"
        "       make_game_data --facility-models --out <folder>\n");
    return 2;
  }
  if (game) {
    gameArgs.content = content;
    gameArgs.out = out;
    return WriteGame(gameArgs);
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
