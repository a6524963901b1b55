#pragma once
// The collision tree: the instances that can take part in collisions, kept
// in one R-tree of their bounding boxes, and the two lists that batch its
// changes (instances whose box must be refreshed, instances to check for
// collision events in the next pass).
#include <cstdint>

#include "world/collision/rtree.h"

class CInstance;
struct CObjectTQ;

using CollisionTree = RTree<CInstance*, float, float, 6, 2>;

// Null before the first room and while a mass deletion runs.
extern CollisionTree* g_CollisionTree;
// Every object's instances are in the tree (a query asked for all).
extern bool g_CollisionAllInstances;
// Instance flags that keep an instance out when the tree is built or filled.
extern uint32_t g_CollisionExcludeMask;

// An intrusive list over one of the instance's link records. Adding moves
// the instance to the head; an instance is on the list when its link names
// the list as owner.
struct CollisionInstanceList {
  CInstance* head = nullptr;
  // Which link record of the instance this list uses.
  bool usesUpdateLink = false;

  bool Contains(const CInstance* instance) const;
  void AddToHead(CInstance* instance);
  void Remove(CInstance* instance);
  // Resets every member's link to self-linked with no owner.
  void Clear();
  static CInstance* Next(const CollisionInstanceList& list, const CInstance* instance);
};
extern CollisionInstanceList g_CollisionUpdateList;
extern CollisionInstanceList g_CollisionCheckList;

void Collision_ResetTree();
void Collision_DiscardTree();
void Collision_EnsureTree();
void Collision_RebuildTree(bool resetObjectFlags);
void Collision_AddInstance(CInstance* instance);
void Collision_FlushPendingUpdates();
// -1 nothing can hit; 1 search the tree; 2 test the candidates one by one.
int32_t Collision_PrepareQuery(int32_t target, CObjectTQ** outObject);
// The room's sweep of deleted instances: when it frees more than the limit
// the tree is discarded before the frees (each removal is then free of cost)
// and rebuilt once after. Begin answers whether it discarded the tree; End
// takes that answer.
bool Collision_BeginSweep(int32_t instancesToFree);
void Collision_EndSweep(bool discarded);
void Collision_ExcludeManagedInstances();
void Collision_IncludeManagedInstances();

// The instance's box ordered by min and max.
RTreeRect<float> Collision_EntryBox(const CInstance* instance);
bool Collision_EligibleForTree(const CInstance* instance);

// The collision-event stage of the step.
void Collision_PerformEvents();
// The number of the next collision pass.
int32_t& Collision_PassNumber();
