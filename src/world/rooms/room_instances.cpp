// The running room: its copy of the template, its instances (creation,
// the id table, deletion, the move between the active and deactivated
// lists, the sweep of dead instances) and the per-step upkeep of its
// backgrounds and layer elements.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include "core/code/code.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/background.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "physics/physics_world.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/object.h"
#include "world/physics/room_physics.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/sequence_link.h"
#include "world/variables/global_variables.h"

namespace {

// Instance record fields.
constexpr size_t kRecX = 0, kRecY = 4, kRecObject = 8, kRecId = 12, kRecCode = 16, kRecXScale = 20,
                 kRecYScale = 24, kRecImageSpeed = 28, kRecImageIndex = 32, kRecColour = 36, kRecAngle = 40,
                 kRecPreCode = 44;

int32_t I32(const uint8_t* p, size_t at) {
  int32_t v;
  std::memcpy(&v, p + at, 4);
  return v;
}
float F32(const uint8_t* p, size_t at) {
  float v;
  std::memcpy(&v, p + at, 4);
  return v;
}
void Put(uint8_t* p, size_t at, const void* v) {
  std::memcpy(p + at, v, 4);
}

void Append(RoomInstanceList* list, CInstance* i) {
  i->roomPrev = list->tail;
  i->roomNext = nullptr;
  (list->tail ? list->tail->roomNext : list->head) = i;
  list->tail = i;
  ++list->count;
}

void Remove(RoomInstanceList* list, CInstance* i) {
  (i->roomPrev ? i->roomPrev->roomNext : list->head) = i->roomNext;
  (i->roomNext ? i->roomNext->roomPrev : list->tail) = i->roomPrev;
  i->roomNext = i->roomPrev = nullptr;
  --list->count;
}

bool Collected() {
  return GC_IsActive();
}

// A record list of the given size whose record pointers are owned copies.
RoomRecordList* CopyRecords(const RoomRecordList* from) {
  auto* list = new RoomRecordList();
  list->count = from ? from->count : 0;
  list->records = new uint8_t*[list->count > 0 ? list->count : 1];
  for (int64_t k = 0; k < list->count; ++k) {
    if (!from->records[k]) {
      list->records[k] = nullptr;
      continue;
    }
    list->records[k] = new uint8_t[kRoomInstanceRecordSize];
    std::memcpy(list->records[k], from->records[k], kRoomInstanceRecordSize);
  }
  return list;
}

// The slot of an owned entry that holds a list pointer.
RoomRecordList** EntrySlot(uint8_t* entry, size_t field) {
  uint32_t at = 0;
  std::memcpy(&at, entry + field, 4);
  return reinterpret_cast<RoomRecordList**>(entry + at);
}

bool IsCarried(int32_t id) {
  auto carried = Run_PersistentInstances();
  return std::any_of(carried.begin(), carried.end(), [id](CInstance* i) { return i && i->id == id; });
}

// The instance of the record, set up as at a room start.
CInstance* InstanceFromRecord(CRoom* room, const uint8_t* rec) {
  int32_t object = I32(rec, kRecObject);
  auto* i = new CInstance(static_cast<float>(I32(rec, kRecX)), static_cast<float>(I32(rec, kRecY)),
                          I32(rec, kRecId), object, true);
  i->creationCode = Code_GetByIndex(I32(rec, kRecCode));
  i->preCreateCode = Code_GetByIndex(I32(rec, kRecPreCode));
  i->SetImageXScale(F32(rec, kRecXScale));
  i->SetImageYScale(F32(rec, kRecYScale));
  i->image_speed = F32(rec, kRecImageSpeed);
  i->image_index = static_cast<float>(I32(rec, kRecImageIndex));
  i->lastFrameCount = i->image_index;
  uint32_t colour = static_cast<uint32_t>(I32(rec, kRecColour));
  i->image_blend = colour & 0xFFFFFF;
  i->image_alpha = static_cast<float>(colour >> 24) / 255.0f;
  i->SetImageAngle(F32(rec, kRecAngle));
  Event_Current().object = object;
  i->CreatePhysicsFixture(room);
  return i;
}

RoomTile TileFromRecord(const uint8_t* rec) {
  RoomTile t;
  t.x = static_cast<float>(I32(rec, 0));
  t.y = static_cast<float>(I32(rec, 4));
  t.background = I32(rec, 8);
  t.sourceLeft = I32(rec, 12);
  t.sourceTop = I32(rec, 16);
  t.width = I32(rec, 20);
  t.height = I32(rec, 24);
  t.depth = static_cast<float>(I32(rec, 28));
  t.id = I32(rec, 32);
  t.xscale = F32(rec, 36);
  t.yscale = F32(rec, 40);
  uint32_t colour = static_cast<uint32_t>(I32(rec, 44));
  t.blend = colour & 0xFFFFFF;
  t.alpha = static_cast<float>(colour >> 24) / 255.0f;
  t.visible = true;
  return t;
}

// An owned entry's instance slot follows the room's list; a list it held
// that the room no longer uses (the empty list of a new entry) goes.
void SetEntryInstances(CRoom* room, const RoomRecordList* current, RoomRecordList* list) {
  if (!room->ownsEntry || !room->entry) return;
  RoomRecordList** slot = EntrySlot(room->entry, room_entry::kInstances);
  if (*slot != current) RoomRecordList_Free(*slot);
  *slot = list;
}

void AddUnique(std::vector<int32_t>* ids, int32_t id) {
  if (std::find(ids->begin(), ids->end(), id) == ids->end()) ids->push_back(id);
}

void RemoveId(std::vector<int32_t>* ids, int32_t id) {
  auto it = std::find(ids->begin(), ids->end(), id);
  if (it == ids->end()) return;
  *it = ids->back();
  ids->pop_back();
}

float WrapIndex(float index, int32_t frames) {
  auto n = static_cast<float>(frames);
  if (index >= n) index -= n;
  if (index < 0) index += n;
  return index;
}

}  // namespace

