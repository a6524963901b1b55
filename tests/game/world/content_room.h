#pragma once
// The content's rooms made on a test's running room as the runner's room
// start makes their instances: each one on the room with its own id, scaled
// and turned, then its PreCreate event, its piece of creation code, and its
// Create event. Objects are found by name in the content's tables.
#include <algorithm>
#include <map>
#include <string>

#include "content/facility/facility_rooms.h"
#include "content/game/game_rooms.h"
#include "content/game/game_tables.h"
#include "core/code/code_descriptor.h"
#include "support/test_room.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"

namespace content_room {

inline const gamedata::GameRoom& Room(const std::string& name) {
  static const std::vector<gamedata::GameRoom> rooms = Facility_Rooms();
  for (const gamedata::GameRoom& r : rooms)
    if (r.name == name) return r;
  return rooms.front();
}

// Object name to index, as the content's tables give them; empty when the
// tables cannot be read.
inline const std::map<std::string, int32_t>& Objects() {
  static const std::map<std::string, int32_t> index = [] {
    std::map<std::string, int32_t> out;
    gamedata::GameTables t;
    std::string error;
    if (gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error))
      for (const gamedata::ObjectRow& o : t.objects) out[o.name] = o.index;
    return out;
  }();
  return index;
}

// The instance layer of that name, made at the content's depth the first
// time; null for a layer the content does not give.
inline CLayer* LayerOf(TestRoom& room, const gamedata::GameRoom& content, const std::string& name) {
  if (CLayer* layer = room.room->FindLayerByName(name.c_str())) return layer;
  for (const gamedata::RoomLayer& l : content.layers)
    if (l.name == name && !l.effect) return room.room->CreateLayer(l.depth, l.name.c_str());
  return nullptr;
}

// Null when the object or its layer is unknown or the id is taken.
inline CInstance* Make(TestRoom& room, const gamedata::GameRoom& content, const gamedata::PlacedInstance& p) {
  const auto object = Objects().find(p.object);
  CLayer* layer = LayerOf(room, content, p.layer);
  if (object == Objects().end() || !layer || Instance_Find(p.id)) return nullptr;
  const int32_t counter = Instance_IdCounter();
  Instance_IdCounter() = p.id - 1;
  CInstance* i = room.room->CreateInstanceOnLayer(static_cast<float>(p.x), static_cast<float>(p.y), layer,
                                                  object->second);
  Instance_IdCounter() = std::max(counter, p.id);
  i->SetImageXScale(p.xscale);
  i->SetImageYScale(p.yscale);
  i->SetImageAngle(p.angle);
  Perform_Event(i, i, EV_PRECREATE, 0);
  if (p.piece >= 0) {
    if (TQL_CompiledFunction piece = Code_FindCompiled(gamedata::PieceName(content.name, p.piece).c_str())) {
      RValue result;
      RValue_ConstructUndefined(&result);
      piece(i, i, result, 0, nullptr);
      RValue_Free(&result);
    }
  }
  Perform_Event(i, i, EV_CREATE, 0);
  return i;
}

}  // namespace content_room
