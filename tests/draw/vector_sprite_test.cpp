// Vector sprites: the data as written by the writer and read back, refusal of
// damaged data, gradient and bitmap-fill images, sprite entries and ".kks"
// files, and drawing (fills, masks through the stencil, fringes of constant
// on-screen width, frame choice, tiling).
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

// After <cstdio>: the header needs size_t and FILE declared.
#include <jpeglib.h>

#include "draw/graphics/graphics_builtins.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_files.h"
#include "draw/sprites/sprite_table.h"
#include "draw/sprites/vector_shape.h"
#include "gfx/images/png_writer.h"
#include "gfx/pipeline/render_state.h"
#include "image_fixtures.h"
#include "io/files/save_area.h"
#include "reference_image.h"
#include "shader_fixture.h"
#include "shell/writer/assets/vector_data.h"
#include "sprite_fixture.h"
#include "texture_test_fixture.h"

namespace gfxtest {
namespace {

using namespace datafile;

// A rectangle in pixels (shape units are twentieths), filled with style 0;
// its four edges carry fringe normals pointing out of the corners.
VectorSubshapeDef RectPart(float x0, float y0, float x1, float y1, int32_t fill = 0, int32_t line = -1) {
  VectorSubshapeDef s;
  s.fillStyle = fill;
  s.lineStyle = line;
  s.v = {{x0 * 20, y0 * 20}, {x1 * 20, y0 * 20}, {x1 * 20, y1 * 20}, {x0 * 20, y1 * 20}};
  s.t = {0, 1, 2, 0, 2, 3};
  s.ae = {0, 1, 1, 2, 2, 3, 3, 0};
  s.av = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  return s;
}

VectorFillDef Solid(uint32_t colour) {
  VectorFillDef f;
  f.colour = colour;
  return f;
}

VectorObjectDef Shape(int32_t id, std::vector<VectorSubshapeDef> subshapes,
                      std::vector<VectorFillDef> fills) {
  VectorObjectDef o;
  o.id = id;
  o.groups.push_back({std::move(fills), {}, std::move(subshapes)});
  return o;
}

VectorObjectDef RectObject(int32_t id, float x0, float y0, float x1, float y1, uint32_t colour) {
  return Shape(id, {RectPart(x0, y0, x1, y1)}, {Solid(colour)});
}

VectorInstanceDef Place(int32_t object, int32_t depth, int32_t clipDepth = 0) {
  VectorInstanceDef in;
  in.object = object;
  in.depth = depth;
  in.clipDepth = clipDepth;
  return in;
}

// One object per rectangle, one frame per list of placements.
VectorShapeDef Shapes(std::vector<VectorObjectDef> objects,
                      std::vector<std::vector<VectorInstanceDef>> frames, float w = 16, float h = 16) {
  VectorShapeDef d;
  d.objects = std::move(objects);
  d.bounds = {0, w, 0, h};
  for (auto& f : frames) d.frames.push_back({{0, w, 0, h}, std::move(f)});
  return d;
}

VectorShapeData* Parse(const std::vector<uint8_t>& bytes, std::string* why = nullptr, int32_t tpes = 0) {
  std::string w;
  VectorShapeData* d = VectorShapes_Parse(bytes.data(), bytes.size(), tpes, &w);
  if (why) *why = w;
  return d;
}

int32_t WordAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

// Shared tables and a grey image written without them, as older vector data
// keeps its JPEGs.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> AbbreviatedJpeg(int w, int h,
                                                                      const std::vector<uint8_t>& grey) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 1;
  c.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&c);
  const auto take = [](unsigned char*& buffer, unsigned long size) {
    std::vector<uint8_t> out(buffer, buffer + size);
    free(buffer);
    buffer = nullptr;
    return out;
  };
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_write_tables(&c);
  std::vector<uint8_t> tables = take(buffer, size);
  jpeg_mem_dest(&c, &buffer, &size);
  jpeg_start_compress(&c, FALSE);  // the tables count as sent
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(grey.data() + static_cast<size_t>(c.next_scanline) * w);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> image = take(buffer, size);
  jpeg_destroy_compress(&c);
  return {tables, image};
}

