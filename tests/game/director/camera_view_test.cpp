// camera_update_type and the director's view methods on a running room:
// the eye and target of each camera type from the player or the active
// camera spot, the player's visibility and cull mode, the looping sound's
// pause, the aiming effects; the wheel zoom, the pointer and the matrices.
#include "director_env.h"
#include "input/io_state.h"

namespace directortest {
namespace {

class CameraTypes : public DirectorTest {
 protected:
  void SetUp() override {
    DirectorTest::SetUp();
    if (IsSkipped()) return;
    // The pointer moves and the wheel turns are what the test gives.
    standIns_.Install({{"window_mouse_set",
                        [](RValue&, CInstance*, CInstance*, int, RValue* a) {
                          pointer_.push_back({tql::Real(a[0]), tql::Real(a[1])});
                        }},
                       {"mouse_wheel_up",
                        [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignBool(&r, up_); }},
                       {"mouse_wheel_down", [](RValue& r, CInstance*, CInstance*, int, RValue*) {
                          RValue_AssignBool(&r, down_);
                        }}});
    pointer_.clear();
    up_ = down_ = false;
  }
  void Update(double type) { RunOn(director_, tql_Script_camera_update_type, {RValue(type)}); }
  std::vector<double> Eye() {
    return {Num(director_, "xfrom"), Num(director_, "yfrom"), Num(director_, "zfrom")};
  }
  std::vector<double> Target() {
    return {Num(director_, "xto"), Num(director_, "yto"), Num(director_, "zto")};
  }
  static std::vector<double> Near(const std::vector<double>& v) {
    std::vector<double> out;
    for (double d : v) out.push_back(std::round(d * 1e6) / 1e6 + 0.0);
    return out;
  }

