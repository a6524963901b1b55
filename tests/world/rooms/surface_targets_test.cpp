// The surface stack with the cameras: the target builtins through the stack
// (its bounds and errors), the copies through a target, and what a push and
// a pop do to the cameras of newer-format data.
#include "world/rooms/surface_targets.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/error_env.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "gfx/pipeline/transform.h"
#include "tests/draw/builtin_call.h"
#include "texture_test_fixture.h"
#include "world/rooms/camera_manager.h"
#include "world/variables/global_variables.h"

namespace {

using namespace gfxtest;
using builtincall::Call;
using builtincall::ErrorOf;

RValue TargetArg(double d) {
  return RValue(d);
}

class SurfaceTargets : public TextureTest {
 protected:
  void SetUp() override {
    TextureTest::SetUp();
    if (Code_Function_FindBuiltin("display_get_width") < 0) Graphics_RegisterBuiltins();
    SurfaceTargets_RegisterBuiltins();
    savedMajor_ = Runner_Globals().majorVersion;
    Runner_Globals().majorVersion = 1;  // the 2D view; the camera tests say otherwise
    Camera_Manager().Clear();
  }
  void TearDown() override {
    while (GR_Surface_StackDepth() > 0) GR_Surface_ResetTarget();
    GR_Surface_FreeAll();
    Camera_Manager().SetActiveCamera(-1);
    Camera_Manager().Clear();
    Runner_Globals().majorVersion = savedMajor_;
    TextureTest::TearDown();
  }
  // A surface filled with one colour word.
  static int Filled(int w, int h, uint32_t colour) {
    const int id = GR_Surface_Create(w, h, -1, kSurfaceRGBA8);
    EXPECT_GE(id, 0);
    EXPECT_TRUE(GR_Surface_SetTarget(0, id));
    GR_D3D_Clear(colour, 1.0f, 0, 7);
    EXPECT_TRUE(GR_Surface_ResetTarget());
    return id;
  }
  static Matrix44 Scaled(float s) {
    Matrix44 m = Matrix44::Identity();
    m.m[0][0] = m.m[1][1] = s;
    return m;
  }
  static bool Same(const Matrix44& a, const Matrix44& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

  ErrorEnv errors_;
  int32_t savedMajor_ = 2;
};

TEST_F(SurfaceTargets, StackSavesAndRestoresSlotsAndIsBounded) {
  const int s = Filled(4, 4, kBlack);
  const int t = Filled(4, 4, kBlack);
  // Setting slot 0 to the surface it already holds still pushes an entry.
  EXPECT_EQ(Call("surface_set_target", {TargetArg(s)}).real, 1.0);
  const int level = GR_D3D_RenderTargetLevel();
  EXPECT_EQ(Call("surface_set_target", {TargetArg(s)}).real, 1.0);
  EXPECT_EQ(GR_D3D_RenderTargetLevel(), level) << "the GPU stack moves only when slot 0 changes";
  EXPECT_EQ(GR_Surface_StackDepth(), 2);
  // Other slots do not push.
  EXPECT_EQ(Call("surface_set_target_ext", {TargetArg(1), TargetArg(t)}).real, 1.0);
  EXPECT_EQ(GR_Surface_StackDepth(), 2);
  EXPECT_EQ(Call("surface_get_target_ext", {TargetArg(1)}).real, t);
  EXPECT_EQ(Call("surface_get_target_ext", {TargetArg(4)}).real, -1);
  EXPECT_TRUE(GR_Surface_IsOnStack(t));
  EXPECT_EQ(ErrorOf("surface_free", {TargetArg(s)}),
            "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
            "surface stack.");
  EXPECT_TRUE(GR_Surface_Exists(s));
  EXPECT_EQ(
      ErrorOf("surface_resize", {TargetArg(s), TargetArg(8), TargetArg(8)}),
      "Surface in use via surface_set_target(). It can not be resized until it has been removed from the "
      "surface stack.");
  EXPECT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_Surface_GetTargetExt(1), -1) << "the reset restores every slot";
  EXPECT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_Surface_GetTarget(), -1);
  EXPECT_EQ(GR_D3D_RenderTargetLevel(), 0);
  EXPECT_EQ(ErrorOf("surface_reset_target", {}),
            "Unbalanced surface stack. you are trying to pop a surface that has not been set.");

