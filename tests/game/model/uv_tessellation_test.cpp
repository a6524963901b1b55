// UV tessellation: triangles cut along whole texture units, every piece
// moved into the cell from 0 to 1, attributes blended by barycentric weights.
#include <cmath>
#include <set>

#include "game/model/model_scripts.h"
#include "mesh_env.h"

namespace {

using UvTessellation = GameTest;

MeshVertex V(float x, float y, float z, float u, float v, std::array<uint8_t, 12> tail = {}) {
  return {{x, y, z}, {0, 0, 1}, {u, v}, tail};
}

int32_t Count(int32_t buffer) {
  return Buffer_Get(buffer)->size / 44;
}

// Twice the signed area of a triangle in texture space.
double UvArea(const MeshVertex& a, const MeshVertex& b, const MeshVertex& c) {
  return (b.uv[0] - a.uv[0]) * (c.uv[1] - a.uv[1]) - (b.uv[1] - a.uv[1]) * (c.uv[0] - a.uv[0]);
}

TEST_F(UvTessellation, TriangleWeights) {
  const struct {
    double px, py;
    std::vector<double> w;
  } cases[] = {{0, 0, {1, 0, 0}}, {1, 0, {0, 1, 0}}, {0, 1, {0, 0, 1}}, {0.25, 0.25, {0.5, 0.25, 0.25}}};
  for (const auto& c : cases) {
    const RValue w =
        Run(tql_Script__mbuff_get_triangle_weights, {RValue(0.0), RValue(0.0), RValue(1.0), RValue(0.0),
                                                     RValue(0.0), RValue(1.0), RValue(c.px), RValue(c.py)});
    EXPECT_EQ(Reals(w), c.w) << c.px << "," << c.py;
  }
  // Three corners on one line: no area to divide by.
  const RValue flat =
      Run(tql_Script__mbuff_get_triangle_weights, {RValue(0.0), RValue(0.0), RValue(1.0), RValue(1.0),
                                                   RValue(2.0), RValue(2.0), RValue(5.0), RValue(-3.0)});
  EXPECT_EQ(Reals(flat), (std::vector<double>{1, 0, 0}));
}

TEST_F(UvTessellation, ATriangleOverTwoCellsBecomesThePiecesOfEachCell) {
  // B's bone words form a signalling NaN as a float: they must come out as
  // the same bytes, not a float's round trip.
  const std::array<uint8_t, 12> boneA{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::array<uint8_t, 12> boneB{0, 0, 0, 0, 1, 0, 128, 255, 255, 0, 0, 0};
  const std::array<uint8_t, 12> boneC{0, 0, 0, 0, 3, 3, 3, 3, 0, 255, 0, 0};
  const int32_t part =
      MeshBuffer({V(0, 0, 0, 0, 0, boneA), V(4, 0, 0, 2, 0, boneB), V(0, 2, 6, 0, 1, boneC)});
  EXPECT_TRUE(Run(tql_Script_mbuff_tesselate_uvs, {Indices({part})}).IsUndefined());
  ASSERT_EQ(Count(part), 9);
  const std::vector<std::array<float, 2>> uvs = {{1, 0.5}, {0, 1},   {0, 0}, {1, 0.5}, {0, 0},
                                                 {1, 0},   {0, 0.5}, {0, 0}, {1, 0}};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(VertexAt(part, i).uv, uvs[static_cast<size_t>(i)]) << i;
  // (1, 0.5) weighs (0, 0.5, 0.5): halfway between B and C, B's bone words.
  const MeshVertex mid = VertexAt(part, 0);
  EXPECT_EQ(mid.p, (std::array<float, 3>{2, 1, 3}));
  EXPECT_EQ(std::vector<uint8_t>(mid.tail.begin() + 4, mid.tail.end()),
            std::vector<uint8_t>(boneB.begin() + 4, boneB.end()));
  EXPECT_EQ(VertexAt(part, 1).p, (std::array<float, 3>{0, 2, 6}));  // C itself
  EXPECT_EQ(VertexAt(part, 8).tail, boneB);                         // B itself
  // Every piece keeps the source's winding.
  for (int32_t t = 0; t < 3; ++t)
    EXPECT_GT(UvArea(VertexAt(part, 3 * t), VertexAt(part, 3 * t + 1), VertexAt(part, 3 * t + 2)), 0) << t;
}

TEST_F(UvTessellation, TrianglesWithinOneCellOrTooLargeAreOnlyMoved) {
  const struct {
    const char* name;
    std::vector<MeshVertex> in;
    std::vector<std::array<float, 2>> uv;
  } cases[] = {
      {"inside 0..1",
       {V(0, 0, 0, 0.1f, 0.2f), V(1, 0, 0, 0.9f, 0.3f), V(0, 1, 0, 0.5f, 1)},
       {{0.1f, 0.2f}, {0.9f, 0.3f}, {0.5f, 1}}},
      {"another cell",
       {V(0, 0, 0, 2.2f, -0.7f), V(1, 0, 0, 2.8f, -0.7f), V(0, 1, 0, 2.2f, -0.1f)},
       {{2.2f - 2, -0.7f + 1}, {2.8f - 2, -0.7f + 1}, {2.2f - 2, -0.1f + 1}}},
      {"over 100 cells",
       {V(0, 0, 0, 3.5f, 0), V(1, 0, 0, 150.5f, 0.5f), V(0, 1, 0, 3.5f, 1)},
       {{0.5f, 0}, {147.5f, 0.5f}, {0.5f, 1}}},
      // No area in texture space: kept whole rather than collapsed onto A.
      {"flat in uv",
       {V(0, 0, 0, 0.5f, 1), V(1, 0, 0, 3.5f, 1), V(0, 1, 0, 2, 1)},
       {{0.5f, 0}, {3.5f, 0}, {2, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t part = MeshBuffer(c.in);
    Run(tql_Script_mbuff_tesselate_uvs, {RValue(part)});  // a single buffer
    ASSERT_EQ(Count(part), 3);
    for (int32_t i = 0; i < 3; ++i) {
      const MeshVertex v = VertexAt(part, i);
      EXPECT_NEAR(v.uv[0], c.uv[static_cast<size_t>(i)][0], 1e-6);
      EXPECT_NEAR(v.uv[1], c.uv[static_cast<size_t>(i)][1], 1e-6);
      EXPECT_EQ(v.p, c.in[static_cast<size_t>(i)].p);
    }
  }
}

TEST_F(UvTessellation, ARepeatOfThreeGivesThreeCellGroupsCoveringTheSameArea) {
  // A quad with u from 0 to 3: every output triangle lies in one unit cell,
  // and the pieces add up to the source's area in texture space.
  const int32_t part = MeshBuffer({V(0, 0, 0, 0, 0), V(3, 0, 0, 3, 0), V(3, 1, 0, 3, 1), V(0, 0, 0, 0, 0),
                                   V(3, 1, 0, 3, 1), V(0, 1, 0, 0, 1)});
  Run(tql_Script_mbuff_tesselate_uvs, {RValue(part)});
  ASSERT_EQ(Count(part) % 3, 0);
  double area = 0;
  std::set<int> cells;
  for (int32_t t = 0; t < Count(part) / 3; ++t) {
    const MeshVertex a = VertexAt(part, 3 * t), b = VertexAt(part, 3 * t + 1), c = VertexAt(part, 3 * t + 2);
    for (const MeshVertex& v : {a, b, c}) {
      EXPECT_GE(v.uv[0], -1e-6);
      EXPECT_LE(v.uv[0], 1 + 1e-6);
      // Position x is the source u: the cell each piece came from.
      EXPECT_NEAR(v.p[0] - v.uv[0], std::round(v.p[0] - v.uv[0]), 1e-5);
    }
    cells.insert(
        static_cast<int>(std::round((a.p[0] + b.p[0] + c.p[0]) / 3 - (a.uv[0] + b.uv[0] + c.uv[0]) / 3)));
    const double twice = UvArea(a, b, c);
    EXPECT_GT(twice, 0);
    area += twice / 2;
  }
  EXPECT_EQ(cells, (std::set<int>{0, 1, 2}));
  EXPECT_NEAR(area, 3, 1e-5);
}

TEST_F(UvTessellation, EdgesOfInput) {
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_tesselate_uvs, {Indices({})}).real, -1);
  // A part that is not whole vertices: refused, every part as it was.
  const std::vector<uint8_t> before = MeshBytes({V(0, 0, 0, 0, 0), V(1, 0, 0, 3, 0), V(0, 1, 0, 0, 1)});
  const int32_t good = BytesBuffer(before);
  std::vector<uint8_t> odd = before;
  odd.resize(100);
  const int32_t bad = BytesBuffer(odd);
  EXPECT_EQ(Run(tql_Script_mbuff_tesselate_uvs, {Indices({good, bad})}).real, -1);
  EXPECT_TRUE(lines.Has("Error in script mbuff_tesselate_uvs"));
  EXPECT_EQ(BufferBytes(good), before);
  // The vertices of an incomplete last triangle are dropped.
  std::vector<MeshVertex> five = {V(0, 0, 0, 0, 0), V(1, 0, 0, 1, 0), V(0, 1, 0, 0, 1), V(0, 0, 0, 0, 0),
                                  V(1, 0, 0, 1, 0)};
  const int32_t part = MeshBuffer(five);
  Run(tql_Script_mbuff_tesselate_uvs, {RValue(part)});
  EXPECT_EQ(Count(part), 3);
  EXPECT_EQ(Buffer_Get(part)->usedSize, 132);
  // An empty part stays empty.
  const int32_t empty = BytesBuffer({});
  Run(tql_Script_mbuff_tesselate_uvs, {RValue(empty)});
  EXPECT_EQ(Buffer_Get(empty)->size, 0);
}

}  // namespace
