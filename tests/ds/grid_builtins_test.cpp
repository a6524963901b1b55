// The ds_grid builtins over their arguments, both bodies of ds_grid_set and
// ds_grid_get, and the compiled scripts' grid and stack fast paths.
#include <string>

#include "core/code/runner_globals.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_script_access.h"
#include "ds/collections/ds_stack.h"
#include "ds_env.h"

namespace {

class GridBuiltins : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    DsTest_RegisterBuiltins();
  }
  void TearDown() override {
    SetChecked(true);
    DsTest::TearDown();
  }
  static void SetChecked(bool checked) {
    Runner_CheckedMode() = checked;
    DsGrid_RegisterAccessors(checked);
  }
  static std::string Error(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { CallBuiltin(name, args); });
  }
  static double Num(const char* name, std::initializer_list<RValue> args) {
    RValue r = CallBuiltin(name, args);
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.real;
  }
  // A w x h grid whose cell (x, y) holds 10 * x + y.
  static RValue Numbered(int w, int h) {
    RValue g = CallBuiltin("ds_grid_create", {Real(w), Real(h)});
    for (int x = 0; x < w; ++x) {
      for (int y = 0; y < h; ++y) CallBuiltin("ds_grid_set", {g, Real(x), Real(y), Real(10 * x + y)});
    }
    return g;
  }
  static double At(const RValue& g, int x, int y) { return Num("ds_grid_get", {g, Real(x), Real(y)}); }
};

TEST_F(GridBuiltins, CreateSizesAndHandles) {
  RValue g = CallBuiltin("ds_grid_create", {Real(3), Real(4)});
  EXPECT_EQ(g.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(g.i64 >> 32), 0x02000004u);
  EXPECT_EQ(Num("ds_grid_width", {g}), 3);
  EXPECT_EQ(Num("ds_grid_height", {g}), 4);
  EXPECT_EQ(At(g, 2, 3), 0);
  CallBuiltin("ds_grid_resize", {g, Real(2), Real(5)});
  EXPECT_EQ(Num("ds_grid_height", {g}), 5);

  // Sizes no grid may have raise, and make no grid.
  int32_t maxIndex = 0, length = 0;
  int32_t live = DsGrid_CountInUse(&maxIndex, &length);
  for (auto [w, h] : {std::pair{-1, 2}, {2, -1}, {100000, 100000}}) {
    EXPECT_EQ(Error("ds_grid_create", {Real(w), Real(h)}),
              "ds_grid_create: Illegal size " + std::to_string(w) + " x " + std::to_string(h));
  }
  EXPECT_EQ(DsGrid_CountInUse(&maxIndex, &length), live);
  RValue empty = CallBuiltin("ds_grid_create", {Real(0), Real(0)});
  EXPECT_EQ(Num("ds_grid_width", {empty}), 0);

  CallBuiltin("ds_grid_destroy", {g});
  EXPECT_EQ(Error("ds_grid_width", {g}), "ds_grid_width argument 1 invalid reference to (ds_grid)");
  EXPECT_EQ(Error("ds_grid_destroy", {g}), "ds_grid_destroy argument 1 invalid reference to (ds_grid)");
  RValue list = CallBuiltin("ds_list_create");
  EXPECT_NE(Error("ds_grid_get", {list, Real(0), Real(0)}), "");
  CallBuiltin("ds_list_destroy", {list});
}

