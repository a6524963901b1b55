// The engine's side of the session library: whole-frame saves and loads of
// the game state, their compression, the printed summary and difference of
// two states, the re-run of a frame, and session events as rollback events
// (Other event 78).
//
// A saved blob: u64 frame, i32 room, the instance section, every player's
// last synchronised input, and the 72-byte random state.
#include <cstring>
#include <memory>

#include "core/buffers/value_buffer.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/struct_pool.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "io/buffers/buffer_files.h"
#include "rollback/rollback_bytes.h"
#include "rollback/rollback_diff.h"
#include "rollback/rollback_game.h"
#include "rollback/rollback_state.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kEventRollback = 78;

void* CopyOut(const void* bytes, int32_t length) {
  void* memory = MemoryManager_Allocate(static_cast<size_t>(length), __FILE__, __LINE__, false);
  std::memcpy(memory, bytes, static_cast<size_t>(length));
  return memory;
}

// A fixed buffer holding a copy of the blob, positioned at its start.
std::unique_ptr<Buffer_Standard> BlobBuffer(const uint8_t* data, int32_t length) {
  auto buffer = std::make_unique<Buffer_Standard>(length > 0 ? length : 1, buffer_fixed, 1);
  if (length > 0) std::memcpy(buffer->data, data, static_cast<size_t>(length));
  buffer->size = length > 0 ? length : 0;
  buffer->usedSize = buffer->size;
  return buffer;
}

void WriteRandom(IBuffer* b, const RandomState& r) {
  for (uint32_t w : r.words) rollback_bytes::PutU32(b, w);
  rollback_bytes::PutU32(b, r.index);
  rollback_bytes::PutU32(b, r.seed);
}

RandomState ReadRandom(IBuffer* b) {
  RandomState r{};
  for (uint32_t& w : r.words) w = rollback_bytes::GetU32(b);
  r.index = rollback_bytes::GetU32(b);
  r.seed = rollback_bytes::GetU32(b);
  return r;
}

void RemoveManagedInstances() {
  std::vector<CInstance*> managed;
  InstanceIterator it;
  InstanceIterator_Begin(&it, -3, nullptr, nullptr, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    auto* instance = static_cast<CInstance*>(o);
    if (instance->instanceFlags & INSTANCE_MANAGED) managed.push_back(instance);
  }
  for (CInstance* instance : managed) Instance_Destroy(instance, instance, -1, false, true);
}

void SetInt(KKObjectBase* o, const char* name, int32_t v) {
  KKObjectBase_AddInt(o, name, v, RVALUE_FLAG_ALL_ATTRIBUTES);
}

void ResetImageIndices() {
  InstanceIterator it;
  InstanceIterator_Begin(&it, -3, nullptr, nullptr, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    auto* instance = static_cast<CInstance*>(o);
    if (RollbackState_IsSaved(instance)) instance->image_index = 0;
  }
}

void OnRunning() {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Game is running! You are player %u.\n", static_cast<uint32_t>(s.localPlayerId));
  if (!s.lateJoin) s.playerInstances[s.localPlayerId] = -1;
  if (s.sessionType == ROLLBACK_SYNC_TEST)
    for (int32_t i = 0; i < s.numPlayers; ++i) s.playerInstances[i] = -1;
  if (s.sessionType == ROLLBACK_SINGLE_PLAYER || s.sessionType == ROLLBACK_SYNC_TEST)
    Rollback_AllocInputBuffers(s.numPlayers);
  s.gameRunning = true;
  Runner_Globals().frameNumber = s.currentFrame;
  if (!s.lateJoin) {
    Random_SetSeed(0);
    ResetImageIndices();
  }
}

void OnDisconnected(int32_t player) {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Disconnected from player %u.\n", static_cast<uint32_t>(player));
  auto it = s.playerInstances.find(player);
  if (it != s.playerInstances.end()) {
    if (it->second != -1)
      if (CInstance* instance = Instance_Find(it->second))
        Instance_Destroy(instance, instance, -1, true, false);
    s.playerInstances.erase(it);
  }
  Rollback_SetPlayerStatus(player, "DISCONNECTED");
}

void OnTimeSync(int32_t frames) {
  const double fps = GameClock_GetFPS(&Runner_Globals().clock);
  // 64-bit: a long wait times a million does not fit in 32 bits.
  const int64_t micro = static_cast<int64_t>(frames) * 1000000;
  const double wait = fps > 0 ? static_cast<double>(micro) / fps : 0;
  Rollback_State().timeSyncDeadline = static_cast<int64_t>(static_cast<double>(Timing_Time()) + wait);
}

