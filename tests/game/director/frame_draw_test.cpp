// The director's Draw event on llvmpipe: a fixture room seen from a camera
// spot, with the sky, the player's animated model and a prop drawn through
// the content's shaders, read back; the fog and light uniforms read through
// the shaders' constant-buffer shadows; the player's part 0 and the filter
// by camera type; the groups that skip invisible instances and those that
// do not; the events that draw nothing.
#include <cmath>

#include "director_env.h"
#include "gfx/pipeline/shader_select.h"

namespace directortest {
namespace {

class DirectorFrame : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    format_ = PropFormat();
    Director();
    Put(director_, "cut_begin", 0);
    Put(director_, "fov", 45);
    player_ = Player(0, 0, 0);
    Put(director_, "target_p", Id(player_));
    spot_ = Place(game_assets::kObjCameraSpot, 50, -36);
    Put(spot_, "z", 32);
    Put(spot_, "xto", 0);
    Put(spot_, "yto", 0);
    Put(spot_, "zto", 22);
    Put(spot_, "visible", RValue(false));  // a spot with no model: drawing it would fail
    Put(director_, "target_c", Id(spot_));
    sky_ = Place(game_assets::kObjSkybox);
    Put(sky_, "image_angle", 0);
    Put(sky_, "model", Box(1));
    Put(sky_, "tex", RValue(-1));
    // The fog ends past the sky, which would otherwise be lost in its black.
    Put(director_, "fog_end", 100000);
  }
  // The fixed spot shows the player: out of the picture it stands behind the eye.
  void PlayerAway() { player_->x = 500; }
  void PlayerBack() { player_->x = 0; }

  RValue Box(double h) { return WhiteBox(format_, h); }
  CInstance* Prop(int32_t object, double x, double y, double z) {
    CInstance* p = Place(object, x, y);
    Put(p, "z", z);
    for (const char* v : {"rot_x", "rot_y", "image_angle"}) Put(p, v, 0);
    for (const char* v : {"scale_x", "scale_y", "scale_z"}) Put(p, v, 1);
    Put(p, "model", Box(3));
    Put(p, "tex", RValue(-1));
    return p;
  }

  std::vector<uint32_t> Frame() {
    Clear();
    RunEvent(tql_Object_obj_camera_Draw_76);
    RunEvent(tql_Object_obj_camera_Draw_0);
    return Pixels();
  }
  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
  }
  static int Black(const std::vector<uint32_t>& a) {
    return static_cast<int>(std::count(a.begin(), a.end(), 0u));
  }
  bool PartZeroHidden() {
    const RValue flags = Member(Var(player_, "mainInst"), "hidejak");
    return tql::IsArray(flags) && flags.array->length > 0 && tql::Truthy(flags.array->items[0]);
  }

  RValue format_;
  CInstance* player_ = nullptr;
  CInstance* spot_ = nullptr;
  CInstance* sky_ = nullptr;
};

TEST_F(DirectorFrame, DrawsTheSkyBehindThePlayerAndTheProps) {
  PlayerAway();
  const std::vector<uint32_t> sky = Frame();
  EXPECT_EQ(Black(sky), 0) << "the sky fills the frame";
  const uint32_t skyColour = sky[0];

  PlayerBack();
  const std::vector<uint32_t> withPlayer = Frame();
  const int player = Differing(sky, withPlayer);
  EXPECT_GT(player, 20) << "the player's model covers the sky";
  EXPECT_EQ(Black(withPlayer), 0);

  // A prop of each rotated group, invisible all the same, covers more;
  // an invisible one of the shown props is not drawn.
  for (int32_t object : {game_assets::kObjPropsRotated, game_assets::kObjCrowbar,
                         game_assets::kObjPropsUpright, game_assets::kObjTriggerLock}) {
    SCOPED_TRACE(object);
    CInstance* p = Prop(object, 0, -14, 26);
    Put(p, "visible", RValue(false));
    const std::vector<uint32_t> frame = Frame();
    EXPECT_GT(Differing(withPlayer, frame), 10);
    room_->Forget(p);
    delete p;
  }
  CInstance* shown = Prop(game_assets::kObjPropsShown, 0, -14, 26);
  Put(shown, "visible", RValue(false));
  EXPECT_EQ(Differing(withPlayer, Frame()), 0);
  Put(shown, "visible", RValue(true));
  EXPECT_GT(Differing(withPlayer, Frame()), 10);
  EXPECT_EQ(Frame()[0], skyColour) << "the corner still shows the sky";
}

