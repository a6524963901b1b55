#pragma once
// The game's rooms as the content build lays them out before they become
// room records: objects named rather than numbered, each placed instance
// with the layer it stands on and the piece of room creation code that
// configures it.
#include <cstdint>
#include <string>
#include <vector>

namespace gamedata {

struct PlacedInstance {
  std::string object;
  int32_t id = 0;
  double x = 0, y = 0;
  float xscale = 1, yscale = 1;  // a unit mask scaled to the instance's area
  float angle = 0;
  std::string layer = "Instances";
  int32_t piece = -1;  // the room's creation-code piece that configures it, -1 none
};

struct RoomLayer {
  std::string name;
  int32_t depth = 0;
  bool effect = false;  // an effect layer (no instances), else an instance layer
  bool visible = true;
};

struct GameRoom {
  std::string name;
  int32_t width = 960, height = 720, speed = 60;
  bool view = false;  // view 0 on, its port the window
  std::vector<RoomLayer> layers;
  std::vector<PlacedInstance> instances;
};

// The code entry of a room's creation-code piece.
inline std::string PieceName(const std::string& room, int32_t piece) {
  return "tql_RoomCC_" + room + "_" + std::to_string(piece) + "_PreCreate";
}

}  // namespace gamedata
