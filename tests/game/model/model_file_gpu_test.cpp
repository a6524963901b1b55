// Model files with textures, on the renderer: stored pixels become sprites,
// game sprites named after the file take their place, the saver's layout
// byte for byte, and a save-and-load round trip (whose textures come back
// upside down, as files in use rely on).
#include <memory>

#include "game/model/pmf_file.h"
#include "game_folder.h"
#include "model_env.h"
#include "screen_env.h"

namespace {

class ModelGpuTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    screen_.Open();
    folder_ = std::make_unique<GameFolder>("kk_model_gpu");
  }
  void TearDown() override {
    folder_.reset();
    screen_.Close();
    ModelTest::TearDown();
  }

  // A w x h sprite of the RGBA words, top row first.
  static RValue SpriteOf(int w, int h, const std::vector<uint32_t>& words) {
    const RValue s = Builtin("surface_create", {RValue(w), RValue(h)});
    const auto* p = reinterpret_cast<const uint8_t*>(words.data());
    const int32_t b = BytesBuffer(std::vector<uint8_t>(p, p + words.size() * 4));
    Builtin("buffer_set_surface", {RValue(b), s, RValue(0)});
    const RValue zero(0);
    RValue sprite =
        Builtin("sprite_create_from_surface", {s, zero, zero, RValue(w), RValue(h), zero, zero, zero, zero});
    Builtin("surface_free", {s});
    Buffer_Delete(b);
    return sprite;
  }
  // Image 0 of the sprite as RGBA words, top row first.
  static std::vector<uint32_t> PixelsOf(const RValue& sprite) {
    const double w = Builtin("sprite_get_width", {sprite}).real,
                 h = Builtin("sprite_get_height", {sprite}).real;
    const RValue s = Builtin("surface_create", {RValue(w), RValue(h)});
    Builtin("gpu_set_blendmode_ext", {RValue(2), RValue(1)});
    Builtin("surface_set_target", {s});
    Builtin("draw_clear_alpha", {RValue(0), RValue(0)});
    Builtin("draw_sprite", {sprite, RValue(0), RValue(0), RValue(0)});
    Builtin("surface_reset_target", {});
    Builtin("gpu_set_blendmode", {RValue(0)});
    const int32_t b = Buffer_Create(static_cast<int32_t>(w * h * 4), buffer_fixed, 1);
    Builtin("buffer_get_surface", {RValue(b), s, RValue(0)});
    std::vector<uint32_t> out(static_cast<size_t>(w * h));
    std::memcpy(out.data(), Buffer_Get(b)->data, out.size() * 4);
    Buffer_Delete(b);
    Builtin("surface_free", {s});
    return out;
  }
  std::vector<uint8_t> FileBytes(const std::string& name) const { return folder_->Read(name); }
  bool Exists(const std::string& name) const { return folder_->Exists(name); }
  // A model of the given parts (buffers), texture pack and visibility.
  static RValue ModelOf(const RValue& mbuff, const RValue& pack) {
    RValue m = NewModel();
    SetMember(m, "mBuff", mbuff);
    SetMember(m, "texPack", pack);
    std::vector<double> vis(static_cast<size_t>(mbuff.array->length), 1);
    SetMember(m, "vis", Numbers(vis));
    return m;
  }
  static int32_t LiveSprites() {
    int32_t n = 0;
    for (int32_t i = 0; i < 256; ++i) n += tql::Truthy(Builtin("sprite_exists", {RValue(i)}));
    return n;
  }
  static std::string Name(const RValue& sprite) { return std::to_string(static_cast<int>(sprite.real)); }

  TextureScreen screen_;
  std::unique_ptr<GameFolder> folder_;
};

constexpr uint32_t kRed = gfxtest::Rgba(255, 0, 0), kGreen = gfxtest::Rgba(0, 255, 0),
                   kBlue = gfxtest::Rgba(0, 0, 255), kWhite = gfxtest::Rgba(255, 255, 255);

