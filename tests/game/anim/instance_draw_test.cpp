// Drawing instances on llvmpipe: the character's four parts through a
// skinning shader, posed by the instance's sample, each instance leaving
// out the parts its own hidejak hides; the global jakhide is 0 after every
// draw. The screen is read back.
#include "instance_env.h"
#include "screen_env.h"
#include "shader_fixture.h"

namespace {

constexpr uint32_t kRed = gfxtest::Rgba(220, 20, 20), kGreen = gfxtest::Rgba(20, 220, 20);
constexpr uint32_t kBlue = gfxtest::Rgba(20, 20, 220), kYellow = gfxtest::Rgba(220, 220, 20);
constexpr uint32_t kBlack = gfxtest::Rgba(0, 0, 0);

class InstanceOnScreen : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    screen_.Open();
    datafile::ShaderDef def;
    def.name = "skin";
    def.type = 2;
    def.attributes = {"in_POSITION", "in_COLOR0", "in_COLOR1"};
    ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), kSkinVertex, kColourPixel, &def));
    gfxtest::LoadShaderChunk({def}, &image_);
    const uint32_t colours[4] = {kRed, kGreen, kBlue, kYellow};
    model_ = LoadBytes(CharacterBytes(colours), "character.pmf");
    ASSERT_EQ(model_.Kind(), VALUE_OBJECT);
    Shader_SetPending(Shader_Get(0));
    Shader_ApplyPending();
  }
  void TearDown() override {
    screen_.Close();
    InstanceTest::TearDown();
  }
  void Clear() {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
  }
  // The colour at the middle of each part's square in the bind pose.
  std::vector<uint32_t> Parts() { return {Pixel(4, 4), Pixel(20, 4), Pixel(4, 20), Pixel(20, 20)}; }
  uint32_t Pixel(int x, int y) {
    GR_Batch_Flush();
    return screen_.Pixel(x, y);
  }
  // Draws the instance as the director does, with jakhide set beforehand
  // to something that would hide every part; it is 0 afterwards.
  void Draw(const RValue& inst) {
    RValue everything = Numbers({1, 1, 1, 1});
    RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindSlot("jakhide")),
                  &everything);
    EXPECT_TRUE(Call(inst, "draw").IsUndefined());
    const RValue* after = GlobalValue("jakhide");
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->Kind(), VALUE_REAL);
    EXPECT_EQ(after->real, 0);
  }

  TextureScreen screen_;
  std::vector<uint8_t> image_;
  RValue model_;
};

TEST_F(InstanceOnScreen, EachInstanceDrawsItsPoseAndHidesOnlyItsOwnParts) {
  const RValue a = NewInstance(model_);
  Draw(a);
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{kRed, kGreen, kBlue, kYellow}))
      << "an empty hidejak hides nothing";

  // The pose drawn is the sample: a quarter into the walk slides bone 1,
  // and with it part 1, four pixels to the right.
  Put(a, "timer", RValue(0.25));
  Play(a, "walk", 0, 1, false);
  Step(a);
  Clear();
  Draw(a);
  EXPECT_EQ(Pixel(18, 4), kBlack);
  EXPECT_EQ(Pixel(25, 4), kGreen);
  EXPECT_EQ(Pixel(4, 4), kRed);

  // Parts 1 to 3 hidden, part 0 drawn.
  Put(a, "hidejak", tql::NewArray({RValue(false), RValue(true), RValue(true), RValue(true)}));
  Clear();
  Draw(a);
  EXPECT_EQ(Pixel(4, 4), kRed);
  EXPECT_EQ(Pixel(25, 4), kBlack);
  EXPECT_EQ(Pixel(4, 20), kBlack);
  EXPECT_EQ(Pixel(20, 20), kBlack);

  // A second instance of the model hides only what it hides: here part 0,
  // and nothing past the end of its array.
  const RValue b = NewInstance(model_);
  Put(b, "hidejak", tql::NewArray({RValue(true), RValue(false)}));
  Clear();
  Draw(b);
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{kBlack, kGreen, kBlue, kYellow}));
  Clear();
  Draw(a);
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{kRed, kBlack, kBlack, kBlack}));

  // The flat function draws the same way.
  Clear();
  CallGlobalMethod("pmf_instance_draw", {b});
  EXPECT_EQ(Parts(), (std::vector<uint32_t>{kBlack, kGreen, kBlue, kYellow}));
  EXPECT_EQ(GlobalValue("jakhide")->real, 0);

  // While fast sampling the strip's frame is drawn: the middle frame, the
  // full slide of eight.
  Put(a, "hidejak", tql::NewArray({}));
  Call(a, "fast_sampling", {RValue(true)});
  Put(a, "timer", RValue(0.3));
  Step(a);
  Clear();
  Draw(a);
  EXPECT_EQ(Pixel(20, 4), kBlack);
  EXPECT_EQ(Pixel(27, 4), kGreen);
}

}  // namespace
