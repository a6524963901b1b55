// The generated static models drawn as the director draws its props:
// through the static models' shader asset with the scene's clockwise
// culling, the game's perspective view and the world matrix of the prop's
// drawing form, on the renderer of the graphics tests. Each is read from a
// game folder that the content build's writer filled by the game's own
// reader (model_load) into the director's vertex format, as the start-up
// gives the props their `model`.
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

#include "content/models/prop_models.h"
#include "director_stand_in.h"
#include "game/startup/startup_scripts.h"
#include "game_folder.h"
#include "model/model_env.h"
#include "screen_env.h"
#include "shader_fixture.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"

namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PropDrawing : public ModelTest {
 protected:
  static constexpr int kSide = TextureScreen::kSide;

  void SetUp() override {
    ModelTest::SetUp();
    screen_.Open();
    datafile::ShaderDef def;
    def.name = "shd_static";
    const std::string dir = std::string(KK_CONTENT_DIR) + "/shaders/shd_static";
    ASSERT_TRUE(
        datafile::ReflectShaderPair(*GR_D3D_Device(), ReadText(dir + ".vsh"), ReadText(dir + ".fsh"), &def))
        << def.error;
    for (const auto& a : def.vertex->attributes)
      def.attributes.push_back("in_" + a.semantic + std::to_string(a.index));
    gfxtest::LoadShaderChunk({def}, &shaderImage_);
    cameraId_ = Camera_Manager().CreateCamera()->id;
    director_stand_in::Place();
    folder_ = std::make_unique<GameFolder>("kk_prop_drawing");
    std::string error;
    ASSERT_TRUE(props::Props_Write((folder_->path() / "models").string(), folder_->path().string(), &error))
        << error;
  }
  void TearDown() override {
    Instance_ModelHooks() = InstanceModelHooks{};
    Camera_Manager().RemoveCamera(cameraId_);
    screen_.Close();
    folder_.reset();
    ModelTest::TearDown();
  }

  // The model's file read by model_load into a vertex buffer of the
  // director's format.
  static RValue Load(const props::PropModel& m) {
    const std::string name =
        &m == &props::kTopLevelModel ? std::string(m.file) : std::string("models\\") + m.file;
    RValue buffer;
    EXPECT_EQ(ErrorOf([&] { buffer = Run(tql_Script_model_load, {RValue(name.c_str())}); }), "") << m.file;
    return buffer;
  }

  struct View {
    double eye[3], at[3];
    int cull = 1;
    double world[9] = {0, 0, 0, 0, 0, 0, 1, 1, 1};  // matrix_build's arguments
    bool depthWrites = true;
  };

  std::vector<uint32_t> Draw(const RValue& model, const View& v) {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
    Builtin("gpu_set_ztestenable", {RValue(true)});
    Builtin("gpu_set_zwriteenable", {RValue(v.depthWrites)});
    Builtin("gpu_set_cullmode", {RValue(v.cull)});
    Builtin("shader_set", {RValue(0)});
    auto uniform = [](const char* name) { return Builtin("shader_get_uniform", {RValue(0), RValue(name)}); };
    Builtin("shader_set_uniform_f", {uniform("fogStart"), RValue(32)});
    Builtin("shader_set_uniform_f", {uniform("fogEnd"), RValue(200)});
    Builtin("shader_set_uniform_f_array", {uniform("fogColor"), Numbers({0, 0, 0, 1})});
    Builtin("shader_set_uniform_f", {uniform("lightDirection"), RValue(-1), RValue(1), RValue(-1)});
    Builtin("shader_set_uniform_f_array", {uniform("lightAmbient"), Numbers({0.5, 0.5, 0.5, 1})});
    Builtin("shader_set_uniform_f_array", {uniform("lightColor"), Numbers({0.5, 0.5, 0.5, 1})});
    // The director's perspective view: up +z, field of view and aspect
    // passed negated, near 1, far 32000.
    CCamera* camera = Camera_Manager().GetCamera(cameraId_);
    camera->SetViewMat(MatrixOf(
        Builtin("matrix_build_lookat", {RValue(v.eye[0]), RValue(v.eye[1]), RValue(v.eye[2]), RValue(v.at[0]),
                                        RValue(v.at[1]), RValue(v.at[2]), RValue(0), RValue(0), RValue(1)})));
    camera->SetProjMat(MatrixOf(Builtin("matrix_build_projection_perspective_fov",
                                        {RValue(-50), RValue(-1), RValue(1), RValue(32000)})));
    camera->Apply();
    std::vector<RValue> world;
    for (double w : v.world) world.emplace_back(w);
    Builtin("matrix_set", {RValue(2), Builtin("matrix_build", world)});
    Builtin("vertex_submit", {model, RValue(4), RValue(-1)});
    Builtin("matrix_set", {RValue(2), Builtin("matrix_build_identity", {})});
    Builtin("shader_reset", {});
    Builtin("gpu_set_zwriteenable", {RValue(true)});
    std::vector<uint32_t> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(screen_.Pixel(x, y));
    return out;
  }

  static Matrix44 MatrixOf(const RValue& array) {
    Matrix44 m;
    const std::vector<double> v = Reals(array);
    for (int i = 0; i < 16; ++i) m.data()[i] = static_cast<float>(v[i]);
    return m;
  }
  static int Covered(const std::vector<uint32_t>& frame) {
    int n = 0;
    for (uint32_t p : frame) n += (p & 0xFFFFFFu) != 0;
    return n;
  }

  std::unique_ptr<GameFolder> folder_;
  TextureScreen screen_;
  std::vector<uint8_t> shaderImage_;
  int32_t cameraId_ = -1;
};