void RoomRecordList_Free(RoomRecordList* list) {
  if (!list) return;
  for (int64_t k = 0; k < list->count; ++k)
    if (list->records[k] && !IsInGameData(list->records[k])) delete[] list->records[k];
  delete[] list->records;
  delete list;
}

void CRoom::CopyFromTemplate(CRoom* source, bool clear, bool createInstances) {
  if (clear) Clear();
  if (!source) return;
  MemoryManager_Free(settings.caption);
  settings.caption = source->settings.caption ? MemoryManager_StrDup(source->settings.caption) : nullptr;
  settings.width = source->settings.width;
  settings.height = source->settings.height;
  settings.speed = source->settings.speed;
  settings.persistent = source->settings.persistent;
  display.backgroundColour = source->display.backgroundColour;
  display.showColour = source->display.showColour;
  MemoryManager_Free(creationCodeText);
  creationCodeText = source->creationCodeText ? MemoryManager_StrDup(source->creationCodeText) : nullptr;
  creationCode = source->creationCode;
  sharesCreationCode = true;
  physicsOn = source->physicsOn;
  gravityX = source->gravityX;
  gravityY = source->gravityY;
  pixelsToMetres = source->pixelsToMetres;
  std::copy(std::begin(source->display.backgrounds), std::end(source->display.backgrounds),
            std::begin(display.backgrounds));
  display.viewsEnabled = source->display.viewsEnabled;
  clearWithWindowColour = source->clearWithWindowColour;
  clearDisplayBuffer = source->clearDisplayBuffer;
  for (int32_t k = 0; k < kRoomViewCount; ++k) {
    RoomView& v = display.views[k];
    int32_t surface = v.surfaceId;
    v = source->display.views[k];
    v.surfaceId = surface;
  }
  Camera_CopyRoomViews(this);
  if (source->physicsWorld) {
    RoomPhysics_DeleteWorld(physicsWorld);
    physicsWorld = new CPhysicsWorld(*source->physicsWorld);
  }
  BuildLayers(source);

  if (!ownsEntry) {
    entry = source->entry;
    entryBase = source->entryBase;
    instanceList = source->instanceList;
    sharesEntry = true;
  } else {
    CreateEmptyEntry();
    settings.speed = source->settings.speed;
    int32_t speed = source->settings.speed;
    if (source->entry) std::memcpy(&speed, source->entry + room_entry::kSpeed, 4);
    std::memcpy(entry + room_entry::kSpeed, &speed, 4);
    RoomRecordList** instanceSlot = EntrySlot(entry, room_entry::kInstances);
    RoomRecordList** tileSlot = EntrySlot(entry, room_entry::kTiles);
    if (source->instanceList) {
      RoomRecordList_Free(*instanceSlot);
      *instanceSlot = CopyRecords(source->instanceList);
      instanceList = *instanceSlot;
    }
    if (source->tileList) {
      RoomRecordList_Free(*tileSlot);
      *tileSlot = CopyRecords(source->tileList);
      tileList = *tileSlot;
      tileCount = static_cast<int32_t>(tileList->count);
    }
  }

  if (createInstances && source->entry) {
    const RoomRecordList* tilesSource = source->tileList;
    if (const RoomRecordList* records = source->instanceList) {
      delete[] createdIds;
      createdIds = new int32_t[records->count > 0 ? records->count : 1];
      createdCount = 0;
      for (int64_t k = 0; k < records->count; ++k) {
        const uint8_t* rec = records->records[k];
        if (!rec || I32(rec, kRecObject) < 0 || IsCarried(I32(rec, kRecId))) continue;
        CInstance* i = InstanceFromRecord(this, rec);
        if (CLayerInstanceElement* e = instanceMap.Get(i->id); e && e->layer) AddInstanceToLayer(e->layer, i);
        if (Collected()) ObjectContainer_Add(AsObject(i));
        Append(&active, i);
        i->RegisterID();
        Collision_AddInstance(i);
        createdIds[createdCount++] = i->id;
      }
    }
    if (tilesSource) {
      delete[] tiles;
      tileCount = tileCapacity = static_cast<int32_t>(tilesSource->count);
      tiles = new RoomTile[tileCount > 0 ? tileCount : 1];
      for (int32_t k = 0; k < tileCount; ++k)
        tiles[k] = tilesSource->records[k] ? TileFromRecord(tilesSource->records[k]) : RoomTile();
    }
  } else if (!ownsEntry) {
    delete[] tiles;
    tileCount = tileCapacity = source->tileCount;
    tiles = new RoomTile[tileCount > 0 ? tileCount : 1];
    std::copy(source->tiles, source->tiles + source->tileCount, tiles);
  }

  for (auto [from, to, flag] :
       {std::tuple{&source->active, &active, 0u},
        std::tuple{&source->deactivated, &deactivated, uint32_t{INSTANCE_IN_DEACTIVATED_LIST}}}) {
    for (CInstance* s = from->head; s; s = s->roomNext) {
      auto* i = new CInstance(0, 0, 0, Object_InternalIndex(), false);
      i->CopyFrom(s, false);
      i->instanceFlags |= flag;
      if (Collected()) ObjectContainer_Add(AsObject(i));
      Append(to, i);
      i->RegisterID();
    }
  }
}

