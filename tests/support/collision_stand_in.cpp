#include "support/collision_stand_in.h"

#include "world/instance.h"
#include "world/rooms/room_table.h"

CollisionStandInLog& CollisionStandIns() {
  static CollisionStandInLog log;
  return log;
}

namespace {

// Made by the first link after a release; the instances on its lists are
// the tests'.
CRoom* g_room = nullptr;

void Link(RoomInstanceList* list, const std::vector<CInstance*>& instances) {
  for (size_t k = 0; k < instances.size(); ++k) {
    instances[k]->roomPrev = k > 0 ? instances[k - 1] : nullptr;
    instances[k]->roomNext = k + 1 < instances.size() ? instances[k + 1] : nullptr;
  }
  list->head = instances.empty() ? nullptr : instances.front();
  list->tail = instances.empty() ? nullptr : instances.back();
  list->count = static_cast<int32_t>(instances.size());
}

}  // namespace

void CollisionStandIn_LinkRoom() {
  if (!g_room) {
    g_room = new CRoom();
    g_room->Construct();
  }
  Link(&g_room->active, CollisionStandIns().active);
  Link(&g_room->deactivated, CollisionStandIns().deactivated);
  Room_SetCurrent(g_room);
}

void CollisionStandIn_ReleaseRoom() {
  if (!g_room) return;
  Link(&g_room->active, {});
  Link(&g_room->deactivated, {});
  g_room->Destroy();
  delete g_room;
  g_room = nullptr;
  Room_SetCurrent(nullptr);
}
