// The command layer of the collision queries. Candidates come from the
// collision tree when the query can use it, else one by one from the room or
// the target object's lists; out-of-play instances are never hits.
#include "world/collision/collision_queries.h"

#include <algorithm>
#include <cmath>

#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "ds/collections/ds_list.h"
#include "world/collision/bbox.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_index.h"
#include "world/collision/collision_tests.h"
#include "world/collision/tilemap_collision.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"

namespace {

constexpr int32_t kFirstInstanceId = 100000;

// Adds the hit to the list (and goes on) or keeps it as the answer (and stops).
struct HitCollector {
  CollisionHitList* list;
  CInstance* first = nullptr;

  bool Take(CInstance* i) {
    if (!list) {
      first = i;
      return false;
    }
    CollisionHit hit;
    hit.instance = i;
    list->push_back(hit);
    return true;
  }
};

// The candidates of a target one by one: the room's active list, one
// instance by id, or the object's instances with its descendants'.
template <class TEST>
CInstance* WalkDirect(CInstance* self, int32_t target, bool notme, CollisionHitList* list, TEST&& test) {
  if (!Run_Room()) return nullptr;
  HitCollector hits{list};
  auto consider = [&](CInstance* i) {
    if (i->OutOfPlay() || (notme && i == self)) return true;
    return !test(i) || hits.Take(i);
  };
  if (target == kTargetAll) {
    for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext)
      if (!consider(i)) break;
  } else if (target >= kFirstInstanceId) {
    if (CInstance* i = Instance_Find(target)) consider(i);
  } else if (CObjectTQ* o = target >= 0 ? Object_Get(target) : nullptr) {
    for (auto* n = o->allInstances.first; n; n = n->next)
      if (!consider(n->item)) break;
  }
  return hits.first;
}

bool PassesTarget(const CInstance* i, int32_t target) {
  if (target == kTargetAll) return true;
  if (target >= kFirstInstanceId) return i->id == target;
  return Instance_IsOfObject(i, target);
}

bool TreeCandidate(const CInstance* i, int32_t target, const CInstance* self, bool notme) {
  if (i->OutOfPlay() || i->objectKind != OBJECT_KIND_INSTANCE) return false;
  if (!PassesTarget(i, target)) return false;
  return !(notme && i == self);
}

// -1 no hit possible, 1 the tree (flushed), 2 one by one.
int32_t PrepareTree(int32_t target) {
  CObjectTQ* object = nullptr;
  const int32_t r = Collision_PrepareQuery(target, &object);
  if (r == 1) Collision_FlushPendingUpdates();
  if (r == 1 && !g_CollisionTree) return -1;
  return r;
}

// Searches the tree's box with the candidate filter and the test.
template <class TEST>
CInstance* SearchBox(const RTreeRect<float>& box, CInstance* self, int32_t target, bool notme,
                     CollisionHitList* list, TEST&& test) {
  HitCollector hits{list};
  g_CollisionTree->Search(box.minx, box.miny, box.maxx, box.maxy, [&](CInstance* i) {
    if (!TreeCandidate(i, target, self, notme) || !test(i)) return true;
    return hits.Take(i);
  });
  return hits.first;
}

bool ReportNotInstance(const CInstance* self) {
  if (Collision_IsInstance(self)) return false;
  Error_Report("current self is not an instance");
  return true;
}

// Moves self for the length of a test and puts it back (the box too when
// asked).
class TemporaryMove {
 public:
  TemporaryMove(CInstance* self, float x, float y, bool restoreBox) : self_(self), restoreBox_(restoreBox) {
    Collision_InstanceBox(self, box_);
    x_ = self->x;
    y_ = self->y;
    self->SetPosition(x, y);
  }
  ~TemporaryMove() {
    self_->SetPosition(x_, y_);
    if (!restoreBox_) return;
    self_->bbox_left = box_[0], self_->bbox_top = box_[1];
    self_->bbox_right = box_[2], self_->bbox_bottom = box_[3];
  }
  TemporaryMove(const TemporaryMove&) = delete;
  TemporaryMove& operator=(const TemporaryMove&) = delete;

 private:
  CInstance* self_;
  bool restoreBox_;
  float box_[4];
  float x_, y_;
};

}  // namespace

bool Collision_IsInstance(const CInstance* self) {
  return self && static_cast<const KKObjectBase*>(self)->objectKind == OBJECT_KIND_INSTANCE;
}

CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notme,
                                  CollisionHitList* list) {
  return WalkDirect(self, target, notme, list,
                    [&](CInstance* i) { return i->CollisionPoint(x, y, precise); });
}

CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notme, CollisionHitList* list) {
  return WalkDirect(self, target, notme, list,
                    [&](CInstance* i) { return i->CollisionEllipse(x1, y1, x2, y2, precise); });
}

CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notme, CollisionHitList* list) {
  if (!Run_Room()) return nullptr;
  auto test = [&](CInstance* i) { return i->CollisionRectangle(x1, y1, x2, y2, precise); };
  const int32_t r = PrepareTree(target);
  if (r == -1) return nullptr;
  if (r == 2) return WalkDirect(self, target, notme, list, test);
  return SearchBox(RTreeRect<float>::Ordered(x1, y1, x2, y2), self, target, notme, list, test);
}

CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notme, CollisionHitList* list) {
  if (!Run_Room()) return nullptr;
  auto test = [&](CInstance* i) { return i->CollisionLine(x1, y1, x2, y2, precise); };
  const int32_t r = PrepareTree(target);
  if (r == -1) return nullptr;
  if (r == 2) return WalkDirect(self, target, notme, list, test);
  const bool leftFirst = x1 <= x2;
  const float sx = leftFirst ? x1 : x2, sy = leftFirst ? y1 : y2;
  const float dx = std::fabs(x2 - x1), dy = leftFirst ? y2 - y1 : y1 - y2;
  HitCollector hits{list};
  g_CollisionTree->SearchLine(sx, sy, dx, dy, [&](CInstance* i, const RTreeRect<float>&) {
    if (!TreeCandidate(i, target, self, notme) || !test(i)) return true;
    return hits.Take(i);
  });
  return hits.first;
}

CInstance* Command_InstancePosition(float x, float y, int32_t target, CollisionHitList* list) {
  return WalkDirect(nullptr, target, false, list,
                    [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
}

bool Command_PositionMeeting(float x, float y, int32_t target) {
  return Command_InstancePosition(x, y, target, nullptr) != nullptr;
}

CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CollisionHitList* list) {
  if (!Run_Room()) return nullptr;
  if (ReportNotInstance(self)) return nullptr;
  const int32_t r = PrepareTree(target);
  if (r == -1) return nullptr;
  if (r == 2) {
    TemporaryMove move(self, x, y, false);
    return WalkDirect(self, target, false, list,
                      [&](CInstance* i) { return i->CollisionInstance(self, true); });
  }
  if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(true);
  TemporaryMove move(self, x, y, true);
  if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(false);
  return SearchBox(Collision_EntryBox(self), self, target, true, list,
                   [&](CInstance* i) { return i->CollisionInstance(self, false); });
}

bool Command_PlaceMeeting(CInstance* self, int32_t target, float x, float y) {
  if (ReportNotInstance(self)) return false;
  return Command_InstancePlace(self, x, y, target, nullptr) != nullptr;
}

bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target) {
  if (!Run_Room()) return true;
  if (ReportNotInstance(self)) return true;
  const int32_t r = PrepareTree(target);
  if (r == -1) return true;
  TemporaryMove move(self, x, y, false);
  if (r == 2)
    return !WalkDirect(self, target, false, nullptr,
                       [&](CInstance* i) { return i->CollisionInstance(self, true); });
  if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(true);
  return !SearchBox(Collision_EntryBox(self), self, target, true, nullptr,
                    [&](CInstance* i) { return i->id != self->id && i->CollisionInstance(self, false); });
}

namespace {

bool PlaceFreeRollback(CInstance* self, float x, float y) {
  TemporaryMove move(self, x, y, false);
  for (CInstance* i = Room_FirstActive(Run_Room()); i; i = i->roomNext) {
    if (i->Has(INSTANCE_SOLID) && i->CollisionInstance(self, true)) return false;
  }
  return true;
}

}  // namespace

bool Command_PlaceFree(CInstance* self, float x, float y) {
  // A caller that is not an instance has no position to try, in a rollback
  // game too.
  if (ReportNotInstance(self)) return true;
  if (g_RollbackGameActive) return PlaceFreeRollback(self, x, y);
  Collision_FlushPendingUpdates();
  TemporaryMove move(self, x, y, false);
  if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(true);
  if (!g_CollisionTree) return true;
  return !SearchBox(Collision_EntryBox(self), self, kTargetAll, true, nullptr, [&](CInstance* i) {
    return i->id != self->id && i->Has(INSTANCE_SOLID) && i->CollisionInstance(self, false);
  });
}

void Collision_CopyHits(const CollisionHitList& hits, CDS_List* list, float x, float y, bool ordered) {
  if (hits.empty() || !list) return;
  struct Keyed {
    RValue value;
    float key;
  };
  std::vector<Keyed> entries;
  for (const CollisionHit& h : hits) {
    Keyed k{RValue(), 0};
    float px = 0, py = 0;
    bool placed = false;
    if (h.instance) {
      RValue_ConstructRefTyped(&k.value, REF_INSTANCE, h.instance->id);
      px = h.instance->x, py = h.instance->y, placed = true;
    } else if (h.handle.Kind() == VALUE_REF) {
      k.value = h.handle;
      TilemapView map;
      if (Tilemap_FindForCollision(h.handle.i32, &map)) px = map.x, py = map.y, placed = true;
    } else {
      continue;
    }
    if (placed) k.key = (px - x) * (px - x) + (py - y) * (py - y);
    entries.push_back(std::move(k));
  }
  if (ordered) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Keyed& a, const Keyed& b) { return a.key < b.key; });
  }
  for (const Keyed& k : entries) list->Add(&k.value);
}

double Collision_DistanceToPoint(CInstance* self, double x, double y) {
  if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(true);
  auto axis = [](double v, double lo, double hi) { return v < lo ? v - lo : (v > hi ? v - hi : 0.0); };
  const double dx = axis(x, self->bbox_left, self->bbox_right);
  const double dy = axis(y, self->bbox_top, self->bbox_bottom);
  return std::sqrt(dx * dx + dy * dy);
}

float Collision_BoxDistance(const CInstance* a, const CInstance* p) {
  float dx = 0, dy = 0;
  if (a->bbox_left > p->bbox_right) {
    dx = a->bbox_left - p->bbox_right;
  } else if (p->bbox_left > a->bbox_right) {
    dx = p->bbox_left - a->bbox_right;
  }
  if (a->bbox_top > p->bbox_bottom) {
    dy = a->bbox_top - p->bbox_bottom;
  } else if (p->bbox_top > a->bbox_bottom) {
    dy = p->bbox_top - a->bbox_bottom;
  }
  return std::sqrt(dx * dx + dy * dy);
}
