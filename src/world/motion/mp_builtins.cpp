// The motion-planning builtins: the grid table's mp_grid_ builtins and the
// linear and potential planners acting on self through its setters and the
// place tests.
#include "world/motion/mp_builtins.h"

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "draw/graphics/primitives.h"
#include "world/instance.h"
#include "world/motion/motion.h"
#include "world/motion/motion_grid.h"
#include "world/motion/motion_planner.h"
#include "world/motion/mp_grid_ds.h"
#include "world/motion/path_table.h"
#include "world/object_lists.h"

namespace {

constexpr int32_t kAllInstances = -3;
constexpr int32_t kRotatedRectangle = 2;

// The planners' view of an instance: its setters, and the obstacle test of
// the planner's target (all instances, or solid ones without checkall; for
// another target, any instance of it).
class InstancePlanBody : public MotionPlanBody {
 public:
  InstancePlanBody(CInstance* self, int32_t target, bool checkall)
      : self_(self), target_(target), checkall_(checkall) {}
  float X() const override { return self_->x; }
  float Y() const override { return self_->y; }
  float Direction() const override { return self_->direction; }
  void SetPosition(float x, float y) override { self_->SetPosition(x, y); }
  void SetDirection(float degrees) override { self_->SetDirection(degrees); }
  bool IsFree(float x, float y) override {
    if (target_ == kAllInstances)
      return checkall_ ? Motion_PlaceEmpty(self_, x, y) : Motion_PlaceFree(self_, x, y);
    return !Motion_PlaceMeeting(self_, x, y, target_);
  }

 private:
  CInstance* self_;
  int32_t target_;
  bool checkall_;
};

bool SelfIsInstance(CInstance* self) {
  KKObjectBase* object = AsObject(self);
  return object && object->objectKind == OBJECT_KIND_INSTANCE;
}

void SetBool(RValue& result, bool b) {
  RValue_AssignBool(&result, b);
}

// The path of the _path builtins, or null after the report.
CPath* TargetPath(int32_t index) {
  CPath* path = Path_Get(index);
  if (!path) Error_Report("Trying to assign to a non-existing path.");
  return path;
}

void F_GridCreate(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t a[6];
  for (int32_t i = 0; i < 6; ++i) a[i] = Arg_GetInt32(args, i);
  RValue_AssignReal(&result, MPGrid_Create(a[0], a[1], a[2], a[3], a[4], a[5]));
}

void F_GridDestroy(RValue&, CInstance*, CInstance*, int, RValue* args) {
  MPGrid_Destroy(Arg_GetInt32(args, 0));
}

void F_GridClearAll(RValue&, CInstance*, CInstance*, int, RValue* args) {
  MPGrid_ClearAll(Arg_GetInt32(args, 0));
}

template <bool Add>
void F_GridCell(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t id = Arg_GetInt32(args, 0), h = Arg_GetInt32(args, 1), v = Arg_GetInt32(args, 2);
  if (Add) {
    MPGrid_AddCell(id, h, v);
  } else {
    MPGrid_ClearCell(id, h, v);
  }
}

void F_GridGetCell(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t id = Arg_GetInt32(args, 0), h = Arg_GetInt32(args, 1), v = Arg_GetInt32(args, 2);
  RValue_AssignReal(&result, MPGrid_GetCell(id, h, v));
}

template <bool Add>
void F_GridRectangle(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t a[5];
  for (int32_t i = 0; i < 5; ++i) a[i] = Arg_GetInt32(args, i);
  if (Add) {
    MPGrid_AddRectangle(a[0], a[1], a[2], a[3], a[4]);
  } else {
    MPGrid_ClearRectangle(a[0], a[1], a[2], a[3], a[4]);
  }
}

bool NeedsPreciseTest(CInstance* i, bool precise) {
  if (precise) return true;
  SpriteInfo info;
  return i->mask_index < 0 && Sprite_GetInfo(i->sprite_index, &info) &&
         info.collisionKind == kRotatedRectangle;
}

void AddInstance(CGrid* g, CInstance* i, bool precise) {
  if (i->Has(INSTANCE_BBOX_DIRTY)) i->ComputeBoundingBox(true);
  g->AddBox(i->bbox_left, i->bbox_top, i->bbox_right, i->bbox_bottom, Motion_IntegerBounds(),
            NeedsPreciseTest(i, precise), [&](float x1, float y1, float x2, float y2) {
              return Motion_CollisionRectangle(i, x1, y1, x2, y2);
            });
}

void F_GridAddInstances(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  MPGrid_AddInstance(Arg_GetInt32(args, 0), Arg_GetInt32(args, 1), Arg_GetBool(args, 2), self, other);
}

void F_GridPath(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t a[6];
  for (int32_t i = 0; i < 6; ++i) a[i] = Arg_GetInt32(args, i);
  bool diag = Arg_GetBool(args, 6);
  SetBool(result, false);
  SetBool(result, MPGrid_Path(a[0], a[1], a[2], a[3], a[4], a[5], diag));
}

void F_GridDraw(RValue&, CInstance*, CInstance*, int, RValue* args) {
  MPGrid_Draw(Arg_GetInt32(args, 0));
}

}  // namespace

