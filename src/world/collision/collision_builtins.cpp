// The collision query builtins: argument reading, target resolution (arrays,
// refs, numbers, tilemap handles) and the result values over the command
// layer of collision_queries.cpp and the tilemap tests.
#include "world/collision/collision_builtins.h"

#include <cmath>
#include <functional>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "ds/collections/ds_list.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_queries.h"
#include "world/collision/tilemap_collision.h"
#include "world/instance.h"
#include "world/object_lists.h"

namespace {

uint32_t RefTypeOf(const RValue& v) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v.i64) >> 32);
}

bool IsTilemapHandle(const RValue& v) {
  return v.Kind() == VALUE_REF && RefTypeOf(v) == REF_BACKGROUND;
}

bool IsNumber(const RValue& v) {
  const uint32_t k = v.Kind();
  return k == VALUE_REAL || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// One query over the target argument: instances for numbers (object index,
// instance id, -3), tiles for tilemap handles; each answers whether it hit.
struct TargetQuery {
  const char* refError;  // "%d" is the ref type
  std::function<bool(int32_t target)> instances;
  std::function<bool(const RValue& handle)> tiles;
};

bool RunTargets(const RValue& arg, const TargetQuery& q, bool stopAtFirst) {
  if (arg.Kind() == VALUE_ARRAY) {
    RValueArray* a = arg.array;
    bool any = false;
    for (int32_t k = 0; a && k < a->length; ++k) {
      const RValue& e = a->items[k];
      const bool hit = IsTilemapHandle(e) ? q.tiles(e) : q.instances(Arg_GetInt32(a->items, k));
      any = any || hit;
      if (hit && stopAtFirst) return true;
    }
    return any;
  }
  if (arg.Kind() == VALUE_REF) {
    const uint32_t type = RefTypeOf(arg);
    if (type == REF_BACKGROUND) return q.tiles(arg);
    // Scripts may suppress the report: a reference of another kind still
    // runs no query.
    if (type != REF_OBJECT && type != REF_INSTANCE) {
      Error_Report(q.refError, static_cast<int32_t>(type));
      return false;
    }
    return q.instances(arg.i32);
  }
  return q.instances(Arg_GetInt32(&arg, 0));
}

void SetReal(RValue& result, double d) {
  RValue_Free(&result);
  RValue_ConstructFromReal(&result, d);
}

void SetInstance(RValue& result, const CInstance* i) {
  RValue_Free(&result);
  RValue_ConstructRefTyped(&result, REF_INSTANCE, i->id);
}

void SetHandle(RValue& result, const RValue& handle) {
  RValue_Free(&result);
  RValue_ConstructRefTyped(&result, REF_BACKGROUND, handle.i32);
}

// A shape query: `instances` and `tiles` get the hit list (null for the
// single-result form).
using InstanceShape = std::function<CInstance*(int32_t target, CollisionHitList* list)>;
using TileShape = std::function<bool(const RValue& handle, CollisionHitList* list)>;

void Single(RValue& result, const RValue& targetArg, const char* refError, const InstanceShape& instances,
            const TileShape& tiles) {
  SetReal(result, kNoOne);
  TargetQuery q{refError,
                [&](int32_t target) {
                  CInstance* hit = instances(target, nullptr);
                  if (hit) SetInstance(result, hit);
                  return hit != nullptr;
                },
                [&](const RValue& handle) {
                  const bool hit = tiles(handle, nullptr);
                  if (hit) SetHandle(result, handle);
                  return hit;
                }};
  RunTargets(targetArg, q, true);
}

// The list form: hits collected, copied into the ds_list (sorted by
// distance from (rx, ry) when ordered); the result is their count.
void Listed(RValue& result, const RValue* args, int32_t targetAt, int32_t listAt, float rx, float ry,
            const char* refError, const InstanceShape& instances, const TileShape& tiles) {
  SetReal(result, 0);
  const int32_t listIndex = Arg_GetInt32(args, listAt);
  const bool ordered = Arg_GetBool(args, listAt + 1);
  CDS_List* dsList = DsList_Get(listIndex);
  if (!dsList) return;
  CollisionHitList hits;
  TargetQuery q{refError,
                [&](int32_t target) {
                  instances(target, &hits);
                  return false;
                },
                [&](const RValue& handle) { return tiles(handle, &hits); }};
  RunTargets(args[targetAt], q, false);
  Collision_CopyHits(hits, dsList, rx, ry, ordered);
  SetReal(result, static_cast<double>(hits.size()));
}

float F(const RValue* args, int32_t i) {
  return Arg_GetFloat(args, i);
}

// ---- point, rectangle, circle, ellipse, line ----

InstanceShape PointShape(CInstance* self, float x, float y, bool prec, bool notme) {
  return
      [=](int32_t t, CollisionHitList* l) { return Command_CollisionPoint(self, x, y, t, prec, notme, l); };
}
TileShape PointTiles(float x, float y) {
  return [=](const RValue& h, CollisionHitList* l) { return Tilemap_PointPlace(x, y, h, l); };
}

void F_CollisionPoint(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  Single(r, a[2], "collision_point being called with handle that isn't a tilemap, instance or object %d\n",
         PointShape(self, x, y, Arg_GetBool(a, 3), Arg_GetBool(a, 4)), PointTiles(x, y));
}
void F_CollisionPointList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  Listed(r, a, 2, 5, x, y,
         "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n",
         PointShape(self, x, y, Arg_GetBool(a, 3), Arg_GetBool(a, 4)), PointTiles(x, y));
}

