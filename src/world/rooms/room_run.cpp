// Starting and ending a running room, and the room operations the instance
// model reaches through its hooks.
#include "core/errors/console.h"
#include "world/variables/global_variables.h"
#include "world/instance.h"
#include "world/instance_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"

namespace {

CInstance* CreateAtDepth(CRoom* room, float x, float y, int32_t depth, int32_t object) {
  return room->CreateInstanceAtDepth(x, y, depth, object);
}

CInstance* CreateOnLayer(CRoom* room, float x, float y, int32_t layerId, int32_t object) {
  return room->CreateInstanceOnLayer(x, y, room->FindLayerByID(layerId), object);
}

int32_t LayerByName(CRoom* room, const char* name) {
  CLayer* layer = room->FindLayerByName(name);
  return layer ? layer->id : -1;
}

}  // namespace

CRoom* Room_StartRunning(int32_t index) {
  CRoom* source = Room_Get(index);
  if (!source) return nullptr;
  std::vector<CRoom*>& running = Room_RunningCopies();
  if (running.size() <= static_cast<size_t>(index)) running.resize(index + 1, nullptr);
  CRoom* room = running[index];
  Runner_Globals().currentRoom = index;
  if (!room) {
    room = new CRoom();
    room->Construct();
    running[index] = room;
    Room_SetCurrent(room);
    room->CopyFromTemplate(source, false, true);
  }
  Room_SetCurrent(room);
  room->PrepareLayers();
  if (Camera_InUse()) Camera_Manager().StartRoom();
  return room;
}

void Room_EndRunning() {
  CRoom* room = Room_GetCurrent();
  if (!room) return;
  room->ReleaseLayers();
  Camera_EndRoom(room);
  if (!room->settings.persistent) {
    std::vector<CRoom*>& running = Room_RunningCopies();
    for (CRoom*& slot : running)
      if (slot == room) slot = nullptr;
    room->Destroy();
    delete room;
  }
  Room_SetCurrent(nullptr);
}

void Room_InstallRunningHooks() {
  RoomHooks& h = Room_Hooks();
  h.firstActive = [](CRoom* room) { return room->active.head; };
  h.firstDeactivated = [](CRoom* room) { return room->deactivated.head; };
  h.activeCount = [](CRoom* room) { return room->active.count; };
  h.createAtDepth = CreateAtDepth;
  h.createOnLayer = CreateOnLayer;
  h.layerExists = [](CRoom* room, int32_t id) { return room->FindLayerByID(id) != nullptr; };
  h.layerByName = LayerByName;
  h.addCopiedInstance = [](CRoom* room, CInstance* i) { room->AddInstance(i); };
  h.updateActiveLists = [](CRoom* room) { room->UpdateActiveLists(); };
  h.moveToDepthLayer = [](CRoom* room, CInstance* i) { room->UpdateInstanceDepth(i); };
  h.removeDeadInstances = [](CRoom* room) { room->RemoveDeadInstances(false); };
  h.updateLayers = [](CRoom* room) { room->UpdateLayers(); };
  InstanceRunnerHooks& r = Instance_Hooks().runner;
  r.layerVisible = [](CRoom* room, int32_t id) {
    CLayer* layer = room->FindLayerByID(id);
    return layer && !layer->automatic;
  };
  r.hasLayer = [](CRoom* room, int32_t id) { return room->FindLayerByID(id) != nullptr; };
  r.removeFromLayer = [](CRoom* room, CInstance* i) { room->RemoveInstanceFromLayer(i); };
  r.addToLayer = [](CRoom* room, int32_t id, CInstance* i) {
    room->AddInstanceToLayer(room->FindLayerByID(id), i);
  };
}