TEST(VectorData, HeaderFormsAndListCountsFollowTheVersion) {
  // Version 4: the first word is the table length itself.
  VectorShapeDef v4 = Shapes({RectObject(1, 0, 0, 4, 4, 0xFF0000FF)}, {{Place(0, 1)}});
  v4.version = 4;
  v4.jpegTables.assign(12, 0xAB);
  const std::vector<uint8_t> b4 = VectorShapeBytes(v4);
  EXPECT_EQ(WordAt(b4, 0), 12);
  EXPECT_EQ(WordAt(b4, 16), 1) << "the object count follows the tables";
  std::unique_ptr<VectorShapeData> d4(Parse(b4));
  ASSERT_NE(d4, nullptr);
  EXPECT_EQ(d4->version, 4);
  EXPECT_EQ(d4->jpegTablesSize, 12);
  const VectorSubshape& s4 = d4->objects[0].groups[0].subshapes[0];
  EXPECT_EQ(s4.v.size(), 4u);
  EXPECT_TRUE(s4.ae.empty() && s4.av.empty()) << "version 4 has no anti-aliasing lists";

  // Version 5 carries the fill part's anti-aliasing lists only.
  VectorShapeDef v5 = v4;
  v5.version = 5;
  v5.jpegTables.clear();
  v5.objects[0].groups[0].subshapes[0].bv = {{1, 1}};
  std::unique_ptr<VectorShapeData> d5(Parse(VectorShapeBytes(v5)));
  ASSERT_NE(d5, nullptr);
  const VectorSubshape& s5 = d5->objects[0].groups[0].subshapes[0];
  EXPECT_EQ(s5.ae.size(), 8u);
  EXPECT_EQ(s5.av.size(), 4u);
  EXPECT_TRUE(s5.bv.empty());

  // Version 8: instance words, bounds in pixels and the matrix as stored.
  VectorShapeDef v8 = v4;
  v8.version = 8;
  v8.jpegTables.clear();
  VectorInstanceDef& in = v8.frames[0].instances[0];
  in.multiplier = {10, 20, 30, 40};
  in.offset = {1, 2, 3, 4};
  in.matrix = {2, 3, 5, 7, 11, 13};
  std::unique_ptr<VectorShapeData> d8(Parse(VectorShapeBytes(v8)));
  ASSERT_NE(d8, nullptr);
  const VectorInstance& r = d8->frames[0].instances[0];
  EXPECT_EQ(std::vector<int32_t>(r.multiplier, r.multiplier + 4), (std::vector<int32_t>{10, 20, 30, 40}));
  EXPECT_EQ(std::vector<int32_t>(r.offset, r.offset + 4), (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(std::vector<int32_t>(r.edgeOffset, r.edgeOffset + 4), (std::vector<int32_t>{0, 2, 3, 4}));
  EXPECT_FLOAT_EQ(r.matrix.m[0][0], 2);
  EXPECT_FLOAT_EQ(r.matrix.m[1][0], 3);
  EXPECT_FLOAT_EQ(r.matrix.m[3][0], 5);
  EXPECT_FLOAT_EQ(r.matrix.m[0][1], 7);
  EXPECT_FLOAT_EQ(r.matrix.m[1][1], 11);
  EXPECT_FLOAT_EQ(r.matrix.m[3][1], 13);
  EXPECT_FLOAT_EQ(d8->bounds[1], 16);
}

TEST(VectorData, DamagedDataIsRefusedWhole) {
  const auto valid = [] {
    VectorShapeDef d = Shapes({RectObject(1, 0, 0, 4, 4, 0xFFFFFFFF)}, {{Place(0, 1)}}, 4, 4);
    d.maskWidth = 4;
    d.maskHeight = 4;
    d.masks = {VectorMaskRuns(4, 4, [](int32_t x, int32_t) { return x < 2; })};
    return d;
  };
  const std::vector<uint8_t> good = VectorShapeBytes(valid());
  std::unique_ptr<VectorShapeData> ok(Parse(good));
  ASSERT_NE(ok, nullptr);
  ASSERT_EQ(ok->maskStreams.size(), 1u);

  for (size_t n = 0; n < good.size(); ++n) {
    const std::vector<uint8_t> cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    std::unique_ptr<VectorShapeData> d(Parse(cut));
    EXPECT_EQ(d, nullptr) << "cut to " << n << " bytes";
  }

  VectorObjectDef palette;
  palette.kind = 2;
  palette.id = 9;
  palette.bitmapKind = 5;
  palette.width = 2;
  palette.height = 2;
  palette.data = {0, 1, 0, 0, 1, 0, 0, 0};
  palette.palette = {0, 0, 255, 255, 255, 0, 0, 255};
  struct Case {
    const char* name;
    std::function<void(VectorShapeDef&)> damage;
    int32_t version = 8;
  } cases[] = {
      {"a triangle index past its vertices",
       [](VectorShapeDef& d) { d.objects[0].groups[0].subshapes[0].t[4] = 4; }},
      {"an edge index past the normals",
       [](VectorShapeDef& d) { d.objects[0].groups[0].subshapes[0].av.resize(3); }},
      {"a negative index",
       [](VectorShapeDef& d) {
         d.objects[0].groups[0].subshapes[0].e = {0, -1};
       }},
      {"a fill style outside its group",
       [](VectorShapeDef& d) { d.objects[0].groups[0].subshapes[0].fillStyle = 1; }},
      {"a line style outside its group",
       [](VectorShapeDef& d) { d.objects[0].groups[0].subshapes[0].lineStyle = 0; }},
      {"an instance of no object", [](VectorShapeDef& d) { d.frames[0].instances[0].object = 1; }},
      {"a gradient page entry not listed",
       [](VectorShapeDef& d) {
         VectorFillDef g;
         g.kind = 2;
         g.tpeIndex = 0;
         d.objects[0].groups[0].fills.push_back(g);
       }},
      {"mask runs past the mask", [](VectorShapeDef& d) { d.masks[0].push_back(0x80); }},
      {"mask runs short of the mask", [](VectorShapeDef& d) { d.masks[0].pop_back(); }},
      {"masks without a size", [](VectorShapeDef& d) { d.maskWidth = 0; }},
      {"a palette index past the palette",
       [&](VectorShapeDef& d) {
         d.objects.push_back(palette);
         d.objects.back().palette.resize(4);
       },
       7},
      {"palette rows missing",
       [&](VectorShapeDef& d) {
         d.objects.push_back(palette);
         d.objects.back().data.resize(5);
       },
       7},
      {"direct pixels short",
       [&](VectorShapeDef& d) {
         d.objects.push_back(palette);
         d.objects.back().bitmapKind = 6;
       },
       7},
      {"bounds no integer can hold", [](VectorShapeDef& d) { d.bounds[1] = 3e9f; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorShapeDef d = valid();
    d.version = c.version;
    {
      std::unique_ptr<VectorShapeData> before(Parse(VectorShapeBytes(d)));
      ASSERT_NE(before, nullptr) << "the undamaged form loads";
    }
    c.damage(d);
    std::string why;
    std::unique_ptr<VectorShapeData> damaged(Parse(VectorShapeBytes(d), &why));
    EXPECT_EQ(damaged, nullptr);
    EXPECT_FALSE(why.empty());
  }

  // Counts far past the data: the vertex count word of the subshape.
  std::vector<uint8_t> huge = good;
  // Header and count, kind and id, four words, group count, the group's
  // counts, the solid fill, the subshape's first three words.
  const size_t vertexCount = 8 + 4 + 8 + 16 + 4 + 12 + 8 + 12;
  ASSERT_EQ(WordAt(huge, vertexCount), 4);
  for (int32_t bad : {0x7FFFFFFF, -1}) {
    std::memcpy(huge.data() + vertexCount, &bad, 4);
    std::unique_ptr<VectorShapeData> d(Parse(huge));
    EXPECT_EQ(d, nullptr);
  }
}

TEST(VectorData, GradientSamples) {
  VectorFillStyle g;
  g.kind = kVectorFillGradient;
  g.stops = {{16, 0xFFFF0000}, {255, 0xFF0000FF}};
  VectorFillStyle two;
  two.stops = {{0, 0xFFFF0000}, {255, 0xFF0000FF}};
  VectorFillStyle same;
  same.stops = {{100, 0x11111111}, {100, 0x22222222}};
  struct Case {
    const VectorFillStyle* gradient;
    int32_t position;
    uint32_t colour;
  } cases[] = {
      {&two, 128, 0xFE7F007F},   // each channel floored on its own
      {&g, 3, 0xFFFF0000},       // before the first stop
      {&g, 255, 0xFF0000FF},     // at the last
      {&g, 900, 0xFF0000FF},     // clamped to 255
      {&g, -5, 0xFFFF0000},      // clamped to 0
      {&same, 100, 0x11111111},  // equal ratios: f = 0
      {nullptr, 10, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VectorGradient_Sample(c.gradient, c.position), c.colour) << c.position;
  VectorFillStyle none;
  EXPECT_EQ(VectorGradient_Sample(&none, 10), 0u);

  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0;
  ASSERT_TRUE(VectorGradient_Pixels(two, &pixels, &w, &h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(pixels[128], 0xFE7F007Fu);
  two.type = 1;
  ASSERT_TRUE(VectorGradient_Pixels(two, &pixels, &w, &h));
  EXPECT_EQ(w * h, 64 * 64);
  EXPECT_EQ(pixels[31 * 64 + 31], 0xFFFF0000u) << "the centre is the first stop";
  EXPECT_EQ(pixels[31 * 64 + 62], 0xFF0000FFu) << "31 texels out is the last";
  two.type = 2;
  EXPECT_FALSE(VectorGradient_Pixels(two, &pixels, &w, &h));
}

// Bitmap objects of every stored kind decode to RGBA8 pixels.
TEST(VectorData, BitmapImagesDecode) {
  const uint32_t red = Rgba(255, 0, 0), blue = Rgba(0, 0, 255, 128);
  std::vector<uint8_t> png;
  const std::vector<uint32_t> pngPixels = {red, blue};
  ASSERT_TRUE(PNG_EncodeRGBA(reinterpret_cast<const uint8_t*>(pngPixels.data()), 2, 1, &png));
  const std::vector<uint8_t> jpeg = MakeJpeg(2, 1, 1, {255, 255});
  // The alpha plane: its length word, then the zlib stream of two bytes.
  const uint8_t planes[2] = {0, 1};
  uLongf packedSize = 64;
  std::vector<uint8_t> alpha(4 + packedSize);
  ASSERT_EQ(compress(alpha.data() + 4, &packedSize, planes, 2), Z_OK);
  alpha.resize(4 + packedSize);
  alpha[0] = static_cast<uint8_t>(packedSize);
  const auto [tables, abbreviated] = AbbreviatedJpeg(2, 1, {255, 255});
  struct Case {
    const char* name;
    int32_t kind, width, height;
    std::vector<uint8_t> data, alpha, palette;
    std::vector<uint32_t> pixels;  // empty: no image
    bool sharedTables = false;
  } cases[] = {
      // Palette entries and direct pixels are stored blue, green, red, alpha.
      {"palette rows padded to 4",
       5,
       2,
       2,
       {1, 0, 9, 9, 0, 1, 9, 9},
       {},
       {0, 0, 255, 255, 255, 0, 0, 128},
       {blue, red, red, blue}},
      {"direct pixels", 6, 2, 1, {0, 0, 255, 255, 255, 0, 0, 128}, {}, {}, {red, blue}},
      {"PNG", 3, 0, 0, png, {}, {}, {red, blue}},
      {"JPEG", 1, 0, 0, jpeg, {}, {}, {Rgba(255, 255, 255), Rgba(255, 255, 255)}},
      {"JPEG with packed alpha", 2, 0, 0, jpeg, alpha, {}, {Rgba(255, 255, 255, 0), Rgba(255, 255, 255, 1)}},
      {"JPEG whose alpha is cut",
       2,
       0,
       0,
       jpeg,
       std::vector<uint8_t>(alpha.begin(), alpha.end() - 3),
       {},
       {}},
      {"a damaged PNG", 3, 0, 0, std::vector<uint8_t>(png.begin(), png.begin() + 20), {}, {}, {}},
      {"kind 10", 10, 1, 1, {0, 0, 0, 0}, {}, {}, {}},
      {"JPEG after the shared tables",
       0,
       0,
       0,
       abbreviated,
       {},
       {},
       {Rgba(255, 255, 255), Rgba(255, 255, 255)},
       true},
      {"JPEG missing its tables", 1, 0, 0, abbreviated, {}, {}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VectorObject b;
    b.kind = kVectorObjectBitmap;
    b.bitmapKind = c.kind;
    b.width = c.width;
    b.height = c.height;
    b.data = c.data.data();
    b.dataSize = static_cast<int32_t>(c.data.size());
    b.alpha = c.alpha.data();
    b.alphaSize = static_cast<int32_t>(c.alpha.size());
    b.palette = c.palette.data();
    b.paletteSize = static_cast<int32_t>(c.palette.size());
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
    const bool decoded =
        c.sharedTables
            ? VectorBitmap_Decode(b, tables.data(), static_cast<int32_t>(tables.size()), &pixels, &w, &h)
            : VectorBitmap_Decode(b, nullptr, 0, &pixels, &w, &h);
    EXPECT_EQ(decoded, !c.pixels.empty());
    if (decoded) {
      EXPECT_EQ(pixels, c.pixels);
    }
  }
}

class VectorDraw : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    Sprite_ResetTable();
    SwfAntiAliasEnabled = false;
    SwfAntiAliasLevel = 1;
  }
  void TearDown() override {
    SwfAntiAliasEnabled = false;
    SwfAntiAliasLevel = 1;
    Sprite_FreeAll();
    TextureTest::TearDown();
  }
  CSprite* Load(const VectorShapeDef& def, int32_t ox = 0, int32_t oy = 0) {
    CSprite* s = Sprite_Get(Sprite_CreateEmpty());
    const std::vector<uint8_t> bytes = VectorShapeBytes(def);
    EXPECT_TRUE(s->LoadVectorShapes(bytes.data(), bytes.size(), ox, oy));
    return s;
  }
  // After a draw, everything where the stencil is not 0 stays black under a
  // white full-screen rectangle drawn with the stencil test on.
  void ExpectStencilClear() {
    RenderStateManager& r = g_RenderStateManager;
    r.SetRenderState(kRS_StencilEnable, 1);
    r.SetRenderState(kRS_StencilFunc, 3);
    r.SetRenderState(kRS_StencilRef, 0);
    Rect(0, 0, kSize, kSize, kWhite);
    GR_Batch_Flush();
    r.SetRenderState(kRS_StencilEnable, 0);
    r.SetRenderState(kRS_StencilFunc, 8);
    const std::vector<uint32_t> screen = Screen();
    size_t marked = 0;
    for (uint32_t p : screen) marked += p != kWhite ? 1 : 0;
    EXPECT_EQ(marked, 0u) << "pixels with stencil left over";
  }
};

TEST_F(VectorDraw, SpriteEntriesLoadWithTheirBoxMasksAndFrames) {
  VectorShapeDef def = Shapes({RectObject(1, 0, 0, 8, 8, 0xFF0000FF)}, {{Place(0, 1)}, {Place(0, 1)}}, 8, 8);
  def.bounds = {0, 8, 0, 6};
  def.frames[1].bounds = {1, 7, 2, 5};
  def.maskWidth = 10;
  def.maskHeight = 6;
  def.masks = {VectorMaskRuns(10, 6, [](int32_t x, int32_t) { return x < 3; })};
  SpriteDef entry;
  entry.name = "spr_vector";
  entry.type = 1;
  entry.originX = 2;
  entry.originY = 3;
  entry.bboxRight = 99;
  entry.vectorFormat = 7;
  entry.vector = VectorShapeBytes(def);
  SpriteDef plain = entry;
  plain.name = "spr_plain";
  plain.collisionKind = 0;
  SpriteDef damaged = entry;
  damaged.name = "spr_damaged";
  VectorShapeDef noObject = def;
  noObject.frames[1].instances[0].object = 1;
  damaged.vector = VectorShapeBytes(noObject);

  spritetest::SpriteImage image = spritetest::WriteSprites({}, {entry, plain}, true);
  ASSERT_TRUE(image.Load(2));
  const CSprite* s = Sprite_Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->type, SPRITE_TYPE_VECTOR);
  EXPECT_EQ(s->frameCount, 2);
  EXPECT_EQ(s->width, 10);
  EXPECT_EQ(s->height, 6);
  EXPECT_EQ(s->bboxRight, 8) << "a precise sprite takes the timeline's box";
  EXPECT_EQ(s->bboxBottom, 6);
  EXPECT_EQ(s->cullRadius, 6) << "trunc of the farthest corner, sqrt(36 + 9)";
  const OpaqueBounds frame = s->GetFrameBounds(1);
  EXPECT_EQ(std::vector<float>({frame.left, frame.top, frame.right, frame.bottom}),
            (std::vector<float>{1, 2, 7, 5}));
  const uint8_t* mask = s->GetMaskData(0);
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask[0], 0xE0);
  const CSprite* p = Sprite_Get(1);
  EXPECT_EQ(p->bboxRight, 99) << "an imprecise entry keeps its own box";
  EXPECT_EQ(p->GetMaskData(0), nullptr);

  std::string error;
  spritetest::SpriteImage bad = spritetest::WriteSprites({}, {entry, damaged}, true);
  EXPECT_FALSE(bad.Load(2, &error));
  EXPECT_NE(error.find("spr_damaged"), std::string::npos) << error;
}

TEST_F(VectorDraw, SolidsOutlinesAndFrameChoice) {
  // Frame 0 red, frame 1 green, frame 2 blue; each a filled 8 x 8 square
  // with a white outline rectangle drawn below it.
  std::vector<VectorObjectDef> objects;
  const uint32_t colours[3] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000};
  for (int i = 0; i < 3; ++i) {
    VectorSubshapeDef sub = RectPart(0, 0, 8, 8, 0, 0);
    sub.v2 = {{0, 160}, {160, 160}, {160, 200}, {0, 200}};
    sub.t2 = {0, 1, 2, 0, 2, 3};
    VectorObjectDef o = Shape(i + 1, {sub}, {Solid(colours[i])});
    o.groups[0].lineColours = {0xFFFFFFFF};
    objects.push_back(o);
  }
  CSprite* s = Load(Shapes(objects, {{Place(0, 1)}, {Place(1, 1)}, {Place(2, 1)}}), 0, 0);
  struct Case {
    float frame;
    uint32_t fill;
  } cases[] = {{0, kRed}, {-1, kBlue}, {3, kRed}, {4.5f, kGreen}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    Wipe();
    s->Draw(c.frame, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    // Colours are channel x 255 / 256 of the draw colour.
    ExpectSamples({{8, 8, c.fill, 2}, {8, 13, kWhite, 2}, {8, 15, kBlack}, {13, 8, kBlack}});
  }
  // The draw colour and an instance colour transform.
  Wipe();
  s->Draw(0, 4, 4, 2, 2, 0, 0x00FF00, 1);
  ExpectSamples({{10, 10, kBlack, 1}, {10, 22, kGreen, 2}});
  Wipe();
  s->DrawStretched(0, 0, 0, 32, 16, 0xFFFFFF, 1);
  ExpectSamples({{14, 4, kRed, 2}, {20, 4, kBlack}, {14, 9, kWhite, 2}});
}

TEST_F(VectorDraw, MasksClipLaterInstancesAndLeaveTheStencilBalanced) {
  // Objects: 0 left half, 1 whole square red, 2 top half, 3 whole square
  // green, 4 a small blue square at the right.
  std::vector<VectorObjectDef> objects = {
      RectObject(1, 0, 0, 8, 16, 0xFFFFFFFF), RectObject(2, 0, 0, 16, 16, 0xFF0000FF),
      RectObject(3, 0, 0, 16, 8, 0xFFFFFFFF), RectObject(4, 0, 0, 16, 16, 0xFF00FF00),
      RectObject(5, 12, 12, 16, 16, 0xFFFF0000)};
  // Frame 0: mask (depth 1, clips to 5), red at 2, a second mask at 3
  // (clips to 5), green at 4 inside both, blue at 6 after both expire.
  // Frame 1: a mask never expired by a later instance.
  CSprite* s = Load(Shapes(objects, {{Place(0, 1, 5), Place(1, 2), Place(2, 3, 5), Place(3, 4), Place(4, 6)},
                                     {Place(0, 1, 9), Place(1, 2)}}));
  Wipe();
  const int32_t stencilBefore = g_RenderStateManager.GetRenderState(kRS_StencilEnable);
  const int32_t writeBefore = g_RenderStateManager.GetRenderState(kRS_ColorWriteEnable);
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{3, 3, kGreen, 2},     // inside both masks
                 {3, 12, kRed, 2},      // inside the first only
                 {11, 3, kBlack},       // outside the first
                 {14, 14, kBlue, 2}});  // after both expired
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_StencilEnable), stencilBefore);
  EXPECT_EQ(g_RenderStateManager.GetRenderState(kRS_ColorWriteEnable), writeBefore);
  ExpectStencilClear();

  Wipe();
  s->Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{3, 3, kRed, 2}, {11, 3, kBlack}});
  ExpectStencilClear();
}