TEST_F(DirectorFrame, AnInvisiblePlayerIsNotDrawn) {
  // The following view keeps the player's visibility as it is.
  Put(director_, "camera_type", 1);
  Put(director_, "camera_dist", 64);
  const std::vector<uint32_t> shown = Frame();
  Put(player_, "visible", RValue(false));
  const std::vector<uint32_t> hidden = Frame();
  EXPECT_GT(Differing(shown, hidden), 20);
  EXPECT_EQ(Black(hidden), 0) << "only the sky";
}

TEST_F(DirectorFrame, SendsTheFogAndLightToBothModelShaders) {
  Put(director_, "fog_end", 200);
  Frame();
  for (int32_t shader : {game_assets::kShaderStatic, game_assets::kShaderCharacter}) {
    SCOPED_TRACE(shader);
    EXPECT_EQ(Uniform(shader, "fogStart", 1), (std::vector<float>{32}));
    EXPECT_EQ(Uniform(shader, "fogEnd", 1), (std::vector<float>{200}));
    EXPECT_EQ(Uniform(shader, "fogColor", 4), (std::vector<float>{0, 0, 0, 0}));
    EXPECT_EQ(Uniform(shader, "lightDirection", 3), (std::vector<float>{-1, 1, -1}));
    EXPECT_EQ(Uniform(shader, "lightAmbient", 4), (std::vector<float>(4, 143.0f / 255)));
    EXPECT_EQ(Uniform(shader, "lightColor", 4), (std::vector<float>(4, 177.0f / 255)));
  }
}

TEST_F(DirectorFrame, HidesPartZeroAndTheFilterOnlyInTheEyeView) {
  for (double type : {0.0, 1.0, 2.0, 3.0, 4.0, 0.0}) {
    SCOPED_TRACE(type);
    Put(director_, "camera_type", type);
    Frame();
    EXPECT_EQ(PartZeroHidden(), type == 0);
    EXPECT_EQ(tql::Truthy(CallGlobalMethod("rodivad_is_enabled", {})), type != 0);
  }
}

TEST_F(DirectorFrame, DrawsNothingWithTheComputerOpenOrDuringTheOpeningText) {
  const std::vector<uint32_t> before = Frame();
  ASSERT_EQ(Black(before), 0);
  for (const char* phase : {"isComputer", "cut_begin"}) {
    SCOPED_TRACE(phase);
    Put(director_, "isComputer", RValue(std::string(phase) == "isComputer"));
    Put(director_, "cut_begin", std::string(phase) == "cut_begin" ? 1 : 0);
    Put(director_, "xfrom", 1234);
    EXPECT_EQ(Black(Frame()), kSide * kSide) << "not even cleared";
    EXPECT_EQ(Num(director_, "xfrom"), 1234) << "no camera placed";
  }
}

TEST_F(DirectorFrame, DrawsAChildOfTheMonstersWithTheirCulling) {
  PlayerAway();
  const std::vector<uint32_t> sky = Frame();
  CInstance* monster = Place(kMonsterChild, 0, 0);
  Put(monster, "z", 0);
  Put(monster, "image_angle", 90);
  Put(monster, "visible", RValue(false));
  Put(monster, "mainInst", CharacterInstance());
  EXPECT_GT(Differing(sky, Frame()), 20) << "invisible, and drawn through its parent's group";
}