void OnAssigned(const SessionEvent& e) {
  RollbackState& s = Rollback_State();
  const int32_t player = e.Int(0), count = e.Int(1), start = e.Int(2);
  DebugConsole->Output("Server says you are player %d of total %d players.\n", player, count);
  Random_SetSeed(0);
  s.currentFrame = 0;
  if (start >= 0) {
    s.currentFrame = start;
    s.lateJoin = true;
  }
  s.localPlayerId = player;
  s.numPlayers = count < 0 ? 0 : count > 4 ? 4 : count;
  s.serverAssigned = true;
  if (s.session) {
    s.session->SetFrameDelay(s.frameDelay);
    s.session->SetExtraNetworkLatency(s.extraLatency);
    if (s.usePlayerPrefs && s.localPrefs.valid)
      s.session->SetLocalPrefs(s.localPrefs.data, s.localPrefs.size);
  }
  Rollback_AllocInputBuffers(s.numPlayers);
}

void OnChat(const SessionEvent& e, KKObjectBase* param) {
  char text[kSessionChatBytes + 1];
  e.CopyText(12, kSessionChatBytes, text, sizeof text);
  const int32_t from = e.Int(0), to = e.Int(1);
  if (to == -1)
    DebugConsole->Output("Received chat message from player %d to everyone: \"%s\".\n", from, text);
  else
    DebugConsole->Output("Received chat message from player %d to %d: \"%s\".\n", from, to, text);
  param->AddString("message", text, RVALUE_FLAG_ALL_ATTRIBUTES);
  SetInt(param, "from", from);
  SetInt(param, "to", to);
}

void OnPrefs(const SessionEvent& e, KKObjectBase* param) {
  RollbackState& s = Rollback_State();
  const int32_t player = e.Int(0);
  DebugConsole->Output("Preferences set for player %d.\n", player);
  PrefsRecord record;
  record.size = e.PrefsSize();
  record.valid = 1;
  std::memcpy(record.data, e.PrefsData(), static_cast<size_t>(record.size));
  RValue value;
  Rollback_DeserializePrefs(record, &value);
  KKObjectBase_AddValue(param, "preferences", &value, RVALUE_FLAG_ALL_ATTRIBUTES);
  SetInt(param, "player_id", player);
  s.playerPrefs[player] = record;
}

void EndGame(const char* line) {
  DebugConsole->Output("%s", line);
  Rollback_RequestReset();
}

}  // namespace

void Rollback_SetEventParam(KKObjectBase* param) {
  RollbackState& s = Rollback_State();
  if (s.eventParam == param) return;
  if (s.eventParam) ObjectContainer_Remove(s.eventParam);
  s.eventParam = param;
  if (param) ObjectContainer_Add(param);
}

KKObjectBase* Rollback_NewEventStruct(RValue* out) {
  return Struct_New(out);
}

void Rollback_StateSummary(const uint8_t* data, int32_t length) {
  auto buffer = BlobBuffer(data, length);
  const int64_t frame = rollback_bytes::GetU64(buffer.get());
  const int32_t room = rollback_bytes::GetS32(buffer.get());
  DebugConsole->Output("** state summary **\n");
  DebugConsole->Output("current frame: %d, current room: %d\n", static_cast<int32_t>(frame), room);
  DebugConsole->Output("size: %d bytes\n\n", length);
  std::vector<CInstance*> detached;
  if (!RollbackState_TryReadDetached(buffer.get(), &detached)) {
    for (CInstance* i : detached) delete i;
    return;
  }
  DebugConsole->Output("number of instances: %d\n", static_cast<int32_t>(detached.size()));
  for (CInstance* i : detached) {
    CObjectTQ* object = Object_Get(i->object_index);
    DebugConsole->Output("- %s, x: %4f, y: %4f\n", object && object->name ? object->name : "<undefined>",
                         static_cast<double>(i->x), static_cast<double>(i->y));
  }
  DebugConsole->Output("\n");
  DebugConsole->Output("\ninput data:\n");
  const int32_t inputs = Rollback_State().numPlayers * Rollback_Inputs().inputBytes;
  for (int32_t k = 0; k < inputs; ++k) DebugConsole->Output("%02x ", rollback_bytes::GetU8(buffer.get()));
  DebugConsole->Output("\n");
  const RandomState r = ReadRandom(buffer.get());
  DebugConsole->Output("random state:\n");
  DebugConsole->Output("seed: %d\n", static_cast<int32_t>(r.seed));
  DebugConsole->Output("index: %d\n", static_cast<int32_t>(r.index));
  DebugConsole->Output("state: ");
  for (uint32_t w : r.words) DebugConsole->Output("%04x ", w);
  DebugConsole->Output("\n");
  for (CInstance* i : detached) delete i;
}

