// The motion-planning builtins acting on instances and the grid table.
#include "core/objects/method_value.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_registry.h"
#include "motion_env.h"
#include "world/motion/motion_grid.h"
#include "world/motion/motion_planner.h"
#include "world/motion/mp_grid_ds.h"
#include "world/motion/path_table.h"

namespace {

class MPBuiltins : public MotionTest {
 protected:
  void SetUp() override {
    MotionTest::SetUp();
    Load({Obj("a"), Obj("b")});
  }
  void TearDown() override {
    MPGrid_FreeAll();
    MotionTest::TearDown();
  }
  double Num(const char* name, std::initializer_list<RValue> args, CInstance* self = nullptr) {
    RValue r = Call(name, args, self);
    return r.Kind() == VALUE_BOOL ? (r.real != 0 ? 1 : 0) : r.real;
  }
  std::vector<std::pair<float, float>> Points(int32_t path) {
    std::vector<std::pair<float, float>> out;
    const CPath* p = Path_Get(path);
    for (int k = 0; k < p->GetNumberOfPoints(); ++k) out.push_back({p->GetPoint(k).x, p->GetPoint(k).y});
    return out;
  }
};

TEST_F(MPBuiltins, CreateRefusesBadSizesWithMinusOne) {
  struct Case {
    int h, v, w, hgt;
    bool ok;
  };
  const Case cases[] = {
      {5, 1, 32, 32, true}, {0, 1, 32, 32, false}, {5, 1, -1, 32, false}, {70000, 70000, 1, 1, false}};
  for (const Case& c : cases) {
    double id =
        Num("mp_grid_create", {RValue(0), RValue(0), RValue(c.h), RValue(c.v), RValue(c.w), RValue(c.hgt)});
    EXPECT_EQ(id >= 0, c.ok) << c.h << "x" << c.v;
    if (!c.ok) {
      EXPECT_EQ(id, -1);
    }
  }
  EXPECT_EQ(Num("mp_grid_get_cell", {RValue(9), RValue(0), RValue(0)}), -1);
}

TEST_F(MPBuiltins, CorridorRouteThroughCellCentresAndCellsStayClean) {
  int32_t g = static_cast<int32_t>(
      Num("mp_grid_create", {RValue(0), RValue(0), RValue(5), RValue(1), RValue(32), RValue(32)}));
  int32_t p = static_cast<int32_t>(Num("path_add", {}));
  EXPECT_EQ(Num("mp_grid_path",
                {RValue(g), RValue(p), RValue(3), RValue(4), RValue(140), RValue(20), RValue(false)}),
            1);
  EXPECT_EQ(Points(p),
            (std::vector<std::pair<float, float>>{{3, 4}, {48, 16}, {80, 16}, {112, 16}, {140, 20}}));
  for (int h = 0; h < 5; ++h) EXPECT_EQ(Num("mp_grid_get_cell", {RValue(g), RValue(h), RValue(0)}), 0);
  Call("mp_grid_add_cell", {RValue(g), RValue(2), RValue(0)});
  EXPECT_EQ(Num("mp_grid_get_cell", {RValue(g), RValue(2), RValue(0)}), -1);
  EXPECT_EQ(Num("mp_grid_path",
                {RValue(g), RValue(p), RValue(3), RValue(4), RValue(140), RValue(20), RValue(true)}),
            0);
  EXPECT_EQ(Points(p).size(), 5u);  // left as it was
  EXPECT_EQ(ErrorOf([&] {
              Call("mp_grid_path",
                   {RValue(g), RValue(77), RValue(0), RValue(0), RValue(1), RValue(1), RValue(false)});
            }),
            "Trying to assign to a non-existing path.");
}

TEST_F(MPBuiltins, AddInstancesBlocksTheCellsUnderLiveBoxes) {
  int32_t g = static_cast<int32_t>(
      Num("mp_grid_create", {RValue(0), RValue(0), RValue(4), RValue(4), RValue(10), RValue(10)}));
  TestSpriteInfo(0, SpriteInfo{1, 0, 0, 8, 8, 0, 0});
  auto boxed = [&](int32_t object, float l, float t, float r, float b) {
    CInstance* i = room_->Add(object, l, t);
    i->sprite_index = 0;
    i->bbox_left = l, i->bbox_top = t, i->bbox_right = r, i->bbox_bottom = b;
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    return i;
  };
  boxed(0, 10, 10, 20, 20);  // edges exactly on cell borders: cells (1..1, 1..1)
  CInstance* gone = boxed(0, 30, 30, 39, 39);
  gone->instanceFlags |= INSTANCE_DELETED;
  boxed(1, 0, 30, 5, 35);  // another object
  Call("mp_grid_add_instances", {RValue(g), RValue(0), RValue(false)});
  std::vector<int> blocked;
  for (int h = 0; h < 4; ++h)
    for (int v = 0; v < 4; ++v)
      if (Num("mp_grid_get_cell", {RValue(g), RValue(h), RValue(v)}) == -1) blocked.push_back(h * 4 + v);
  EXPECT_EQ(blocked, (std::vector<int>{1 * 4 + 1}));
}

TEST_F(MPBuiltins, LinearStepReportsTheGoalEvenWhenItIsOccupied) {
  CInstance* i = room_->Add(0, 0, 0);
  Wall({2, -1, 4, 1});
  EXPECT_EQ(Num("mp_linear_step", {RValue(3.0), RValue(0.0), RValue(5.0), RValue(true)}, i), 1);
  EXPECT_FLOAT_EQ(i->x, 0);
  EXPECT_EQ(Num("mp_linear_step", {RValue(0.0), RValue(10.0), RValue(4.0), RValue(true)}, i), 0);
  EXPECT_FLOAT_EQ(i->y, 4);
  EXPECT_FLOAT_EQ(i->direction, 270);
}

TEST_F(MPBuiltins, PathPlannersRestoreTheInstance) {
  CInstance* i = room_->Add(0, 0, 0);
  i->SetDirection(45);
  int32_t p = static_cast<int32_t>(Num("path_add", {}));
  EXPECT_EQ(Num("mp_linear_path", {RValue(p), RValue(10.0), RValue(0.0), RValue(4.0), RValue(false)}, i), 1);
  EXPECT_EQ(Points(p), (std::vector<std::pair<float, float>>{{0, 0}, {4, 0}, {8, 0}, {10, 0}}));
  EXPECT_FLOAT_EQ(i->x, 0);
  EXPECT_FLOAT_EQ(i->direction, 45);
  EXPECT_EQ(Num("mp_potential_path",
                {RValue(p), RValue(10.0), RValue(0.0), RValue(4.0), RValue(0.5), RValue(false)}, i),
            0);
  EXPECT_EQ(Points(p).size(), 4u);
  EXPECT_EQ(
      ErrorOf([&] {
        Call("mp_linear_path_object", {RValue(99), RValue(1.0), RValue(1.0), RValue(1.0), RValue(0)}, i);
      }),
      "Trying to assign to a non-existing path.");
}

TEST_F(MPBuiltins, PotentialStepSteersAroundAnObstacleOfTheObject) {
  CInstance* i = room_->Add(0, 0, 0);
  Wall({3, -2, 30, 2}, 1);  // ahead within the look-ahead of 3 steps
  EXPECT_EQ(Num("mp_potential_step_object", {RValue(100.0), RValue(0.0), RValue(2.0), RValue(1)}, i), 0);
  // Clockwise is tried first: at -20 degrees the point's pixel three steps
  // ahead (y 2.05) still covers the wall's last row, at -30 it is clear.
  EXPECT_FLOAT_EQ(i->direction, 330);
  EXPECT_GT(i->y, 0.5f);
  // Blocked everywhere within the largest turn: it turns on the spot, by
  // the largest turn.
  Wall({-30, -30, 30, 30});
  Call("mp_potential_step", {RValue(100.0), RValue(0.0), RValue(2.0), RValue(false)}, i);
  EXPECT_FLOAT_EQ(i->direction, 0);
  Call("mp_potential_settings", {RValue(0.0), RValue(0.0), RValue(0.0), RValue(false)});
  EXPECT_EQ(MP_GetPotentialSettings().maxrot, 1);
  Call("mp_potential_settings", {RValue(30.0), RValue(10.0), RValue(3.0), RValue(true)});
}

}  // namespace

