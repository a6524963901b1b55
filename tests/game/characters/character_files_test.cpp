// The generated character files read by the runtime's own model library, and
// drawn posed by their clips through shader asset 0 (the content's GLSL) on
// the renderer of the graphics tests, with the game's camera conventions.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "game_folder.h"
#include "model/model_env.h"
#include "models/character_models.h"
#include "screen_env.h"
#include "shader_fixture.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"

namespace {

using characters::Character;

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CharacterFiles : public ModelTest {
 protected:
  static constexpr int kSide = TextureScreen::kSide;

  void SetUp() override {
    ModelTest::SetUp();
    folder_ = std::make_unique<GameFolder>("kk_characters");
    std::filesystem::create_directories(folder_->path() / "models");
    std::string error;
    ASSERT_TRUE(characters::write_characters((folder_->path() / "models").string(), &error)) << error;
    screen_.Open();
    LoadCharacterShader();
    cameraId_ = Camera_Manager().CreateCamera()->id;
  }
  void TearDown() override {
    Camera_Manager().RemoveCamera(cameraId_);
    screen_.Close();
    folder_.reset();
    ModelTest::TearDown();
  }

  // Shader asset 0 as the content build makes it.
  void LoadCharacterShader() {
    datafile::ShaderDef def;
    def.name = "shd_character";
    const std::string dir = std::string(KK_CONTENT_DIR) + "/shaders/shd_character";
    ASSERT_TRUE(
        datafile::ReflectShaderPair(*GR_D3D_Device(), ReadText(dir + ".vsh"), ReadText(dir + ".fsh"), &def))
        << def.error;
    for (const auto& a : def.vertex->attributes)
      def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
    gfxtest::LoadShaderChunk({def}, &shaderImage_);
  }

  RValue Load(Character who) {
    const std::string path = std::string("models\\") + characters::kFiles[who].file;
    RValue m;
    const std::string error =
        ErrorOf([&] { m = CallGlobalMethod("pmf_model_load", {RValue(path.c_str())}); });
    EXPECT_EQ(error, "") << path;
    return m;
  }

  struct View {
    const char* clip = "walk";
    double time = 0;
    int cull = 2;
    std::vector<double> hidden;  // the jakhide flags; none when empty
  };

  // Draws the model as the director draws a character: shader 0 with its
  // light, the camera of a perspective view, the world matrix at scale 0.1
  // (turned by 90 degrees for the player); returns the frame's pixels.
  std::vector<uint32_t> Draw(const RValue& model, Character who, const View& v) {
    Clear();
    Builtin("gpu_set_ztestenable", {RValue(true)});
    Builtin("gpu_set_zwriteenable", {RValue(true)});
    Builtin("gpu_set_cullmode", {RValue(v.cull)});
    Builtin("shader_set", {RValue(0)});
    auto uniform = [](const char* name) { return Builtin("shader_get_uniform", {RValue(0), RValue(name)}); };
    Builtin("shader_set_uniform_f", {uniform("lightDirection"), RValue(-1), RValue(1), RValue(-1)});
    Builtin("shader_set_uniform_f_array", {uniform("lightAmbient"), Numbers({0.35, 0.35, 0.35, 1})});
    Builtin("shader_set_uniform_f_array", {uniform("lightColor"), Numbers({0.65, 0.65, 0.65, 1})});
    // The director's perspective view, applied through a camera as it does.
    CCamera* camera = Camera_Manager().GetCamera(cameraId_);
    camera->SetViewMat(
        MatrixOf(Builtin("matrix_build_lookat", {RValue(50), RValue(-36), RValue(32), RValue(0), RValue(0),
                                                 RValue(22), RValue(0), RValue(0), RValue(1)})));
    camera->SetProjMat(MatrixOf(Builtin("matrix_build_projection_perspective_fov",
                                        {RValue(-45), RValue(-1), RValue(1), RValue(32000)})));
    camera->Apply();
    const double angle = who == characters::kPlayer ? 90 : 0;
    Builtin("matrix_set",
            {RValue(2), Builtin("matrix_build", {RValue(0), RValue(0), RValue(0), RValue(0), RValue(0),
                                                 RValue(angle), RValue(0.1), RValue(0.1), RValue(0.1)})});
    const RValue clip = Call(model, "get_animation", {RValue(v.clip)});
    EXPECT_EQ(clip.Kind(), VALUE_OBJECT) << v.clip;
    const RValue sample = Call(clip, "generate_sample", {Member(model, "rig"), RValue(v.time)});
    SetGlobal("jakhide", v.hidden.empty() ? RValue(0.0) : Numbers(v.hidden));
    Call(model, "submit", {sample});
    SetGlobal("jakhide", RValue(0.0));
    Builtin("matrix_set", {RValue(2), Builtin("matrix_build_identity", {})});
    Builtin("shader_reset", {});
    return Pixels();
  }

  static Matrix44 MatrixOf(const RValue& array) {
    Matrix44 m;
    const std::vector<double> v = Reals(array);
    for (int i = 0; i < 16; ++i) m.data()[i] = static_cast<float>(v[i]);
    return m;
  }

  static void SetGlobal(const char* name, const RValue& value) {
    const int32_t slot = Code_Variable_FindSlot(name);
    RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), slot), &value);
  }

  // Pixels that are not the black background.
  static int Covered(const std::vector<uint32_t>& frame) {
    int n = 0;
    for (uint32_t p : frame) n += (p & 0xFFFFFFu) != 0;
    return n;
  }
  static int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
      n += ((a[i] & 0xFFFFFFu) != 0) != ((b[i] & 0xFFFFFFu) != 0);
    return n;
  }

  // A black frame, depth cleared.
  static void Clear() {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
  }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(screen_.Pixel(x, y));
    return out;
  }

  TextureScreen screen_;
  std::unique_ptr<GameFolder> folder_;
  std::vector<uint8_t> shaderImage_;
  int32_t cameraId_ = -1;
};

