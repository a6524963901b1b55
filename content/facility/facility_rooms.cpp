#include "content/facility/facility_rooms.h"

#include "game/common/game_assets.h"

namespace {

// Every playable room's layers: the instances, the jump points the shutters
// make, and the greyscale effect above them, hidden until an agreement
// shows it.
std::vector<gamedata::RoomLayer> PlayLayers() {
  return {{game_assets::kLayerInstances, 0, false, true},
          {game_assets::kLayerTriggers, -10, false, true},
          {game_assets::kLayerGreyscale, -100, true, false}};
}

gamedata::GameRoom PlayRoom(const char* name, int32_t width, int32_t height) {
  gamedata::GameRoom room;
  room.name = name;
  room.width = width;
  room.height = height;
  room.view = true;
  room.layers = PlayLayers();
  return room;
}

}  // namespace

std::vector<gamedata::GameRoom> Facility_Rooms() {
  return {PlayRoom(game_assets::kRoomNames[1], 1280, 1280), PlayRoom(game_assets::kRoomNames[2], 960, 720)};
}
