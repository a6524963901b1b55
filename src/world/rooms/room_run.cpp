// Starting and ending a running room, and the running room's lists and
// settings as the rest of the world reads them.
#include "core/errors/console.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

RoomSettings* Room_Settings(CRoom* room) {
  return room ? &room->settings : nullptr;
}

CInstance* Room_FirstActive(CRoom* room) {
  return room ? room->active.head : nullptr;
}

CInstance* Room_FirstDeactivated(CRoom* room) {
  return room ? room->deactivated.head : nullptr;
}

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
