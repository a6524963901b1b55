// Flat and smooth normals on small generated meshes.
#include <cmath>

#include "game/import/import_scripts.h"
#include "mesh_env.h"

namespace {

using Normals = GameTest;

std::vector<MeshVertex> Triangle(std::array<float, 3> a, std::array<float, 3> b, std::array<float, 3> c) {
  return {{a, {9, 9, 9}, {}, {}}, {b, {9, 9, 9}, {}, {}}, {c, {9, 9, 9}, {}, {}}};
}
std::vector<MeshVertex> Join(std::vector<MeshVertex> a, const std::vector<MeshVertex>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::array<float, 3> N(int32_t buffer, int32_t vertex) {
  return VertexAt(buffer, vertex).n;
}
constexpr std::array<float, 3> kKept{9, 9, 9};

TEST_F(Normals, FlatNormalsFollowTheWinding) {
  const TQL_CompiledFunction scripts[] = {tql_Script_mbuff_create_flat_normals,
                                          tql_Script_mbuff_create_smooth_normals};
  for (TQL_CompiledFunction script : scripts) {
    const int32_t up = MeshBuffer(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    const int32_t down = MeshBuffer(Triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
    const int32_t flat = MeshBuffer(Triangle({5, 5, 5}, {6, 5, 5}, {6, 5, 5}));
    Run(script, {RValue(up)});
    Run(script, {Indices({down, flat})});
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(N(up, i), (std::array<float, 3>{0, 0, 1}));
      EXPECT_EQ(N(down, i), (std::array<float, 3>{0, 0, -1}));
      EXPECT_EQ(N(flat, i), kKept);  // degenerate: left alone
    }
    Run(script, {Indices({})});
  }
}

TEST_F(Normals, SmoothNormalsAverageAcrossEdgesAndParts) {
  // Two triangles at a right angle sharing the edge (0,0,0)-(1,0,0): one in
  // the floor (normal +z), one standing up (normal +y).
  const auto floor = Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});
  const auto wall = Triangle({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  const int32_t a = MeshBuffer(floor), b = MeshBuffer(wall);
  Run(tql_Script_mbuff_create_smooth_normals, {Indices({a, b})});
  const float h = static_cast<float>(1 / std::sqrt(2.0));
  EXPECT_EQ(N(a, 0), (std::array<float, 3>{0, h, h}));
  EXPECT_EQ(N(a, 1), (std::array<float, 3>{0, h, h}));
  EXPECT_EQ(N(b, 0), N(a, 0));  // the same position in another part
  EXPECT_EQ(N(a, 2), (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(N(b, 1), (std::array<float, 3>{0, 1, 0}));

  // Opposite windings over one triangle: flat gives each its own, smooth
  // sums cancel and every vertex keeps its normal.
  const auto both =
      Join(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), Triangle({0, 0, 0}, {0, 1, 0}, {1, 0, 0}));
  const int32_t s = MeshBuffer(both), f = MeshBuffer(both);
  Run(tql_Script_mbuff_create_smooth_normals, {RValue(s)});
  Run(tql_Script_mbuff_create_flat_normals, {RValue(f)});
  for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(N(s, i), kKept);
  EXPECT_EQ(N(f, 0)[2], 1);
  EXPECT_EQ(N(f, 3)[2], -1);
}

// Positions meet when their texts agree: two decimals, whole values as
// integers.
TEST_F(Normals, PositionsMergeByTheirText) {
  const struct {
    float x1, x2;
    bool merged;
  } cases[] = {{1, 1.004f, false}, {0.501f, 0.499f, true}, {0.001f, -0.001f, false}, {0, 0.001f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x1);
    // Two triangles facing +z and -x that touch (or nearly) at one corner.
    const auto one = Triangle({c.x1, 5, 5}, {c.x1 + 1, 5, 5}, {c.x1, 6, 5});
    const auto two = Triangle({c.x2, 5, 5}, {c.x2, 6, 5}, {c.x2, 5, 6});
    const int32_t m = MeshBuffer(Join(one, two));
    Run(tql_Script_mbuff_create_smooth_normals, {RValue(m)});
    EXPECT_EQ(N(m, 0) == N(m, 3), c.merged);
  }
}

TEST_F(Normals, PartsThatAreNotWholeTrianglesAreRefused) {
  std::vector<uint8_t> bytes = MeshBytes(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  bytes.resize(176);
  const int32_t whole = MeshBuffer(Triangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
  const int32_t ragged = BytesBuffer(bytes);
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_create_flat_normals, {Indices({whole, ragged})}).real, -1);
  EXPECT_EQ(Run(tql_Script_mbuff_create_smooth_normals, {Indices({whole, ragged})}).real, -1);
  EXPECT_EQ(N(whole, 0), kKept);
  EXPECT_EQ(BufferBytes(ragged), bytes);
  EXPECT_TRUE(lines.Has("Error in script mbuff_create_smooth_normals: part 1"));
}

}  // namespace
