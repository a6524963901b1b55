// matrix_set in its place of the 3D group: the matrix set, and the view area
// the renderer culls by taken from the view and projection -- the room's
// rectangle under a perspective projection.
#include "world/rooms/view_matrices.h"

#include <vector>

#include "core/code/builtin_table.h"
#include "core/objects/array.h"
#include "draw/graphics/graphics_builtins.h"
#include "gfx/pipeline/transform.h"
#include "gfx_fixture.h"
#include "room_env.h"
#include "tests/draw/builtin_call.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"

namespace {

class ViewMatrices : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    if (Code_Function_FindBuiltin("matrix_build") < 0) Graphics3D_RegisterBuiltins();
    ViewMatrices_RegisterBuiltins();
    renderer_.Up(32);
    room_ = new CRoom();
    room_->Construct();
    room_->settings.width = 1024;
    room_->settings.height = 768;
  }
  void TearDown() override {
    Room_SetCurrent(nullptr);
    room_->Destroy();
    delete room_;
    renderer_.Down();
    RoomTest::TearDown();
  }
  static RValue Perspective() {
    return builtincall::Call("matrix_build_projection_perspective_fov",
                             {RValue(60.0), RValue(1.0), RValue(1.0), RValue(100.0)});
  }
  gfxtest::ScreenRenderer renderer_;
  CRoom* room_ = nullptr;
};

TEST_F(ViewMatrices, APerspectiveProjectionSeesTheWholeRoom) {
  builtincall::Call("matrix_set", {RValue(1.0), Perspective()});  // no room: 1 x 1
  EXPECT_EQ(GR_D3D_GetViewArea().w, 1.0f);
  EXPECT_EQ(GR_D3D_GetViewArea().h, 1.0f);
  Room_SetCurrent(room_);
  builtincall::Call("matrix_set", {RValue(1.0), Perspective()});
  const ViewArea a = GR_D3D_GetViewArea();
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(a.w, 1024.0f);
  EXPECT_EQ(a.h, 768.0f);
  EXPECT_EQ(GR_D3D_GetViewBounds().right, 1024.999f);
  Matrix44 projection;
  GR_D3D_GetMatrix(kMatrixProjection, &projection);
  EXPECT_NE(projection.m[2][3], 0.0f) << "the matrix is set";
}

TEST_F(ViewMatrices, AnOrthographicViewGivesItsRectangle) {
  Room_SetCurrent(room_);
  builtincall::Call(
      "matrix_set",
      {RValue(1.0), builtincall::Call("matrix_build_projection_ortho",
                                      {RValue(320.0), RValue(200.0), RValue(1.0), RValue(100.0)})});
  builtincall::Call(
      "matrix_set",
      {RValue(0.0), builtincall::Call("matrix_build_lookat",
                                      {RValue(160.0), RValue(100.0), RValue(-10.0), RValue(160.0),
                                       RValue(100.0), RValue(0.0), RValue(0.0), RValue(1.0), RValue(0.0)})});
  const ViewArea a = GR_D3D_GetViewArea();
  EXPECT_NEAR(a.w, 320.0f, 1e-2);
  EXPECT_NEAR(a.h, 200.0f, 1e-2);
  EXPECT_NEAR(a.x, 0.0f, 1e-2);
}

TEST_F(ViewMatrices, ArgumentsThatAreNoMatrixAreRefused) {
  const RValue short8 = builtincall::Array({1, 0, 0, 0, 0, 1, 0, 0});
  EXPECT_EQ(builtincall::ErrorOf("matrix_set", {RValue(0.0), RValue(1.0)}),
            "Illegal argument type, expecting matrix");
  EXPECT_EQ(builtincall::ErrorOf("matrix_set", {RValue(2.0), short8}), "Illegal matrix");
  EXPECT_EQ(builtincall::ErrorOf("matrix_set", {RValue(3.0), short8}), "Illegal matrix type");
}

}  // namespace