// The fringe of a white square's right edge, one pixel wide on screen: the
// pixel across the edge is half covered at scale 1 and at scale 2 alike.
TEST_F(VectorDraw, FringeKeepsItsPixelWidthAtTwiceTheScale) {
  CSprite* s = Load(Shapes({RectObject(1, 0, 0, 8, 8, 0xFFFFFFFF)}, {{Place(0, 1)}}));
  SwfAntiAliasEnabled = true;
  SwfAntiAliasLevel = 1;
  const auto row = [&](float scale) {
    Wipe();
    // The right edge lands on x = 20 at either scale.
    s->Draw(0, 20 - 8 * scale, 4, scale, scale, 0, 0xFFFFFF, 1);
    const std::vector<uint32_t> screen = Screen();
    std::vector<int> reds;
    for (int x = 16; x < 24; ++x) reds.push_back(static_cast<int>(screen[5 * kSize + x] & 0xFF));
    return reds;
  };
  for (float scale : {1.0f, 2.0f}) {
    SCOPED_TRACE(scale);
    const std::vector<int> r = row(scale);
    EXPECT_GE(r[3], 250) << "inside";
    EXPECT_NEAR(r[4], 127, 12) << "the one pixel of the fringe";
    EXPECT_EQ(r[5], 0) << "past the fringe";
  }
  row(2);
  EXPECT_TRUE(MatchesReference("vector_fringe_scale2", Screen(), kSize, kSize));
  // Without anti-aliasing the edge is hard.
  SwfAntiAliasEnabled = false;
  EXPECT_EQ(row(2)[4], 0);
}

