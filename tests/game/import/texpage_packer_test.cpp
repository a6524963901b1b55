// The texture-page packer on the real renderer: sprites made in code from
// surfaces of known pixels, pages read back pixel by pixel, and meshes drawn
// before and after packing to see that every texel stays where it was.
#include <map>

#include "draw/graphics/surface.h"
#include "draw/sprites/sprite_table.h"
#include "ds/collections/ds_registry.h"
#include "game/import/import_scripts.h"
#include "mesh_env.h"
#include "screen_env.h"

namespace {

using gfxtest::Rgba;

constexpr uint32_t kRed = Rgba(255, 0, 0), kGreen = Rgba(0, 255, 0), kBlue = Rgba(0, 0, 255),
                   kYellow = Rgba(255, 255, 0), kCyan = Rgba(0, 255, 255), kMagenta = Rgba(255, 0, 255),
                   kBlack = Rgba(0, 0, 0), kGrey = Rgba(128, 128, 128);

RValue B(const char* name, std::initializer_list<RValue> values) {
  return CallBuiltinByName(name, values);
}
double Real(const RValue& v) {
  return tql::Real(v);
}

int32_t LiveDs() {
  int32_t top = 0, length = 0, n = 0;
  for (auto count : {DsMap_CountInUse, DsList_CountInUse, DsStack_CountInUse, DsQueue_CountInUse,
                     DsGrid_CountInUse, DsPriority_CountInUse})
    n += count(&top, &length);
  return n;
}

class TexPage : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    RunGlobalScripts();
    screen_.Open();
    Sprite_ResetTable();
  }
  void TearDown() override {
    Sprite_FreeAll();
    GR_Surface_FreeAll();
    screen_.Close();
    GameTest::TearDown();
  }

  struct Fill {
    int x1, y1, x2, y2;  // inclusive
    uint32_t colour;
  };
  // A sprite of w x h pixels painted with the rectangles in order; no
  // blending, so every pixel is exactly its colour.
  static double Filled(int w, int h, const std::vector<Fill>& fills) {
    const RValue surface = B("surface_create", {RValue(w), RValue(h)});
    B("surface_set_target", {surface});
    B("draw_clear_alpha", {RValue(0.0), RValue(0.0)});
    B("gpu_set_blendmode_ext", {RValue(2.0), RValue(1.0)});
    B("draw_set_alpha", {RValue(1.0)});
    for (const Fill& f : fills) {
      B("draw_set_colour", {RValue(static_cast<double>(f.colour & 0xFFFFFF))});
      B("draw_rectangle", {RValue(f.x1), RValue(f.y1), RValue(f.x2), RValue(f.y2), RValue(false)});
    }
    B("gpu_set_blendmode", {RValue(0.0)});
    B("draw_set_colour", {RValue(16777215.0)});
    B("surface_reset_target", {});
    const RValue sprite =
        B("sprite_create_from_surface", {surface, RValue(0.0), RValue(0.0), RValue(w), RValue(h), RValue(0.0),
                                         RValue(0.0), RValue(0.0), RValue(0.0)});
    B("surface_free", {surface});
    return Real(sprite);
  }
  // A sprite whose pixel (x, y) is f(x, y).
  template <typename F>
  static double Painted(int w, int h, F f) {
    std::vector<Fill> fills;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) fills.push_back({x, y, x, y, f(x, y)});
    return Filled(w, h, fills);
  }

  // The pixels of a surface after the drawing, row by row.
  template <typename F>
  static std::vector<uint32_t> Render(int w, int h, F draw) {
    const RValue surface = B("surface_create", {RValue(w), RValue(h)});
    B("surface_set_target", {surface});
    B("draw_clear_alpha", {RValue(0.0), RValue(0.0)});
    B("gpu_set_blendmode_ext", {RValue(2.0), RValue(1.0)});
    B("gpu_set_texfilter", {RValue(false)});
    draw();
    B("gpu_set_blendmode", {RValue(0.0)});
    B("surface_reset_target", {});
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        out.push_back(
            static_cast<uint32_t>(Real(B("surface_getpixel_ext", {surface, RValue(x), RValue(y)}))));
    B("surface_free", {surface});
    return out;
  }
  static std::vector<uint32_t> SpritePixels(double sprite) {
    const int w = static_cast<int>(Real(B("sprite_get_width", {RValue(sprite)})));
    const int h = static_cast<int>(Real(B("sprite_get_height", {RValue(sprite)})));
    const std::vector<MeshVertex> quad = Quad(0, 0, static_cast<float>(w), static_cast<float>(h));
    return Render(w, h, [&] { DrawMesh(MeshBuffer(quad), sprite); });
  }
  // The triangles of a part buffer drawn with their positions and texture
  // coordinates and the texture of the sprite.
  static void DrawMesh(int32_t part, double sprite) {
    B("draw_set_colour", {RValue(16777215.0)});
    B("draw_primitive_begin_texture", {RValue(4.0), B("sprite_get_texture", {RValue(sprite), RValue(0.0)})});
    for (int32_t i = 0; i < Buffer_Get(part)->size / 44; ++i) {
      const MeshVertex v = VertexAt(part, i);
      B("draw_vertex_texture", {RValue(v.p[0]), RValue(v.p[1]), RValue(v.uv[0]), RValue(v.uv[1])});
    }
    B("draw_primitive_end", {});
  }
  // A rectangle of two triangles over (x0, y0)-(x1, y1) with the texture
  // coordinates (u0, v0)-(u1, v1).
  static std::vector<MeshVertex> Quad(float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0,
                                      float u1 = 1, float v1 = 1) {
    auto at = [&](float x, float y, float u, float v) {
      return MeshVertex{{x, y, 0}, {0, 0, 1}, {u, v}, {}};
    };
    return {at(x0, y0, u0, v0), at(x1, y0, u1, v0), at(x0, y1, u0, v1),
            at(x1, y0, u1, v0), at(x1, y1, u1, v1), at(x0, y1, u0, v1)};
  }
  static RValue Pack(RValue& mbuff, RValue& pack, double pad, double limit, bool pow2 = false) {
    RValue p(pad), l(limit), f(pow2);
    return RunWith(tql_Script_mbuff_combine_to_texpage, {&mbuff, &pack, &p, &l, &f});
  }
  static double Width(double sprite) { return Real(B("sprite_get_width", {RValue(sprite)})); }
  static double Height(double sprite) { return Real(B("sprite_get_height", {RValue(sprite)})); }

  Screen screen_;
};