std::vector<uint8_t> Bytes(const std::vector<uint32_t>& words) {
  const auto* p = reinterpret_cast<const uint8_t*>(words.data());
  return std::vector<uint8_t>(p, p + words.size() * 4);
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return pmf::ReadU32(b.data(), static_cast<int64_t>(at));
}

TEST_F(ModelGpuTest, StoredPixelsBlanksAndGameSpritesBecomeThePack) {
  pmf_file::Model source;
  // 3 x 2: a red-green-blue row over a white row.
  source.textures = {{"4", 3, 2, Bytes({kRed, kGreen, kBlue, kWhite, kWhite, kWhite})},
                     {"plain", 0, 0, {}},
                     {"plain", 0, 0, {}},
                     {"7", 1, 1, Bytes({kBlue})}};
  source.parts = {Triangle("4"), Triangle("plain"), Triangle("7"), Triangle("missing")};
  // The game's own sprite hero_7 stands in for the stored texture 7.
  const RValue game = SpriteOf(2, 2, {kGreen, kGreen, kGreen, kGreen});
  Sprite_SetName(static_cast<int32_t>(game.real), "hero_7");
  Messages();
  const int32_t spritesBefore = LiveSprites();
  const RValue m = LoadBytes(pmf_file::write_model(source), "models\\hero.pmf");
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Messages(),
            "Successfully loaded PMF model models\\hero.pmf, containing 4 models and 4 textures\n");
  const std::vector<double> pack = Values(Member(m, "texPack"));
  ASSERT_EQ(pack.size(), 4u);
  EXPECT_EQ(PixelsOf(RValue(pack[0])), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite, kWhite, kWhite}))
      << "the stored rows, first row on top";
  EXPECT_EQ(PixelsOf(RValue(pack[1])), std::vector<uint32_t>(64, kWhite)) << "an 8 x 8 white copy";
  EXPECT_EQ(pack[2], tql::Real(game));
  EXPECT_EQ(pack[3], -1);
  // Two sprites made: the pixels and one copy of the blank (the second
  // "plain" record adds none; the blank itself is freed).
  EXPECT_EQ(LiveSprites(), spritesBefore + 2);

  // destroy(false) keeps the sprites; destroy() deletes every one the pack
  // names, the game's own among them.
  CallGlobalMethod("pmf_model_destroy", {m, RValue(false)});
  EXPECT_EQ(LiveSprites(), spritesBefore + 2);
  const RValue second = LoadBytes(pmf_file::write_model(source), "models\\hero.pmf");
  const std::vector<double> secondPack = Values(Member(second, "texPack"));
  CallGlobalMethod("pmf_model_destroy", {second});
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(tql::Truthy(Builtin("sprite_exists", {RValue(secondPack[i])}))) << i;
  EXPECT_EQ(LiveSprites(), spritesBefore + 1);
}

// Pixels longer than the file end in the buffer's read error before a
// surface of their size is made (65535 x 65535 would be 17 GB); the
// surface and blank sprite the textures are read through are freed.
TEST_F(ModelGpuTest, PixelsPastTheEndEndInTheReadError) {
  pmf_file::Model pixels;
  pixels.textures = {{"4", 2, 2, std::vector<uint8_t>(16, 255)}};
  std::vector<uint8_t> cut = pmf_file::write_model(pixels);
  cut.resize(cut.size() - 12);  // the last pixels and the empty sections
  std::vector<uint8_t> huge = pmf_file::write_model(pixels);
  for (int i = 3; i <= 6; ++i) huge[pmf_file::kHeaderBytes + i] = 0xFF;  // W = H = 65535
  for (const auto& bytes : {cut, huge}) {
    Messages();
    const int32_t sprites = LiveSprites();
    EXPECT_EQ(ErrorOf([&] { LoadBytes(bytes); }), "Attempting to read from outside the buffer, returning 0");
    EXPECT_EQ(Messages().find("Successfully"), std::string::npos);
    EXPECT_EQ(LiveSprites(), sprites);
  }
}

