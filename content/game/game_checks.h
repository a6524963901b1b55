#pragma once
// The checks that refuse a game data file the game's code would trip over:
// the asset contract of game/common/game_assets.h held against the tables
// and the rooms, object families and draw groups, event names the runner
// can place, slots filled, rooms with the layers and instances the code
// names, and the included model files present.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "content/game/game_rooms.h"
#include "content/game/game_tables.h"

namespace gamedata {

// The end-to-end variant's observer, the one other object that outlives its
// room.
inline constexpr const char* kProbeObject = "obj_e2e_probe";

// An event as the runner numbers it: type and number.
struct EventKey {
  int32_t type = 0, number = 0;
};

// "Create_0", "Step_1", "Alarm_11", "Collision_obj_player" ... to the
// runner's numbering; a collision names its object through `objects`
// (name to index). False when the runner's table has no such event.
bool Event_Parse(const std::string& name, const std::map<std::string, int32_t>& objects, EventKey* out);

// Object names to indices.
std::map<std::string, int32_t> ObjectIndices(const std::vector<ObjectRow>& objects);

// Every check, in the order of the tables; false with the first failure,
// naming the object, slot, room or instance. `modelsFolder` is where the
// model files must stand (empty: not checked).
bool Check_Game(const GameTables& tables, const std::vector<GameRoom>& rooms, const std::string& modelsFolder,
                std::string* error);

// The parts, for the tests.
bool Check_Header(const GameTables& tables, std::string* error);
bool Check_Scripts(const GameTables& tables, std::string* error);
bool Check_Objects(const GameTables& tables, std::string* error);
bool Check_Slots(const GameTables& tables, std::string* error);
bool Check_Rooms(const GameTables& tables, const std::vector<GameRoom>& rooms, std::string* error);
bool Check_ModelFiles(const std::string& modelsFolder, std::string* error);
// The generic model objects' mesh, beside the data file (the folder above
// `modelsFolder`), when a room places one.
bool Check_GenericModels(const GameTables& tables, const std::vector<GameRoom>& rooms,
                         const std::string& modelsFolder, std::string* error);

// A header value as the writer takes it: header.txt's, else the fallback.
std::string HeaderValue(const GameTables& tables, const char* key, const char* fallback);

// The header's last instance id: its own value when header.txt sets one,
// else the highest placed id.
int32_t LastInstanceId(const GameTables& tables, const std::vector<GameRoom>& rooms);

}  // namespace gamedata