TEST_F(TexPage, PackedMeshesSampleTheSameTexelsAsBefore) {
  // A landscape sprite, a portrait one (turned when packed) and one that
  // repeats three times across its quad; every pixel of each is distinct.
  const double wide = Painted(8, 4, [](int x, int y) { return Rgba(30 * x, 60 * y, 200); });
  const double tall = Painted(4, 8, [](int x, int y) { return Rgba(200, 60 * x, 30 * y); });
  const double tile = Painted(4, 4, [](int x, int y) { return Rgba(60 * x, 200, 60 * y); });
  const std::vector<MeshVertex> quads[3] = {Quad(0, 0, 32, 16), Quad(32, 0, 48, 32),
                                            Quad(0, 16, 32, 32, 0, 0, 3, 1)};
  const double sprites[3] = {wide, tall, tile};
  const std::vector<uint32_t> before = Render(48, 32, [&] {
    B("gpu_set_texrepeat", {RValue(true)});
    for (int i = 0; i < 3; ++i) DrawMesh(MeshBuffer(quads[i]), sprites[i]);
  });

  // Texels where they belong before packing, the repeat wrapping.
  EXPECT_EQ(before[1 * 48 + 1], Rgba(0, 0, 200));
  EXPECT_EQ(before[1 * 48 + 5], Rgba(30, 0, 200));
  EXPECT_EQ(before[30 * 48 + 46], Rgba(200, 180, 210));
  EXPECT_EQ(before[17 * 48 + 11], Rgba(0, 200, 0));

  const int32_t ds = LiveDs();
  const int32_t parts[3] = {MeshBuffer(quads[0]), MeshBuffer(quads[1]), MeshBuffer(quads[2])};
  RValue mbuff = Indices({parts[0], parts[1], parts[2]});
  RValue pack = Numbers({wide, tall, tile});
  const RValue out = Pack(mbuff, pack, 1, 256);
  ASSERT_TRUE(tql::IsArray(out));
  EXPECT_EQ(LiveDs(), ds);
  const std::vector<double> pages = Reals(out.array->items[0]);
  const std::vector<double> pageSprites = Reals(out.array->items[1]);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pageSprites.size(), 1u);
  // The portrait sprite was replaced in the pack by its turned copy.
  EXPECT_EQ(Reals(pack)[0], wide);
  EXPECT_NE(Reals(pack)[1], tall);
  EXPECT_EQ(Width(Reals(pack)[1]), 8);
  EXPECT_EQ(Height(Reals(pack)[1]), 4);

  const int32_t page = static_cast<int32_t>(pages[0]);
  const std::vector<uint32_t> after = Render(48, 32, [&] {
    B("gpu_set_texrepeat", {RValue(false)});
    DrawMesh(page, pageSprites[0]);
  });
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 48; ++x)
      ASSERT_EQ(after[static_cast<size_t>(y * 48 + x)], before[static_cast<size_t>(y * 48 + x)])
          << x << "," << y;
  // The page holds the parts' bytes in part order.
  EXPECT_EQ(Buffer_Get(page)->size,
            Buffer_Get(parts[0])->size + Buffer_Get(parts[1])->size + Buffer_Get(parts[2])->size);
  EXPECT_EQ(BufferBytes(page).front(), BufferBytes(parts[0]).front());
}

