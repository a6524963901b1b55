// Counting instances and finding the nearest and furthest.
#include <cfloat>

#include "world/activation.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"

namespace {

// Calls f on each instance that -3 or an object index below 100000 names;
// false for any other value.
template <typename F>
bool ForEachCandidate(int32_t object, F&& f) {
  if (object == -3) {
    for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext) f(i);
    return true;
  }
  if (object < 0 || object >= 100000) return false;
  CObjectTQ* record = Object_Get(object);
  if (!record) return true;
  for (auto* node = record->allInstances.first; node; node = node->next) f(node->item);
  return true;
}

// Squared distances in single precision; the first instance met wins ties.
CInstance* Pick(float x, float y, int32_t object, bool nearest) {
  if (!Run_Room()) return nullptr;
  CInstance* best = nullptr;
  float bestDistance = nearest ? FLT_MAX : -1.0f;
  ForEachCandidate(object, [&](CInstance* i) {
    if (i->OutOfPlay()) return;
    float dx = i->x - x, dy = i->y - y;
    float d = dx * dx + dy * dy;
    if (nearest ? d < bestDistance : d > bestDistance) {
      bestDistance = d;
      best = i;
    }
  });
  return best;
}

bool LiveMatch(CInstance* i, int32_t object) {
  return !i->OutOfPlay() && Instance_IsOfObject(i, object);
}

}  // namespace

CInstance* Instance_Nearest(float x, float y, int32_t object) {
  return Pick(x, y, object, true);
}

CInstance* Instance_Furthest(float x, float y, int32_t object) {
  return Pick(x, y, object, false);
}

// An instance changing object is counted under its new object only: it
// still sits in the old object's list (with bit 18), and is counted from the
// pending object-change list instead.
int32_t Instance_Number(int32_t id) {
  CRoom* room = Run_Room();
  if (!room) return 0;
  int32_t count = 0;
  if (id == -3) {
    for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) count += i->OutOfPlay() ? 0 : 1;
    return count;
  }
  if (id >= 100000) {
    CInstance* i = Instance_Find(id);
    return i && !i->OutOfPlay() ? 1 : 0;
  }
  CObjectTQ* record = Object_Get(id);
  if (!record) return 0;
  for (auto* node = record->allInstances.first; node; node = node->next)
    if (!node->item->Has(INSTANCE_OUT_OF_PLAY | INSTANCE_CHANGE_PENDING)) ++count;
  List<CInstance*>& changes = Instance_PendingObjectChanges();
  for (int32_t k = 0; k < changes.count; ++k) count += LiveMatch(changes.items[k], id) ? 1 : 0;
  for (int32_t k = 0; k < Activation_PendingCount(); ++k) {
    CInstance* i = Activation_PendingAt(k);
    if (i->Has(INSTANCE_IN_DEACTIVATED_LIST) && LiveMatch(i, id)) ++count;
  }
  return count;
}