TEST_F(ModelGpuTest, TheSavedLayoutByteForByte) {
  const RValue sprite = SpriteOf(2, 2, {kRed, kGreen, kBlue, kWhite});
  ASSERT_LT(sprite.real, 10) << "a one-digit name";
  const RValue m = ModelOf(Indices({MeshBuffer(UnitTriangle())}), Numbers({sprite.real}));
  CallGlobalMethod("pmf_model_save", {m, RValue("a.pmf"), RValue(true)});
  const std::vector<uint8_t> a = FileBytes("a.pmf");
  ASSERT_EQ(a.size(), 222u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data())), "PMF_v11_by_Pelra_and_Tamo");
  EXPECT_EQ((std::vector<uint32_t>{U32(a, 26), U32(a, 30), U32(a, 34), U32(a, 38), U32(a, 42)}),
            (std::vector<uint32_t>{46, 69, 217, 221, 0}));
  EXPECT_EQ(a[46], 1);
  EXPECT_EQ(a[47], '0' + sprite.real);
  EXPECT_EQ(a[49] | (a[50] << 8), 2);  // width
  EXPECT_EQ(a[69], 1);                 // one part
  EXPECT_EQ(U32(a, 70), 132u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 206)), "Default");
  EXPECT_EQ(a[216], 1);  // visible

  // Names only: the marker after the 7-byte section, one PNG per part.
  CallGlobalMethod("pmf_model_save", {m, RValue("b.pmf")});
  const std::vector<uint8_t> b = FileBytes("b.pmf");
  EXPECT_EQ(U32(b, 30), 54u);
  EXPECT_EQ(b[53], 99);
  EXPECT_EQ(b.size(), 222u - 16 + 1);
  EXPECT_TRUE(Exists("b_" + Name(sprite) + ".png"));
}

TEST_F(ModelGpuTest, SharedAndMissingTexturesAndModelsTooLargeToCount) {
  const RValue s4 = SpriteOf(1, 1, {kRed}), s7 = SpriteOf(1, 1, {kBlue});
  const RValue parts = Indices({MeshBuffer(UnitTriangle()), MeshBuffer(UnitTriangle()),
                                MeshBuffer(UnitTriangle()), MeshBuffer(UnitTriangle())});
  const RValue m = ModelOf(parts, Numbers({s4.real, s4.real, -1, s7.real}));
  CallGlobalMethod("pmf_model_save", {m, RValue("c.pmf"), RValue(true)});
  pmf::FileLayout file;
  const std::vector<uint8_t> c = FileBytes("c.pmf");
  ASSERT_TRUE(pmf::ScanFile(c.data(), static_cast<int32_t>(c.size()), &file))
      << (file.fault ? file.fault : "");
  ASSERT_EQ(file.textures.size(), 3u);
  EXPECT_EQ(file.textures[0].name, Name(s4));
  EXPECT_EQ(file.textures[1].name, "-1");
  EXPECT_EQ(file.textures[1].width, 0u) << "an entry that is no sprite";
  EXPECT_EQ(file.textures[2].width, 1u);
  ASSERT_EQ(file.parts.size(), 4u);
  EXPECT_EQ(file.parts[1].texture, Name(s4));

  CallGlobalMethod("pmf_model_save", {m, RValue("d.pmf"), RValue(false)});
  EXPECT_TRUE(Exists("d_" + Name(s4) + ".png"));
  EXPECT_TRUE(Exists("d_" + Name(s7) + ".png"));
  EXPECT_FALSE(Exists("d_-1.png"));

  std::vector<double> many(256, Buffer_Create(132, buffer_fixed, 1));
  const RValue big = ModelOf(Numbers(many), Numbers({-1}));
  Messages();
  CallGlobalMethod("pmf_model_save", {big, RValue("e.pmf"), RValue(true)});
  EXPECT_EQ(Messages().rfind("Error in script pmf_model_save: a model file holds at most 255 parts", 0), 0u);
  EXPECT_FALSE(Exists("e.pmf"));
}