namespace {

// The ds_grids are the real ones: ds_ is a 3 x 2 grid of the table.
class MPGridDs : public MPBuiltins {
 protected:
  void SetUp() override {
    MPBuiltins::SetUp();
    MPGrid_RegisterDsBuiltin();
    ds_ = DsGrid_New(3, 2);
  }
  void TearDown() override {
    DS_FreeAll();
    MPBuiltins::TearDown();
  }
  int32_t Grid(int h, int v) {
    return static_cast<int32_t>(
        Num("mp_grid_create", {RValue(0), RValue(0), RValue(h), RValue(v), RValue(8), RValue(8)}));
  }
  CDS_Grid& Ds() const { return *DsTable_Grids().At(ds_); }
  void SetCell(int32_t h, int32_t v, double value) const {
    RValue r(value);
    Ds().Set(h, v, &r);
  }

  int32_t ds_ = -1;
};

TEST_F(MPGridDs, CopiesBothWaysWhenTheSizesAgree) {
  int32_t g = Grid(3, 2);
  Call("mp_grid_add_cell", {RValue(g), RValue(2), RValue(1)});
  Call("mp_grid_to_ds_grid", {RValue(g), RValue(ds_)});
  EXPECT_EQ(Ds().Get(2, 1)->real, -1);
  EXPECT_EQ(Ds().Get(0, 0)->real, 0);
  SetCell(0, 1, 7);
  SetCell(2, 1, 0);
  EXPECT_EQ(ErrorOf([&] { Call("ds_grid_to_mp_grid", {RValue(ds_), RValue(g)}); }), "");
  EXPECT_EQ(MPGrid_Get(g)->GetCell(0, 1), -1);
  EXPECT_EQ(MPGrid_Get(g)->GetCell(2, 1), 0);
}

// The callback sees the value and the cell, row by row.
std::vector<std::vector<double>>* g_seen = nullptr;
RValue& BlockOdd(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  std::vector<double> call;
  for (int k = 0; k < argc; ++k) call.push_back(args[k]->real);
  g_seen->push_back(call);
  RValue_AssignBool(&result, static_cast<int>(args[0]->real) % 2 == 1);
  return result;
}

TEST_F(MPGridDs, CallbackDecidesEachCell) {
  int32_t g = Grid(3, 2);
  for (int h = 0; h < 3; ++h)
    for (int v = 0; v < 2; ++v) SetCell(h, v, h + 3 * v);
  std::vector<std::vector<double>> seen;
  g_seen = &seen;
  RValue method;
  Method_CreateValue(&method, BlockOdd, nullptr);
  MPGrid_FromDsGrid(g, ds_, &method, nullptr, nullptr);
  g_seen = nullptr;
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[1], (std::vector<double>{1, 1, 0}));  // value, h, v: h runs inside
  EXPECT_EQ(seen[3], (std::vector<double>{3, 0, 1}));
  EXPECT_EQ(MPGrid_Get(g)->GetCell(1, 0), -1);
  EXPECT_EQ(MPGrid_Get(g)->GetCell(2, 0), 0);
  EXPECT_EQ(MPGrid_Get(g)->GetCell(0, 1), -1);
}

TEST_F(MPGridDs, Messages) {
  int32_t g = Grid(3, 3);
  EXPECT_EQ(ErrorOf([&] {
              Call("mp_grid_to_ds_grid", {RValue(g), RValue(ds_ + 1)});
            }),
            "Invalid source or destination grid");
  EXPECT_EQ(ErrorOf([&] {
              Call("mp_grid_to_ds_grid", {RValue(g), RValue(ds_)});
            }),
            "Error, grid sizes do not match (mp_grid_to_ds_grid) ");
  EXPECT_EQ(ErrorOf([&] {
              Call("ds_grid_to_mp_grid", {RValue(ds_), RValue(g + 1)});
            }),
            "ds_grid_to_mp_grid :: Invalid source or destination grid");
  EXPECT_EQ(ErrorOf([&] { MPGrid_FromDsGrid(g, ds_ + 1, nullptr, nullptr, nullptr); }),
            "ds_grid_to_mp_grid :: Invalid source or destination grid");
  EXPECT_EQ(ErrorOf([&] { MPGrid_FromDsGrid(g, ds_, nullptr, nullptr, nullptr); }),
            "ds_grid_to_mp_grid :: Error, grid sizes do not match");
}

}  // namespace