TEST_F(CharacterFiles, EachLoadsCleanlyWithEveryClipOfTheTable) {
  for (int i = 0; i < characters::kCharacterCount; ++i) {
    const Character who = static_cast<Character>(i);
    const auto& f = characters::kFiles[i];
    SCOPED_TRACE(f.file);
    Messages();
    const RValue m = Load(who);
    ASSERT_EQ(m.Kind(), VALUE_OBJECT);
    // One line, the reader's own: nothing was refused or reported on the way.
    EXPECT_EQ(Messages(), std::string("Successfully loaded PMF model models\\") + f.file + ", containing " +
                              std::to_string(f.parts) + " models and " + std::to_string(f.textures) +
                              " textures\n");
    EXPECT_EQ(Member(m, "mBuff").array->length, f.parts);
    EXPECT_EQ(Member(m, "vBuff").array->length, f.parts);
    for (double sprite : Reals(Member(m, "texPack"))) EXPECT_GE(sprite, 0);
    const RValue rig = Member(m, "rig");
    EXPECT_EQ(tql::Real(Member(rig, "nodeNum")), characters::kNodeCount);
    EXPECT_EQ(tql::Real(Member(rig, "boneNum")), characters::kNodeCount - 1);
    // The reader aims every bone with the rig's own update: the frames were
    // written aimed, so they come out as the generator made them.
    const pmf_file::Model source = characters::build_character(who);
    for (int n = 0; n < characters::kNodeCount; ++n) {
      const std::vector<double> loaded = NodeReals(rig, n, 1);
      const double sign = loaded[3] * source.nodes[n].dq[3] < 0 ? -1 : 1;
      for (int k = 0; k < 8; ++k) EXPECT_NEAR(loaded[k], sign * source.nodes[n].dq[k], 1e-3) << n << " " << k;
    }
    for (int k = 0; k < characters::kClipCount; ++k) {
      const auto& e = characters::kClips[k];
      if (characters::carries(e, who)) {
        EXPECT_EQ(Call(m, "get_animation", {RValue(e.name)}).Kind(), VALUE_OBJECT) << e.name;
      }
    }
    // The reader's update of the rig found every bind frame already aimed:
    // nothing printed about a node.
    EXPECT_EQ(DebugNotes().find("Node "), std::string::npos);
  }
}

TEST_F(CharacterFiles, AWalkCycleShowsThreeSilhouettesAndNothingIsCulledAway) {
  for (int i = 0; i < characters::kCharacterCount; ++i) {
    const Character who = static_cast<Character>(i);
    SCOPED_TRACE(characters::kFiles[i].file);
    const RValue m = Load(who);
    ASSERT_EQ(m.Kind(), VALUE_OBJECT);
    std::vector<std::vector<uint32_t>> frames;
    for (double t : {0.0, 0.25, 0.5}) frames.push_back(Draw(m, who, {"walk", t, 2, {}}));
    for (const auto& f : frames) EXPECT_GT(Covered(f), kSide * kSide / 40);
    EXPECT_GT(Differing(frames[0], frames[1]), 8);
    EXPECT_GT(Differing(frames[1], frames[2]), 8);
    EXPECT_GT(Differing(frames[0], frames[2]), 8);
    // Counter-clockwise culling, as the enemies are drawn, keeps every front
    // face: the frame equals the unculled one, while culling the other
    // winding shows the far insides instead.
    const auto none = Draw(m, who, {"walk", 0.25, 0, {}});
    EXPECT_EQ(Draw(m, who, {"walk", 0.25, 2, {}}), none);
    EXPECT_NE(Draw(m, who, {"walk", 0.25, 1, {}}), none);
  }
}