TEST_F(ModelGpuTest, ASavedModelLoadsBackWithItsTexturesUpsideDown) {
  pmf_file::Model source;
  source.textures = {{"skin", 3, 2, Bytes({kRed, kGreen, kBlue, kWhite, kWhite, kWhite})}};
  source.parts = {Triangle("skin", 0, 1), Triangle("skin", 2, 0)};
  source.nodes = {NodeAt(0, 0, 0, 0, false), NodeAt(1, 0, 0, 0, true), NodeAt(1, 2, 0, 1, true)};
  source.nodes[2].locked = 1;
  pmf_file::Clip wave;
  wave.name = "wave";
  wave.loop = 1;
  wave.play_time = 900;
  wave.interpolation = 1;
  wave.sample_frame_multiplier = 3;
  wave.keyframes = {{pmf_file::keyframe_time(0), {Moved(0, 0, 0), Moved(1, 0, 0), Moved(1, 2, 0)}},
                    {pmf_file::keyframe_time(600), {Moved(0, 0, 1), Moved(1, 0, 1), Moved(2, 2, 1)}}};
  source.clips = {wave};
  ASSERT_EQ(pmf_file::check_model(source), "");
  const RValue first = LoadBytes(pmf_file::write_model(source), "first.pmf");
  ASSERT_EQ(first.Kind(), VALUE_OBJECT);
  CallGlobalMethod("pmf_model_save", {first, RValue("again.pmf"), RValue(true)});
  Messages();
  const RValue again = CallGlobalMethod("pmf_model_load", {RValue("again.pmf")});
  ASSERT_EQ(again.Kind(), VALUE_OBJECT);
  EXPECT_EQ(Messages(), "Successfully loaded PMF model again.pmf, containing 2 models and 1 textures\n");

  for (int32_t i = 0; i < 2; ++i)
    EXPECT_EQ(BufferBytes(static_cast<int32_t>(Member(again, "mBuff").array->items[i].real)),
              source.parts[i].mesh);
  EXPECT_EQ(tql::Real(Member(again, "vis").array->items[1]), 0);
  const RValue rigA = Member(first, "rig"), rigB = Member(again, "rig");
  for (int n = 0; n < 3; ++n) {
    ExpectNearAll(NodeReals(rigB, n, kWorldDQ), NodeReals(rigA, n, kWorldDQ), 1e-6);
    for (int entry : {kParent, kIsBone, kLocked})
      EXPECT_EQ(tql::Real(Entry(Node(rigB, n), entry)), tql::Real(Entry(Node(rigA, n), entry))) << n;
  }
  const RValue clipA = Call(first, "get_animation", {RValue("wave")});
  const RValue clipB = Call(again, "get_animation", {RValue("wave")});
  for (const char* setting : {"loop", "playTime", "interpolation", "sampleFrameMultiplier"})
    EXPECT_EQ(tql::Real(Member(clipB, setting)), tql::Real(Member(clipA, setting))) << setting;
  EXPECT_EQ(Times(clipB), Times(clipA));
  for (int k = 0; k < 2; ++k)
    for (int n = 0; n < 3; ++n) ExpectNearAll(PoseDQ(clipB, k, n), PoseDQ(clipA, k, n), 1e-5);

  // The texture: stored as drawn upside down, so it comes back flipped.
  const RValue spriteA(Reals(Member(first, "texPack"))[0]), spriteB(Reals(Member(again, "texPack"))[0]);
  EXPECT_EQ(PixelsOf(spriteA), (std::vector<uint32_t>{kRed, kGreen, kBlue, kWhite, kWhite, kWhite}));
  EXPECT_EQ(PixelsOf(spriteB), (std::vector<uint32_t>{kWhite, kWhite, kWhite, kRed, kGreen, kBlue}));
}

}  // namespace
