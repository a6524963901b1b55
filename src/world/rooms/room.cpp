// The room record: construction, its defaults, tear-down and the entry of a
// room made at run time.
#include "world/rooms/room.h"

#include <cstring>

#include "core/code/code.h"
#include "core/memory/memory_manager.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_flags.h"
#include "world/physics/room_physics.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

void ResetBackground(RoomBackground* b) {
  *b = RoomBackground{};
  b->htiled = b->vtiled = true;
}

// The surface id keeps its value; the camera id is reset only for
// new-format data, whose views always name a camera.
void ResetView(RoomView* v) {
  int32_t surface = v->surfaceId, camera = v->cameraId;
  *v = RoomView{};
  v->wview = 640;
  v->hview = 480;
  v->wport = 640;
  v->hport = 480;
  v->hborder = v->vborder = 32;
  v->hspeed = v->vspeed = -1;
  v->surfaceId = surface;
  v->cameraId = Runner_Globals().majorVersion >= 2 ? -1 : camera;
}

// A list slot of an entry made at run time: its offset word counts from
// the entry and names a pointer to the list.
RoomRecordList* EntryList(const uint8_t* entry, size_t offsetField) {
  uint32_t at = 0;
  std::memcpy(&at, entry + offsetField, 4);
  RoomRecordList* list = nullptr;
  if (at != 0) std::memcpy(&list, entry + at, sizeof list);
  return list;
}

// Marks the instances that still count as in the room and runs their Clean
// Up events; persistent ones go on to the next room and keep theirs.
void CleanUpList(const RoomInstanceList& list, bool deactivatedList) {
  for (CInstance* i = list.head; i;) {
    CInstance* next = i->roomNext;
    uint32_t skip = INSTANCE_DELETED | INSTANCE_PERSISTENT | (deactivatedList ? 0u : INSTANCE_DEACTIVATED);
    if ((i->instanceFlags & skip) == 0) {
      i->instanceFlags |= INSTANCE_DESTROYED;
      Perform_Event(i, i, EV_CLEANUP, 0);
    }
    i = next;
  }
}

void ForgetCarried(CRoom* room, CInstance* carried) {
  room->RemoveInstanceFromLayer(carried);
  for (RoomInstanceList* list : {&room->active, &room->deactivated})
    for (CInstance* i = list->head; i; i = i->roomNext)
      if (i == carried) {
        (i->roomPrev ? i->roomPrev->roomNext : list->head) = i->roomNext;
        (i->roomNext ? i->roomNext->roomPrev : list->tail) = i->roomPrev;
        i->roomNext = i->roomPrev = nullptr;
        --list->count;
        return;
      }
}

}  // namespace

void CRoom::Construct() {
  active = RoomInstanceList{};
  deactivated = RoomInstanceList{};
  for (RoomView& v : display.views) {
    std::memset(static_cast<void*>(&v), 0, sizeof v);
    v.surfaceId = -1;
    v.cameraId = -1;
  }
  self = this;
  Clear();
}

void CRoom::Clear() {
  settings.width = 640;
  settings.height = 480;
  settings.speed = 30;
  settings.persistent = false;
  settings.caption = nullptr;
  display.backgroundColour = 0xC0C0C0;
  display.showColour = true;
  display.viewsEnabled = false;
  clearWithWindowColour = false;
  clearDisplayBuffer = false;
  creationCodeText = nullptr;
  physicsOn = false;
  for (RoomBackground& b : display.backgrounds) ResetBackground(&b);
  for (RoomView& v : display.views) ResetView(&v);
  entry = entryBase = nullptr;
  tileList = instanceList = nullptr;
  FreeActiveInstances();
  FreeDeactivatedInstances();
  delete[] createdIds;
  createdIds = nullptr;
  createdCount = 0;
  delete[] tiles;
  tiles = nullptr;
  tileCount = tileCapacity = 0;
  lastTile = -1;
  ClearLayers();
  sequenceElements.clear();
  Collision_RebuildTree(false);
}

void CRoom::Destroy() {
  CRoom* previous = Room_GetCurrent();
  Room_SetCurrent(this);
  if (Runner_Globals().majorVersion >= 2) {
    CleanUpList(active, false);
    CleanUpList(deactivated, true);
    // Carried instances go on to the next room: they leave this room's
    // lists and layers and nothing else.
    for (CInstance* carried : Run_PersistentInstances())
      if (carried) ForgetCarried(this, carried);
  }
  if (ownsEntry && entry) {
    RoomRecordList_Free(EntryList(entry, room_entry::kInstances));
    RoomRecordList_Free(EntryList(entry, room_entry::kTiles));
    delete[] entry;
    entry = nullptr;
  } else if (!sharesEntry) {
    // Lists made by the reader point into the image, which stays.
    RoomRecordList_Free(instanceList);
    RoomRecordList_Free(tileList);
  }
  sharesEntry = false;
  MemoryManager_Free(settings.caption);
  MemoryManager_Free(creationCodeText);
  if (!sharesCreationCode) delete creationCode;
  creationCode = nullptr;
  sharesCreationCode = false;
  Clear();
  RoomPhysics_DeleteWorld(physicsWorld);
  physicsWorld = nullptr;
  name.clear();
  ownsEntry = false;
  self = nullptr;
  Room_SetCurrent(previous == this ? nullptr : previous);
}

// The entry: the fixed fields, then the two list slots, each holding a
// pointer to an empty list; its list offsets count from the entry itself.
void CRoom::CreateEmptyEntry() {
  constexpr size_t kSlots = 88;
  uint8_t* block = new uint8_t[kSlots + 2 * sizeof(RoomRecordList*)]();
  auto put = [block](size_t at, int32_t v) { std::memcpy(block + at, &v, 4); };
  put(room_entry::kSpeed, 30);
  put(room_entry::kInstances, kSlots);
  put(room_entry::kTiles, kSlots + sizeof(RoomRecordList*));
  RoomRecordList* lists[2] = {new RoomRecordList(), new RoomRecordList()};
  std::memcpy(block + kSlots, lists, sizeof lists);
  entry = entryBase = block;
  instanceList = lists[0];
  tileList = lists[1];
  settings.speed = 30;
  ownsEntry = true;
}
