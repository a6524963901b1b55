#include "support/collision_stand_in.h"

#include "world/instance.h"

CollisionStandInLog& CollisionStandIns() {
  static CollisionStandInLog log;
  return log;
}

CInstance* CollisionStandIn_LinkRoom(std::vector<CInstance*>& instances) {
  for (size_t k = 0; k < instances.size(); ++k) {
    instances[k]->roomPrev = k > 0 ? instances[k - 1] : nullptr;
    instances[k]->roomNext = k + 1 < instances.size() ? instances[k + 1] : nullptr;
  }
  return instances.empty() ? nullptr : instances.front();
}