// ---- The grid back ends: an id naming no grid does nothing ----

void MPGrid_ClearAll(int32_t id) {
  if (CGrid* g = MPGrid_Get(id)) g->ClearAll();
}

void MPGrid_AddCell(int32_t id, int32_t h, int32_t v) {
  if (CGrid* g = MPGrid_Get(id)) g->AddCell(h, v);
}

void MPGrid_ClearCell(int32_t id, int32_t h, int32_t v) {
  if (CGrid* g = MPGrid_Get(id)) g->ClearCell(h, v);
}

int32_t MPGrid_GetCell(int32_t id, int32_t h, int32_t v) {
  CGrid* g = MPGrid_Get(id);
  return g ? g->GetCell(h, v) : -1;
}

void MPGrid_AddRectangle(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (CGrid* g = MPGrid_Get(id)) g->AddRectangle(left, top, right, bottom);
}

void MPGrid_ClearRectangle(int32_t id, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (CGrid* g = MPGrid_Get(id)) g->ClearRectangle(left, top, right, bottom);
}

void MPGrid_AddInstance(int32_t id, int32_t object, bool precise, CInstance* self, CInstance* other) {
  CGrid* g = MPGrid_Get(id);
  if (!g) return;
  InstanceIterator it;
  InstanceIterator_Begin(&it, object, AsObject(self), AsObject(other), false);
  for (KKObjectBase* o; (o = InstanceIterator_Current(&it)) != nullptr; InstanceIterator_Next(&it)) {
    if (o->objectKind != OBJECT_KIND_INSTANCE) continue;
    auto* i = static_cast<CInstance*>(o);
    if (!i->OutOfPlay()) AddInstance(g, i, precise);
  }
}

bool MPGrid_Path(int32_t id, int32_t path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal,
                 bool diagonal) {
  CGrid* g = MPGrid_Get(id);
  CPath* p = TargetPath(path);
  return p && g && g->ComputePath(*p, xstart, ystart, xgoal, ygoal, diagonal);
}

void MPGrid_Draw(int32_t id) {
  CGrid* g = MPGrid_Get(id);
  if (!g) return;
  // Blocked cells red, free ones green, as filled rectangles.
  g->ForEachCellRect([](float x1, float y1, float x2, float y2, bool blocked) {
    const uint32_t colour = blocked ? 255u : 0x8000u;
    GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
  });
}