// Rectangle, ellipse and line queries share one form: a box of two corners
// (x1, y1, x2, y2) for the instance command and the tilemap test.
using BoxCommand = CInstance* (*)(CInstance*, float, float, float, float, int32_t, bool, bool,
                                  CollisionHitList*);
using BoxTileTest = bool (*)(float, float, float, float, const RValue&, CollisionHitList*, bool);

InstanceShape BoxShape(BoxCommand command, CInstance* self, const float c[4], bool prec, bool notme) {
  const float x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3];
  return [=](int32_t t, CollisionHitList* l) { return command(self, x1, y1, x2, y2, t, prec, notme, l); };
}
TileShape BoxTiles(BoxTileTest test, const float c[4], bool prec) {
  const float x1 = c[0], y1 = c[1], x2 = c[2], y2 = c[3];
  return [=](const RValue& h, CollisionHitList* l) { return test(x1, y1, x2, y2, h, l, prec); };
}

void F_CollisionRectangle(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  const bool prec = Arg_GetBool(a, 5);
  Single(r, a[4],
         "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n",
         BoxShape(Command_CollisionRectangle, self, c, prec, Arg_GetBool(a, 6)),
         BoxTiles(Tilemap_CollisionRect, c, prec));
}
void F_CollisionRectangleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  const bool prec = Arg_GetBool(a, 5);
  Listed(r, a, 4, 7, (c[0] + c[2]) / 2, (c[1] + c[3]) / 2,
         "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n",
         BoxShape(Command_CollisionRectangle, self, c, prec, Arg_GetBool(a, 6)),
         BoxTiles(Tilemap_CollisionRect, c, prec));
}

constexpr const char* kEllipseError =
    "Collision test being called with handle that isn't a tilemap, instance or object %d\n";

// The circle and ellipse builtins share these: c is the ellipse's box.
void Collision_EllipseTarget(RValue& r, CInstance* self, const RValue& target, const float c[4], bool prec,
                             bool notme) {
  Single(r, target, kEllipseError, BoxShape(Command_CollisionEllipse, self, c, prec, notme),
         BoxTiles(Tilemap_CollisionEllipse, c, prec));
}
void Collision_EllipseTargetList(RValue& r, CInstance* self, const RValue* a, int32_t targetAt, float rx,
                                 float ry, const float c[4], bool prec, bool notme) {
  Listed(r, a, targetAt, targetAt + 3, rx, ry, kEllipseError,
         BoxShape(Command_CollisionEllipse, self, c, prec, notme),
         BoxTiles(Tilemap_CollisionEllipse, c, prec));
}

void F_CollisionCircle(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1), rad = F(a, 2);
  const float c[4] = {x - rad, y - rad, x + rad, y + rad};
  Collision_EllipseTarget(r, self, a[3], c, Arg_GetBool(a, 4), Arg_GetBool(a, 5));
}
void F_CollisionCircleList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1), rad = F(a, 2);
  const float c[4] = {x - rad, y - rad, x + rad, y + rad};
  Collision_EllipseTargetList(r, self, a, 3, x, y, c, Arg_GetBool(a, 4), Arg_GetBool(a, 5));
}
void F_CollisionEllipse(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  Collision_EllipseTarget(r, self, a[4], c, Arg_GetBool(a, 5), Arg_GetBool(a, 6));
}
void F_CollisionEllipseList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  Collision_EllipseTargetList(r, self, a, 4, (c[0] + c[2]) / 2, (c[1] + c[3]) / 2, c, Arg_GetBool(a, 5),
                              Arg_GetBool(a, 6));
}