  // 17 sets fit (all of the same surface, so the GPU stack is pushed once).
  for (int i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, s)) << i;
  EXPECT_EQ(ErrorOf("surface_set_target", {TargetArg(s)}),
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  for (int i = 0; i < kSurfaceStackSize; ++i) ASSERT_TRUE(GR_Surface_ResetTarget());
}

TEST_F(SurfaceTargets, AFullGpuTargetStackFailsAfterTheEntryWasPushed) {
  const int s = Filled(4, 4, kBlack);
  const int t = Filled(4, 4, kBlack);
  // Every set changes slot 0, so each one pushes the GPU stack.
  for (int i = 0; i < kRenderTargetLevels - 1; ++i) ASSERT_TRUE(GR_Surface_SetTarget(0, i % 2 ? t : s)) << i;
  const int level = GR_D3D_RenderTargetLevel();
  const int target = GR_Surface_GetTarget();
  EXPECT_EQ(ErrorOf("surface_set_target", {TargetArg(target == s ? t : s)}),
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().");
  EXPECT_EQ(GR_Surface_StackDepth(), kRenderTargetLevels);
  EXPECT_EQ(GR_Surface_GetTarget(), target);
  // The entry pushed before the failure pops without moving the GPU stack.
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_D3D_RenderTargetLevel(), level);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_D3D_RenderTargetLevel(), level - 1);
}

TEST_F(SurfaceTargets, CopyReplacesTheDestinationPixels) {
  const int dest = Filled(4, 4, kBlue);
  const int source = Filled(2, 2, Rgba(255, 0, 0, 0));  // transparent red
  Call("surface_copy", {TargetArg(dest), TargetArg(1), TargetArg(1), TargetArg(source)});
  Call("surface_copy_part", {TargetArg(dest), TargetArg(0), TargetArg(0), TargetArg(source), TargetArg(0),
                             TargetArg(0), TargetArg(1), TargetArg(1)});
  GR_Batch_Flush();
  EXPECT_EQ(Call("surface_getpixel_ext", {TargetArg(dest), TargetArg(2), TargetArg(2)}).real,
            double{Rgba(255, 0, 0, 0)});
  EXPECT_EQ(Call("surface_getpixel_ext", {TargetArg(dest), TargetArg(0), TargetArg(0)}).real,
            double{Rgba(255, 0, 0, 0)});
  EXPECT_EQ(Call("surface_getpixel_ext", {TargetArg(dest), TargetArg(3), TargetArg(0)}).real, double{kBlue});
}

TEST_F(SurfaceTargets, MissingSurfacesAreRefusedWithTheirTexts) {
  EXPECT_EQ(ErrorOf("surface_set_target", {TargetArg(77)}),
            "Trying to set a surface target that does not exist.");
  EXPECT_EQ(ErrorOf("surface_copy", {TargetArg(77), TargetArg(0), TargetArg(0), TargetArg(78)}),
            "Trying to use non-existing surface.");
  EXPECT_EQ(GR_Surface_StackDepth(), 0);
}