TEST_F(VectorDraw, GradientAndBitmapFillsSampleTheirTextures) {
  // A linear gradient from red to blue across a 16-pixel square: the
  // gradient matrix takes shape units to the gradient square.
  VectorFillDef gradient;
  gradient.kind = 2;
  gradient.stops = {{0, 0xFF0000FF}, {255, 0xFFFF0000}};
  gradient.matrix = {32768.0f / 320, 0, -16384, 0, 1, 0};
  // A 2 x 2 bitmap (red, green over blue, white) shown at 4 pixels a texel,
  // once repeated over 16 pixels, once clipped.
  VectorObjectDef bitmap;
  bitmap.kind = 2;
  bitmap.id = 50;
  bitmap.bitmapKind = 6;
  bitmap.width = bitmap.height = 2;
  bitmap.data = {0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 255};
  VectorFillDef repeated;
  repeated.kind = 3;
  repeated.bitmapId = 50;
  repeated.matrix = {1.0f / 80, 0, 0, 0, 1.0f / 80, 0};
  VectorFillDef clipped = repeated;
  clipped.type = 1;
  VectorShapeDef def =
      Shapes({bitmap, Shape(1, {RectPart(0, 0, 16, 16)}, {gradient}),
              Shape(2, {RectPart(0, 0, 16, 16)}, {repeated}), Shape(3, {RectPart(0, 0, 16, 16)}, {clipped})},
             {{Place(1, 1)}, {Place(2, 1)}, {Place(3, 1)}});
  def.version = 7;
  CSprite* s = Load(def);
  g_RenderStateManager.SetSamplerState(0, kSS_AddressU, 0);
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{0, 8, kRed, 10}, {15, 8, kBlue, 10}, {8, 8, Rgba(128, 0, 128), 12}});
  EXPECT_EQ(g_RenderStateManager.GetSamplerState(0, kSS_AddressU), 0) << "restored after the frame";
  Wipe();
  s->Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{2, 2, kRed}, {6, 2, kGreen}, {10, 2, kRed}, {14, 14, kWhite}});
  Wipe();
  s->Draw(2, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{2, 2, kRed}, {6, 2, kGreen}, {12, 2, kGreen}, {14, 14, kWhite}, {2, 14, kBlue}});

  // Version 8: the bitmap lives on a texture page, here the right half of
  // the quadrants (green over white), one texel to 4 pixels.
  TPageEntry half{2, 0, 2, 4, 0, 0, 2, 4, 2, 4, static_cast<int16_t>(Quadrants())};
  def.version = 8;
  def.objects[0].tpeIndex = 0;
  def.objects[2].groups[0].fills[0].matrix = {1.0f / 80, 0, 0, 0, 1.0f / 80, 0};
  CSprite* paged = Sprite_Get(Sprite_CreateEmpty());
  paged->tpes = {&half};
  paged->hasTPEList = true;
  const std::vector<uint8_t> bytes = VectorShapeBytes(def);
  ASSERT_TRUE(paged->LoadVectorShapes(bytes.data(), bytes.size(), 0, 0));
  Wipe();
  paged->Draw(1, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  // Repeating wraps over the whole page, not the entry.
  ExpectSamples({{2, 2, kGreen}, {6, 2, kGreen}, {2, 10, kWhite}, {10, 2, kRed}});

  // Version 8 without a page entry: the bitmap has no image bytes, whatever
  // kind and sizes it claims, so no texture is made from it.
  def.objects[0].tpeIndex = -1;
  def.objects[0].width = def.objects[0].height = 1 << 20;
  CSprite* unpaged = Sprite_Get(Sprite_CreateEmpty());
  const std::vector<uint8_t> none = VectorShapeBytes(def);
  ASSERT_TRUE(unpaged->LoadVectorShapes(none.data(), none.size(), 0, 0));
  EXPECT_EQ(unpaged->vectorData->objects[0].texture, -1);
}