namespace Rollback {

bool TQSessionListener::SaveGameState(uint8_t** data, int32_t* length, int32_t** instances,
                                      int32_t* instancesLength) {
  RollbackState& s = Rollback_State();
  Buffer_Standard buffer(128, buffer_grow, 1);
  rollback_bytes::PutU64(&buffer, s.currentFrame);
  rollback_bytes::PutS32(&buffer, Runner_Globals().currentRoom);
  const int32_t start = buffer.position;
  int32_t statistics[1] = {0};
  *instances = nullptr;
  *instancesLength = 0;
  if (!RollbackState_Save(&buffer, instances, instancesLength, statistics)) {
    if (*instances) MemoryManager_Free(*instances);
    *instances = nullptr;
    *instancesLength = 0;
    *data = nullptr;
    *length = 0;
    return false;
  }
  if (s.session) {
    s.session->lastStateBytes = buffer.position - start;
    s.session->lastInstanceCount = statistics[0];
  }
  const std::vector<uint8_t>& last = Rollback_Inputs().lastInputs;
  if (!last.empty()) buffer.Write(last.data(), 1, static_cast<int32_t>(last.size()));
  RandomState random;
  Random_SaveState(&random);
  WriteRandom(&buffer, random);
  *length = buffer.position;
  *data = static_cast<uint8_t*>(CopyOut(buffer.data, buffer.position));
  return true;
}

bool TQSessionListener::LoadGameState(const uint8_t* data, int32_t length, const int32_t* instances,
                                      int32_t instancesLength) {
  RollbackState& s = Rollback_State();
  auto buffer = BlobBuffer(data, length);
  s.currentFrame = rollback_bytes::GetU64(buffer.get());
  Runner_Globals().frameNumber = s.currentFrame;
  const int32_t room = rollback_bytes::GetS32(buffer.get());
  // The list must hold its own count: a shorter one is treated as absent.
  if (instances && (instancesLength < 4 || instances[0] < 0 || 4 * instances[0] + 4 > instancesLength))
    instances = nullptr;
  if (!instances) {
    if (room != Runner_Globals().currentRoom) {
      if (Rollback_FrameStages().switchRoom)
        Rollback_FrameStages().switchRoom(room);
      else
        DebugConsole->Output("Rollback: no room switch yet, the state of room %d loads into this room\n",
                             room);
    }
    RemoveManagedInstances();
  }
  if (!RollbackState_Load(buffer.get(), instances)) return false;
  std::vector<uint8_t>& last = Rollback_Inputs().lastInputs;
  if (!last.empty()) buffer->Read(last.data(), 1, static_cast<int32_t>(last.size()));
  const RandomState random = ReadRandom(buffer.get());
  Random_RestoreState(&random);
  return true;
}

bool TQSessionListener::CompressState(const uint8_t* data, int32_t length, uint8_t** out,
                                      int32_t* outLength) {
  auto buffer = BlobBuffer(data, length);
  int32_t size = 0;
  uint8_t* packed = IBuffer_Compress(buffer.get(), 0, buffer->usedSize, &size);
  if (!packed || size <= 0) {
    if (packed) MemoryManager_Free(packed);
    return false;
  }
  *out = static_cast<uint8_t*>(CopyOut(packed, size));
  *outLength = size;
  MemoryManager_Free(packed);
  return true;
}

bool TQSessionListener::DecompressState(const uint8_t* data, int32_t length, uint8_t** out,
                                        int32_t* outLength) {
  auto buffer = BlobBuffer(data, length);
  int32_t size = 0;
  uint8_t* unpacked = IBuffer_Decompress(buffer.get(), &size);
  if (!unpacked || size <= 0) {
    if (unpacked) MemoryManager_Free(unpacked);
    return false;
  }
  *out = static_cast<uint8_t*>(CopyOut(unpacked, size));
  *outLength = size;
  MemoryManager_Free(unpacked);
  return true;
}

bool TQSessionListener::LogGameState(const char*, const uint8_t* data, int32_t length) {
  DebugConsole->Output("--------------------------\n");
  Rollback_StateSummary(data, length);
  DebugConsole->Output("\n");
  for (int32_t k = 0; k < length; ++k) {
    DebugConsole->Output("%02x ", data[k]);
    if ((k + 1) % 32 == 0) DebugConsole->Output("\n");
  }
  DebugConsole->Output("\n--------------------------\n");
  return false;
}

bool TQSessionListener::DiffStates(const uint8_t* data1, int32_t length1, const uint8_t* data2,
                                   int32_t length2) {
  RollbackStateDiff diff;
  diff.Run(data1, length1, data2, length2);
  return true;
}

void* TQSessionListener::AllocateBuffer(int32_t size) {
  return MemoryManager_Allocate(static_cast<size_t>(size > 0 ? size : 1), __FILE__, __LINE__, false);
}

void TQSessionListener::FreeBuffer(void* memory) {
  MemoryManager_Free(memory);
}

bool TQSessionListener::AdvanceFrame() {
  return Rollback_AdvanceFrame();
}

bool TQSessionListener::OnEvent(const SessionEvent& event) {
  RollbackState& s = Rollback_State();
  RValue paramValue;
  KKObjectBase* param = Rollback_NewEventStruct(&paramValue);
  GCRootGuard root(param);
  const int32_t player = event.Int(0);
  switch (event.code) {
    case SESSION_CONNECTED:
      DebugConsole->Output("Connected to player %d.\n", player);
      s.playerInstances[player] = -1;
      SetInt(param, "player_id", player);
      break;
    case SESSION_SYNCHRONIZING: {
      const int32_t count = event.Int(1), total = event.Int(2);
      if (count == 1)
        DebugConsole->Output("Synchronizing with player %d, progress: %d%%\n", player,
                             total != 0 ? 100 / total : 0);
      SetInt(param, "player_id", player);
      SetInt(param, "count", count);
      SetInt(param, "total", total);
      break;
    }
    case SESSION_SYNCHRONIZED:
      DebugConsole->Output("Synchronized with player %d.\n", player);
      SetInt(param, "player_id", player);
      break;
    case SESSION_RUNNING:
      OnRunning();
      return true;
    case SESSION_DISCONNECTED:
      OnDisconnected(player);
      SetInt(param, "player_id", player);
      break;
    case SESSION_TIME_SYNC:
      OnTimeSync(player);
      return true;
    case SESSION_INTERRUPTED:
      DebugConsole->Output("Connection to player %u interrupted, timeout: %d\n",
                           static_cast<uint32_t>(player), event.Int(1));
      Rollback_SetPlayerStatus(player, "INTERRUPTED");
      SetInt(param, "player_id", player);
      SetInt(param, "timeout", event.Int(1));
      break;
    case SESSION_RESUMED:
      DebugConsole->Output("Connection to player %u resumed.\n", static_cast<uint32_t>(player));
      Rollback_SetPlayerStatus(player, "RESUMED");
      SetInt(param, "player_id", player);
      break;
    case SESSION_GAME_FULL:
      EndGame("Game is full!\n");
      break;
    case SESSION_CLIENT_UNSUPPORTED:
      EndGame("Client version unsupported\n");
      break;
    case SESSION_LATENCY_TOO_HIGH:
      EndGame("Latency too high, not allowed to join game.\n");
      break;
    case SESSION_PLAYER_ASSIGNED:
      OnAssigned(event);
      SetInt(param, "player_id", event.Int(0));
      SetInt(param, "num_players", s.numPlayers);
      break;
    case SESSION_PROTOCOL_UNSUPPORTED: {
      char text[SessionEvent::kBodyBytes];
      event.CopyText(5, SessionEvent::kBodyBytes, text, sizeof text);
      DebugConsole->Output("Unsupported protocol version. Error: %s\n", text);
      Rollback_RequestReset();
      break;
    }
    case SESSION_GAME_ENDED: {
      char text[SessionEvent::kBodyBytes];
      event.CopyText(4, SessionEvent::kBodyBytes, text, sizeof text);
      DebugConsole->Output("The game has ended. Error: %s\n", text);
      g_RollbackGameActive = false;
      Collision_IncludeManagedInstances();
      Rollback_RequestReset();
      break;
    }
    case SESSION_CHAT:
      OnChat(event, param);
      break;
    case SESSION_PREFS_SET:
      OnPrefs(event, param);
      break;
    case SESSION_PLAYER_JOINED:
      DebugConsole->Output("Player %d joined the game.\n", player);
      Rollback_CreatePlayerObject(Rollback_PlayerLayer(), player);
      break;
    default:
      break;
  }
  s.eventId = event.code;
  Rollback_SetEventParam(param);
  Perform_Event_All(EV_OTHER, kEventRollback);
  return true;
}

bool TQSessionListener::IsReadyToStart() {
  RollbackState& s = Rollback_State();
  if (s.gameRunning) return true;
  bool ready = true;
  for (const auto& entry : s.playerInstances) {
    auto it = s.players.find(entry.first);
    if (it == s.players.end() || !Sprite_Exists(it->second.avatarSprite)) {
      ready = false;
      continue;
    }
    CSprite* sprite = Sprite_Get(it->second.avatarSprite);
    if (!sprite || (sprite->width == 1 && sprite->height == 1)) ready = false;
  }
  return ready;
}

}  // namespace Rollback

Rollback::TQSessionListener* Rollback_Listener() {
  static Rollback::TQSessionListener listener;
  return &listener;
}