// With cameras a push saves the active camera and shows the new target on
// the default camera (no view is being drawn), which becomes active; the pop
// makes the saved camera active again with its matrices and applies it.
TEST_F(SurfaceTargets, APushSavesTheActiveCameraAndThePopRestoresIt) {
  Runner_Globals().majorVersion = 2;
  const int s = GR_Surface_Create(8, 4, -1, kSurfaceRGBA8);
  CCamera* camera = Camera_Manager().CreateCamera();
  camera->SetViewX(10), camera->SetViewY(20), camera->SetViewWidth(64), camera->SetViewHeight(48);
  camera->SetViewAngle(5);
  camera->SetViewMat(Scaled(2));
  camera->SetProjMat(Scaled(0.5f));
  Camera_Manager().SetActiveCamera(camera->GetID());
  camera->Apply();

  ASSERT_EQ(Call("surface_set_target", {TargetArg(s)}).real, 1.0);
  const SurfaceStackEntry* e = GR_Surface_StackEntry(0);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->camera, camera->GetID());
  EXPECT_EQ(e->viewX, 10.0f);
  EXPECT_EQ(e->viewW, 64.0f);
  EXPECT_EQ(e->viewAngle, 5.0f);
  EXPECT_TRUE(Same(e->view, Scaled(2)));
  CCamera* shown = Camera_Manager().GetActiveCamera();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown, Camera_Manager().GetDefaultCamera());
  EXPECT_EQ(shown->GetViewWidth(), 8.0f);
  EXPECT_EQ(shown->GetViewHeight(), 4.0f);
  EXPECT_EQ(shown->GetViewAngle(), 0.0f);

  // The saved camera changed meanwhile: the pop puts back what was saved.
  camera->SetViewMat(Matrix44::Identity());
  ASSERT_EQ(Call("surface_reset_target", {}).real, 1.0);
  EXPECT_EQ(Camera_Manager().GetActiveCamera(), camera);
  Matrix44 view;
  camera->GetViewMat(&view);
  EXPECT_TRUE(Same(view, Scaled(2)));
  GR_D3D_GetMatrix(kMatrixView, &view);
  Matrix44 applied;
  camera->Apply();
  GR_D3D_GetMatrix(kMatrixView, &applied);
  EXPECT_TRUE(Same(view, applied)) << "the restored camera was applied";
}

// A camera destroyed while saved is forgotten: the pop rebuilds the saved
// rectangle and matrices on the camera active then.
TEST_F(SurfaceTargets, ACameraGoneMeanwhileLeavesItsRectangleOnTheActiveCamera) {
  Runner_Globals().majorVersion = 2;
  const int s = GR_Surface_Create(8, 4, -1, kSurfaceRGBA8);
  CCamera* camera = Camera_Manager().CreateCamera();
  camera->SetViewX(3), camera->SetViewWidth(30), camera->SetViewHeight(20);
  camera->SetProjMat(Scaled(0.25f));
  const int id = camera->GetID();
  Camera_Manager().SetActiveCamera(id);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s));
  Camera_Manager().RemoveCamera(id);
  EXPECT_EQ(GR_Surface_StackEntry(0)->camera, kStackCameraGone);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  CCamera* active = Camera_Manager().GetActiveCamera();
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active, Camera_Manager().GetDefaultCamera());
  EXPECT_EQ(active->GetViewX(), 3.0f);
  EXPECT_EQ(active->GetViewWidth(), 30.0f);
  Matrix44 projection;
  active->GetProjMat(&projection);
  EXPECT_TRUE(Same(projection, Scaled(0.25f)));
}

// Without cameras (older data) the push and pop go through the 2D view area
// alone, and no camera changes.
TEST_F(SurfaceTargets, OlderDataUsesTheViewAreaAndLeavesTheCameras) {
  const int s = GR_Surface_Create(8, 4, -1, kSurfaceRGBA8);
  CCamera* camera = Camera_Manager().CreateCamera();
  camera->SetViewWidth(99);
  Camera_Manager().SetActiveCamera(camera->GetID());
  GR_D3D_SetViewArea(5, 6, 20, 10, 0);
  ASSERT_TRUE(GR_Surface_SetTarget(0, s));
  EXPECT_EQ(GR_Surface_StackEntry(0)->camera, kStackNoCamera);
  EXPECT_EQ(GR_D3D_GetViewArea().w, 8.0f);
  EXPECT_EQ(Camera_Manager().GetActiveCamera(), camera);
  ASSERT_TRUE(GR_Surface_ResetTarget());
  EXPECT_EQ(GR_D3D_GetViewArea().x, 5.0f);
  EXPECT_EQ(GR_D3D_GetViewArea().w, 20.0f);
  EXPECT_EQ(camera->GetViewWidth(), 99.0f);
}

}  // namespace