namespace {

// A managed instance may not be made while a rollback session waits for
// its start event (or holds the managed objects read-only).
bool RollbackRefuses(const CInstance* i) {
  const RunnerGlobals& g = Runner_Globals();
  const bool waiting = g.rollbackSessionMade && (!g.rollbackStartSent || g_RollbackManagedLock > 0);
  return i->Has(INSTANCE_MANAGED) && waiting && !g.rollbackStarted;
}

void ReportRefused() {
  Error_Report(
      "Unable to create managed object during draw or destroy event and before the rollback start "
      "event. %s",
      Runner_Globals().rollbackReason);
}

}  // namespace

CInstance* CRoom::CreateInstance(float x, float y, int32_t object) {
  auto* i = new CInstance(x, y, Instance_NextId(), object, true);
  i->CreatePhysicsFixture(this);
  AddInstance(i, nullptr);
  return i;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, int32_t depth, int32_t object) {
  auto* i = new CInstance(x, y, Instance_NextId(), object, true);
  bool refused = RollbackRefuses(i);
  i->depth = static_cast<float>(depth);
  i->CreatePhysicsFixture(this);
  AddInstance(i, nullptr);
  if (refused) ReportRefused();
  return i;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t object) {
  if (!layer) return nullptr;
  auto* i = new CInstance(x, y, Instance_NextId(), object, true);
  bool refused = RollbackRefuses(i);
  i->depth = static_cast<float>(layer->depth);
  i->CreatePhysicsFixture(this);
  AddInstance(i, layer);
  if (refused) ReportRefused();
  return i;
}

