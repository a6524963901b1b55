// The collision-event stage. Invariant: every pair is collected before any
// event runs, so events that move, create or destroy instances only queue
// them for the next pass; each walk of a list takes the successor before it
// handles a member. The pass stamp keeps an unordered pair from being
// recorded twice in one pass.
#include <vector>

#include "core/code/variables.h"
#include "world/collision/bbox.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/object_lists.h"

namespace {

struct CollisionPair {
  CInstance* query;
  CInstance* found;
};

std::vector<CollisionPair>& Pairs() {
  static std::vector<CollisionPair> pairs;
  return pairs;
}

bool Linked(const CInstance* e, const CInstance* v) {
  return (e->objectRecord && e->objectRecord->GetEvent(EV_COLLISION, v->object_index)) ||
         (v->objectRecord && v->objectRecord->GetEvent(EV_COLLISION, e->object_index));
}

// An animated precise instance is checked again next pass even at rest.
bool KeepChecking(const CInstance* e) {
  if (!e->Has(INSTANCE_PRECISE)) return false;
  CollisionSprite s;
  return Collision_GetSprite(Collision_SpriteIndex(e), &s) && s.frameCount > 1;
}

void CollectPairsOf(CInstance* e, int32_t pass) {
  const RTreeRect<float> box = Collision_EntryBox(e);
  g_CollisionTree->Search(box.minx, box.miny, box.maxx, box.maxy, [e, pass](CInstance* v) {
    if (v != e && v->collisionPassStamp != pass && Linked(e, v)) Pairs().push_back({e, v});
    return true;
  });
}

void CollectPairs() {
  CollisionInstanceList& list = g_CollisionCheckList;
  const int32_t pass = Collision_PassNumber();
  std::vector<CInstance*> keep;
  for (CInstance* e = list.head; e;) {
    CInstance* next = CollisionInstanceList::Next(list, e);
    if (!e->OutOfPlay()) {
      CollectPairsOf(e, pass);
      if (KeepChecking(e)) keep.push_back(e);
      e->collisionPassStamp = pass;
    }
    list.Remove(e);
    e = next;
  }
  ++Collision_PassNumber();
  list.Clear();
  // Adding moves to the head: add in reverse to keep the processing order.
  for (auto it = keep.rbegin(); it != keep.rend(); ++it) list.AddToHead(*it);
}

void MoveBack(CInstance* i) {
  i->SetPosition(i->xprevious, i->yprevious);
  if (i->pathTimeline) i->pathTimeline->path_position = i->pathTimeline->path_positionprevious;
}

void AdvanceAndRetry(CInstance* e, CInstance* v) {
  e->AdvancePath();
  v->AdvancePath();
  e->SetPosition(e->x + e->hspeed, e->y + e->vspeed);
  v->SetPosition(v->x + v->hspeed, v->y + v->vspeed);
  if (e->CollisionInstance(v, false)) {
    MoveBack(e);
    MoveBack(v);
  }
}

// The events of one colliding pair, solid instances put back first.
void RunPairEvents(CInstance* e, CInstance* v) {
  if (e->Has(INSTANCE_SOLID) || v->Has(INSTANCE_SOLID)) {
    MoveBack(e);
    MoveBack(v);
  }
  Perform_Event(e, v, EV_COLLISION, v->object_index);
  Perform_Event(v, e, EV_COLLISION, e->object_index);
  if (e->Has(INSTANCE_SOLID) || v->Has(INSTANCE_SOLID)) AdvanceAndRetry(e, v);
}

void Collision_HandlePair(CInstance* e, CInstance* v) {
  if (!e->CollisionInstance(v, false)) return;
  if (e->Has(INSTANCE_DEACTIVATED) || v->Has(INSTANCE_DEACTIVATED)) return;
  v->QueueCollisionCheck();
  RunPairEvents(e, v);
}

// Managed instances stay out of the tree during a rollback game; the pairs
// of objects linked by a collision event are tested one by one.
void ManagedPass() {
  for (uint64_t key : Object_CollisionPairs()) {
    CObjectTQ* first = Object_Get(static_cast<int32_t>(key & 0xFFFFFFFF));
    CObjectTQ* second = Object_Get(static_cast<int32_t>(key >> 32));
    if (!first || !second) continue;
    if (!((first->flags | second->flags) & OBJECT_MANAGED)) continue;
    for (auto* a = first->instances.first; a; a = a->next) {
      for (auto* b = second->instances.first; b; b = b->next) {
        CInstance* c = a->item;
        CInstance* d = b->item;
        if (c->OutOfPlay() || d->OutOfPlay()) continue;
        if (c->CollisionInstance(d, true)) RunPairEvents(c, d);
      }
    }
  }
}

}  // namespace

int32_t& Collision_PassNumber() {
  static int32_t pass = 0;
  return pass;
}

void Collision_PerformEvents() {
  Pairs().clear();
  if (g_CollisionTree) {
    Collision_FlushPendingUpdates();
    CollectPairs();
    // Events may append to the pair array's source lists, never to the
    // array itself; a copy keeps the walk safe all the same.
    const std::vector<CollisionPair> pairs = Pairs();
    for (const CollisionPair& p : pairs) Collision_HandlePair(p.query, p.found);
  }
  if (g_RollbackGameActive) ManagedPass();
}