// From the four sides, a little above, at a distance that frames the model.
std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> FourSides(const props::Bounds& b) {
  // Room axes: the file's z is the room's y, its y the room's up.
  const double cx = (b.min.x + b.max.x) / 2, cy = (b.min.z + b.max.z) / 2, cz = (b.min.y + b.max.y) / 2;
  const double size = std::max({b.max.x - b.min.x, b.max.y - b.min.y, b.max.z - b.min.z});
  const double d = size * 1.6 + 2;
  std::vector<std::pair<std::array<double, 3>, std::array<double, 3>>> out;
  for (int k = 0; k < 4; ++k) {
    const double a = k * 3.14159265358979323846 / 2 + 0.3;
    out.push_back({{cx + d * std::cos(a), cy + d * std::sin(a), cz + size * 0.4}, {cx, cy, cz}});
  }
  return out;
}

TEST_F(PropDrawing, EachPropCoversPixelsFromFourSidesWithOnlyItsHiddenSidesCulled) {
  std::vector<const props::PropModel*> all;
  for (int k = 0; k < props::kPropModelCount; ++k) all.push_back(&props::kPropModels[k]);
  all.push_back(&props::kTopLevelModel);
  for (const props::PropModel* m : all) {
    if (std::string(m->file) == "skybox.obj") continue;  // seen from inside, below
    SCOPED_TRACE(m->file);
    const RValue model = Load(*m);
    for (const auto& [eye, at] : FourSides(m->build().Extent())) {
      View v{{eye[0], eye[1], eye[2]}, {at[0], at[1], at[2]}};
      const std::vector<uint32_t> culled = Draw(model, v);
      EXPECT_GT(Covered(culled), 4);
      // The scene's clockwise culling takes nothing the eye would see:
      // what shows is the silhouette drawn without culling; culling the
      // other way round would show the inside.
      v.cull = 0;
      const int whole = Covered(Draw(model, v));
      EXPECT_NEAR(Covered(culled), whole, whole / 50 + 2);
    }
  }
}

TEST_F(PropDrawing, TheSkyCoversTheWholeFrameFromInsideAtTheDirectorsScale) {
  const RValue sky = Load(props::kPropModels[3]);
  for (double turn : {0.0, 90.0, 200.0}) {
    const double a = turn * 3.14159265358979323846 / 180;
    View v{{100, 50, 30}, {100 + std::cos(a), 50 + std::sin(a), 30.2}};
    v.depthWrites = false;
    const double world[9] = {100, 50, 30, 0, 0, 0, 300, 300, 300};
    std::copy(world, world + 9, v.world);
    EXPECT_EQ(Covered(Draw(sky, v)), kSide * kSide) << turn;
  }
}

TEST_F(PropDrawing, ADoorShutsItsDoorwayAndClearsItAtPlusNinety) {
  const RValue door = Load(props::kPropModels[8]);
  for (double angle : {0.0, 90.0, 180.0, 270.0}) {
    SCOPED_TRACE(angle);
    const double a = angle * 3.14159265358979323846 / 180;
    // The frame at the origin, its door 10 to the side; the eye looks
    // through the doorway along the passage.
    const double hx = 10 * std::round(std::sin(a)), hy = 10 * std::round(std::cos(a));
    const bool alongY = std::fmod(angle, 180) == 0;
    const double eye[3] = {alongY ? 40.0 : 0.0, alongY ? 0.0 : 40.0, 20};
    for (double open : {0.0, 90.0}) {
      View v{{eye[0], eye[1], eye[2]}, {0, 0, 20}};
      const double world[9] = {hx, hy, 0, 0, 0, angle + open, 1, 1, 1};
      std::copy(world, world + 9, v.world);
      const std::vector<uint32_t> frame = Draw(door, v);
      // The centre of the view, through the doorway's middle.
      int centre = 0;
      for (int y = kSide / 2 - 3; y < kSide / 2 + 3; ++y)
        for (int x = kSide / 2 - 3; x < kSide / 2 + 3; ++x) centre += (frame[y * kSide + x] & 0xFFFFFFu) != 0;
      if (open == 0) {
        EXPECT_EQ(centre, 36);
      } else {
        EXPECT_EQ(centre, 0);
      }
    }
  }
}

}  // namespace