namespace {

// Registered with one argument, it reads two: the grid and the ds_grid.
void F_GridToDsGrid(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t grid = Arg_GetInt32(args, 0);
  MPGrid_ToDsGrid(grid, Arg_RefIndex(args, 1, REF_DS_GRID, true));
}

// The last argument is checkall (a flag) or, for the _object forms, the
// object as the target with checkall on.
template <bool Object>
InstancePlanBody BodyOf(CInstance* self, const RValue* args, int32_t at) {
  if (Object) return InstancePlanBody(self, Arg_GetInt32(args, at), true);
  return InstancePlanBody(self, kAllInstances, Arg_GetBool(args, at));
}

template <bool Object, bool (*Step)(MotionPlanBody&, float, float, float)>
void F_PlannerStep(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), step = Arg_GetFloat(args, 2);
  InstancePlanBody body = BodyOf<Object>(self, args, 3);
  SetBool(result, false);
  if (SelfIsInstance(self)) SetBool(result, Step(body, x, y, step));
}

template <bool Object>
void F_LinearPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
  InstancePlanBody body = BodyOf<Object>(self, args, 4);
  SetBool(result, false);
  CPath* path = TargetPath(index);
  if (path && SelfIsInstance(self)) SetBool(result, MP_LinearPath(body, *path, x, y, step));
}

template <bool Object>
void F_PotentialPath(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  float x = Arg_GetFloat(args, 1), y = Arg_GetFloat(args, 2), step = Arg_GetFloat(args, 3);
  float factor = Arg_GetFloat(args, 4);
  InstancePlanBody body = BodyOf<Object>(self, args, 5);
  SetBool(result, false);
  CPath* path = TargetPath(index);
  if (path && SelfIsInstance(self)) SetBool(result, MP_PotentialPath(body, *path, x, y, step, factor));
}

void F_PotentialSettings(RValue&, CInstance*, CInstance*, int, RValue* args) {
  float maxrot = Arg_GetFloat(args, 0), rotstep = Arg_GetFloat(args, 1), ahead = Arg_GetFloat(args, 2);
  MP_PotentialSettings(maxrot, rotstep, ahead, Arg_GetBool(args, 3));
}

}  // namespace

void MPBuiltins_Register() {
  Code_Function_Add("mp_grid_create", F_GridCreate, 6);
  Code_Function_Add("mp_grid_destroy", F_GridDestroy, 1);
  Code_Function_Add("mp_grid_clear_all", F_GridClearAll, 1);
  Code_Function_Add("mp_grid_clear_cell", F_GridCell<false>, 3);
  Code_Function_Add("mp_grid_add_cell", F_GridCell<true>, 3);
  Code_Function_Add("mp_grid_get_cell", F_GridGetCell, 3);
  Code_Function_Add("mp_grid_clear_rectangle", F_GridRectangle<false>, 5);
  Code_Function_Add("mp_grid_add_rectangle", F_GridRectangle<true>, 5);
  Code_Function_Add("mp_grid_add_instances", F_GridAddInstances, 3);
  Code_Function_Add("mp_grid_path", F_GridPath, 7);
  Code_Function_Add("mp_grid_draw", F_GridDraw, 1);
  Code_Function_Add("mp_grid_to_ds_grid", F_GridToDsGrid, 1);
  Code_Function_Add("mp_linear_step", F_PlannerStep<false, MP_LinearStep>, 4);
  Code_Function_Add("mp_linear_step_object", F_PlannerStep<true, MP_LinearStep>, 4);
  Code_Function_Add("mp_linear_path", F_LinearPath<false>, 5);
  Code_Function_Add("mp_linear_path_object", F_LinearPath<true>, 5);
  Code_Function_Add("mp_potential_step", F_PlannerStep<false, MP_PotentialStep>, 4);
  Code_Function_Add("mp_potential_step_object", F_PlannerStep<true, MP_PotentialStep>, 4);
  Code_Function_Add("mp_potential_path", F_PotentialPath<false>, 6);
  Code_Function_Add("mp_potential_path_object", F_PotentialPath<true>, 6);
  Code_Function_Add("mp_potential_settings", F_PotentialSettings, 4);
}
