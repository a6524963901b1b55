// Room changes and the game's life: the pending room value acted on after
// each frame, the room switch with its carry list of persistent instances,
// the start of the game and of its first room, restart and end.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "core/code/code.h"
#include "core/code/script_interface.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/struct_pool.h"
#include "debug/debugger_link.h"
#include "draw/text/text.h"
#include "gfx/display/window.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "input/gamepad.h"
#include "input/io_state.h"
#include "input/virtual_key_table.h"
#include "shell/data/game_header.h"
#include "shell/extensions/extensions.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/frame_services.h"
#include "shell/loop/runner.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/effects/layer_effects.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/particles/particle_layers.h"
#include "world/physics/room_physics.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kCarryStartSlots = 10;
constexpr uint32_t kFreezeWhenInactive = 0x8000;
constexpr int32_t kCarryGrowth = 5;
constexpr uint32_t kNotCarried = INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_DESTROY_DEFERRED;
constexpr uint32_t kKeptInPersistentRoom = kNotCarried | INSTANCE_PERSISTENT;

// The carry list: the instances in the rooms module's list (its room copy
// skips their records), their layer names here, parallel to it.
std::vector<char*> Run_PersistentLayerNames;

std::vector<CInstance*>& Carried() {
  return Run_PersistentInstances();
}

bool NewFormat() {
  return Runner_Globals().majorVersion >= 2;
}

int32_t& Pending() {
  return Runner_Globals().Run_PendingRoom;
}

void Flush(CRoom* room) {
  Run_ProcessPendingChanges();
  if (room) room->RemoveDeadInstances(true);
}

void EffectsOnLayers(const char* call) {
  LayerEffects::CallOnLayers(call, nullptr, false);
}

void FreeCarryList() {
  for (char* name : Run_PersistentLayerNames) MemoryManager_Free(name);
  Run_PersistentLayerNames.clear();
  Carried().clear();
}

void ResetCarryList(size_t slots) {
  FreeCarryList();
  Carried().reserve(slots);
  Run_PersistentLayerNames.reserve(slots);
}

void Carry(CInstance* instance, const char* layerName) {
  if (Carried().size() == Carried().capacity()) {
    Carried().reserve(Carried().size() + 1 + kCarryGrowth);
    Run_PersistentLayerNames.reserve(Carried().capacity());
  }
  Carried().push_back(instance);
  Run_PersistentLayerNames.push_back(layerName ? MemoryManager_StrDup(layerName) : nullptr);
}

// An instance that no room holds any more: deleted, or in collector mode
// let go of so that the next collection frees it.
void FreeCarriedInstance(CInstance* i) {
  if (Instance_Find(i->id) == i) i->UnregisterID();
  i->Unlink();
  if (!GC_IsActive()) {
    delete i;
    return;
  }
  if (ObjectContainer_Contains(AsObject(i))) ObjectContainer_Remove(AsObject(i));
}

// Destroys an instance's physics body and, when its object has physics,
// builds a new one in the room's world.
void RebindPhysics(CRoom* room, CInstance* i) {
  Physics_ReleaseObject(i);
  i->CreatePhysicsFixture(room);
}

// Takes a carried instance out of a room that stays: off its layer, the id
// map, the collision and object lists and the room's list, never freed.
void TakeOutOfRoom(CRoom* room, CInstance* i) {
  CObjectTQ* object = i->objectRecord;
  if (GC_IsActive()) {
    room->DeleteInstanceKeepObject(i);
    return;
  }
  room->RemoveInstanceFromLayer(i);
  if (Instance_Find(i->id) == i) i->UnregisterID();
  i->Unlink();
  i->objectRecord = object;
  room->UnlinkInstance(i);
}

// A persistent room that ends keeps its instances in its lists, but they
// leave every table of the running game until the room starts again.
void SetAsidePersistentRoom(CRoom* room) {
  for (CInstance* i = room->active.head; i; i = i->roomNext) {
    if (i->instanceFlags & (kKeptInPersistentRoom)) continue;
    if (i->objectRecord) i->objectRecord->RemoveInstance(i);
    int32_t layer = i->layer;
    room->RemoveInstanceFromLayer(i);
    i->layer = layer;
    if (Instance_Find(i->id) == i) i->UnregisterID();
  }
  room->ReleaseLayers();
  Collision_ResetTree();
}

void BringBackPersistentRoom(CRoom* room) {
  for (CInstance* i = room->active.head; i; i = i->roomNext) {
    if (i->objectRecord) i->objectRecord->AddInstance(i);
    RebindPhysics(room, i);
    i->RegisterID();
    i->SetFlag(INSTANCE_IN_TREE, false);
    Collision_AddInstance(i);
  }
  for (CInstance* i = room->deactivated.head; i; i = i->roomNext) {
    RebindPhysics(room, i);
    i->SetFlag(INSTANCE_IN_TREE, false);
  }
  Collision_RebuildTree(true);
}

