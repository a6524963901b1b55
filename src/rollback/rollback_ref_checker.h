#pragma once
// The room-change check: a reference held by a persistent managed instance
// to an instance that is not a managed instance of the room is written as
// undefined in the frame state, so the developer is warned of each one.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "core/objects/member_map.h"
#include "core/values/value.h"

class CInstance;

class RollbackRefChecker {
 public:
  explicit RollbackRefChecker(const std::vector<CInstance*>& managed);

  void CheckInstance(CInstance* instance);
  void CheckVariables(CInstance* instance, MemberMap* variables);
  void CheckValue(CInstance* instance, int32_t variableId, const RValue* value);
  bool IsVisited(CInstance* instance, const void* key) const;

  // Shared by every instance checked: a structure reachable from two of
  // them is walked, and warned about, once.
  std::unordered_set<const void*> visited;
  std::unordered_set<int32_t> knownIds;
};