TEST_F(CharacterFiles, ThePlayersHandPartsShowOnlyWhenShown) {
  const RValue m = Load(characters::kPlayer);
  ASSERT_EQ(m.Kind(), VALUE_OBJECT);
  const auto bare = Draw(m, characters::kPlayer, {"aim_gun", 0, 2, {0, 1, 1, 1}});
  EXPECT_EQ(Draw(m, characters::kPlayer, {"aim_gun", 0, 2, {0, 1, 1, 1, 0}}), bare);
  for (int part = 1; part <= 3; ++part) {
    std::vector<double> hidden = {0, 1, 1, 1};
    hidden[part] = 0;
    EXPECT_GT(Covered(Draw(m, characters::kPlayer, {"aim_gun", 0, 2, hidden})), Covered(bare)) << part;
  }
  // The head (part 0) hidden, as in the first-person view.
  EXPECT_LT(Covered(Draw(m, characters::kPlayer, {"aim_gun", 0, 2, {1, 1, 1, 1}})), Covered(bare) - 10);
}

// Two bones blended on one vertex whose dual quaternions point opposite
// ways (q and -q stand for one motion): the shader blends them as motions,
// so the triangle lands between the two bones' places, where a single bone
// of the blended motion puts it.
TEST_F(CharacterFiles, BlendedBonesOfOppositeSignsStillBlend) {
  pmf_file::Model m;
  m.textures.push_back({"0", 1, 1, {255, 255, 255, 255}});
  for (int part = 0; part < 3; ++part) {
    pmf_file::Part p;
    p.texture = "0";
    pmf_file::Vertex v;
    v.weights[0] = part == 0 ? 128 : 255;
    v.weights[1] = part == 0 ? 127 : 0;
    v.bones[0] = part == 0 ? 0 : static_cast<uint8_t>(part + 1);
    v.bones[1] = 1;
    const float corners[3][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0, 0.2f}};
    for (const auto& c : corners) {
      v.position[0] = c[0], v.position[1] = c[1], v.position[2] = 0.5f;
      p.add_vertex(v);
    }
    m.parts.push_back(p);
  }
  for (int n = 0; n < 5; ++n) m.nodes.push_back(NodeAt(0, 0, static_cast<float>(n), n ? n - 1 : 0, n > 0));
  const RValue model = LoadBytes(pmf_file::write_model(m), "blend.pmf");
  ASSERT_EQ(model.Kind(), VALUE_OBJECT);
  // Bone 0 moves by 0.5 in x, bone 1 by 0.3 (stored negated), bone 2 by
  // 0.4, bone 3 not at all.
  auto moved = [](double x, double sign) {
    return std::vector<double>{0, 0, 0, sign, sign * x / 2, 0, 0, 0};
  };
  std::vector<double> sample;
  for (const auto& q : {moved(0.5, 1), moved(0.3, -1), moved(0.4, 1), moved(0, 1)})
    sample.insert(sample.end(), q.begin(), q.end());
  auto draw = [&](int part) {
    Clear();
    Builtin("shader_set", {RValue(0)});
    for (int k = 0; k < 3; ++k) Builtin("matrix_set", {RValue(k), Builtin("matrix_build_identity", {})});
    std::vector<double> hidden = {1, 1, 1};
    hidden[part] = 0;
    SetGlobal("jakhide", Numbers(hidden));
    Call(model, "submit", {Numbers(sample)});
    SetGlobal("jakhide", RValue(0.0));
    Builtin("shader_reset", {});
    // The covered pixels' mean column.
    const std::vector<uint32_t> px = Pixels();
    double sum = 0, n = 0;
    for (int i = 0; i < kSide * kSide; ++i)
      if (px[i] & 0xFFFFFFu) sum += i % kSide, n += 1;
    return n > 0 ? sum / n : -1;
  };
  const double blended = draw(0), single = draw(1), still = draw(2);
  ASSERT_GT(still, 0);
  EXPECT_NEAR(blended, single, 1.5);
  EXPECT_GT(std::abs(blended - still), kSide * 0.15);
}

}  // namespace
