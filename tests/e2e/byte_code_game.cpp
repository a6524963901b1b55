#include "byte_code_game.h"

#include <cstdlib>
#include <utility>

#include "content/facility/facility_rooms.h"
#include "content/game/game_data.h"
#include "content/game/game_tables.h"
#include "content_shaders.h"

bool Runner_BuildByteCodeGame(const std::map<std::string, datafile::CodeBlob>& byteCodeOf,
                              std::vector<uint8_t>* image, std::string* error) {
  gamedata::GameTables tables;
  if (!gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &tables, error)) return false;
  std::vector<gamedata::GameRoom> rooms = {gamedata::FirstRoom()};
  for (gamedata::GameRoom& r : Facility_Rooms()) rooms.push_back(std::move(r));
  gamedata::BuildOptions options;
  options.fontFolder = KK_FONT_DIR;
  options.mediaFolder = std::string(KK_GAME_DIR) + "/media";
  options.byteCode = true;
  options.byteCodeOf = byteCodeOf;
  std::vector<ContentShader> list;
  for (const gamedata::ShaderRow& s : tables.shaders) {
    if (list.size() <= static_cast<size_t>(s.index)) list.resize(static_cast<size_t>(s.index) + 1);
    list[static_cast<size_t>(s.index)] = {s.name, s.source, s.defines};
  }
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  if (!Content_BuildShaderList(KK_CONTENT_DIR, list, &options.shaders, error)) return false;
  return gamedata::Build_Game(tables, rooms, options, image, error);
}