TEST_F(VectorDraw, AFillWhosePageCannotBeFetchedEndsItsGroup) {
  TPageEntry missing{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, 999};
  VectorFillDef gradient;
  gradient.kind = 2;
  gradient.tpeIndex = 0;
  gradient.stops = {{0, 0xFFFFFFFF}};
  VectorSubshapeDef first = RectPart(0, 0, 4, 4, 1, 0);
  first.v2 = {{0, 80}, {80, 80}, {80, 160}, {0, 160}};
  first.t2 = {0, 1, 2, 0, 2, 3};
  VectorObjectDef o;
  o.groups = {{{Solid(0xFF0000FF), gradient}, {0xFFFFFFFF}, {first, RectPart(4, 0, 8, 4)}},
              {{Solid(0xFF00FF00)}, {}, {RectPart(8, 0, 12, 4)}}};
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  s->tpes = {&missing};
  s->hasTPEList = true;
  const std::vector<uint8_t> bytes = VectorShapeBytes(Shapes({o}, {{Place(0, 1)}}));
  ASSERT_TRUE(s->LoadVectorShapes(bytes.data(), bytes.size(), 0, 0));
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{2, 2, kBlack}, {2, 6, kBlack}, {6, 2, kBlack}, {10, 2, kGreen, 2}});
}