void F_CollisionLine(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  const bool prec = Arg_GetBool(a, 5);
  Single(r, a[4], "collision_line being called with handle that isn't a tilemap, instance or object %d\n",
         BoxShape(Command_CollisionLine, self, c, prec, Arg_GetBool(a, 6)),
         BoxTiles(Tilemap_CollisionLine, c, prec));
}
void F_CollisionLineList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float c[4] = {F(a, 0), F(a, 1), F(a, 2), F(a, 3)};
  const bool prec = Arg_GetBool(a, 5);
  Listed(r, a, 4, 7, c[0], c[1],
         "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n",
         BoxShape(Command_CollisionLine, self, c, prec, Arg_GetBool(a, 6)),
         BoxTiles(Tilemap_CollisionLine, c, prec));
}

// ---- positions ----

InstanceShape PositionShape(float x, float y) {
  return [=](int32_t t, CollisionHitList* l) { return Command_InstancePosition(x, y, t, l); };
}

void F_InstancePosition(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  Single(r, a[2], "instance_position being called with handle that isn't a tilemap, instance or object %d\n",
         PositionShape(x, y), PointTiles(x, y));
}
void F_InstancePositionList(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  Listed(r, a, 2, 3, x, y,
         "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n",
         PositionShape(x, y), PointTiles(x, y));
}

// -1 and -2 given as numbers stand for self and other.
RValue SelfOrOther(const RValue& arg, CInstance* self, CInstance* other) {
  RValue v = arg;
  if (!IsNumber(arg)) return v;
  const int32_t n = Arg_GetInt32(&arg, 0);
  CInstance* named = n == -1 ? self : (n == -2 ? other : nullptr);
  if (named && Collision_IsInstance(named)) RValue_ConstructFromReal(&v, named->id);
  return v;
}

void F_PositionMeeting(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  const RValue target = SelfOrOther(a[2], self, other);
  TargetQuery q{
      "position_meeting being called with handle that isn't a tilemap, instance or object %d\n",
      [&](int32_t t) { return Command_CollisionPoint(self, x, y, t, true, false, nullptr) != nullptr; },
      [&](const RValue& h) { return Tilemap_PointPlace(x, y, h, nullptr); }};
  SetReal(r, RunTargets(target, q, true) ? 1 : 0);
}

void F_PositionEmpty(RValue& r, CInstance*, CInstance*, int, RValue* a) {
  SetReal(r, Command_PositionMeeting(F(a, 0), F(a, 1), kTargetAll) ? 0 : 1);
}

// ---- places ----

void F_InstancePlace(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const RValue hit = Collision_InstancePlaceTarget(self, F(a, 0), F(a, 1), a[2]);
  RValue_Free(&r);
  if (IsNumber(hit) && Arg_GetInt32(&hit, 0) == -1) {
    RValue_ConstructFromReal(&r, kNoOne);
    return;
  }
  RValue_CopyInto(&r, &hit);
}

void F_InstancePlaceList(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const float x = F(a, 0), y = F(a, 1);
  Listed(
      r, a, 2, 3, x, y,
      "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n",
      [=](int32_t t, CollisionHitList* l) { return Command_InstancePlace(self, x, y, t, l); },
      [=](const RValue& h, CollisionHitList* l) { return Tilemap_InstancePlace(self, x, y, h, l, true); });
}

void F_PlaceMeeting(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
  const RValue target = SelfOrOther(a[2], self, other);
  const RValue hit = Collision_InstancePlaceTarget(self, F(a, 0), F(a, 1), target);
  SetReal(r, IsNumber(hit) && Arg_GetInt32(&hit, 0) == -1 ? 0 : 1);
}

void F_PlaceEmpty(RValue& r, CInstance* self, CInstance*, int argc, RValue* a) {
  if (argc == 3) {
    const RValue hit = Collision_InstancePlaceTarget(self, F(a, 0), F(a, 1), a[2]);
    SetReal(r, IsNumber(hit) && Arg_GetInt32(&hit, 0) == -1 ? 1 : 0);
    return;
  }
  SetReal(r, Command_PlaceEmpty(self, F(a, 0), F(a, 1), kTargetAll) ? 1 : 0);
}

void F_PlaceFree(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  SetReal(r, Command_PlaceFree(self, F(a, 0), F(a, 1)) ? 1 : 0);
}

void F_PlaceSnapped(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const double h = Arg_GetReal(a, 0), v = Arg_GetReal(a, 1);
  SetReal(r, Collision_IsInstance(self) && Collision_PlaceSnapped(self->x, self->y, h, v) ? 1 : 0);
}

// ---- distances ----