  static inline std::vector<std::pair<double, double>> pointer_;
  static inline bool up_ = false, down_ = false;
};

TEST_F(CameraTypes, PlaceTheEyeFromThePlayerOrTheSpot) {
  Director();
  CInstance* p = Player(100, 200, 0);
  Put(director_, "target_p", Id(p));
  CInstance* spot = Place(game_assets::kObjCameraSpot, 10, 20);
  Put(spot, "z", 30);
  Put(spot, "xto", 1);
  Put(spot, "yto", 2);
  Put(spot, "zto", 3);
  Put(director_, "target_c", Id(spot));
  const struct {
    const char* name;
    double type, pitch;
    std::vector<double> eye, target;
    bool visible;
    double cull;
  } cases[] = {
      {"following", 1, 0, {-60, 200, 20}, {100, 200, 20}, true, 0},
      {"following, looking down", 1, 90, {-60, 200, 180}, {100, 200, 20}, true, 0},
      {"spot", 2, 0, {10, 20, 30}, {1, 2, 3}, true, 0},
      {"eye view, shown",
       0,
       0,
       {100 + std::cos(10 * M_PI / 180), 200 - std::sin(10 * M_PI / 180), 30},
       {101 + std::cos(10 * M_PI / 180), 200 - std::sin(10 * M_PI / 180), 30},
       true,
       2},
      {"ortho follows without lift", 3, 0, {-60, 200, 0}, {100, 200, 0}, true, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Put(p, "look_pitch", c.pitch);
    Update(c.type);
    EXPECT_EQ(Near(Eye()), Near(c.eye));
    EXPECT_EQ(Near(Target()), Near(c.target));
    EXPECT_EQ(tql::Truthy(Var(p, "visible")), c.visible);
    EXPECT_EQ(Num(p, "p_cull"), c.cull);
    EXPECT_TRUE(tql::IsArray(Var(director_, "view_mat")));
    EXPECT_TRUE(tql::IsArray(Var(director_, "view_proj")));
  }
}

TEST_F(CameraTypes, AimingHidesThePlayerAndTurnsTheEffectsUpWhileTheTitleStands) {
  Director();
  CInstance* p = Player(0, 0, 0);
  Put(director_, "target_p", Id(p));
  Update(4);
  EXPECT_EQ(Near(Eye()), (std::vector<double>{1, 0, 30}));
  EXPECT_EQ(Near(Target()), (std::vector<double>{2, 0, 30}));
  EXPECT_FALSE(tql::Truthy(Var(p, "visible")));
  EXPECT_EQ(Num(p, "p_cull"), 2);
  for (const char* g :
       {"rodivad_noise_get_strength", "rodivad_vhs_get_strength", "rodivad_chromaticab_get_strength"})
    EXPECT_EQ(tql::Real(CallGlobalMethod(g, {})), 0.3) << g;
  // Hidden it stays in the following view; the eye views show it again.
  Update(1);
  EXPECT_FALSE(tql::Truthy(Var(p, "visible")));
  Update(0);
  EXPECT_TRUE(tql::Truthy(Var(p, "visible")));

  // Another end title leaves the effects alone.
  CallGlobalMethod("rodivad_noise_set", {RValue(false), RValue(0.17)});
  Put(director_, "str_end", RValue("credits"));
  Update(4);
  EXPECT_EQ(tql::Real(CallGlobalMethod("rodivad_noise_get_strength", {})), 0.17);
  EXPECT_FALSE(tql::Truthy(CallGlobalMethod("rodivad_noise_is_enabled", {})));
}

TEST_F(CameraTypes, ATypeOutsideTheFiveWritesNothing) {
  Director();
  CInstance* p = Player(100, 200, 0);
  Put(director_, "target_p", Id(p));
  Put(p, "visible", RValue(false));
  for (const RValue& type : {RValue(5), RValue(-1), RValue(2.5), RValue(0.5), RValue_Undefined}) {
    EXPECT_EQ(ErrorOf([&] { RunOn(director_, tql_Script_camera_update_type, {type}); }), "");
    EXPECT_EQ(Eye(), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(Target(), (std::vector<double>{640, 480, 0}));
    EXPECT_EQ(Var(director_, "view_mat").Kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(tql::Truthy(Var(p, "visible")));
  }
}

TEST_F(CameraTypes, WithoutAPlayerTheRuntimeSaysNoInstanceAnswers) {
  Director();
  for (double type : {0.0, 1.0, 2.0, 3.0, 4.0}) {
    const std::string error = ErrorOf([&] { Update(type); });
    EXPECT_NE(error.find("Unable to find any instance for object index '56' name 'obj_player'"),
              std::string::npos)
        << type << ": " << error;
  }
}

TEST_F(CameraTypes, TheWheelZoomsWithinItsRangeAndStrayValuesComeBack) {
  Director();
  const struct {
    const char* method;
    const char* var;
    double start;
    bool up, down;
    double want;
  } cases[] = {
      {"MatAndProj_persp", "camera_dist", 160, true, false, 156},
      {"MatAndProj_persp", "camera_dist", 160, false, true, 164},
      {"MatAndProj_persp", "camera_dist", 160, true, true, 160},
      {"MatAndProj_persp", "camera_dist", 64, true, false, 64},
      {"MatAndProj_persp", "camera_dist", 200, false, true, 200},
      {"MatAndProj_persp", "camera_dist", 500, false, false, 200},
      {"MatAndProj_persp", "camera_dist", 10, false, false, 64},
      {"MatAndProj_ortho", "camera_size_ortho", 1, true, false, 0.95},
      {"MatAndProj_ortho", "camera_size_ortho", 1, false, true, 1.05},
      {"MatAndProj_ortho", "camera_size_ortho", 1, true, true, 1},
      {"MatAndProj_ortho", "camera_size_ortho", 0.5, true, false, 0.5},
      {"MatAndProj_ortho", "camera_size_ortho", 8, false, true, 8},
      {"MatAndProj_ortho", "camera_size_ortho", 0.1, false, false, 0.5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " from " + std::to_string(c.start));
    Put(director_, c.var, c.start);
    up_ = c.up;
    down_ = c.down;
    Method(c.method);
    EXPECT_NEAR(Num(director_, c.var), c.want, 1e-9);
  }
}

TEST_F(CameraTypes, ThePointerIsCentredOnlyForAPlayerWithoutAPad) {
  Director();
  Method("MatAndProj_persp");
  EXPECT_TRUE(pointer_.empty()) << "no player";
  CInstance* p = Player();
  Put(p, "isGamepad", RValue(true));
  Method("MatAndProj_persp");
  EXPECT_TRUE(pointer_.empty()) << "on a pad";
  Put(p, "isGamepad", RValue(false));
  Method("MatAndProj_persp");
  Method("MatAndProj_persp");
  ASSERT_EQ(pointer_.size(), 2u) << "every frame";
  const double w = tql::Real(Builtin("window_get_width", {})),
               h = tql::Real(Builtin("window_get_height", {}));
  EXPECT_EQ(pointer_[0], (std::pair<double, double>{w / 2, h / 2}));
  // The orthographic view leaves the pointer alone.
  Method("MatAndProj_ortho");
  EXPECT_EQ(pointer_.size(), 2u);
}

TEST_F(CameraTypes, TheMatricesAreTheBuildersOfTheStoredPlace) {
  Director();
  Put(director_, "xfrom", 10);
  Put(director_, "yfrom", 20);
  Put(director_, "zfrom", 30);
  Put(director_, "xto", 0);
  Put(director_, "yto", 0);
  Put(director_, "zto", 0);
  Put(director_, "fov", 60);
  Put(director_, "aspect", 1.5);
  Method("MatAndProj_persp");
  auto lookAt = [&](double up) {
    return Reals(Builtin("matrix_build_lookat", {RValue(10), RValue(20), RValue(30), RValue(0), RValue(0),
                                                 RValue(0), RValue(0), RValue(0), RValue(up)}));
  };
  EXPECT_EQ(Reals(Var(director_, "view_mat")), lookAt(1));
  EXPECT_EQ(Reals(Var(director_, "view_proj")),
            Reals(Builtin("matrix_build_projection_perspective_fov",
                          {RValue(-60), RValue(-1.5), RValue(1), RValue(32000)})));
  Put(director_, "camera_size_ortho", 2);
  Method("MatAndProj_ortho");
  EXPECT_EQ(Reals(Var(director_, "view_mat")), lookAt(-1));
  EXPECT_EQ(Reals(Var(director_, "view_proj")),
            Reals(Builtin("matrix_build_projection_ortho",
                          {RValue(640), RValue(480), RValue(32000), RValue(-32000)})));

  // A field of view or aspect of 0: the builder's error, the view already replaced.
  for (const char* zero : {"fov", "aspect"}) {
    Put(director_, "fov", 60);
    Put(director_, "aspect", 1.5);
    Put(director_, zero, 0);
    Put(director_, "view_mat", RValue());
    Put(director_, "view_proj", RValue(7));
    const std::string error = ErrorOf([&] { Method("MatAndProj_persp"); });
    EXPECT_NE(error.find("can't have fov or aspect of zero"), std::string::npos) << zero << ": " << error;
    EXPECT_TRUE(tql::IsArray(Var(director_, "view_mat")));
    EXPECT_EQ(Num(director_, "view_proj"), 7);
  }
}

}  // namespace
}  // namespace directortest
