// Frozen vertex buffers made from mesh buffers and drawn with texture packs:
// the buffers through the real vertex-buffer builtins, the texture choice
// through recorders in place of the sprite and submit builtins, and one
// draw read back from the screen.
#include "game/import/import_scripts.h"
#include "mesh_env.h"
#include "screen_env.h"

namespace {

class VBuffScripts : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    RunGlobalScripts();
  }
  // Parts of one, two and one triangles.
  static RValue ThreeParts() {
    std::vector<MeshVertex> two = UnitTriangle();
    const std::vector<MeshVertex> one = two;
    two.insert(two.end(), one.begin(), one.end());
    return Indices({MeshBuffer(UnitTriangle()), MeshBuffer(two), MeshBuffer(UnitTriangle())});
  }
  static int32_t IndexOf(const RValue& v) { return static_cast<int32_t>(tql::Real(v)); }
};

TEST_F(VBuffScripts, OneFrozenBufferPerPartInTheLibraryFormat) {
  const RValue mbuff = ThreeParts();
  const RValue vbuff = Run(tql_Script_vbuff_create_from_mbuff, {mbuff});
  ASSERT_TRUE(tql::IsArray(vbuff));
  ASSERT_EQ(vbuff.array->length, 3);
  const double format = GlobalValue("mBuffFormat")->real;
  const int counts[3] = {3, 6, 3};
  for (int32_t i = 0; i < 3; ++i) {
    const VertexBuffer* vb = VertexBuffer_Get(IndexOf(vbuff.array->items[i]));
    ASSERT_NE(vb, nullptr);
    EXPECT_TRUE(vb->frozen);
    EXPECT_EQ(vb->vertexCount, counts[i]);
    EXPECT_EQ(vb->dataFormat, format);
  }
  // The mesh stays the caller's, as it was.
  EXPECT_EQ(Buffer_Get(IndexOf(mbuff.array->items[1]))->size, 264);

  const RValue single = Run(tql_Script_vbuff_create_from_mbuff, {RValue(MeshBuffer(UnitTriangle()))});
  ASSERT_EQ(single.Kind(), VALUE_REAL);
  EXPECT_EQ(VertexBuffer_Get(IndexOf(single))->vertexCount, 3);

  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_vbuff_create_from_mbuff, {Indices({})}).real, -1);
  EXPECT_TRUE(lines.Has("Error in script vbuff_create_from_mbuff: Mbuff does not contain any buffers"));
  // A part that names no buffer: refused before any vertex buffer is made.
  const int32_t first = MeshBuffer(UnitTriangle());
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_vbuff_create_from_mbuff, {Indices({first, 999})});
            }),
            "vertex_create_buffer_from_buffer: specified buffer doesn't exists");
  EXPECT_EQ(VertexBuffer_Get(IndexOf(single) + 1), nullptr);
}

// What vbuff_draw submits: (vertex buffer, primitive, texture) per call.
std::vector<std::array<double, 3>> g_submits;

TEST_F(VBuffScripts, PartsTakeTheirPackCellModuloItsLength) {
  const int32_t sprite = Code_Function_FindBuiltin("sprite_get_texture");
  const int32_t submit = Code_Function_FindBuiltin("vertex_submit");
  ASSERT_GE(sprite, 0);
  ASSERT_GE(submit, 0);
  TQL_BuiltinFunction spriteWas = nullptr, submitWas = nullptr;
  const char* name = nullptr;
  int32_t count = 0;
  Code_Function_GetInfo(sprite, &name, &spriteWas, &count);
  Code_Function_GetInfo(submit, &name, &submitWas, &count);
  // Sprite s gives the texture 100 s + frame.
  Code_Function_Replace("sprite_get_texture", [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
    RValue_AssignReal(&r, tql::Real(a[0]) * 100 + tql::Real(a[1]));
  });
  Code_Function_Replace("vertex_submit", [](RValue&, CInstance*, CInstance*, int, RValue* a) {
    g_submits.push_back({tql::Real(a[0]), tql::Real(a[1]), tql::Real(a[2])});
  });
  const RValue vbuff = Numbers({10, 11, 12});
  const struct {
    const char* name;
    RValue tex;
    std::vector<double> textures;
  } cases[] = {
      {"one sprite", Numbers({7}), {700, 700, 700}}, {"two sprites", Numbers({7, 8}), {700, 800, 700}},
      {"empty pack", Numbers({}), {-1, -1, -1}},     {"a cell of -1", Numbers({7, -1}), {700, -1, 700}},
      {"no texture", RValue(-1.0), {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    g_submits.clear();
    Run(tql_Script_vbuff_draw, {vbuff, c.tex});
    ASSERT_EQ(g_submits.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(g_submits[i][0], 10 + static_cast<double>(i));
      EXPECT_EQ(g_submits[i][1], 4);
      EXPECT_EQ(g_submits[i][2], c.textures[i]);
    }
  }
  g_submits.clear();
  Run(tql_Script_vbuff_draw, {RValue(20.0), RValue(-1.0)});
  EXPECT_EQ(g_submits, (std::vector<std::array<double, 3>>{{20, 4, -1}}));
  Code_Function_Replace("sprite_get_texture", spriteWas);
  Code_Function_Replace("vertex_submit", submitWas);
}

// A rectangle of two triangles whose first colour attribute is the colour.
std::vector<MeshVertex> Rect(float x0, float y0, float x1, float y1, uint32_t colour) {
  std::vector<MeshVertex> out;
  for (auto [x, y] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}}) {
    MeshVertex v;
    v.p = {x, y, 0};
    std::memcpy(v.tail.data(), &colour, 4);
    out.push_back(v);
  }
  return out;
}

TEST_F(VBuffScripts, AModelDrawsEveryPartUntextured) {
  Screen screen;
  screen.Open();
  const uint32_t red = gfxtest::Rgba(200, 10, 20), green = gfxtest::Rgba(10, 200, 20);
  const float s = Screen::kSide;
  const RValue mbuff =
      Indices({MeshBuffer(Rect(0, 0, s, s / 2, red)), MeshBuffer(Rect(0, s / 2, s / 2, s, green))});
  const RValue vbuff = Run(tql_Script_vbuff_create_from_mbuff, {mbuff});
  Run(tql_Script_vbuff_draw, {vbuff, Numbers({-1})});
  EXPECT_EQ(screen.Pixel(5, 5), red);
  EXPECT_EQ(screen.Pixel(5, s * 3 / 4), green);
  EXPECT_EQ(screen.Pixel(s * 3 / 4, s * 3 / 4), gfxtest::Rgba(0, 0, 0));
  screen.Close();
}

}  // namespace