void CRoom::AddInstance(CInstance* i, CLayer* layer) {
  if (Collected()) ObjectContainer_Add(AsObject(i));
  Append(&active, i);
  i->RegisterID();
  if (layer)
    AddInstanceToLayer(layer, i);
  else
    AddInstanceToDepthLayer(i);
  Room_InheritCollisionTracking(i->objectRecord);
  Collision_AddInstance(i);
}

void Room_InheritCollisionTracking(CObjectTQ* o) {
  // An object whose ancestors take part in collisions does too.
  constexpr int32_t kCollides = OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED;
  if (o && !(o->flags & kCollides))
    for (CObjectTQ* p = o->parent; p; p = p->parent)
      if (p->flags & kCollides) {
        o->flags |= OBJECT_COLLISION_TRACKED;
        break;
      }
}

void CRoom::DeleteInstance(CInstance* i, bool removeFromContainer) {
  RemoveInstanceFromLayer(i);
  if (Instance_IdTable().Find(i->id) == i) i->UnregisterID();
  RoomInstanceList* list = i->Has(INSTANCE_DEACTIVATED) ? &deactivated : &active;
  if (Collected()) {
    i->Unlink();
    if (removeFromContainer) ObjectContainer_Remove(AsObject(i));
    Remove(list, i);
  } else {
    Remove(list, i);
    delete i;
  }
}

void CRoom::DeleteInstanceKeepObject(CInstance* i) {
  CObjectTQ* object = i->objectRecord;
  DeleteInstance(i, false);
  i->objectRecord = object;
}

void CRoom::UnlinkInstance(CInstance* target) {
  for (RoomInstanceList* list : {&deactivated, &active})
    for (CInstance* i = list->head; i;) {
      CInstance* next = i->roomNext;
      if (i == target) {
        Remove(list, i);
        if (Collected()) ObjectContainer_Remove(AsObject(i));
      }
      i = next;
    }
}

namespace {

// Frees one instance of a list the room is emptying.
void FreeFromList(CRoom* room, RoomInstanceList* list, CInstance* i) {
  room->RemoveInstanceFromLayer(i);
  if (Instance_IdTable().Find(i->id) == i) i->UnregisterID();
  Remove(list, i);
  if (Collected()) {
    i->Unlink();
    ObjectContainer_Remove(AsObject(i));
  } else {
    delete i;
  }
}

}  // namespace

void CRoom::FreeActiveInstances() {
  while (CInstance* i = active.head) {
    Run_RemovePendingDepthChange(i);
    Instance_RemoveFromPendingObjectChanges(i);
    Activation_RemovePending(i);
    FreeFromList(this, &active, i);
  }
}

void CRoom::FreeDeactivatedInstances() {
  while (CInstance* i = deactivated.head) FreeFromList(this, &deactivated, i);
}

void CRoom::FreeManagedInstances() {
  for (CInstance* i = active.head; i;) {
    CInstance* next = i->roomNext;
    if (i->Has(INSTANCE_MANAGED)) {
      i->SetFlag(INSTANCE_PERSISTENT, false);
      Run_RemovePendingDepthChange(i);
      Instance_RemoveFromPendingObjectChanges(i);
      Activation_RemovePending(i);
      FreeFromList(this, &active, i);
    }
    i = next;
  }
}

void CRoom::CleanUpPersistentInstances() {
  for (CInstance* i = active.head; i;) {
    CInstance* next = i->roomNext;
    if (i->Has(INSTANCE_PERSISTENT)) Perform_Event(i, i, EV_CLEANUP, 0);
    i = next;
  }
}