TEST_F(DirectorFrame, DrawsAVisibleSpotAndItsHolderWithTheCameraTexture) {
  PlayerAway();
  const std::vector<uint32_t> sky = Frame();
  CInstance* other = Place(game_assets::kObjCameraSpot, 0, 0);
  for (const char* v : {"crotx", "croty", "crotz", "image_angle"}) Put(other, v, 0);
  Put(other, "cx", 0);
  Put(other, "cy", -14);
  Put(other, "cz", 26);
  Put(other, "model", Box(3));
  Put(other, "visible", RValue(true));
  SetGlobal("tex_camera", RValue(-1));
  SetGlobal("mod_camera_holder", Box(1));
  EXPECT_GT(Differing(sky, Frame()), 10);
}

TEST_F(DirectorFrame, WithoutAPlayerTheFrameStopsAtTheRuntimesError) {
  room_->Forget(player_);
  delete player_;
  player_ = nullptr;
  const std::string error = ErrorOf([&] { Frame(); });
  EXPECT_NE(error.find("Unable to find any instance for object index '56' name 'obj_player'"),
            std::string::npos)
      << error;
}

TEST_F(DirectorFrame, APropWhoseModelIsNoBufferGivesTheSubmitError) {
  CInstance* p = Prop(game_assets::kObjPropsRotated, 0, -14, 26);
  Put(p, "model", RValue(12345));
  EXPECT_NE(ErrorOf([&] { Frame(); }), "");
}

// The filter's form without bloom, scanlines and CRT serves while all
// three are off (numbers at most one half); any of them on, or a flag not
// surely off (a nan), takes the whole filter.
TEST_F(DirectorFrame, GuiEndTakesTheWholeFilterWhileBloomScanlinesOrCrtIsOn) {
  CallGlobalMethod("rodivad_enable", {RValue(true)});
  const struct {
    const char* setter;
    RValue flag;
    int32_t shader;
  } cases[] = {
      {"rodivad_bloom_enable", RValue(false), game_assets::kShaderFilterLook},
      {"rodivad_bloom_enable", RValue(0.5), game_assets::kShaderFilterLook},
      {"rodivad_bloom_enable", RValue(true), game_assets::kShaderFilter},
      {"rodivad_bloom_enable", RValue(0.75), game_assets::kShaderFilter},
      {"rodivad_bloom_enable", RValue(std::nan("")), game_assets::kShaderFilter},
      {"rodivad_scanlines_enable", RValue(true), game_assets::kShaderFilter},
      {"rodivad_crt_enable", RValue(true), game_assets::kShaderFilter},
      {"rodivad_chromaticab_enable", RValue(true), game_assets::kShaderFilterLook},
      {"rodivad_noise_enable", RValue(true), game_assets::kShaderFilterLook},
      {"rodivad_vhs_enable", RValue(true), game_assets::kShaderFilterLook},
      {"rodivad_vignette_enable", RValue(true), game_assets::kShaderFilterLook},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setter);
    for (const char* off : {"rodivad_bloom_enable", "rodivad_scanlines_enable", "rodivad_crt_enable"})
      CallGlobalMethod(off, {RValue(false)});
    CallGlobalMethod(c.setter, {c.flag});
    Builtin("shader_reset", {});
    RunEvent(tql_Object_obj_camera_Draw_75);
    EXPECT_EQ(Shader_Pending(), Shader_Get(c.shader));
  }
  Builtin("shader_reset", {});
}

TEST_F(DirectorFrame, GuiEndAppliesTheFilterOnlyWhileItIsEnabled) {
  for (bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    CallGlobalMethod("rodivad_enable", {RValue(enabled)});
    Builtin("shader_reset", {});
    RunEvent(tql_Object_obj_camera_Draw_75);
    EXPECT_EQ(Shader_Pending() == Shader_Get(game_assets::kShaderFilterLook), enabled);
    RunEvent(tql_Object_obj_camera_Draw_76);
    EXPECT_EQ(Shader_Pending(), nullptr) << "Pre-Draw resets it";
  }
  CallGlobalMethod("rodivad_enable", {RValue_Undefined});
  Builtin("shader_reset", {});
  RunEvent(tql_Object_obj_camera_Draw_75);
  EXPECT_EQ(Shader_Pending(), nullptr) << "undefined counts as off";
}

}  // namespace
}  // namespace directortest