TEST_F(GridBuiltins, SetAndGetOutsideTheGridPrintAndChangeNothing) {
  RValue g = Numbered(2, 2);
  CapturedConsole console;
  CallBuiltin("ds_grid_set", {g, Real(-1), Real(0), Real(5)});
  EXPECT_EQ(CallBuiltin("ds_grid_get", {g, Real(2), Real(0)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(CallBuiltin("ds_grid_set_pre", {g, Real(0), Real(2), Real(5)}).Kind(), VALUE_UNDEFINED);
  CallBuiltin("ds_grid_add", {g, Real(5), Real(5), Real(1)});
  EXPECT_EQ(console.Text(),
            "Grid 0, index out of bounds writing [-1,0] - size is [2,2]\n"
            "Grid 0, index out of bounds reading [2,0] - size is [2,2]\n"
            "Grid 0, index out of bounds writing [0,2] - size is [2,2]\n"
            "Grid 0, index out of bounds writing [5,5] - size is [2,2]\n");
  EXPECT_EQ(Num("ds_grid_get_sum", {g, Real(0), Real(0), Real(1), Real(1)}), 0 + 1 + 10 + 11);
}

TEST_F(GridBuiltins, PreAndPostResults) {
  RValue g = CallBuiltin("ds_grid_create", {Real(2), Real(2)});
  CallBuiltin("ds_grid_set", {g, Real(1), Real(1), Real(2)});
  EXPECT_EQ(Num("ds_grid_set_post", {g, Real(1), Real(1), Real(5)}), 2);
  EXPECT_EQ(At(g, 1, 1), 5);
  EXPECT_EQ(Num("ds_grid_set_pre", {g, Real(1), Real(1), Real(7)}), 7);
  EXPECT_EQ(CallBuiltin("ds_grid_set", {g, Real(0), Real(0), Real(1)}).Kind(), VALUE_UNDEFINED);
}

TEST_F(GridBuiltins, RegionsAndDisksClipAndTakeCornersInEitherOrder) {
  RValue a = CallBuiltin("ds_grid_create", {Real(4), Real(4)});
  RValue b = CallBuiltin("ds_grid_create", {Real(4), Real(4)});
  CallBuiltin("ds_grid_set_region", {a, Real(5), Real(5), Real(-3), Real(1), Real(1)});
  CallBuiltin("ds_grid_set_region", {b, Real(-3), Real(1), Real(5), Real(5), Real(1)});
  EXPECT_EQ(Num("ds_grid_get_sum", {a, Real(0), Real(0), Real(3), Real(3)}), 12);
  EXPECT_EQ(CallBuiltin("ds_grid_write", {a}).Text(), std::string(CallBuiltin("ds_grid_write", {b}).Text()));
  CallBuiltin("ds_grid_add_region", {a, Real(0), Real(0), Real(0), Real(3), Real(2)});
  CallBuiltin("ds_grid_multiply_region", {a, Real(0), Real(0), Real(0), Real(3), Real(10)});
  EXPECT_EQ(At(a, 0, 0), 20);
  EXPECT_EQ(At(a, 0, 1), 30);

  RValue d = CallBuiltin("ds_grid_create", {Real(3), Real(3)});
  CallBuiltin("ds_grid_set_disk", {d, Real(0), Real(0), Real(1), Real(1)});
  EXPECT_EQ(Num("ds_grid_get_disk_sum", {d, Real(0), Real(0), Real(5)}), 3);  // (0,0), (1,0), (0,1)
  CallBuiltin("ds_grid_add_disk", {d, Real(0), Real(0), Real(0), Real(4)});
  CallBuiltin("ds_grid_multiply_disk", {d, Real(0), Real(0), Real(0), Real(2)});
  EXPECT_EQ(At(d, 0, 0), 10);
  EXPECT_EQ(Num("ds_grid_get_disk_max", {d, Real(1), Real(1), Real(2)}), 10);
  EXPECT_EQ(Num("ds_grid_get_disk_min", {d, Real(1), Real(1), Real(2)}), 0);
  EXPECT_EQ(Num("ds_grid_get_disk_mean", {d, Real(0), Real(0), Real(1)}), 4);
  EXPECT_EQ(Num("ds_grid_value_disk_exists", {d, Real(0), Real(0), Real(1), Real(1)}), 1);
  EXPECT_EQ(Num("ds_grid_value_disk_x", {d, Real(0), Real(0), Real(1), Real(1)}), 0);
  EXPECT_EQ(Num("ds_grid_value_disk_y", {d, Real(0), Real(0), Real(1), Real(1)}), 1);
  EXPECT_EQ(Num("ds_grid_value_disk_x", {d, Real(0), Real(0), Real(1), Real(99)}), -1);
}

TEST_F(GridBuiltins, StatisticsSearchesAndStrings) {
  RValue g = Numbered(3, 2);
  EXPECT_EQ(Num("ds_grid_get_max", {g, Real(0), Real(0), Real(2), Real(1)}), 21);
  EXPECT_EQ(Num("ds_grid_get_min", {g, Real(2), Real(1), Real(0), Real(0)}), 0);
  EXPECT_EQ(Num("ds_grid_get_mean", {g, Real(0), Real(0), Real(2), Real(0)}), 10);
  EXPECT_EQ(Num("ds_grid_value_exists", {g, Real(0), Real(0), Real(2), Real(1), Real(11)}), 1);
  EXPECT_EQ(Num("ds_grid_value_x", {g, Real(0), Real(0), Real(2), Real(1), Real(11)}), 1);
  EXPECT_EQ(Num("ds_grid_value_y", {g, Real(0), Real(0), Real(2), Real(1), Real(11)}), 1);
  EXPECT_EQ(Num("ds_grid_value_x", {g, Real(0), Real(0), Real(2), Real(1), Real(99)}), -1);
  EXPECT_EQ(Num("ds_grid_value_exists", {g, Real(0), Real(0), Real(2), Real(1), Real(99)}), 0);

  CallBuiltin("ds_grid_set", {g, Real(0), Real(0), Str("a")});
  CallBuiltin("ds_grid_add", {g, Real(0), Real(0), Str("b")});
  CallBuiltin("ds_grid_multiply", {g, Real(0), Real(0), Real(3)});
  EXPECT_STREQ(CallBuiltin("ds_grid_get", {g, Real(0), Real(0)}).Text(), "ab");
  CallBuiltin("ds_grid_add", {g, Real(1), Real(0), Real(5)});
  CallBuiltin("ds_grid_multiply", {g, Real(1), Real(0), Real(2)});
  EXPECT_EQ(At(g, 1, 0), 30);

  CallBuiltin("ds_grid_clear", {g, Str("z")});
  EXPECT_STREQ(CallBuiltin("ds_grid_get", {g, Real(2), Real(1)}).Text(), "z");
}

TEST_F(GridBuiltins, GridRegionsCopySortShuffleAndText) {
  RValue g = Numbered(3, 3);
  RValue h = CallBuiltin("ds_grid_create", {Real(3), Real(3)});
  CallBuiltin("ds_grid_set_grid_region", {h, g, Real(0), Real(0), Real(1), Real(1), Real(1), Real(1)});
  EXPECT_EQ(At(h, 2, 2), 11);
  EXPECT_EQ(At(h, 0, 0), 0);
  CallBuiltin("ds_grid_add_grid_region", {h, g, Real(0), Real(0), Real(1), Real(1), Real(1), Real(1)});
  CallBuiltin("ds_grid_multiply_grid_region", {h, g, Real(2), Real(2), Real(2), Real(2), Real(2), Real(2)});
  EXPECT_EQ(At(h, 2, 2), 22 * 22);

  // Rows sorted by column 0: +1 ascending, -1 descending.
  CallBuiltin("ds_grid_sort", {g, Real(0), Bool(false)});
  EXPECT_EQ(At(g, 1, 0), 12);
  EXPECT_EQ(At(g, 1, 2), 10);
  CallBuiltin("ds_grid_sort", {g, Real(0), Bool(true)});
  EXPECT_EQ(At(g, 1, 0), 10);

  CallBuiltin("ds_grid_copy", {h, g});
  EXPECT_EQ(At(h, 2, 2), 22);
  CallBuiltin("ds_grid_shuffle", {h});
  EXPECT_EQ(Num("ds_grid_get_sum", {h, Real(0), Real(0), Real(2), Real(2)}), 99);

  RValue text = CallBuiltin("ds_grid_write", {g});
  RValue copy = CallBuiltin("ds_grid_create", {Real(1), Real(1)});
  EXPECT_EQ(CallBuiltin("ds_grid_read", {copy, text}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Num("ds_grid_width", {copy}), 3);
  EXPECT_EQ(At(copy, 2, 1), 21);
}

// Release mode rebinds ds_grid_set and ds_grid_get to bodies without the
// lines; positions outside still store nothing and read undefined, and the
// grid argument is still checked.
TEST_F(GridBuiltins, BothModesOfTheAccessors) {
  for (bool checked : {true, false}) {
    SetChecked(checked);
    RValue g = CallBuiltin("ds_grid_create", {Real(1), Real(1)});
    CallBuiltin("ds_grid_set", {g, Real(0), Real(0), Real(4)});
    EXPECT_EQ(At(g, 0, 0), 4);
    CapturedConsole console;
    CallBuiltin("ds_grid_set", {g, Real(1), Real(0), Real(9)});
    CallBuiltin("ds_grid_set", {g, Real(0), Real(-7), Real(9)});
    EXPECT_EQ(CallBuiltin("ds_grid_get", {g, Real(-1), Real(0)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin("ds_grid_get", {g, Real(0), Real(1)}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(console.Text().empty(), !checked);
    EXPECT_EQ(Num("ds_grid_get_sum", {g, Real(-5), Real(-5), Real(5), Real(5)}), 4);
    CallBuiltin("ds_grid_destroy", {g});
    EXPECT_EQ(Error("ds_grid_get", {g, Real(0), Real(0)}),
              "ds_grid_get argument 1 invalid reference to (ds_grid)");
    EXPECT_EQ(Error("ds_grid_set", {g, Real(0), Real(0), Real(1)}),
              "ds_grid_set argument 1 invalid reference to (ds_grid)");
  }
}

TEST_F(GridBuiltins, ScriptGridFastPaths) {
  int32_t g = ScriptDsGrid_Create(2, 2);
  RValue four = Real(4), out;
  for (bool checked : {true, false}) {
    Runner_CheckedMode() = checked;
    CapturedConsole main;
    TErrStreamConsole debug;
    tagIConsole* saved = DebugConsole;
    DebugConsole = &debug;
    ScriptDsGrid_Set(g, 1, 1, &four);
    EXPECT_EQ(ScriptDsGrid_Get(&out, g, 1, 1)->real, 4);
    ScriptDsGrid_Set(g, -1, 0, &four);
    ScriptDsGrid_Set(g, 0, 2, &four);
    EXPECT_EQ(ScriptDsGrid_Get(&out, g, 2, 0)->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ScriptDsGrid_Get(&out, g, -1, 0)->Kind(), VALUE_UNDEFINED);
    DebugConsole = saved;
    EXPECT_EQ(std::string(debug.Text()), checked
                                             ? "Grid 0, index out of bounds writing [-1,0] - size is [2,2]\n"
                                               "Grid 0, index out of bounds writing [0,2] - size is [2,2]\n"
                                               "Grid 0, index out of bounds reading [2,0] - size is [2,2]\n"
                                               "Grid 0, index out of bounds reading [-1,0] - size is [2,2]\n"
                                             : "");
    EXPECT_EQ(main.Text(), "");
  }
  // A bad grid index raises only in checked mode; release mode reads
  // undefined and stores nothing.
  Runner_CheckedMode() = true;
  EXPECT_EQ(ErrorOf([&] { ScriptDsGrid_Set(-1, 0, 0, &four); }), "Data structure with index does not exist.");
  EXPECT_EQ(ErrorOf([&] { ScriptDsGrid_Get(&out, 7, 0, 0); }), "Data structure with index does not exist.");
  Runner_CheckedMode() = false;
  EXPECT_EQ(ErrorOf([&] { ScriptDsGrid_Set(-1, 0, 0, &four); }), "");
  EXPECT_EQ(ScriptDsGrid_Get(&out, 7, 0, 0)->Kind(), VALUE_UNDEFINED);
  Runner_CheckedMode() = true;
  EXPECT_EQ(ErrorOf([] { ScriptDsGrid_Create(-2, 3); }), "ds_grid_create: Illegal size -2 x 3");
  int32_t count = 0;
  CDS_Grid** grids = DsGrid_GetTable(&count);
  EXPECT_GT(count, g);
  EXPECT_EQ(grids[g]->Width(), 2);
}

TEST_F(GridBuiltins, ScriptStackFastPaths) {
  int32_t s = ScriptDsStack_Create();
  RValue stack = Real(s), one = Real(1), two = Real(2), three = Real(3);
  RValue* args[] = {&stack, &one, &two, &three};
  ScriptDsStack_Push(1, args);
  EXPECT_EQ(DsTable_Stacks().At(s)->Size(), 0);
  ScriptDsStack_Push(4, args);
  EXPECT_EQ(DsTable_Stacks().At(s)->Size(), 3);
  EXPECT_EQ(DsTable_Stacks().At(s)->Top()->real, 3);
  RValue bad = Real(9);
  RValue* badArgs[] = {&bad, &one};
  EXPECT_NE(ErrorOf([&] { ScriptDsStack_Push(2, badArgs); }), "");
  int32_t count = 0;
  EXPECT_EQ(DsStack_GetTable(&count)[s], DsTable_Stacks().At(s));
  EXPECT_GT(count, s);
}

}  // namespace