// The layer a carried instance lands on: its layer's name in the new room,
// else a new layer of that name at its depth; -1 without a name.
CLayer* LandingLayer(CRoom* room, CInstance* i, const char* name) {
  if (!name) return nullptr;
  CLayer* layer = room->FindLayerByName(name);
  return layer ? layer : room->CreateLayer(static_cast<int32_t>(i->depth), name);
}

void PlaceOnLayer(CRoom* room, CInstance* i, CLayer* layer) {
  i->layer = layer ? layer->id : -1;
  room->AddInstanceToDepthLayer(i);
  if (layer) i->depth = static_cast<float>(layer->depth);
  i->SetFlag(INSTANCE_IN_TREE, false);
}

CInstance* FindActive(CRoom* room, int32_t id) {
  for (CInstance* i = room->active.head; i; i = i->roomNext)
    if (i->id == id) return i;
  return nullptr;
}

// The room's own instance of the carried id takes the carried state; the
// carried instance is then listed nowhere and is freed (by the collector in
// collector mode).
void TakeOverRoomInstance(CRoom* room, CInstance* own, CInstance* carried, CLayer* layer) {
  if (NewFormat()) {
    own->depth = carried->depth;
    if (CLayerInstanceElement* element = room->instanceMap.Get(carried->id))
      if (element->instance) room->RemoveInstanceFromLayer(element->instance);
  }
  own->CopyFrom(carried, true);
  RebindPhysics(room, own);
  own->SetFlag(INSTANCE_ON_LAYER, false);
  own->SetFlag(INSTANCE_ROOM_START_MARK, true);
  PlaceOnLayer(room, own, layer);
  FreeCarriedInstance(carried);
}

void EnterRoom(CRoom* room, CInstance* i, CLayer* layer) {
  // A room destroyed behind it may have left it in its object's lists.
  if (i->objectRecord) {
    i->objectRecord->RemoveInstance(i);
    i->objectRecord->AddInstance(i);
  }
  i->SetFlag(INSTANCE_BBOX_DIRTY, true);
  i->QueueCollisionUpdate();
  if (CLayerInstanceElement* element = room->instanceMap.Get(i->id))
    room->RemoveLayerElement(element->id, false, false);
  RebindPhysics(room, i);
  i->roomPrev = nullptr;
  i->roomNext = room->active.head;
  (room->active.head ? room->active.head->roomPrev : room->active.tail) = i;
  room->active.head = i;
  ++room->active.count;
  if (Instance_Find(i->id) != i) i->RegisterID();
  i->SetFlag(INSTANCE_ON_LAYER, false);
  PlaceOnLayer(room, i, layer);
  i->SetFlag(INSTANCE_ROOM_START_MARK, true);
  Room_InheritCollisionTracking(i->objectRecord);
}

void LandCarriedInstances(CRoom* room) {
  std::vector<CInstance*>& carried = Carried();
  for (size_t k = 0; k < carried.size(); ++k) {
    CInstance* i = carried[k];
    if (!i) continue;
    CLayer* layer = LandingLayer(room, i, Run_PersistentLayerNames[k]);
    if (CInstance* own = FindActive(room, i->id))
      TakeOverRoomInstance(room, own, i, layer);
    else
      EnterRoom(room, i, layer);
    carried[k] = nullptr;
  }
  FreeCarryList();
}

void RunInstanceCode(CInstance* i, CCode* code) {
  if (!code) return;
  RValue result;
  Code_Execute(i, i, code, &result, 0);
  RValue_Free(&result);
}

// The creation events of the instances the room copy made, in creation
// order; an instance carried in over its own record gets none.
void RunCreationEvents(CRoom* room) {
  for (int32_t k = 0; k < room->createdCount; ++k) {
    CInstance* i = Instance_Find(room->createdIds[k]);
    if (!i) continue;
    if (i->Has(INSTANCE_ROOM_START_MARK)) {
      i->SetFlag(INSTANCE_ROOM_START_MARK, false);
      continue;
    }
    if (i->instanceFlags & (INSTANCE_DELETED | INSTANCE_DESTROY_DEFERRED)) continue;
    PerformEvent(i, i, i->object_index, EV_PRECREATE, 0);
    RunInstanceCode(i, i->preCreateCode);
    PerformEvent(i, i, i->object_index, EV_CREATE, 0);
    RunInstanceCode(i, i->creationCode);
    i->SetFlag(INSTANCE_CREATED, true);
  }
  delete[] room->createdIds;
  room->createdIds = nullptr;
  room->createdCount = 0;
}

