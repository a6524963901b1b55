// Instances in the collision tree. Invariant: an instance's bit 15
// (INSTANCE_IN_TREE) is set exactly while the tree holds an entry for it;
// the entry's box is the instance's box as it was when the entry was made,
// so removals search with the box kept before a change (falling back to the
// whole tree). Box changes are batched on the update list and applied before
// the next query or collision pass.
#include "world/collision/collision_index.h"

#include "core/code/variables.h"
#include "world/collision/bbox.h"
#include "world/collision/collision_hooks.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room_hooks.h"

CollisionTree* g_CollisionTree = nullptr;
bool g_CollisionAllInstances = false;
uint32_t g_CollisionExcludeMask =
    INSTANCE_DELETED | INSTANCE_DEACTIVATED | INSTANCE_IN_TREE | INSTANCE_DESTROY_DEFERRED;

namespace {

constexpr int32_t kTrackedFlags = OBJECT_COLLISION_EVENTS | OBJECT_COLLISION_TRACKED;

InstanceLink& LinkOf(const CollisionInstanceList& list, CInstance* i) {
  return list.usesUpdateLink ? i->updateLink : i->treeLink;
}
const InstanceLink& LinkOf(const CollisionInstanceList& list, const CInstance* i) {
  return list.usesUpdateLink ? i->updateLink : i->treeLink;
}

void Unlinked(InstanceLink& link, CInstance* self) {
  link.next = self;
  link.prev = self;
  link.list = nullptr;
}

int32_t ObjectFlags(const CInstance* i) {
  return i->objectRecord ? i->objectRecord->flags : 0;
}

// Removes with the given box first, then with the cover of the whole tree.
void RemoveEntry(CInstance* i, const RTreeRect<float>& box) {
  if (g_CollisionTree->Remove(box, i)) g_CollisionTree->Remove(g_CollisionTree->RootCover(), i);
}

void InsertEntry(CInstance* i) {
  Collision_EnsureTree();
  g_CollisionTree->Insert(Collision_EntryBox(i), i);
  i->SetFlag(INSTANCE_IN_TREE, true);
}

// A query fills the tree with instances that were kept out of it.
void InsertForQuery(CInstance* i, bool needSprite) {
  if (i->instanceFlags & g_CollisionExcludeMask) return;
  if (needSprite) {
    CollisionSprite s;
    if (!Collision_GetSprite(Collision_SpriteIndex(i), &s)) return;
  }
  if (i->Has(INSTANCE_BBOX_DIRTY)) Collision_ComputeInstanceBox(i, false);
  InsertEntry(i);
}

}  // namespace

bool CollisionInstanceList::Contains(const CInstance* i) const {
  return LinkOf(*this, i).list == this;
}

void CollisionInstanceList::AddToHead(CInstance* i) {
  Remove(i);
  InstanceLink& link = LinkOf(*this, i);
  link.prev = nullptr;
  link.next = head;
  if (head) LinkOf(*this, head).prev = i;
  head = i;
  link.list = this;
}

void CollisionInstanceList::Remove(CInstance* i) {
  if (!Contains(i)) return;
  InstanceLink& link = LinkOf(*this, i);
  if (link.prev) {
    LinkOf(*this, link.prev).next = link.next;
  } else {
    head = link.next;
  }
  if (link.next) LinkOf(*this, link.next).prev = link.prev;
  Unlinked(link, i);
}

void CollisionInstanceList::Clear() {
  for (CInstance* i = head; i;) {
    CInstance* next = LinkOf(*this, i).next;
    Unlinked(LinkOf(*this, i), i);
    i = next;
  }
  head = nullptr;
}

CInstance* CollisionInstanceList::Next(const CollisionInstanceList& list, const CInstance* i) {
  return LinkOf(list, i).next;
}

constinit CollisionInstanceList g_CollisionUpdateList{nullptr, true};
constinit CollisionInstanceList g_CollisionCheckList{nullptr, false};

RTreeRect<float> Collision_EntryBox(const CInstance* i) {
  return RTreeRect<float>::Ordered(i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom);
}

bool Collision_EligibleForTree(const CInstance* i) {
  const int32_t flags = ObjectFlags(i);
  if (!(flags & OBJECT_COLLISION_CAPABLE)) return false;
  if (!g_CollisionAllInstances && !(flags & kTrackedFlags) && !i->Has(INSTANCE_SOLID)) return false;
  return !(i->Has(INSTANCE_MANAGED) && g_RollbackGameActive);
}

void CInstance::QueueCollisionCheck() {
  if (ObjectFlags(this) & OBJECT_COLLISION_EVENTS) g_CollisionCheckList.AddToHead(this);
}

void CInstance::UpdateTreeEntry(const float oldBox[4]) {
  if (!Has(INSTANCE_IN_TREE) && OutOfPlay()) return;
  if (!Collision_EligibleForTree(this)) return;
  Collision_EnsureTree();
  if (Has(INSTANCE_IN_TREE))
    RemoveEntry(this, RTreeRect<float>::Ordered(oldBox[0], oldBox[1], oldBox[2], oldBox[3]));
  InsertEntry(this);
}

