// Flat and smooth tangents packed into bytes 32 to 35.
#include <cmath>

#include "game/import/import_scripts.h"
#include "mesh_env.h"

namespace {

using Tangents = GameTest;

std::array<uint8_t, 4> Packed(int32_t buffer, int32_t vertex) {
  const MeshVertex v = VertexAt(buffer, vertex);
  return {v.tail[0], v.tail[1], v.tail[2], v.tail[3]};
}

std::vector<MeshVertex> WithUvs(std::array<float, 2> a, std::array<float, 2> b, std::array<float, 2> c) {
  std::vector<MeshVertex> t = UnitTriangle();
  t[0].uv = a;
  t[1].uv = b;
  t[2].uv = c;
  for (MeshVertex& v : t) v.tail = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  return t;
}

TEST_F(Tangents, FlatTangentsFollowTheTextureAndEachCornersNormal) {
  std::vector<MeshVertex> tilted = WithUvs({0, 0}, {1, 0}, {0, 1});
  tilted[2].n = {0.6f, 0, 0.8f};
  const struct {
    const char* name;
    std::vector<MeshVertex> mesh;
    std::array<uint8_t, 4> a, c;
  } cases[] = {
      {"laid on", WithUvs({0, 0}, {1, 0}, {0, 1}), {254, 127, 127, 0}, {254, 127, 127, 0}},
      {"u mirrored", WithUvs({0, 0}, {-1, 0}, {0, 1}), {254, 127, 127, 254}, {254, 127, 127, 254}},
      {"one texel",
       WithUvs({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}),
       {127, 127, 127, 127},
       {127, 127, 127, 127}},
      {"corner C tilted", tilted, {254, 127, 127, 0}, {228, 127, 50, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t m = MeshBuffer(c.mesh);
    const std::vector<uint8_t> before = BufferBytes(m);
    Run(tql_Script_mbuff_create_flat_tangents, {RValue(m)});
    EXPECT_EQ(Packed(m, 0), c.a);
    EXPECT_EQ(Packed(m, 2), c.c);
    // Nothing but bytes 32 to 35 of each vertex changes.
    const std::vector<uint8_t> after = BufferBytes(m);
    for (size_t i = 0; i < after.size(); ++i) {
      if (i % 44 < 32 || i % 44 > 35) {
        ASSERT_EQ(after[i], before[i]) << i;
      }
    }
  }
}

TEST_F(Tangents, SmoothTangentsSumOverPositionsAcrossParts) {
  // Two parts over the same three positions: one textured along +x, the
  // other along +y. Each shared vertex takes the unit sum (1, 1, 0) / sqrt 2;
  // the handedness stays each triangle's own.
  const int32_t a = MeshBuffer(WithUvs({0, 0}, {1, 0}, {0, 1}));
  const int32_t b = MeshBuffer(WithUvs({0, 0}, {0, -1}, {1, 0}));
  Run(tql_Script_mbuff_create_smooth_tangents, {Indices({a, b})});
  const uint8_t diagonal = static_cast<uint8_t>((1 / std::sqrt(2.0) + 1) * 127);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(Packed(a, i), (std::array<uint8_t, 4>{diagonal, diagonal, 127, 0}));
    EXPECT_EQ(Packed(b, i)[0], diagonal);
    EXPECT_EQ(Packed(b, i)[1], diagonal);
  }
  // Alone, a part gives the flat result; the mirrored u keeps its own sign.
  const int32_t mirrored = MeshBuffer(WithUvs({0, 0}, {-1, 0}, {0, 1}));
  Run(tql_Script_mbuff_create_smooth_tangents, {RValue(mirrored)});
  EXPECT_EQ(Packed(mirrored, 1), (std::array<uint8_t, 4>{254, 127, 127, 254}));
  Run(tql_Script_mbuff_create_smooth_tangents, {Indices({})});
}

TEST_F(Tangents, PartsThatAreNotWholeTrianglesAreRefused) {
  std::vector<uint8_t> bytes = MeshBytes(UnitTriangle());
  bytes.pop_back();
  const int32_t whole = MeshBuffer(UnitTriangle()), ragged = BytesBuffer(bytes);
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_mbuff_create_flat_tangents, {Indices({whole, ragged})}).real, -1);
  EXPECT_EQ(Run(tql_Script_mbuff_create_smooth_tangents, {Indices({whole, ragged})}).real, -1);
  EXPECT_EQ(Packed(whole, 0), (std::array<uint8_t, 4>{0, 0, 0, 0}));
  EXPECT_TRUE(lines.Has("Error in script mbuff_create_flat_tangents: part 1"));
}

}  // namespace
