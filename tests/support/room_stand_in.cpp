#include "support/room_stand_in.h"

#include <strings.h>

#include <algorithm>

#include "core/memory_manager.h"
#include "instance/activation.h"
#include "instance/instance.h"
#include "instance/instance_ids.h"
#include "instance/instance_lifecycle.h"
#include "instance/object.h"

namespace {

RoomStandIn* g_current = nullptr;

CRoom* AsRoom(RoomStandIn* r) {
  return reinterpret_cast<CRoom*>(r);
}
RoomStandIn* Of(CRoom* room) {
  return reinterpret_cast<RoomStandIn*>(room);
}

int32_t IndexInOrder(int32_t room) {
  const auto& order = g_current->order;
  auto it = std::find(order.begin(), order.end(), room);
  return it == order.end() ? -1 : static_cast<int32_t>(it - order.begin());
}

CInstance* Create(CRoom* room, float x, float y, int32_t, int32_t object) {
  return Of(room)->Add(object, x, y);
}

void InstallHooks() {
  RoomHooks& h = Room_Hooks();
  h.current = [] { return g_current && g_current->running ? AsRoom(g_current) : nullptr; };
  h.settings = [](CRoom* r) { return &Of(r)->settings; };
  RoomDisplay_Hooks().display = [](CRoom* r) { return &Of(r)->display; };
  h.firstActive = [](CRoom* r) { return Of(r)->active.first; };
  h.firstDeactivated = [](CRoom* r) { return Of(r)->deactivated.first; };
  h.activeCount = [](CRoom* r) { return Of(r)->active.count; };
  h.createAtDepth = Create;
  h.createOnLayer = Create;
  h.layerExists = [](CRoom* r, int32_t id) { return Of(r)->layers.count(id) != 0; };
  h.layerByName = [](CRoom* r, const char* name) {
    for (const auto& [id, n] : Of(r)->layers)
      if (strcasecmp(n.c_str(), name) == 0) return id;
    return -1;
  };
  h.addCopiedInstance = [](CRoom* r, CInstance* i) {
    Of(r)->Append(&Of(r)->active, i);
    Instance_AddToIdTable(i);
  };
  h.updateActiveLists = [](CRoom* r) { Of(r)->UpdateActiveLists(); };
  h.removeDeadInstances = [](CRoom* r) { Of(r)->RemoveDead(); };
  h.exists = [](int32_t room) { return IndexInOrder(room) >= 0; };
  h.first = [] { return g_current->order.empty() ? -1 : g_current->order.front(); };
  h.last = [] { return g_current->order.empty() ? -1 : g_current->order.back(); };
  h.next = [](int32_t room) {
    int32_t k = IndexInOrder(room);
    return k >= 0 && k + 1 < static_cast<int32_t>(g_current->order.size()) ? g_current->order[k + 1] : -1;
  };
  h.previous = [](int32_t room) {
    int32_t k = IndexInOrder(room);
    return k > 0 ? g_current->order[k - 1] : -1;
  };
}

void DeleteList(RoomStandIn::List* list) {
  for (CInstance* i = list->first; i;) {
    CInstance* next = i->roomNext;
    delete i;
    i = next;
  }
  *list = {};
}

}  // namespace

RoomStandIn::RoomStandIn() {
  g_current = this;
  settings.width = 640;
  settings.height = 480;
  InstallHooks();
}

RoomStandIn::~RoomStandIn() {
  DeleteList(&active);
  DeleteList(&deactivated);
  MemoryManager_Free(settings.caption);
  Room_Hooks() = RoomHooks{};
  RoomDisplay_Hooks().display = nullptr;
  g_current = nullptr;
}

RoomStandIn* RoomStandIn::Current() {
  return g_current;
}

CInstance* RoomStandIn::Add(int32_t object, float x, float y) {
  auto* i = new CInstance(x, y, Instance_NextId(), object, true);
  Append(&active, i);
  Instance_AddToIdTable(i);
  return i;
}

std::vector<CInstance*> RoomStandIn::Active() const {
  std::vector<CInstance*> out;
  for (CInstance* i = active.first; i; i = i->roomNext) out.push_back(i);
  return out;
}

std::vector<CInstance*> RoomStandIn::Deactivated() const {
  std::vector<CInstance*> out;
  for (CInstance* i = deactivated.first; i; i = i->roomNext) out.push_back(i);
  return out;
}

void RoomStandIn::Append(List* list, CInstance* i) {
  i->roomPrev = list->last;
  i->roomNext = nullptr;
  (list->last ? list->last->roomNext : list->first) = i;
  list->last = i;
  ++list->count;
}

void RoomStandIn::Remove(List* list, CInstance* i) {
  (i->roomPrev ? i->roomPrev->roomNext : list->first) = i->roomNext;
  (i->roomNext ? i->roomNext->roomPrev : list->last) = i->roomPrev;
  i->roomNext = i->roomPrev = nullptr;
  --list->count;
}

void RoomStandIn::UpdateActiveLists() {
  for (CInstance* i = deactivated.first; i;) {
    CInstance* next = i->roomNext;
    if (!i->Has(INSTANCE_DEACTIVATED)) {
      Remove(&deactivated, i);
      Append(&active, i);
      i->instanceFlags &= ~INSTANCE_IN_DEACTIVATED_LIST;
      if (i->objectRecord) i->objectRecord->AddInstance(i);
    }
    i = next;
  }
  for (CInstance* i = active.first; i;) {
    CInstance* next = i->roomNext;
    if (i->Has(INSTANCE_DEACTIVATED) && !i->Has(INSTANCE_IN_DEACTIVATED_LIST)) {
      Remove(&active, i);
      Append(&deactivated, i);
      if (i->objectRecord) i->objectRecord->RemoveInstance(i);
      i->instanceFlags |= INSTANCE_IN_DEACTIVATED_LIST;
    }
    i = next;
  }
}

void RoomStandIn::RemoveDead() {
  for (List* list : {&active, &deactivated}) {
    for (CInstance* i = list->first; i;) {
      CInstance* next = i->roomNext;
      if (i->Has(INSTANCE_DELETED)) {
        Remove(list, i);
        i->Unlink();
        delete i;
        ++freedInSweeps;
      }
      i = next;
    }
  }
  g_InstancesToFree = 0;
}
