#include "support/collision_stand_in.h"

#include "core/errors/error.h"
#include "world/instance.h"

CollisionStandInLog& CollisionStandIns() {
  static CollisionStandInLog log;
  return log;
}

void* CollisionStandIn_GetList(int32_t index) {
  auto& lists = CollisionStandIns().lists;
  auto it = lists.find(index);
  if (it != lists.end()) return &it->second;
  Error_Report("Data structure with index does not exist.");
  return nullptr;
}

void CollisionStandIn_AddToList(void* list, const RValue* value) {
  static_cast<std::vector<RValue>*>(list)->push_back(*value);
}

CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances) {
  for (size_t k = 0; k < instances.size(); ++k) {
    instances[k]->roomPrev = k > 0 ? instances[k - 1] : nullptr;
    instances[k]->roomNext = k + 1 < instances.size() ? instances[k + 1] : nullptr;
  }
  return instances.empty() ? nullptr : instances.front();
}
