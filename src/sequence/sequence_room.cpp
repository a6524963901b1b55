// Where sequences meet rooms and sprites: a room's sequence list placed on a
// layer of its own, a sprite's embedded sequence. A room read before the
// SEQN chunk keeps its list until the chunk has been read, so that the
// indices name sequences that exist.
#include "sequence/sequence_room.h"

#include <algorithm>
#include <vector>

#include "core/gc/keep_alive.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "sequence/sequence_draw.h"
#include "sequence/sequence_events.h"
#include "sequence/sequence_load.h"
#include "sequence/sequence_math.h"
#include "world/rooms/layer.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/sequence_link.h"

namespace {

struct PendingList {
  CRoom* room;
  std::vector<int32_t> indices;
};

struct RoomLists {
  bool chunkRead = false;
  std::vector<PendingList> pending;
};
RoomLists& Lists() {
  static RoomLists lists;
  return lists;
}

bool LoadSpriteSequence(CSprite* sprite, std::span<const uint8_t> image, size_t at, std::string* error) {
  CSequence* s = Sequence_LoadEmbedded(image, at, error);
  if (!s) return false;
  // Read as integers but kept as floats: INT32_MAX comes back as 2^31,
  // which a plain conversion would not bring back into range.
  sprite->originX = Sequence_WholePart(s->xorigin);
  sprite->originY = Sequence_WholePart(s->yorigin);
  ObjectContainer_Add(s);
  sprite->sequence = s;
  sprite->sequenceOps = Sequence_SpriteOps();
  return true;
}

}  // namespace

void Sequence_TakeRoomList(CRoom* room, std::vector<int32_t> indices) {
  if (Lists().chunkRead)
    CSequenceManager::Get().AddRoomSequences(room, indices);
  else
    Lists().pending.push_back({room, std::move(indices)});
}

// A prepared element gets the instance that plays it, which hears its
// create event at once.
int32_t Sequence_CreateElementInstance(CRoom*, CLayerSequenceElement* e) {
  CSequenceManager& m = CSequenceManager::Get();
  CSequenceInstance* i = m.CreateInstance();
  if (!i || i->id < 0) return -1;
  i->sequenceIndex = e->sequence;
  i->headPosition = e->startHead;
  i->speedScale = e->speedScale;
  i->elementID = e->id;
  e->instanceId = i->id;
  m.PerformInstanceEvent(i, 0, 0);
  return i->id;
}

// Clean up, then the instance goes, also when the member raised an error.
void Sequence_DestroyElementInstance(int32_t id) {
  CSequenceManager& m = CSequenceManager::Get();
  CSequenceInstance* i = m.GetInstanceFromID(id);
  if (!i) return;
  try {
    m.PerformInstanceEvent(i, 12, 0);
  } catch (...) {
    m.DestroyInstance(i);
    throw;
  }
  m.DestroyInstance(i);
}

void CSequenceManager::AddRoomSequences(CRoom* room, const std::vector<int32_t>& indices) {
  if (!room || indices.empty()) return;
  CLayer* layer = room->CreateLayer(0, "Sequence");
  if (!layer) return;
  Layer_SetMaxDataLayerID(std::max(Layer_Globals().dataLayerCeiling, layer->id));
  for (int32_t index : indices) {
    if (index < 0 || index >= sequenceCount || !GetSequenceFromID(index)) continue;
    CLayerSequenceElement* e = Layer_AllocSequenceElement();
    e->sequence = index;
    e->instanceId = -1;
    e->x = e->y = 0;
    room->AddLayerElement(layer, e, false);
  }
}

bool Sequence_LoadSpriteSequences(std::span<const uint8_t> image, std::string* error) {
  for (int32_t i = 0; i < Sprite_SlotCount(); ++i) {
    CSprite* sprite = Sprite_Get(i);
    if (!sprite || !sprite->hasSequence || sprite->sequenceOffset == 0 || sprite->sequence) continue;
    if (!LoadSpriteSequence(sprite, image, sprite->sequenceOffset, error)) {
      *error = "a sprite's " + *error + " (sprite " + (sprite->name ? sprite->name : "") + ")";
      return false;
    }
  }
  return true;
}

void Sequence_RoomListsReady() {
  Lists().chunkRead = true;
  std::vector<PendingList> pending = std::move(Lists().pending);
  Lists().pending.clear();
  for (PendingList& p : pending) CSequenceManager::Get().AddRoomSequences(p.room, p.indices);
}

void Sequence_ResetRoomLists() {
  Lists() = RoomLists{};
}

void Sequence_StepMembers(int32_t number) {
  CSequenceManager::Get().PerformEvent(Room_GetCurrent(), 3, number);
}

void Sequence_UpdateRoom() {
  CSequenceManager::Get().UpdateAll(Room_GetCurrent());
}

void Sequence_AsyncMembers(int32_t number) {
  CSequenceManager::Get().PerformEvent(Room_GetCurrent(), 7, number);
}

void Sequence_SpriteMessageEvents() {
  Sprite_BroadcastMessageEvents();
  SpriteMessageQueue_Clear();
}

void Sequence_InstallHooks() {
  SequenceLink& link = Sequence_Link();
  link.createElementInstance = Sequence_CreateElementInstance;
  link.destroyElementInstance = Sequence_DestroyElementInstance;
  link.drawElement = Sequence_DrawElement;
  link.roomList = Sequence_TakeRoomList;
  link.step = Sequence_StepMembers;
  link.update = Sequence_UpdateRoom;
  link.async = Sequence_AsyncMembers;
  link.messageEvents = Sequence_SpriteMessageEvents;
  Sequence_InstallSpriteHooks();
}
