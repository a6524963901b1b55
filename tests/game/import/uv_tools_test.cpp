// The small tools of the texture-page packer: array search by content, the
// tessellation grid's filing of points, and the exchange of u and v.
#include "ds/collections/ds_script_access.h"
#include "game/import/import_scripts.h"
#include "mesh_env.h"

namespace {

using UvTools = GameTest;

TEST_F(UvTools, ArrayDeleteCopiesAllButOneElement) {
  const RValue source = Numbers({10, 20, 30});
  const struct {
    double index;
    std::vector<double> expected;
  } cases[] = {{1, {10, 30}}, {0, {20, 30}}, {2, {10, 20}}, {3, {10, 20, 30}}, {7, {10, 20, 30}}};
  for (const auto& c : cases) {
    const RValue out = Run(tql_Script__array_delete, {source, RValue(c.index)});
    EXPECT_EQ(Reals(out), c.expected) << c.index;
    EXPECT_NE(out.array, source.array);
  }
  EXPECT_EQ(Reals(source), (std::vector<double>{10, 20, 30}));
  const RValue empty = Run(tql_Script__array_delete, {Numbers({}), RValue(0.0)});
  ASSERT_TRUE(tql::IsArray(empty));
  EXPECT_EQ(empty.array->length, 0);
}

TEST_F(UvTools, SearchesMatchByContentListForwardArrayBackward) {
  const RValue list = CallBuiltinByName("ds_list_create", {});
  for (const RValue& v : {Numbers({1, 2}), Numbers({3}), Numbers({1, 2})})
    CallBuiltinByName("ds_list_add", {list, v});
  RValue arrays = Numbers({0, 0, 0});
  tql::SetElement(arrays, 0, Numbers({1, 2}));
  tql::SetElement(arrays, 1, Numbers({3}));
  tql::SetElement(arrays, 2, Numbers({1, 2}));
  const struct {
    RValue wanted;
    double inList, inArray;
  } cases[] = {
      {Numbers({1, 2}), 0, 2}, {Numbers({3}), 1, 1}, {Numbers({1, 2, 3}), -1, -1}, {Numbers({}), -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(Run(tql_Script__ds_list_get_array_index, {list, c.wanted}).real, c.inList);
    EXPECT_EQ(Run(tql_Script__array_get_array_index, {arrays, c.wanted}).real, c.inArray);
  }
  const RValue emptyList = CallBuiltinByName("ds_list_create", {});
  EXPECT_EQ(Run(tql_Script__ds_list_get_array_index, {emptyList, Numbers({1})}).real, -1);
  EXPECT_EQ(Run(tql_Script__array_get_array_index, {Numbers({}), Numbers({1})}).real, -1);
  // A value that is no array before the match is array_equals' error.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script__array_get_array_index, {Numbers({5, 6}), Numbers({1})});
            }),
            "array_equals :: argument 1 is not an array");
}

TEST_F(UvTools, GridFilesAPointInEveryCellThatHoldsIt) {
  const int32_t grid = ScriptDsGrid_Create(3, 3);
  // The cells each point reaches, offset (2, 3).
  const struct {
    double u, v;
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {2.5, 3.5, {{0, 0}}},      {3, 3.5, {{1, 0}, {0, 0}}},
      {2, 3.5, {{0, 0}}},        {3, 4, {{1, 1}, {0, 1}, {1, 0}, {0, 0}}},
      {2, 3, {{0, 0}}},          {3.000004, 3.5, {{1, 0}, {0, 0}}},
      {2.999996, 3.5, {{0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.u);
    CallBuiltinByName("ds_grid_clear", {RValue(grid), RValue(-1.0)});
    const RValue point = Numbers({c.u, c.v});
    Run(tql_Script__mbuff_tesselate_add_point, {RValue(grid), point, RValue(2.0), RValue(3.0)});
    Run(tql_Script__mbuff_tesselate_add_point, {RValue(grid), Numbers({c.u, c.v}), RValue(2.0), RValue(3.0)});
    std::vector<std::pair<int, int>> filed;
    for (int x = 0; x < 3; ++x) {
      for (int y = 0; y < 3; ++y) {
        RValue cell;
        ScriptDsGrid_Get(&cell, grid, x, y);
        if (!tql::IsArray(cell)) continue;
        ASSERT_EQ(cell.array->length, 1);                    // the equal second point was not added
        EXPECT_EQ(cell.array->items[0].array, point.array);  // held by reference
        filed.push_back({x, y});
      }
    }
    std::vector<std::pair<int, int>> expected = c.cells;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(filed, expected);
  }
  // Negative offsets.
  const int32_t other = ScriptDsGrid_Create(3, 3);
  CallBuiltinByName("ds_grid_clear", {RValue(other), RValue(-1.0)});
  Run(tql_Script__mbuff_tesselate_add_point, {RValue(other), Numbers({-1, 0.5}), RValue(-2.0), RValue(0.0)});
  RValue left, right;
  ScriptDsGrid_Get(&left, other, 0, 0);
  ScriptDsGrid_Get(&right, other, 1, 0);
  EXPECT_TRUE(tql::IsArray(left));
  EXPECT_TRUE(tql::IsArray(right));
}

TEST_F(UvTools, RotateUvsExchangesUAndVOnly) {
  std::vector<MeshVertex> mesh = UnitTriangle();
  mesh[1].uv = {0.25f, 0.75f};
  mesh[1].tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::vector<uint8_t> before = MeshBytes(mesh);
  const int32_t a = BytesBuffer(before), b = BytesBuffer(before);
  Run(tql_Script_mbuff_rotate_uvs, {Indices({a})});
  Run(tql_Script_mbuff_rotate_uvs, {RValue(b)});
  EXPECT_EQ(BufferBytes(a), BufferBytes(b));
  EXPECT_EQ(VertexAt(a, 1).uv, (std::array<float, 2>{0.75f, 0.25f}));
  EXPECT_EQ(VertexAt(a, 2).uv, (std::array<float, 2>{1, 0}));
  EXPECT_EQ(VertexAt(a, 1).tail, mesh[1].tail);
  EXPECT_EQ(VertexAt(a, 1).p, mesh[1].p);
  Run(tql_Script_mbuff_rotate_uvs, {RValue(a)});
  EXPECT_EQ(BufferBytes(a), before);
  Run(tql_Script_mbuff_rotate_uvs, {Indices({})});
  // A value that is no buffer: the first buffer builtin's type error.
  const std::string notABuffer = ErrorOf([&] { Run(tql_Script_mbuff_rotate_uvs, {RValue("x")}); });
  EXPECT_EQ(notABuffer.rfind("buffer_get_size argument 1 incorrect type (string)", 0), 0u) << notABuffer;
  const std::string missing = ErrorOf([&] { Run(tql_Script_mbuff_create_flat_tangents, {}); });
  EXPECT_EQ(missing.rfind("buffer_get_size argument 1 incorrect type (undefined)", 0), 0u) << missing;
}

}  // namespace