void F_DistanceToPoint(RValue& r, CInstance* self, CInstance*, int, RValue* a) {
  const double x = Arg_GetReal(a, 0), y = Arg_GetReal(a, 1);
  SetReal(r, Collision_IsInstance(self) ? Collision_DistanceToPoint(self, x, y) : 0);
}

void F_DistanceToObject(RValue& r, CInstance* self, CInstance* other, int, RValue* a) {
  const int32_t target = Arg_GetInt32(a, 0);
  SetReal(r, Collision_IsInstance(self) ? Collision_DistanceToObject(self, other, target) : 1000000.0);
}

}  // namespace

RValue Collision_InstancePlaceTarget(CInstance* self, float x, float y, const RValue& target) {
  RValue found(-1.0);
  TargetQuery q{"Collision test being called with handle that isn't a tilemap, instance or object %d\n",
                [&](int32_t t) {
                  CInstance* hit = Command_InstancePlace(self, x, y, t, nullptr);
                  if (hit) RValue_ConstructRefTyped(&found, REF_INSTANCE, hit->id);
                  return hit != nullptr;
                },
                [&](const RValue& h) {
                  const bool hit =
                      Collision_IsInstance(self) && Tilemap_InstancePlace(self, x, y, h, nullptr, true);
                  if (hit) RValue_ConstructRefTyped(&found, REF_BACKGROUND, h.i32);
                  return hit;
                }};
  RunTargets(target, q, true);
  return found;
}

bool Collision_PlaceSnapped(double x, double y, double h, double v) {
  auto off = [](double p, double snap) {
    const double cells = std::nearbyint(p / snap);
    const double whole = cells >= -2147483648.0 && cells <= 2147483647.0 ? cells : 0;
    return std::fabs(p - static_cast<int32_t>(whole) * snap) >= 0.001;
  };
  if (h > 0 && off(x, h)) return false;
  if (v > 0 && off(y, v)) return false;
  return true;
}

double Collision_DistanceToObject(CInstance* self, CInstance* other, int32_t target) {
  double best = 1000000.0;
  InstanceIterator it;
  InstanceIterator_Begin(&it, target, self, other, false);
  for (KKObjectBase* o = InstanceIterator_Current(&it); o;
       InstanceIterator_Next(&it), o = InstanceIterator_Current(&it)) {
    if (o->objectKind != OBJECT_KIND_INSTANCE) continue;
    auto* p = static_cast<CInstance*>(o);
    if (p->OutOfPlay()) continue;
    double d = 1000000.0;
    if (p != self) {
      if (self->Has(INSTANCE_BBOX_DIRTY)) self->ComputeBoundingBox(true);
      if (p->Has(INSTANCE_BBOX_DIRTY)) p->ComputeBoundingBox(true);
      d = Collision_BoxDistance(self, p);
    }
    if (d < best) best = d;
  }
  return best;
}

void CollisionBuiltins_Register() {
  Code_Function_Add("place_free", F_PlaceFree, 2);
  Code_Function_Add("place_empty", F_PlaceEmpty, 2);
  Code_Function_Add("place_meeting", F_PlaceMeeting, 3);
  Code_Function_Add("place_snapped", F_PlaceSnapped, 2);
  Code_Function_Add("distance_to_point", F_DistanceToPoint, 2);
  Code_Function_Add("distance_to_object", F_DistanceToObject, 1);
  Code_Function_Add("collision_point", F_CollisionPoint, 5);
  Code_Function_Add("collision_point_list", F_CollisionPointList, 7);
  Code_Function_Add("collision_rectangle", F_CollisionRectangle, 7);
  Code_Function_Add("collision_rectangle_list", F_CollisionRectangleList, 9);
  Code_Function_Add("collision_circle", F_CollisionCircle, 6);
  Code_Function_Add("collision_circle_list", F_CollisionCircleList, 8);
  Code_Function_Add("collision_ellipse", F_CollisionEllipse, 7);
  Code_Function_Add("collision_ellipse_list", F_CollisionEllipseList, 9);
  Code_Function_Add("collision_line", F_CollisionLine, 7);
  Code_Function_Add("collision_line_list", F_CollisionLineList, 9);
  Code_Function_Add("instance_position", F_InstancePosition, 3);
  Code_Function_Add("instance_position_list", F_InstancePositionList, 5);
  Code_Function_Add("instance_place", F_InstancePlace, 3);
  Code_Function_Add("instance_place_list", F_InstancePlaceList, 5);
  Code_Function_Add("position_empty", F_PositionEmpty, 2);
  Code_Function_Add("position_meeting", F_PositionMeeting, 3);
}