// With a shader current, solid colours come as textured vertices whose
// coordinates name one texel: the top-left of the sprite's first page entry.
TEST_F(VectorDraw, SolidsWhileAShaderIsCurrentSampleTheFirstPageEntry) {
  const char* vs = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec2 v_uv;
out vec4 v_colour;
void main() {
  gl_Position = tq_Matrices[4] * vec4(in_POSITION, 1.0);
  v_uv = in_TEXCOORD0;
  v_colour = in_COLOR0;
}
)";
  const char* ps = R"(#version 450
layout(binding = 0) uniform sampler2D tq_BaseTexture;
in vec2 v_uv;
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = texture(tq_BaseTexture, v_uv) * v_colour.a; }
)";
  datafile::ShaderDef def;
  def.name = "sample_only";
  def.attributes = {"in_POSITION", "in_COLOR0", "in_TEXCOORD0"};
  ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), vs, ps, &def));
  std::vector<uint8_t> shaders;
  LoadShaderChunk({def}, &shaders);
  // The page entry starts at texel (3, 0) of the quadrants: green.
  TPageEntry page{3, 0, 1, 1, 0, 0, 1, 1, 1, 1, static_cast<int16_t>(Quadrants())};
  CSprite* s = Sprite_Get(Sprite_CreateEmpty());
  s->tpes = {&page};
  s->hasTPEList = true;
  const std::vector<uint8_t> bytes =
      VectorShapeBytes(Shapes({RectObject(1, 0, 0, 8, 8, 0xFF0000FF)}, {{Place(0, 1)}}));
  ASSERT_TRUE(s->LoadVectorShapes(bytes.data(), bytes.size(), 0, 0));
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  ExpectSamples({{4, 4, kRed, 2}});
  Shader_SetPending(Shader_Get(0));
  Shader_ApplyPending();
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  GR_Batch_Flush();
  Shader_SetPending(nullptr);
  Shader_ApplyPending();
  ExpectSamples({{4, 4, Rgba(0, 253, 0, 254), 2}});
  Shader_FreeAll();
}