void RunRoomCreationCode(CRoom* room) {
  if (!room->creationCodeText || !room->creationCode) return;
  CurrentEventState saved = Event_Current();
  Event_Current().object = -1;
  Event_Current().type = -2;
  Event_Current().number = -1;
  int32_t slots = std::max(Variable_GlobalCount(), Object_InstanceVariableCountHint());
  CInstance* self = AsInstance(GC_AllocObject(slots, VALUE_UNSET, OBJECT_KIND_STRUCT));
  RValue result;
  Code_Execute(self, self, room->creationCode, &result, 0);
  RValue_Free(&result);
  Event_Current() = saved;
}

void ReleaseRunningCopies() {
  for (CRoom*& room : Room_RunningCopies()) {
    if (!room) continue;
    room->Destroy();
    delete room;
    room = nullptr;
  }
  Room_RunningCopies().clear();
  Room_SetCurrent(nullptr);
}

}  // namespace

int32_t Run_PersistentCount() {
  return static_cast<int32_t>(Carried().size());
}

const char* Run_PersistentLayerName(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(Run_PersistentLayerNames.size())) return nullptr;
  return Run_PersistentLayerNames[index];
}

bool Run_ProcessRoomChange() {
  int32_t pending = Pending();
  switch (pending) {
    case ROOM_PENDING_END_GAME:
    case ROOM_PENDING_ABORT:
      Runner_Running() = false;
      return true;
    case ROOM_PENDING_RESTART: {
      Run_GameEnd();
      // The restarted game hears of the pads already there as if just found.
      Gamepad_AnnounceConnected();
      // The debugger's restart ends here: the new game's first room may
      // break and end the game again.
      Debug_ReapplyAfterRoomChange();
      Run_BeginGame();
      return false;
    }
    case ROOM_PENDING_NONE:
      return false;
    default:
      if (pending >= 0) {
        SwitchRoom(pending);
        Debug_ReapplyAfterRoomChange();
      }
      return false;
  }
}

void SwitchRoom(int32_t index) {
  // The debugger's status packets tell of room switches, for games whose
  // header leaves the debugger on (restarts are told by the restart itself).
  const GameHeader& h = Game_Header();
  if (h.NewFormatGame() && h.debuggerDisabled == 0)
    Debug_QueueMessage(2, "Room switch from %s to %s", Room_GetName(Runner_Globals().currentRoom),
                       Room_GetName(index));
  MemoryManager_LogEvent("SwitchRoom to %s", Room_GetName(index));
  Run_EndRoom(false);
  Run_StartRoom(index, false);
}

void Run_EndRoom(bool gameEnd) {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  bool persistentBefore = room->settings.persistent;
  for (const RoomView& view : room->display.views)
    if (view.cameraId != -1)
      if (CCamera* camera = Camera_Manager().GetCamera(view.cameraId)) camera->keep = persistentBefore;
  if (NewFormat()) Camera_Manager().EndRoom();
  Flush(room);
  int32_t saved = Pending();
  Pending() = ROOM_PENDING_NONE;
  EffectsOnLayers("room_end");
  Perform_Event_All(EV_OTHER, EV_OTHER_ROOM_END);
  Flush(room);
  if (gameEnd) {
    Perform_Event_All(EV_OTHER, EV_OTHER_GAME_END);
    room->CleanUpPersistentInstances();
    Flush(room);
  }
  Pending() = saved;
  ParticleSystem_RoomEnd();
  VirtualKey_ClearAll();
  Run_ApplyActivationChanges();
  ResetCarryList(kCarryStartSlots);
  for (CInstance* i = room->active.head; i; i = i->roomNext) {
    Physics_ReleaseObject(i);
    if ((i->instanceFlags & INSTANCE_PERSISTENT) && !(i->instanceFlags & kNotCarried)) {
      CLayer* layer = i->layer != -1 ? room->FindLayerByID(i->layer) : nullptr;
      Carry(i, layer && !layer->automatic ? layer->name : nullptr);
    }
  }
  if (room->settings.persistent)
    for (CInstance* i : Carried()) TakeOutOfRoom(room, i);
  Flush(room);
  Instance_MarkSnapshotsStale();
  if (room->settings.persistent) {
    SetAsidePersistentRoom(room);
  } else {
    room->ReleaseLayers();
    for (CRoom*& slot : Room_RunningCopies())
      if (slot == room) slot = nullptr;
    room->Destroy();
    delete room;
  }
  Room_SetCurrent(nullptr);
  Activation_ClearPending();
}