void CRoom::UpdateActiveLists() {
  for (CInstance* i = deactivated.head; i;) {
    CInstance* next = i->roomNext;
    if (!i->Has(INSTANCE_DEACTIVATED)) {
      Remove(&deactivated, i);
      Append(&active, i);
      i->SetFlag(INSTANCE_IN_DEACTIVATED_LIST, false);
      if (i->objectRecord) i->objectRecord->AddInstance(i);
      ResortInstanceElement(i);
    }
    i = next;
  }
  for (CInstance* i = active.head; i;) {
    CInstance* next = i->roomNext;
    if (i->Has(INSTANCE_DEACTIVATED)) {
      Remove(&active, i);
      Append(&deactivated, i);
      if (i->objectRecord) i->objectRecord->RemoveInstance(i);
      i->SetFlag(INSTANCE_IN_DEACTIVATED_LIST, true);
      ResortInstanceElement(i);
    }
    i = next;
  }
}

void CRoom::RemoveDeadInstances(bool afterRollbackStep) {
  const RunnerGlobals& g = Runner_Globals();
  int64_t limit = g.frameNumber + 1;
  if (!afterRollbackStep && g.rollbackRoomsFollow) limit = g.rollbackConfirmedFrame;
  if (g_InstancesDeferred > 0) {
    for (CInstance* i = active.head; i;) {
      CInstance* next = i->roomNext;
      if (i->Has(INSTANCE_DESTROY_DEFERRED) && i->deferredDestroyFrame < limit) {
        i->SetFlag(INSTANCE_DESTROY_DEFERRED, false);
        --g_InstancesDeferred;
        if (i->Has(INSTANCE_DEFERRED_DESTROY_EVENT)) {
          i->PerformDestroy();
        } else {
          Perform_Event(i, i, EV_CLEANUP, 0);
          i->instanceFlags |= INSTANCE_DELETED;
          ++g_InstancesToFree;
        }
      }
      i = next;
    }
  }
  bool rebuilt = Collision_BeginSweep(g_InstancesToFree);
  if (g_InstancesToFree > 0) {
    for (RoomInstanceList* list : {&active, &deactivated}) {
      for (CInstance* i = list->head; i && g_InstancesToFree > 0;) {
        CInstance* next = i->roomNext;
        if (i->Has(INSTANCE_DELETED)) {
          Run_RemovePendingDepthChange(i);
          FreeFromList(this, list, i);
          --g_InstancesToFree;
        }
        i = next;
      }
    }
  }
  Collision_EndSweep(rebuilt);
  g_InstancesToFree = 0;
}

int32_t CRoom::AddInstanceRecord(float x, float y, int32_t object) {
  const RoomRecordList* old = instanceList;
  auto* list = new RoomRecordList();
  list->count = (old ? old->count : 0) + 1;
  list->records = new uint8_t*[list->count];
  for (int64_t k = 0; k + 1 < list->count; ++k) list->records[k] = old->records[k];
  auto* rec = new uint8_t[kRoomInstanceRecordSize]();
  int32_t id = Instance_IdCounter() + 1;
  int32_t ix = std::isfinite(x) ? static_cast<int32_t>(x) : 0,
          iy = std::isfinite(y) ? static_cast<int32_t>(y) : 0;
  // Records made here run no code: the code slot of "no code".
  int32_t noCode = -1;
  float one = 1.0f, zero = 0;
  uint32_t white = 0xFFFFFFFF;
  Put(rec, kRecX, &ix);
  Put(rec, kRecY, &iy);
  Put(rec, kRecObject, &object);
  Put(rec, kRecId, &id);
  Put(rec, kRecCode, &noCode);
  Put(rec, kRecXScale, &one);
  Put(rec, kRecYScale, &one);
  Put(rec, kRecImageSpeed, &one);
  Put(rec, kRecImageIndex, &zero);
  Put(rec, kRecColour, &white);
  Put(rec, kRecAngle, &zero);
  Put(rec, kRecPreCode, &noCode);
  list->records[list->count - 1] = rec;
  SetEntryInstances(this, old, list);
  // The old list's records move to the new one; only its array goes.
  if (old && !IsInGameData(old)) {
    delete[] old->records;
    delete old;
  }
  instanceList = list;
  Instance_IdCounter() = id;
  return id;
}

