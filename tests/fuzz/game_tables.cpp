// The content build's asset tables on any text: the input holds the header,
// objects, sprites, sounds, fonts, shaders and scripts tables in this order,
// separated by lines "%%"; whatever parses goes through every check, against
// the game's own rooms. A check may refuse, never crash or hang.
#include "content/game/game_tables.h"

#include <cstdint>
#include <string>
#include <vector>

#include "content/facility/facility_rooms.h"
#include "content/game/game_checks.h"
#include "content/game/game_data.h"

namespace {

std::vector<std::string> Sections(const std::string& text) {
  std::vector<std::string> parts(1);
  size_t from = 0;
  while (from <= text.size()) {
    size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(from, end - from);
    if (line == "%%")
      parts.emplace_back();
    else
      parts.back() += line + "\n";
    from = end + 1;
  }
  parts.resize(7);
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const std::vector<gamedata::GameRoom> rooms = [] {
    std::vector<gamedata::GameRoom> r = {gamedata::FirstRoom()};
    for (gamedata::GameRoom& room : Facility_Rooms()) r.push_back(std::move(room));
    return r;
  }();
  const std::vector<std::string> part = Sections(std::string(reinterpret_cast<const char*>(data), size));
  gamedata::GameTables t;
  std::string error;
  t.header = gamedata::Tables_ParseHeader(part[0]);
  if (!gamedata::Tables_ParseObjects(part[1], &t.objects, &error) ||
      !gamedata::Tables_ParseSprites(part[2], &t.sprites, &error) ||
      !gamedata::Tables_ParseSounds(part[3], &t.sounds, &error) ||
      !gamedata::Tables_ParseFonts(part[4], &t.fonts, &error) ||
      !gamedata::Tables_ParseShaders(part[5], &t.shaders, &error) ||
      !gamedata::Tables_ParseScripts(part[6], &t, &error))
    return 0;
  gamedata::Check_Game(t, rooms, "", &error);
  gamedata::LastInstanceId(t, rooms);
  return 0;
}
