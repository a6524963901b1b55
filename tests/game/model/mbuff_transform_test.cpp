// Mesh transforms: positions and normals through a matrix, windings flipped.
#include "game/math/math_scripts.h"
#include "game/model/model_scripts.h"
#include "mesh_env.h"

namespace {

using MeshTransform = GameTest;

RValue Identity() {
  return GameTest::Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

std::vector<MeshVertex> Quad() {
  std::vector<MeshVertex> v = UnitTriangle();
  v.push_back({{1, 0, 0}, {0, 0, 1}, {1, 0}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12}});
  v.push_back({{1, 1, 0}, {0, 0, 2}, {1, 1}, {}});
  v.push_back({{0, 1, 0}, {0, 0, 0}, {0, 1}, {}});
  return v;
}

TEST_F(MeshTransform, TransformThenInverseRestoresPositionsAndKeepsTheRest) {
  const std::vector<MeshVertex> quad = Quad();
  const int32_t a = MeshBuffer(quad), b = MeshBuffer(quad);
  // Turned about an axis, scaled by 2 and moved.
  RValue m = Run(tql_Script_pmf_mat_create,
                 {RValue(3.0), RValue(-2.0), RValue(5.0), RValue(0.0), RValue(1.0), RValue(0.0), RValue(1.0),
                  RValue(0.0), RValue(0.0), RValue(2.0), RValue(2.0), RValue(2.0)});
  const RValue inverse = Run(tql_Script_pmf_mat_invert, {m});
  Run(tql_Script_mbuff_transform, {Indices({a, b}), m});
  // (1, 0, 0): the x axis turned onto y, scaled by 2, moved by (3, -2, 5).
  const std::array<float, 3> moved = VertexAt(a, 1).p;
  EXPECT_NEAR(moved[0], 3, 1e-5);
  EXPECT_NEAR(moved[1], 0, 1e-5);
  EXPECT_NEAR(moved[2], 5, 1e-5);
  Run(tql_Script_mbuff_transform, {RValue(b), inverse});  // a single buffer is a one-part mesh
  Run(tql_Script_mbuff_transform, {RValue(a), inverse});
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const MeshVertex v = VertexAt(a, i);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(v.p[k], quad[i].p[k], 1e-5);
    EXPECT_EQ(v.uv, quad[i].uv);
    EXPECT_EQ(v.tail, quad[i].tail);
  }
  // Normals come back at unit length; a zero normal stays zero.
  EXPECT_NEAR(VertexAt(a, 4).n[2], 1, 1e-6);
  EXPECT_EQ(VertexAt(a, 5).n, (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(BufferBytes(a), BufferBytes(b));
  EXPECT_EQ(Buffer_Get(a)->position, 5 * 44 + 24);

  // The identity only rescales normals: (0, 0, 2) becomes (0, 0, 1).
  const int32_t c = MeshBuffer(quad);
  Run(tql_Script_mbuff_transform, {RValue(c), Identity()});
  EXPECT_EQ(VertexAt(c, 4).n, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(VertexAt(c, 4).p, quad[4].p);
}

TEST_F(MeshTransform, FlipSwapsTheLastTwoCornersAndTwiceRestores) {
  const std::vector<MeshVertex> quad = Quad();
  const int32_t a = MeshBuffer(quad);
  const std::vector<uint8_t> before = BufferBytes(a);
  Run(tql_Script_mbuff_flip_triangles, {Indices({a})});
  for (auto [at, was] : {std::pair{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 5}, {5, 4}}) {
    EXPECT_EQ(VertexAt(a, at).p, quad[was].p);
    EXPECT_EQ(VertexAt(a, at).tail, quad[was].tail);
  }
  Run(tql_Script_mbuff_flip_triangles, {RValue(a)});
  EXPECT_EQ(BufferBytes(a), before);
}

// A part that is not whole is refused before any part changes.
TEST_F(MeshTransform, PartsThatAreNotWholeAreRefusedUntouched) {
  const int32_t whole = MeshBuffer(Quad());
  std::vector<uint8_t> ragged = MeshBytes(Quad());
  ragged.resize(ragged.size() - 10);
  const int32_t bad = BytesBuffer(ragged);
  const int32_t fourVertices = BytesBuffer(std::vector<uint8_t>(176, 3));
  const std::vector<uint8_t> wholeBytes = BufferBytes(whole);
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_transform, {Indices({whole, bad}), Identity()}).real, -1);
  EXPECT_EQ(Run(tql_Script_mbuff_flip_triangles, {Indices({whole, fourVertices})}).real, -1);
  EXPECT_TRUE(lines.Has("Error in script mbuff_transform: part 1"));
  EXPECT_TRUE(lines.Has("Error in script mbuff_flip_triangles: part 1"));
  EXPECT_EQ(BufferBytes(whole), wholeBytes);
  EXPECT_EQ(BufferBytes(bad), ragged);
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_transform, {RValue(whole), RValue(1.0)});
            }),
            "Illegal argument type");
}

}  // namespace