void CRoom::ClearInstanceRecords() {
  SetEntryInstances(this, instanceList, nullptr);
  if (instanceList && !IsInGameData(instanceList)) RoomRecordList_Free(instanceList);
  instanceList = nullptr;
}

void CRoom::AddEffectLayer(int32_t id) {
  AddUnique(&effectLayers, id);
}
void CRoom::RemoveEffectLayer(int32_t id) {
  RemoveId(&effectLayers, id);
}
void CRoom::ClearEffectLayers() {
  effectLayers.clear();
}
void CRoom::AddSequenceElement(int32_t id) {
  AddUnique(&sequenceElements, id);
}
void CRoom::RemoveSequenceElement(int32_t id) {
  RemoveId(&sequenceElements, id);
}

void CRoom::ScrollBackgrounds() {
  for (RoomBackground& b : display.backgrounds) {
    b.x += b.hspeed;
    b.y += b.vspeed;
  }
}

void CRoom::UpdateLayers() {
  if (!Room_UsesLayers()) return;
  const auto advanceSprite = Sequence_Link().advanceLayerSprite;
  for (CLayer* l = layers.first; l; l = l->next) {
    double fps = GameClock_GetFPS(&Runner_Globals().clock);
    l->x += l->hspeed;
    l->y += l->vspeed;
    for (CLayerElement* e = l->elements.first; e; e = e->next) {
      if (e->kind == kElementBackground) {
        LayerBackgroundData* d = static_cast<CLayerBackgroundElement*>(e)->data;
        if (!d) continue;
        if (d->speedType == 1)
          d->imageIndex += d->imageSpeed;
        else if (fps != 0)
          d->imageIndex += static_cast<float>(d->imageSpeed / fps);
        d->imageIndex = WrapIndex(d->imageIndex, Sprite_GetFrameCount(d->sprite));
      } else if (e->kind == kElementSprite) {
        auto* s = static_cast<CLayerSpriteElement*>(e);
        if (advanceSprite && advanceSprite(s, fps)) continue;
        const CSprite* sprite = Sprite_Exists(s->sprite) ? Sprite_Get(s->sprite) : nullptr;
        if (fps != 0 && sprite) {
          const bool perSecond = sprite->playbackSpeedType != 1;
          s->imageIndex +=
              static_cast<float>(sprite->playbackSpeed / (perSecond ? fps : 1.0) * s->imageSpeed);
          s->imageIndex = WrapIndex(s->imageIndex, Sprite_GetFrameCount(s->sprite));
        }
      } else if (e->kind == kElementTilemap) {
        auto* t = static_cast<CLayerTilemapElement*>(e);
        const CBackground* set = Background_Get(t->tileset);
        const int64_t frameMicros = set ? set->frameLength : 0;
        const int32_t frames = set ? set->frameCount : 0;
        if (frameMicros > 0 && fps != 0 && frames > 0) {
          t->frame += static_cast<float>(1000000.0 / static_cast<double>(frameMicros) / fps);
          t->frame = std::fmod(t->frame, static_cast<float>(frames));
        }
      } else if (e->kind == kElementInstance) {
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (i && i->Has(INSTANCE_DEACTIVATED)) break;
      }
    }
  }
}

// A saved instance is read into a blank instance of the internal object,
// so it belongs to no object list until its record names its object.
CInstance* CRoom::ReadSavedInstance(IBuffer* buffer, bool deactivatedList, bool registerInstance) {
  auto* i = new CInstance(0, 0, 0, Object_InternalIndex(), false);
  i->ReadSaved(buffer, registerInstance);
  if (deactivatedList) i->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
  if (Collected()) ObjectContainer_Add(AsObject(i));
  Append(deactivatedList ? &deactivated : &active, i);
  if (registerInstance) {
    i->RegisterID();
    AddInstanceToDepthLayer(i);
  }
  return i;
}
