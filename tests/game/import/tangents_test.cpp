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

// A part cut short is not refused: its partial triangle is read and
// packed as seeks and typed reads and writes take it, after the whole part
// before it.
TEST_F(Tangents, APartialTriangleGoesAsTheBufferTakesIt) {
  const std::vector<uint8_t> triangle = MeshBytes(WithUvs({0, 0}, {1, 0}, {0, 1}));
  const std::string readError = "Attempting to read from outside the buffer, returning 0";
  const struct {
    const char* name;
    int32_t keep, type;
    bool fails;
    int32_t sizeAfter;
    std::array<uint8_t, 2> cTangent;  // bytes 120 and 121
  } cases[] = {
      {"last byte missing", 131, buffer_fixed, false, 131, {254, 127}},
      {"C's tangent cut, fixed", 122, buffer_fixed, false, 122, {254, 127}},
      {"C's tangent cut, growing", 122, buffer_grow, false, 124, {254, 127}},
      {"C's texture cut", 112, buffer_fixed, true, 112, {}},
  };
  for (const auto& c : cases) {
    for (const TQL_CompiledFunction script :
         {tql_Script_mbuff_create_flat_tangents, tql_Script_mbuff_create_smooth_tangents}) {
      const bool flat = script == tql_Script_mbuff_create_flat_tangents;
      SCOPED_TRACE(std::string(c.name) + (flat ? ", flat" : ", smooth"));
      const int32_t whole = BytesBuffer(triangle);
      const int32_t cut = BytesBuffer({triangle.begin(), triangle.begin() + c.keep}, c.type);
      DebugLines lines;
      const std::string error = ErrorOf([&] { Run(script, {Indices({whole, cut})}); });
      EXPECT_EQ(lines.text(), "");
      IBuffer* b = Buffer_Get(cut);
      EXPECT_GE(b->size, c.sizeAfter);
      if (c.fails) {
        EXPECT_EQ(error.rfind(readError, 0), 0u) << error;
        // The flat script packed the whole part before it; the smooth one
        // writes nothing before its second pass.
        EXPECT_EQ(Packed(whole, 0),
                  (flat ? std::array<uint8_t, 4>{254, 127, 127, 0} : std::array<uint8_t, 4>{1, 2, 3, 4}));
        EXPECT_EQ(std::vector<uint8_t>(b->data, b->data + b->size),
                  std::vector<uint8_t>(triangle.begin(), triangle.begin() + c.keep));
        continue;
      }
      EXPECT_EQ(error, "");
      EXPECT_EQ(Packed(whole, 2), (std::array<uint8_t, 4>{254, 127, 127, 0}));
      EXPECT_EQ(Packed(cut, 0), (std::array<uint8_t, 4>{254, 127, 127, 0}));
      EXPECT_EQ(b->data[120], c.cTangent[0]);
      EXPECT_EQ(b->data[121], c.cTangent[1]);
      if (c.sizeAfter > c.keep) {
        EXPECT_EQ(b->data[123], 0);
      }
    }
  }
}

}  // namespace
