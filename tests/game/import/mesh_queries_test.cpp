// Vertex counts and bounding boxes of meshes.
#include "game/import/import_scripts.h"
#include "mesh_env.h"

namespace {

using MeshQueries = GameTest;

TEST_F(MeshQueries, VerticesCountWholeVerticesOfEveryPart) {
  const int32_t a = BytesBuffer(std::vector<uint8_t>(132)), b = BytesBuffer(std::vector<uint8_t>(88));
  const int32_t ragged = BytesBuffer(std::vector<uint8_t>(100)), one = BytesBuffer(std::vector<uint8_t>(44));
  EXPECT_EQ(Run(tql_Script_mbuff_get_vertices, {Indices({a, b})}).real, 5);
  EXPECT_EQ(Run(tql_Script_mbuff_get_vertices, {RValue(one)}).real, 1);
  EXPECT_EQ(Run(tql_Script_mbuff_get_vertices, {Indices({})}).real, 0);
  EXPECT_EQ(Run(tql_Script_mbuff_get_vertices, {RValue(ragged)}).real, 2);
}

TEST_F(MeshQueries, BoundingBoxTakesEveryVertexFromTheFirstTriangleOn) {
  // A one-triangle part: its three corners alone make the box.
  std::vector<MeshVertex> first = UnitTriangle();
  first[2].p = {-4, 7, 2.5f};
  std::vector<MeshVertex> second = UnitTriangle();
  for (MeshVertex& v : second) v.p[2] = -3;
  EXPECT_EQ(Reals(Run(tql_Script_mbuff_get_boundingbox, {RValue(MeshBuffer(first))})),
            (std::vector<double>{-4, 0, 0, 1, 7, 2.5}));
  EXPECT_EQ(Reals(Run(tql_Script_mbuff_get_boundingbox, {Indices({MeshBuffer(first), MeshBuffer(second)})})),
            (std::vector<double>{-4, 0, -3, 1, 7, 2.5}));
  // Nothing to measure: the starting box; every x past it: the box keeps it.
  EXPECT_EQ(Reals(Run(tql_Script_mbuff_get_boundingbox, {Indices({})})),
            (std::vector<double>{999999, 999999, 999999, -999999, -999999, -999999}));
  std::vector<MeshVertex> far = UnitTriangle();
  for (MeshVertex& v : far) v.p[0] = 2e6f;
  EXPECT_EQ(Reals(Run(tql_Script_mbuff_get_boundingbox, {RValue(MeshBuffer(far))}))[0], 999999);
  // A part cut inside a vertex is refused.
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_get_boundingbox, {RValue(BytesBuffer(std::vector<uint8_t>(50)))}).real, -1);
  EXPECT_TRUE(lines.Has("Error in script mbuff_get_boundingbox: part 0"));
}

}  // namespace