void Run_StartRoom(int32_t index, bool first) {
  Pending() = ROOM_PENDING_NONE;
  if (first) IO_Clear();
  std::vector<CRoom*>& running = Room_RunningCopies();
  if (index < 0) return;
  if (running.size() <= static_cast<size_t>(index)) running.resize(index + 1, nullptr);
  Runner_Globals().currentRoom = index;
  CRoom* room = running[index];
  Room_SetCurrent(room);
  bool fresh = false;
  if (room) {
    BringBackPersistentRoom(room);
  } else {
    CRoom* source = Room_Get(index);
    if (!source) return;
    room = new CRoom();
    room->Construct();
    running[index] = room;
    Room_SetCurrent(room);
    room->CopyFromTemplate(source, false, true);
    fresh = true;
  }
  if (!g_CollisionTree) Collision_RebuildTree(true);
  if (NewFormat()) Camera_Manager().StartRoom();
  room->PrepareLayers();
  Particle_RoomStart();
  // The window follows a room whose size or visible ports differ.
  Room_UpdateWindowSize();
  LandCarriedInstances(room);
  if (fresh) RunCreationEvents(room);
  Flush(room);
  if (first) {
    Perform_Event_All(EV_OTHER, EV_OTHER_GAME_START);
    Flush(room);
  }
  if (fresh) RunRoomCreationCode(room);
  Perform_Event_All(EV_OTHER, EV_OTHER_ROOM_START);
  EffectsOnLayers("room_start");
  Flush(room);
}

void Run_BeginGame() {
  LayerEffects::Init();
  OutputConsole->Output("Done g_EffectsManager.Init()\n");
  g_RenderStateManager.PopStates(false);
  g_RenderStateManager.PushStates();
  OutputConsole->Output("Done RenderStateManager\n");
  // The event lists end with the collision pairs.
  Object_BuildEventLists();
  OutputConsole->Output("Done ObjectLists\n");
  if (!Extension_Initialize()) return;
  OutputConsole->Output("Done Extension_Initialize\n");
  Room_RunningCopies().assign(static_cast<size_t>(std::max(Room_Count(), 0)), nullptr);
  if (Run_PersistentCount() > 0) {
    OutputConsole->Output("Doing Persistent Instances\n");
    // Instances carried out of the previous game are not taken into this
    // one; they are freed, not left in the id map with no room to hold them.
    for (CInstance*& i : Carried()) {
      if (i) FreeCarriedInstance(i);
      i = nullptr;
    }
    OutputConsole->Output("Done Persistent Instances\n");
  }
  FreeCarryList();
  // While the game still waits for the debugger to connect no room starts,
  // and the pending value is left as it is.
  if (Debug_State().waitForDebugger) {
    MemoryManager_DumpStats(nullptr, nullptr, false);
    return;
  }
  int32_t& pending = Pending();
  if (pending == ROOM_PENDING_END_GAME || pending == ROOM_PENDING_ABORT) {
    DebugConsole->Output("Game ended before loading first room\n");
    Runner_Running() = false;
    return;
  }
  if (pending == ROOM_PENDING_RESTART || pending == ROOM_PENDING_NONE) pending = Room_First();
  OutputConsole->Output("About to startroom\n");
  Run_StartRoom(pending, true);
  if (pending >= 0) SwitchRoom(pending);
  // A game without a room to play has nothing to show: it ends instead of
  // running empty frames for ever.
  if (!Room_GetCurrent()) {
    DebugConsole->Output("No room to start, the game ends\n");
    Runner_Running() = false;
  }
  MemoryManager_DumpStats(nullptr, nullptr, false);
}

void Run_Start() {
  if (!Runner_Running()) {
    Runner_Running() = true;
    Run_BeginGame();
  }
  Run_FreezeWhenInactive() = (Game_Header().infoFlags & kFreezeWhenInactive) != 0;
  FrameTiming& t = Frame_Timing();
  t.frameStart = t.secondStart = Timing_Time();
  t.framesThisSecond = 0;
  Runner_Globals().fps = 0;
  ProcessMessages();
  OutputConsole->Output("**********************************.\n");
  OutputConsole->Output("Entering main loop.\n");
  OutputConsole->Output("**********************************.\n");
  Run_MarkStepStart();
  FrameServices_RunStart();
}

void Run_GameEnd() {
  try {
    Run_EndRoom(true);
    ReleaseRunningCopies();
    LayerEffects::Shutdown();
    if (!Extension_Finalize()) return;
    GR_Window_SetCursor(0);
    Audio_StopAll();
    GR_Draw_SetColour(0);
    GR_Draw_SetAlpha(1.0f);
    GR_Text_Reset();
    g_RenderStateManager.Reset();
    Collision_ResetTree();
    GC_Collect(4);
  } catch (const KKTQLException& e) {
    Runner_UnhandledException(e);
  }
}

void Run_FreePersistentInstances() {
  for (CInstance*& i : Carried()) {
    if (!i) continue;
    if (!GC_IsActive() || AsObject(i)->registrySlot != -1) FreeCarriedInstance(i);
    i = nullptr;
  }
  FreeCarryList();
}
