#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

#include "core/code/runner_globals.h"
#include "core/errors/console.h"
#include "ds/collections/ds_grid.h"
#include "ds/language/random.h"
#include "ds_env.h"

namespace {

using GridTest = DsTest;

// The grid's cells row by row, numbers as digits, strings as themselves,
// undefined as "u", separated by spaces and rows by "|".
std::string Dump(const CDS_Grid& g) {
  std::string out;
  for (int32_t y = 0; y < g.Height(); ++y) {
    if (y) out += "|";
    for (int32_t x = 0; x < g.Width(); ++x) {
      const RValue* v = g.Get(x, y);
      if (x) out += " ";
      if (v->Kind() == VALUE_STRING)
        out += v->Text();
      else if (v->Kind() == VALUE_UNDEFINED)
        out += "u";
      else
        out += std::to_string(static_cast<int64_t>(v->real));
    }
  }
  return out;
}

// A grid of w x h cells numbered 1, 2, ... row by row.
void Number(CDS_Grid* g) {
  for (int32_t y = 0; y < g->Height(); ++y) {
    for (int32_t x = 0; x < g->Width(); ++x) {
      RValue v = Real(1 + x + y * g->Width());
      g->Set(x, y, &v);
    }
  }
}

TEST_F(GridTest, NewAndResizedGrids) {
  CDS_Grid g(3, 2);
  EXPECT_EQ(Dump(g), "0 0 0|0 0 0");
  Number(&g);
  g.Resize(2, 3);
  EXPECT_EQ(Dump(g), "1 2|4 5|0 0");
  // Rows added and dropped at the end, the width kept.
  RValue text = Str("t");
  g.Set(1, 2, &text);
  g.Resize(2, 4);
  EXPECT_EQ(Dump(g), "1 2|4 5|0 t|0 0");
  g.Resize(2, 1);
  EXPECT_EQ(Dump(g), "1 2");
  g.Resize(2, 2);
  EXPECT_EQ(Dump(g), "1 2|0 0");
  g.Resize(-1, 4);
  EXPECT_EQ(g.Width(), -1);
  EXPECT_EQ(g.Get(0, 0), nullptr);
  g.Shuffle();  // two sides without cells draw nothing
}

TEST_F(GridTest, SizesAScriptMayNotHaveAreRefused) {
  struct Case {
    int64_t w, h;
    bool valid;
  };
  const Case cases[] = {{0, 0, true},          {3, 2, true},           {-1, 5, false},      {5, -1, false},
                        {65536, 65536, false}, {0x7FFFFFFF, 2, false}, {1 << 20, 100, true}};
  for (const Case& c : cases) EXPECT_EQ(CDS_Grid::ValidSize(c.w, c.h), c.valid) << c.w << " x " << c.h;
  CDS_Grid huge(65536, 65536);  // the product does not fit: no cells, no size to index by
  EXPECT_EQ(huge.Get(0, 0), nullptr);
  RValue one = Real(1);
  huge.OpRegion(GRID_OP_SET, 0, 0, 10, 10, &one);
}

TEST_F(GridTest, CellOperations) {
  struct Case {
    GridOp op;
    RValue cell, value;
    const char* expected;
  };
  const Case cases[] = {
      {GRID_OP_ADD, Str("ab"), Str("cd"), "abcd"},  {GRID_OP_ADD, Str("ab"), Real(5), "5"},
      {GRID_OP_ADD, Real(2), Real(5), "7"},         {GRID_OP_ADD, Bool(true), Real(5), "6"},
      {GRID_OP_MULTIPLY, Str("ab"), Real(3), "ab"}, {GRID_OP_MULTIPLY, Real(2), Real(3), "6"},
      {GRID_OP_MULTIPLY, Real(2), Str("3"), "2"},   {GRID_OP_SET, Real(2), Str("x"), "x"},
  };
  for (const Case& c : cases) {
    CDS_Grid g(1, 1);
    g.Set(0, 0, &c.cell);
    g.OpCell(0, c.op, 0, 0, &c.value);
    EXPECT_EQ(Dump(g), c.expected);
  }
  // The sum of two long texts is exactly their concatenation.
  std::string a(3000, 'a'), b(2000, 'b');
  RValue ra = Str(a.c_str()), rb = Str(b.c_str());
  CDS_Grid g(1, 1);
  g.Set(0, 0, &ra);
  g.ApplyOp(GRID_OP_ADD, g.Get(0, 0), &rb);
  EXPECT_EQ(g.Get(0, 0)->Text(), a + b);
  RValue undefined = Undefined(), two = Real(2);
  g.Set(0, 0, &undefined);
  EXPECT_NE(ErrorOf([&] { g.ApplyOp(GRID_OP_ADD, g.Get(0, 0), &two); }), "");
}

TEST_F(GridTest, OutOfBoundsCellOperationIsLogged) {
  CDS_Grid g(2, 2);
  CapturedConsole console;
  RValue one = Real(1);
  g.OpCell(4, GRID_OP_ADD, 2, 0, &one);
  EXPECT_EQ(console.Text(), "Grid 4, index out of bounds writing [2,0] - size is [2,2]\n");
  EXPECT_EQ(Dump(g), "0 0|0 0");
}

TEST_F(GridTest, RegionsAndDisksAreClipped) {
  RValue one = Real(1);
  CDS_Grid g(4, 4);
  g.OpRegion(GRID_OP_SET, 5, 5, -3, 1, &one);
  EXPECT_EQ(Dump(g), "0 0 0 0|1 1 1 1|1 1 1 1|1 1 1 1");
  CDS_Grid d(4, 4);
  d.OpDisk(GRID_OP_SET, 0, 0, 1, &one);
  EXPECT_EQ(Dump(d), "1 1 0 0|1 0 0 0|0 0 0 0|0 0 0 0");
  CDS_Grid n(3, 3);
  n.OpDisk(GRID_OP_SET, std::nan(""), 1, 1, &one);
  n.OpDisk(GRID_OP_SET, 1e300, -1e300, 5, &one);
  EXPECT_EQ(Dump(n), "0 0 0|0 0 0|0 0 0");
}

TEST_F(GridTest, GridRegionOntoItselfMovesWithoutSmearing) {
  struct Case {
    int32_t x, y;
    const char* expected;
  };
  const Case cases[] = {
      {1, 0, "1 1 2|4 4 5|7 7 8"},
      {0, 1, "1 2 3|1 2 3|4 5 6"},
      {-1, -1, "5 6 3|8 9 6|7 8 9"},
  };
  for (const Case& c : cases) {
    CDS_Grid g(3, 3);
    Number(&g);
    g.OpGridRegion(GRID_OP_SET, &g, 0, 0, 2, 2, c.x, c.y);
    EXPECT_EQ(Dump(g), c.expected) << c.x << "," << c.y;
  }
  CDS_Grid src(2, 2), dst(3, 3);
  Number(&src);
  dst.OpGridRegion(GRID_OP_ADD, &src, 0, 0, 5, 5, 2, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Dump(dst), "0 0 0|0 0 0|0 0 0");
  dst.OpGridRegion(GRID_OP_ADD, &src, 1, 1, 0, 0, 2, 1);
  EXPECT_EQ(Dump(dst), "0 0 0|0 0 1|0 0 3");
}

TEST_F(GridTest, MaxMinMeanAndSum) {
  // Cells in scan order (x outer): a 1 x 3 column is scanned top to bottom.
  auto column = [](std::initializer_list<RValue> cells) {
    auto* g = new CDS_Grid(1, static_cast<int32_t>(cells.size()));
    int32_t y = 0;
    for (const RValue& v : cells) g->Set(0, y++, &v);
    return g;
  };
  struct Case {
    std::initializer_list<RValue> cells;
    const char* max;
    const char* min;
  };
  const Case cases[] = {
      {{Real(1), Real(3), Undefined()}, "u", "1"},
      {{Undefined(), Real(1), Real(3)}, "3", "u"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<CDS_Grid> g(column(c.cells));
    RValue max, min;
    g->GetMax(&max, 0, 0, 0, 2);
    g->GetMin(&min, 0, 0, 0, 2);
    CDS_Grid one(1, 1);
    one.Set(0, 0, &max);
    EXPECT_EQ(Dump(one), c.max);
    one.Set(0, 0, &min);
    EXPECT_EQ(Dump(one), c.min);
  }
  std::unique_ptr<CDS_Grid> mixed(column({Real(1), Str("x"), Real(3)}));
  RValue out = Real(-1);
  mixed->GetMean(&out, 0, 0, 0, 2);
  EXPECT_EQ(out.real, 2);
  mixed->GetDiskSum(&out, 0, 1, 5);
  EXPECT_EQ(out.real, 4);
  EXPECT_NE(ErrorOf([&] { mixed->GetSum(&out, 0, 0, 0, 2); }), "");
  RValue untouched = Str("keep");
  mixed->GetMax(&untouched, 5, 5, 6, 6);
  EXPECT_STREQ(untouched.Text(), "keep");
  CDS_Grid empty(2, 2);
  empty.GetDiskMean(&out, 50, 50, 1);
  EXPECT_EQ(out.real, 0);
}

TEST_F(GridTest, MixedValuesWarnOnlyInCheckedMode) {
  CDS_Grid g(2, 1);
  RValue text = Str("x"), one = Real(1), out;
  g.Set(0, 0, &text);
  g.Set(1, 0, &one);
  for (bool checked : {true, false}) {
    Runner_CheckedMode() = checked;
    CapturedConsole console;
    g.GetMax(&out, 0, 0, 1, 0);
    g.GetDiskMin(&out, 0, 0, 3);
    EXPECT_EQ(console.Text(),
              checked ? "Warning:: ds_grid_get_max called on grid with mix of strings and numerical "
                        "values\nWarning:: ds_grid_get_disk_min called on grid with mix of strings and "
                        "numerical values\n"
                      : "");
  }
  Runner_CheckedMode() = true;
}

TEST_F(GridTest, SearchesFindTheFirstCellInScanOrder) {
  CDS_Grid g(3, 3);
  RValue seven = Real(7), missing = Real(99), out;
  g.Set(2, 0, &seven);
  g.Set(1, 2, &seven);
  g.ValueX(&out, 0, 0, 2, 2, &seven);
  EXPECT_EQ(out.real, 1);
  g.ValueY(&out, 0, 0, 2, 2, &seven);
  EXPECT_EQ(out.real, 2);
  g.ValueX(&out, 0, 0, 2, 2, &missing);
  EXPECT_EQ(out.real, -1);
  g.ValueDiskExists(&out, 2, 0, 0.5, &seven);
  EXPECT_EQ(out.real, 1);
  g.ValueDiskY(&out, 0, 0, 1, &seven);
  EXPECT_EQ(out.real, -1);
}

TEST_F(GridTest, SortByColumnMovesWholeRows) {
  CDS_Grid g(2, 4);
  double keys[] = {3, 1, 4, 2};
  for (int32_t y = 0; y < 4; ++y) {
    RValue k = Real(keys[y]), tag = Real(10 * (y + 1));
    g.Set(0, y, &k);
    g.Set(1, y, &tag);
  }
  g.SortByColumn(0, 1);
  EXPECT_EQ(Dump(g), "1 20|2 40|3 10|4 30");
  g.SortByColumn(0, -1);
  EXPECT_EQ(Dump(g), "4 30|3 10|2 40|1 20");
  g.SortByColumn(2, 1);
  EXPECT_EQ(Dump(g), "4 30|3 10|2 40|1 20");
  // A column already in order keeps every row.
  g.SortByColumn(0, -1);
  EXPECT_EQ(Dump(g), "4 30|3 10|2 40|1 20");
}

TEST_F(GridTest, ShuffleDrawsFourWordsPerSwapAndKeepsTheCells) {
  CDS_Grid g(3, 2);
  Number(&g);
  Random_SetSeed(2);
  g.Shuffle();
  RandomState after, expected;
  Random_SaveState(&after);
  Random_SetSeed(2);
  for (int i = 0; i < 4 * 8 * 6; ++i) Random_Next32();
  Random_SaveState(&expected);
  EXPECT_TRUE(std::equal(after.words, after.words + 16, expected.words));
  RValue sum;
  g.GetSum(&sum, 0, 0, 2, 1);
  EXPECT_EQ(sum.real, 21);
}

TEST_F(GridTest, CopyOntoItself) {
  CDS_Grid g(2, 2);
  Number(&g);
  g.Assign(&g);
  EXPECT_EQ(Dump(g), "1 2|3 4");
}

}  // namespace