void CInstance::QueueCollisionUpdate() {
  if (!objectRecord) return;
  if (!(objectRecord->flags & kTrackedFlags) && !Has(INSTANCE_SOLID)) return;
  g_CollisionUpdateList.AddToHead(this);
  QueueCollisionCheck();
}

void CInstance::RemoveFromCollision() {
  if (g_CollisionTree && Has(INSTANCE_IN_TREE)) {
    RemoveEntry(this, Collision_EntryBox(this));
    SetFlag(INSTANCE_IN_TREE, false);
  }
  g_CollisionUpdateList.Remove(this);
  g_CollisionCheckList.Remove(this);
}

void Collision_DiscardTree() {
  delete g_CollisionTree;
  g_CollisionTree = nullptr;
}

void Collision_EnsureTree() {
  if (!g_CollisionTree) g_CollisionTree = new CollisionTree();
}

void Collision_ResetTree() {
  Collision_DiscardTree();
  Collision_EnsureTree();
  g_CollisionUpdateList.Clear();
  g_CollisionCheckList.Clear();
}

void Collision_RebuildTree(bool resetObjectFlags) {
  Collision_DiscardTree();
  Collision_EnsureTree();
  CRoom* room = Run_Room();
  if (!room) return;
  if (resetObjectFlags) Object_ForEach([](CObjectTQ* o) { o->flags &= ~OBJECT_COLLISION_TRACKED; });
  for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) {
    i->SetFlag(INSTANCE_IN_TREE, false);
    i->SetFlag(INSTANCE_BBOX_DIRTY, true);
    if ((ObjectFlags(i) & kTrackedFlags) || i->Has(INSTANCE_SOLID)) {
      g_CollisionUpdateList.AddToHead(i);
      i->QueueCollisionCheck();
    }
    if (!(i->instanceFlags & g_CollisionExcludeMask) && (ObjectFlags(i) & OBJECT_COLLISION_CAPABLE))
      Collision_ComputeInstanceBox(i, true);
  }
  for (CInstance* i = Room_FirstDeactivated(room); i; i = i->roomNext) i->SetFlag(INSTANCE_IN_TREE, false);
}

void Collision_AddInstance(CInstance* i) {
  Collision_EnsureTree();
  Collision_ComputeInstanceBox(i, true);
  i->QueueCollisionCheck();
}

void Collision_FlushPendingUpdates() {
  CollisionInstanceList& list = g_CollisionUpdateList;
  for (CInstance* i = list.head; i;) {
    CInstance* next = CollisionInstanceList::Next(list, i);
    if (!i->OutOfPlay()) Collision_ComputeInstanceBox(i, true);
    list.Remove(i);
    i = next;
  }
  list.Clear();
}

namespace {

int32_t PrepareAllInstances() {
  if (g_CollisionAllInstances) return 1;
  g_CollisionAllInstances = true;
  Object_ForEach([](CObjectTQ* o) {
    if (o->flags & kTrackedFlags) return;
    o->flags |= OBJECT_COLLISION_TRACKED;
    if (o->allInstances.count == 0) return;
    for (auto* n = o->instances.first; n; n = n->next) InsertForQuery(n->item, true);
  });
  return 1;
}

}  // namespace

int32_t Collision_PrepareQuery(int32_t target, CObjectTQ** outObject) {
  CObjectTQ* object = target >= 0 ? Object_Get(target) : nullptr;
  if ((g_RollbackGameActive && object && (object->flags & OBJECT_MANAGED)) || target >= 100000) return 2;
  if (target == -3) return PrepareAllInstances();
  if (outObject) *outObject = object;
  if (!object || object->allInstances.count == 0) return -1;
  const int32_t rootLevel = g_CollisionTree ? g_CollisionTree->RootLevel() : 0;
  if (object->allInstances.count < rootLevel) return 2;
  if ((object->flags & kTrackedFlags) || g_CollisionAllInstances) return 1;
  object->MarkCollisionTracked();
  for (auto* n = object->allInstances.first; n; n = n->next) InsertForQuery(n->item, false);
  return 1;
}

bool Collision_BeginSweep(int32_t instancesToFree) {
  if (!Collision_SweepRebuildsTree(instancesToFree)) return false;
  Collision_DiscardTree();
  return true;
}

void Collision_EndSweep(bool discarded) {
  if (discarded) Collision_RebuildTree(false);
}

void Collision_ExcludeManagedInstances() {
  g_CollisionExcludeMask |= INSTANCE_MANAGED;
  Collision_RebuildTree(true);
}

void Collision_IncludeManagedInstances() {
  g_CollisionExcludeMask &= ~INSTANCE_MANAGED;
  Collision_RebuildTree(true);
}
