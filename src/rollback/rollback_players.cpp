// The players of a rollback game: their records, the player objects made
// for them in the room, the check of managed instances before that, and the
// byte form of their preferences.
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/objects/struct_pool.h"
#include "draw/sprites/sprite_table.h"
#include "rollback/rollback_game.h"
#include "rollback/rollback_ref_checker.h"
#include "rollback/rollback_state.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"

namespace {

void SetString(KKObjectBase* o, const char* name, const std::string& text) {
  RValue* slot = KKObjectBase_GetVarRefByName(o, name);
  RValue_SetString(slot, text.c_str());
}

void SetNumber(KKObjectBase* o, const char* name, double v) {
  RValue_AssignReal(KKObjectBase_GetVarRefByName(o, name), v);
}

// The name a player shows: its record's, or, for a local game without one,
// "local player N".
std::string PlayerName(int32_t id) {
  RollbackState& s = Rollback_State();
  auto it = s.players.find(id);
  if (it != s.players.end()) return it->second.name;
  if (s.numPlayers == 1 || s.sessionType == ROLLBACK_SYNC_TEST) return "local player " + std::to_string(id);
  Error_Report("Failed to get user info for player_id %d.", id);
  return {};
}

// The members the info struct and a player object share.
void SetIdentity(KKObjectBase* o, int32_t id) {
  RollbackState& s = Rollback_State();
  SetString(o, "player_name", PlayerName(id));
  auto it = s.players.find(id);
  const PlayerRecord none;
  const PlayerRecord& r = it != s.players.end() ? it->second : none;
  SetString(o, "player_avatar_url", r.avatarUrl);
  SetNumber(o, "player_avatar_sprite", r.avatarSprite);
  SetString(o, "player_type", r.guest ? "Guest" : "User");
  SetString(o, "player_user_id", r.userId);
}

}  // namespace

void Rollback_AddPlayer(int32_t id, bool guest) {
  PlayerRecord& r = Rollback_State().players[id];
  r.name = "player " + std::to_string(id);
  r.avatarUrl.clear();
  r.userId.clear();
  r.status = "JOINED";
  r.guest = guest;
  r.avatarSprite = Sprite_CreateEmpty();
  if (r.avatarSprite >= 0) Sprite_CreatePlaceholder(r.avatarSprite);
}

void Rollback_GetPlayerInfo(RValue* out, int32_t id) {
  if (id < 0 || id >= Rollback_State().numPlayers) Error_Report("Info player_id %d is out of range.", id);
  RValue made;
  KKObjectBase* info = Struct_New(&made);
  GCRootGuard root(info);
  SetIdentity(info, id);
  RValue_CopyAssign(out, &made);
}

void Rollback_SetPlayerStatus(int32_t id, const char* status) {
  auto& players = Rollback_State().players;
  auto it = players.find(id);
  if (it != players.end()) it->second.status = status;
}

void Rollback_ScanManagedInstances() {
  std::vector<CInstance*> managed;
  InstanceIterator it;
  InstanceIterator_Begin(&it, -3, nullptr, nullptr, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    auto* instance = static_cast<CInstance*>(o);
    if (RollbackState_IsSaved(instance)) managed.push_back(instance);
  }
  RollbackRefChecker checker(managed);
  for (CInstance* instance : managed)
    if (instance->instanceFlags & INSTANCE_PERSISTENT) checker.CheckInstance(instance);
}

CLayer* Rollback_PlayerLayer() {
  CRoom* room = Run_Room();
  const std::string& name = Rollback_State().playerLayerName;
  CLayer* layer = room ? room->FindLayerByName(name.empty() ? "Instances" : name.c_str()) : nullptr;
  if (!layer)
    Error_Report(
        "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
        "function or create Instances layer.");
  return layer;
}

void Rollback_CreatePlayerObjects() {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Creating %d player objects in room.\n",
                       static_cast<int32_t>(s.playerInstances.size()));
  CLayer* layer = Rollback_PlayerLayer();
  std::vector<int32_t> ids;
  for (const auto& entry : s.playerInstances) ids.push_back(entry.first);
  for (int32_t id : ids) Rollback_CreatePlayerObject(layer, id);
}

void Rollback_CreatePlayerObject(CLayer* layer, int32_t id) {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Creating player object for player %d.\n", id);
  if (s.playerObject == -1) {
    DebugConsole->Output(
        "If player objects are created manually, make sure they are managed or multiplayer may not work "
        "correctly.\n");
    return;
  }
  if (!Object_Exists(s.playerObject)) {
    DebugConsole->Output("Could not find the provided player object: %d.\n", s.playerObject);
    return;
  }
  CRoom* room = Run_Room();
  CInstance* instance = room ? room->CreateInstanceOnLayer(0, 0, layer, s.playerObject) : nullptr;
  if (!instance) return;
  if (!(instance->instanceFlags & INSTANCE_MANAGED))
    Error_Report("Player objects must be managed when running multiplayer games.");
  s.playerInstances[id] = instance->id;
  GCRootGuard root(instance);
  SetString(instance, "player_name", PlayerName(id));
  SetNumber(instance, "player_id", id);
  RValue_AssignBool(KKObjectBase_GetVarRefByName(instance, "player_local"), id == s.localPlayerId);
  SetIdentity(instance, id);
  RValue* prefs = KKObjectBase_GetVarRefByName(instance, "player_prefs");
  auto found = s.playerPrefs.find(id);
  if (found != s.playerPrefs.end() && found->second.valid) {
    RValue value;
    Rollback_DeserializePrefs(found->second, &value);
    RValue_CopyAssign(prefs, &value);
  } else {
    RValue_AssignUndefined(prefs);
  }
  Perform_Event(instance, instance, EV_PRECREATE, 0);
  Perform_Event(instance, instance, EV_CREATE, 0);
  instance->instanceFlags |= INSTANCE_CREATED;
}

bool Rollback_SerializePrefs(const RValue* value, PrefsRecord* out, int32_t* needed) {
  Buffer_Standard buffer(64, buffer_grow, 1);
  RollbackSerializer writer;
  if (!writer.WriteValue(&buffer, nullptr, value)) return false;
  const int32_t size = buffer.position;
  if (needed) *needed = size;
  // A record holds 800 bytes; a larger value would run past it.
  if (size > kRollbackPrefsBytes) return false;
  out->size = size;
  out->valid = 1;
  std::memset(out->data, 0, sizeof out->data);
  std::memcpy(out->data, buffer.data, static_cast<size_t>(size));
  return true;
}

void Rollback_DeserializePrefs(const PrefsRecord& record, RValue* out) {
  const int32_t size = record.size < 0                     ? 0
                       : record.size > kRollbackPrefsBytes ? kRollbackPrefsBytes
                                                           : record.size;
  Buffer_Standard buffer(size > 0 ? size : 1, buffer_fixed, 1);
  std::memcpy(buffer.data, record.data, static_cast<size_t>(size));
  buffer.usedSize = size;
  buffer.size = size;
  buffer.position = 0;
  RollbackDeserializer reader;
  RValue_AssignUndefined(out);
  reader.ReadValue(&buffer, nullptr, nullptr, out);
}