TEST_F(VectorDraw, OversizedSubshapeIsSkippedAndTheNextDrawn) {
  VectorSubshapeDef big = RectPart(0, 0, 16, 8);
  big.v.resize(70000, {0, 0});
  VectorObjectDef o = Shape(1, {big, RectPart(0, 8, 16, 16)}, {Solid(0xFF00FF00)});
  CSprite* s = Load(Shapes({o}, {{Place(0, 1)}}));
  LogCapture log;
  Wipe();
  s->Draw(0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
  EXPECT_TRUE(log.Has("SWF subshape has too many verts!!"));
  ExpectSamples({{4, 4, kBlack}, {4, 12, kGreen, 2}});
}

TEST_F(VectorDraw, TiledDrawCoversTheArea) {
  CSprite* s = Load(Shapes({RectObject(1, 0, 0, 4, 4, 0xFF0000FF)}, {{Place(0, 1)}}, 8, 8));
  ASSERT_EQ(s->width, 8);
  Wipe();
  s->DrawTiled(0, 2, 2, 1, 1, true, true, 0, 0, kSize, kSize, 0xFFFFFF, 1);
  // Tiles of 8 start at 2 - 8: red at 2..6 and 10..14 of each period.
  ExpectSamples({{3, 3, kRed, 2}, {7, 3, kBlack}, {11, 27, kRed, 2}, {27, 11, kRed, 2}, {1, 1, kBlack}});
}

TEST_F(VectorDraw, TiledDrawOfMoreTilesThanAScreenShowsDrawsNothing) {
  // At this scale the area held about 10^13 tiles: the draw never ended.
  CSprite* s = Load(Shapes({RectObject(1, 0, 0, 4, 4, 0xFF0000FF)}, {{Place(0, 1)}}, 8, 8));
  Wipe();
  s->DrawTiled(0, 2, 2, 1e-6f, 1e-6f, true, true, 0, 0, kSize, kSize, 0xFFFFFF, 1);
  s->DrawTiled(0, 2, 2, 1, 1, true, true, 0, 0, 1e9f, 1e9f, 0xFFFFFF, 1);
  ExpectSamples({{3, 3, kBlack}, {11, 27, kBlack}});
}

TEST_F(VectorDraw, KksFilesLoadThroughSpriteAddAndDamagedOnesAreRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("vector_kks_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const LoadSaveRoots saved = LoadSave_Roots();
  LoadSave_Roots().saveArea = dir.string() + "/";
  const std::vector<uint8_t> good =
      VectorShapeBytes(Shapes({RectObject(1, 0, 0, 4, 4, 0xFF0000FF)}, {{Place(0, 1)}}));
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  write("good.kks", good);
  std::vector<uint8_t> bad = good;
  bad[bad.size() - 96] = 5;  // the instance's object index
  write("bad.kks", bad);
  write("short.kks", std::vector<uint8_t>(good.begin(), good.begin() + 40));

  const int32_t index = Sprite_Add("good.kks", 1, false, false, false, false, 2, 3, false);
  ASSERT_GE(index, 0);
  const CSprite* s = Sprite_Get(index);
  EXPECT_EQ(s->type, SPRITE_TYPE_VECTOR);
  EXPECT_EQ(s->frameCount, 1);
  EXPECT_EQ(s->originX, 2);
  EXPECT_EQ(s->collisionKind, 0);
  const int32_t slots = Sprite_SlotCount();
  EXPECT_EQ(Sprite_Add("short.kks", 1, false, false, false, false, 0, 0, false), -1);
  EXPECT_EQ(Sprite_Add("bad.kks", 1, false, false, false, false, 0, 0, false), -1);
  EXPECT_EQ(Sprite_SlotCount(), slots) << "refused files give their slot back";
  // sprite_add_ext reads vector files at once.
  const int32_t ext = Sprite_AddExt("good.kks", 1, 0, 0, false);
  ASSERT_GE(ext, 0);
  EXPECT_EQ(Sprite_Get(ext)->type, SPRITE_TYPE_VECTOR);

  LoadSave_Roots() = saved;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace gfxtest