TEST_F(TexPage, PageSizesAndPlaces) {
  const double big = Filled(100, 50, {{0, 0, 99, 49, kGrey}});
  const double mid = Filled(60, 40, {{0, 0, 59, 39, kGreen}});
  // Where (u, v) = (0, 0) and (1, 1) land on the page, in pixels.
  struct Case {
    const char* name;
    std::vector<double> pack;
    double pad, limit;
    bool pow2;
    std::vector<std::array<double, 2>> pageSizes;
    std::vector<std::array<double, 4>> corners;  // per part: page x, y of (0, 0) and of (1, 1)
    bool message;
  };
  const Case cases[] = {
      {"placeholder", {-1}, 1, 1024, false, {{4, 4}}, {{1, 1, 3, 3}}, false},
      {"one sprite", {big}, 2, 1024, false, {{104, 54}}, {{2, 2, 102, 52}}, false},
      {"power of two", {big}, 2, 1024, true, {{128, 64}}, {{2, 2, 102, 52}}, false},
      {"strip below", {big, mid}, 0, 1024, false, {{100, 90}}, {{0, 0, 100, 50}, {0, 50, 60, 90}}, false},
      // The free strip below stretches down to the next power of two.
      {"grown to a power of two",
       {big, mid},
       0,
       1024,
       true,
       {{128, 128}},
       {{0, 0, 100, 50}, {0, 50, 60, 90}},
       false},
      {"second page",
       {big, mid},
       0,
       64,
       false,
       {{100, 50}, {60, 40}},
       {{0, 0, 100, 50}, {0, 0, 60, 40}},
       true},
      {"one sprite twice",
       {big, big},
       0,
       1024,
       false,
       {{100, 50}},
       {{0, 0, 100, 50}, {0, 0, 100, 50}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DebugLines lines;
    std::vector<int32_t> parts;
    for (size_t i = 0; i < c.pack.size(); ++i) parts.push_back(MeshBuffer(Quad(0, 0, 1, 1)));
    RValue mbuff = GameTest::Numbers(std::vector<double>(parts.begin(), parts.end()));
    RValue pack = Numbers(c.pack);
    const RValue out = Pack(mbuff, pack, c.pad, c.limit, c.pow2);
    ASSERT_TRUE(tql::IsArray(out));
    const std::vector<double> sprites = Reals(out.array->items[1]);
    ASSERT_EQ(sprites.size(), c.pageSizes.size());
    for (size_t s = 0; s < sprites.size(); ++s) {
      EXPECT_EQ(Width(sprites[s]), c.pageSizes[s][0]);
      EXPECT_EQ(Height(sprites[s]), c.pageSizes[s][1]);
    }
    for (size_t l = 0; l < parts.size(); ++l) {
      const std::array<float, 2> topLeft = VertexAt(parts[l], 0).uv, bottomRight = VertexAt(parts[l], 4).uv;
      const size_t page = c.pageSizes.size() == 1 ? 0 : l;
      const double w = c.pageSizes[page][0], h = c.pageSizes[page][1];
      EXPECT_NEAR(topLeft[0] * w, c.corners[l][0], 1e-3);
      EXPECT_NEAR(topLeft[1] * h, c.corners[l][1], 1e-3);
      EXPECT_NEAR(bottomRight[0] * w, c.corners[l][2], 1e-3);
      EXPECT_NEAR(bottomRight[1] * h, c.corners[l][3], 1e-3);
    }
    EXPECT_EQ(lines.Has("Textures do not fit on texture page size"), c.message);
  }
}

TEST_F(TexPage, SharedSpritesUnusedPagesAndTheValuesLeftOnTheCaller) {
  const double big = Filled(100, 50, {{0, 0, 99, 49, kGrey}});
  const double mid = Filled(60, 40, {{0, 0, 59, 39, kGreen}});
  // The later slot of a shared sprite: its part repeats twice and is still
  // cut, so every vertex lands on the one placement.
  const int32_t first = MeshBuffer(Quad(0, 0, 1, 1)), later = MeshBuffer(Quad(0, 0, 1, 1, 0, 0, 2, 1));
  RValue mbuff = Indices({first, later});
  RValue pack = Numbers({big, big});
  const RValue out = Pack(mbuff, pack, 2, 1024);
  ASSERT_TRUE(tql::IsArray(out));
  EXPECT_GT(Buffer_Get(later)->size, 6 * 44);
  for (int32_t i = 0; i < Buffer_Get(later)->size / 44; ++i) {
    const std::array<float, 2> uv = VertexAt(later, i).uv;
    EXPECT_GE(uv[0] * 104, 2 - 1e-3);
    EXPECT_LE(uv[0] * 104, 102 + 1e-3);
  }
  // The packer's working values stay on the calling instance.
  EXPECT_EQ(GlobalValue("chosenRegion")->real, 0);
  EXPECT_EQ(GlobalValue("minH")->real, 54);
  EXPECT_EQ(GlobalValue("spaceRight")->real, 104);
  EXPECT_EQ(GlobalValue("spaceLower")->real, 54);
  EXPECT_DOUBLE_EQ(GlobalValue("texPadX")->real, 0.02);
  EXPECT_DOUBLE_EQ(GlobalValue("texPadY")->real, 0.04);
  EXPECT_TRUE(tql::IsArray(*GlobalValue("uv")));

  // A pack longer than the mesh: the page of the unused sprite has no buffer.
  RValue one = Indices({MeshBuffer(Quad(0, 0, 1, 1))});
  RValue two = Numbers({big, mid});
  const RValue pages = Pack(one, two, 0, 64);
  ASSERT_TRUE(tql::IsArray(pages));
  const std::vector<double> buffers = Reals(pages.array->items[0]);
  ASSERT_EQ(buffers.size(), 2u);
  EXPECT_GE(buffers[0], 0);
  EXPECT_EQ(buffers[1], -1);
}

TEST_F(TexPage, PagesArePaddedAndFreeRegionsOutlinedOnExactRows) {
  // Red with a blue top row and a yellow left column, so the pad shows
  // which edge it carries on.
  const double sprite = Filled(100, 50, {{0, 0, 99, 49, kRed}, {0, 1, 0, 49, kYellow}, {0, 0, 99, 0, kBlue}});
  RValue mbuff = Indices({MeshBuffer(Quad(0, 0, 1, 1))});
  RValue pack = Numbers({sprite});
  const RValue out = Pack(mbuff, pack, 2, 1024, true);
  const std::vector<uint32_t> page = SpritePixels(Reals(out.array->items[1])[0]);
  ASSERT_EQ(page.size(), 128u * 64u);
  auto at = [&](int x, int y) { return page[static_cast<size_t>(y * 128 + x)]; };
  const uint32_t clear = Rgba(255, 255, 255, 0);
  // The sprite at (2, 2), its edges carried into the pad without wrapping.
  EXPECT_EQ(at(2, 2), kBlue);
  EXPECT_EQ(at(50, 0), kBlue);
  EXPECT_EQ(at(0, 20), kYellow);
  EXPECT_EQ(at(50, 51), kRed);
  EXPECT_EQ(at(103, 30), kRed);
  EXPECT_EQ(at(50, 52), kRed);
  // Free regions (104, 0, 128, 54) and (0, 54, 128, 64): outlines on the
  // columns 104 and 127, the rows 53 and 63, and row 53 across the page.
  const struct {
    int x, y;
  } pixels[] = {{104, 10}, {127, 10}, {115, 53}, {50, 53}, {0, 58}, {127, 58}, {50, 63}, {104, 0}};
  for (const auto& p : pixels) EXPECT_EQ(at(p.x, p.y), kBlack) << p.x << "," << p.y;
  for (const auto& [x, y] :
       {std::pair{105, 10}, {126, 10}, {115, 52}, {1, 58}, {126, 58}, {50, 62}, {105, 0}})
    EXPECT_EQ(at(x, y), clear) << x << "," << y;
  // The render state the packer leaves.
  EXPECT_FALSE(tql::Truthy(B("gpu_get_texrepeat", {})));
  EXPECT_EQ(Real(B("gpu_get_blendmode", {})), 0);
}

TEST_F(TexPage, RotatedSpriteTurnsAQuarterAnticlockwise) {
  const uint32_t colours[2][3] = {{kRed, kGreen, kBlue}, {kYellow, kCyan, kMagenta}};
  const double sprite = Painted(3, 2, [&](int x, int y) { return colours[y][x]; });
  const RValue turned = Run(tql_Script__mbuff_rotate_sprite, {RValue(sprite)});
  ASSERT_EQ(Width(Real(turned)), 2);
  ASSERT_EQ(Height(Real(turned)), 3);
  const std::vector<uint32_t> pixels = SpritePixels(Real(turned));
  // The new pixel (x, y) shows the source's (2 - y, x).
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x)
      EXPECT_EQ(pixels[static_cast<size_t>(y * 2 + x)], colours[x][2 - y]) << x << "," << y;
  EXPECT_EQ(Real(B("gpu_get_blendmode", {})), 0);
}

TEST_F(TexPage, BadInputLeavesTheModelAsItWas) {
  DebugLines lines;
  const int32_t sprites = Sprite_Count();
  RValue none = Indices({}), pack = Numbers({});
  EXPECT_EQ(Pack(none, pack, 0, 256).real, -1);
  EXPECT_EQ(Sprite_Count(), sprites);  // nothing made for an empty mesh
  EXPECT_TRUE(lines.Has("Error in script mbuff_combine_to_texpage"));

  const std::vector<uint8_t> bytes = MeshBytes(Quad(0, 0, 1, 1, 0, 0, 2, 1));
  const int32_t part = BytesBuffer(bytes);
  RValue mbuff = Indices({part});
  EXPECT_EQ(Pack(mbuff, pack, 0, 256).real, -1);  // empty pack, after the placeholder
  EXPECT_EQ(Sprite_Count(), sprites + 1);
  EXPECT_EQ(BufferBytes(part), bytes);

  const int32_t ds = LiveDs();
  RValue notSprite = Numbers({Filled(4, 4, {{0, 0, 3, 3, kRed}}), 999});
  EXPECT_EQ(Pack(mbuff, notSprite, 0, 256).real, -1);
  EXPECT_TRUE(lines.Has("holds 999, which is no sprite"));
  EXPECT_EQ(BufferBytes(part), bytes);
  EXPECT_EQ(LiveDs(), ds);

  // A sprite larger than the limit: said, and the page made larger.
  const double huge = Filled(80, 20, {{0, 0, 79, 19, kGreen}});
  RValue one = Numbers({huge});
  const RValue out = Pack(mbuff, one, 0, 64);
  ASSERT_TRUE(tql::IsArray(out));
  EXPECT_TRUE(lines.Has("Textures do not fit on texture page size"));
  EXPECT_EQ(Width(Reals(out.array->items[1])[0]), 80);
  EXPECT_EQ(LiveDs(), ds);

  // An empty part gives an empty page buffer.
  RValue emptyPart = Indices({BytesBuffer({})});
  const RValue page = Pack(emptyPart, one, 0, 256);
  ASSERT_TRUE(tql::IsArray(page));
  EXPECT_EQ(Buffer_Get(static_cast<int32_t>(Reals(page.array->items[0])[0]))->size, 0);
}

}  // namespace
