#include "gfx/pipeline/transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/state_cache.h"
#include "gfx_fixture.h"

namespace {

constexpr float kEps = 1e-4f;

void ExpectMatrixNear(const Matrix44& a, const Matrix44& b, float eps = kEps) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(a.data()[i], b.data()[i], eps) << "element " << i;
}

bool IsIdentity(const Matrix44& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

TEST(Matrix, DegenerateBuildersGiveIdentity) {
  struct Case {
    const char* name;
    void (*build)(Matrix44*, float, float, float, float);
    float a, b, n, f;
  };
  const Case cases[] = {
      {"ortho w 0", Matrix_BuildOrtho, 0, 10, 1, 100},
      {"ortho h 0", Matrix_BuildOrtho, 10, 0, 1, 100},
      {"ortho near = far", Matrix_BuildOrtho, 10, 10, 5, 5},
      {"perspective w 0", Matrix_BuildPerspective, 0, 10, 1, 100},
      {"perspective near = far", Matrix_BuildPerspective, 10, 10, 3, 3},
      {"fov 0", Matrix_BuildPerspectiveFov, 0, 1.5f, 1, 100},
      {"aspect 0", Matrix_BuildPerspectiveFov, 1, 0, 1, 100},
      {"fov near = far", Matrix_BuildPerspectiveFov, 1, 1, 2, 2},
  };
  for (const Case& c : cases) {
    Matrix44 m;
    m.m[0][1] = 7.0f;
    c.build(&m, c.a, c.b, c.n, c.f);
    EXPECT_TRUE(IsIdentity(m)) << c.name;
  }
}

TEST(Matrix, PerspectiveMapsNearAndFarToDepthZeroAndOne) {
  Matrix44 fov, wh;
  Matrix_BuildPerspectiveFov(&fov, 1.2f, 4.0f / 3.0f, 2.0f, 500.0f);
  Matrix_BuildPerspective(&wh, 8.0f, 6.0f, 2.0f, 500.0f);
  for (const Matrix44* m : {&fov, &wh}) {
    EXPECT_NEAR(Matrix_TransformPoint(*m, {0, 0, 2.0f}).z, 0.0f, kEps);
    EXPECT_NEAR(Matrix_TransformPoint(*m, {0, 0, 500.0f}).z, 1.0f, kEps);
  }
  // The near plane's w x h rectangle fills clip space.
  Vec3 corner = Matrix_TransformPoint(wh, {4.0f, 3.0f, 2.0f});
  EXPECT_NEAR(corner.x, 1.0f, kEps);
  EXPECT_NEAR(corner.y, 1.0f, kEps);
  EXPECT_NEAR(fov.m[1][1], 1.0f / std::tan(0.6f), kEps);
  EXPECT_NEAR(fov.m[0][0], fov.m[1][1] * 0.75f, kEps);
}

TEST(Matrix, MultiplyAppliesLeftFirstAndInvertRoundTrips) {
  Matrix44 rot, move, both;
  Matrix_BuildRotationZ(&rot, 90.0f);
  Matrix_SetIdentity(&move);
  move.m[3][0] = 10.0f;
  Matrix_Multiply(&both, rot, move);  // rotate, then move
  Vec3 p = Matrix_TransformPoint(both, {1, 0, 0});
  // Row (1, 0, 0) x rotation rows (c, -s), (s, c): gives (c, -s) = (0, -1).
  EXPECT_NEAR(p.x, 10.0f, kEps);
  EXPECT_NEAR(p.y, -1.0f, kEps);

  Matrix44 look, inv;
  Matrix_BuildLookAt(&look, {3, 4, -50}, {1, 2, 10}, {0.2f, 1, 0});
  inv = look;
  ASSERT_TRUE(Matrix_Invert(&inv));
  Matrix44 product;
  Matrix_Multiply(&product, look, inv);
  ExpectMatrixNear(product, Matrix44::Identity());

  Matrix44 singular = {};
  singular.m[0][0] = 2.0f;
  Matrix44 before = singular;
  EXPECT_FALSE(Matrix_Invert(&singular));
  ExpectMatrixNear(singular, before, 0.0f);
}

TEST(Matrix, LookAtPutsTheEyeAtTheOriginLookingDownZ) {
  Matrix44 look;
  Matrix_BuildLookAt(&look, {5, 6, -10}, {5, 6, 0}, {0, 1, 0});
  Vec3 eye = Matrix_TransformPoint(look, {5, 6, -10});
  Vec3 target = Matrix_TransformPoint(look, {5, 6, 0});
  EXPECT_NEAR(eye.x, 0, kEps);
  EXPECT_NEAR(eye.z, 0, kEps);
  EXPECT_NEAR(target.z, 10.0f, kEps);
  Vec3 above = Matrix_TransformPoint(look, {5, 7, 0});
  EXPECT_NEAR(above.y, 1.0f, kEps);
}

TEST(Matrix, FrustumPlanesAreNormalisedAndContainTheView) {
  Matrix44 proj;
  Matrix_BuildPerspectiveFov(&proj, 1.0f, 1.0f, 1.0f, 100.0f);
  Plane planes[6];
  Frustum_FromMatrix(planes, proj);
  for (const Plane& p : planes) {
    EXPECT_NEAR(p.a * p.a + p.b * p.b + p.c * p.c, 1.0f, kEps);
    // A point straight ahead is inside every plane; one behind the camera is not.
    EXPECT_GT(p.c * 50.0f + p.d, 0.0f);
  }
  EXPECT_LT(planes[4].c * -1.0f + planes[4].d, 0.0f);
}

// On the renderer of the graphics tests, a frame begun.
class TransformTest : public gfxtest::GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Start();
    GR_D3D_Start_Frame();
    Transform_Reset();
  }
  void TearDown() override {
    Transform_Reset();
    GfxTest::TearDown();
  }
  static Matrix44 Get(int index) {
    Matrix44 m;
    GR_D3D_GetMatrix(index, &m);
    return m;
  }
  // Sets through `set` with a rectangle queued (and the built-in constants
  // taken): whether the rectangle was drawn first and the matrices marked
  // for the constants again.
  template <typename Set>
  static void ExpectDrawnFirstAndMarked(Set set) {
    Rect(0, 0, 1, 1, 0xFFFFFFFFu);
    const int before = GR_Batch_Stats().vertices;
    set();
    EXPECT_EQ(GR_Batch_Stats().vertices, before + 6) << "the queued vertices were drawn first";
    EXPECT_NE(D3DStateCache_DirtyGroups() & kCacheMatrices, 0u);
    Rect(0, 0, 1, 1, 0xFFFFFFFFu);
    GR_Batch_Flush();  // the constants taken
    EXPECT_EQ(D3DStateCache_DirtyGroups() & kCacheMatrices, 0u);
  }
};

TEST_F(TransformTest, SettingFlushesFirstAndRecomputesProducts) {
  Matrix44 world, view, proj;
  Matrix_BuildRotationZ(&world, 30.0f);
  Matrix_BuildLookAt(&view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  Matrix_BuildPerspectiveFov(&proj, 1.0f, 1.0f, 1.0f, 50.0f);
  GR_Batch_Flush();
  ExpectDrawnFirstAndMarked([&] { GR_D3D_SetMatrix(kMatrixWorld, world); });
  ExpectDrawnFirstAndMarked([&] { GR_D3D_SetMatrix(kMatrixView, view); });
  ExpectDrawnFirstAndMarked([&] { GR_D3D_SetMatrix(kMatrixProjection, proj); });
  Matrix44 wv, wvp;
  Matrix_Multiply(&wv, world, view);
  Matrix_Multiply(&wvp, wv, proj);
  ExpectMatrixNear(Get(kMatrixWorldView), wv);
  ExpectMatrixNear(Get(kMatrixWorldViewProjection), wvp);
  ExpectMatrixNear(GR_D3D_GetMatrices()[kMatrixWorldViewProjection], wvp);

  // A derived slot cannot be set: it is recomputed at once.
  Matrix44 junk;
  Matrix_BuildRotationZ(&junk, 45.0f);
  GR_D3D_SetMatrix(kMatrixWorldView, junk);
  ExpectMatrixNear(Get(kMatrixWorldView), wv);

  // SetMatrices keeps what it is not given.
  GR_D3D_SetMatrices(nullptr, nullptr, &proj);
  ExpectMatrixNear(Get(kMatrixWorld), world);
  ExpectMatrixNear(Get(kMatrixWorldViewProjection), wvp);
}

TEST(TransformWithoutADevice, NothingIsSet) {
  ASSERT_FALSE(GR_D3D_DeviceReady());
  Transform_Reset();
  Matrix44 world;
  Matrix_BuildRotationZ(&world, 30.0f);
  GR_D3D_SetMatrix(kMatrixWorld, world);
  GR_D3D_SetMatrices(&world, &world, &world);
  Matrix44 m;
  GR_D3D_GetMatrix(kMatrixWorld, &m);
  EXPECT_TRUE(IsIdentity(m));
}

TEST_F(TransformTest, ViewAreaMapsCornersToClipCorners) {
  GR_D3D_SetViewArea(0, 0, 640, 480, 0);
  Matrix44 vp;
  Matrix_Multiply(&vp, Get(kMatrixView), Get(kMatrixProjection));
  Vec3 top_left = Matrix_TransformPoint(vp, {0, 0, 0});
  Vec3 bottom_right = Matrix_TransformPoint(vp, {640, 480, 0});
  EXPECT_NEAR(top_left.x, -1.0f, kEps);
  EXPECT_NEAR(top_left.y, 1.0f, kEps);
  EXPECT_NEAR(bottom_right.x, 1.0f, kEps);
  EXPECT_NEAR(bottom_right.y, -1.0f, kEps);
  // Depth 0 lies between near and far.
  EXPECT_GT(top_left.z, 0.0f);
  EXPECT_LT(top_left.z, 1.0f);
}

TEST_F(TransformTest, ViewBounds) {
  ViewBounds flat = GR_D3D_ComputeViewBounds(10, 20, 640, 480, 0);
  EXPECT_FLOAT_EQ(flat.left, 10 - 0.999f);
  EXPECT_FLOAT_EQ(flat.top, 20 - 0.999f);
  EXPECT_FLOAT_EQ(flat.right, 650 + 0.999f);
  EXPECT_FLOAT_EQ(flat.bottom, 500 + 0.999f);
  ViewBounds turned = GR_D3D_ComputeViewBounds(0, 0, 640, 480, 90);
  EXPECT_NEAR(turned.right - turned.left, 480, 1e-2);
  EXPECT_NEAR(turned.bottom - turned.top, 640, 1e-2);
  EXPECT_NEAR((turned.left + turned.right) / 2, 320, 1e-2);
  EXPECT_NEAR((turned.top + turned.bottom) / 2, 240, 1e-2);
}

TEST_F(TransformTest, ViewAreaFromMatricesRecoversTheArea) {
  const ViewArea areas[] = {{0, 0, 640, 480, 0}, {100, 50, 320, 200, 30}, {-40, 10, 256, 256, 200}};
  for (const ViewArea& a : areas) {
    GR_D3D_SetViewArea(a.x, a.y, a.w, a.h, a.angle);
    Matrix44 y_up = Get(kMatrixProjection);
    for (auto& row : y_up.m) row[1] = -row[1];
    GR_D3D_ViewAreaFromMatrices(Get(kMatrixView), y_up, nullptr, nullptr, 1, 1);
    ViewArea got = GR_D3D_GetViewArea();
    EXPECT_NEAR(got.x, a.x, 1e-2) << a.angle;
    EXPECT_NEAR(got.y, a.y, 1e-2) << a.angle;
    EXPECT_NEAR(got.w, a.w, 1e-2) << a.angle;
    EXPECT_NEAR(got.h, a.h, 1e-2) << a.angle;
    EXPECT_NEAR(got.angle, a.angle, 1e-2) << a.angle;
  }
}

TEST_F(TransformTest, PerspectiveViewAreaIsThePerspectiveSize) {
  Matrix44 view, proj;
  Matrix_BuildLookAt(&view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  Matrix_BuildPerspectiveFov(&proj, 1.0f, 1.0f, 1.0f, 50.0f);
  GR_D3D_ViewAreaFromMatrices(view, proj, nullptr, nullptr, 1, 1);
  EXPECT_EQ(GR_D3D_GetViewArea().w, 1.0f);
  GR_D3D_ViewAreaFromMatrices(view, proj, nullptr, nullptr, 1024, 768);
  ViewArea a = GR_D3D_GetViewArea();
  EXPECT_EQ(a.w, 1024.0f);
  EXPECT_EQ(a.h, 768.0f);
  EXPECT_EQ(a.x, 0.0f);
  EXPECT_EQ(GR_D3D_GetViewBounds().right, 1024.999f);
}

TEST_F(TransformTest, FrustumFollowsViewAndProjection) {
  GR_D3D_SetViewArea(0, 0, 100, 100, 0);
  const Plane* planes = GR_D3D_GetFrustum();
  // Left plane of an orthographic 2D view of x 0..100: x >= 0.
  EXPECT_NEAR(planes[0].a * 0.0f + planes[0].d, 0.0f, 1e-3);
  GR_D3D_SetViewArea(50, 0, 100, 100, 0);
  planes = GR_D3D_GetFrustum();
  EXPECT_NEAR(planes[0].a * 50.0f + planes[0].d, 0.0f, 1e-3);
}

TEST_F(TransformTest, SurfaceViewSetsMatricesAndCullingButNotTheArea) {
  GR_D3D_SetViewArea(1, 2, 3, 4, 0);
  GR_D3D_SetSurfaceView(0, 0, 64, 64, 0);
  EXPECT_EQ(ViewCullingOff, 1);
  EXPECT_EQ(GR_D3D_GetViewArea().w, 3.0f);
  Vec3 p = Matrix_TransformPoint(Get(kMatrixWorldViewProjection), {64, 64, 0});
  EXPECT_NEAR(p.x, 1.0f, kEps);
  EXPECT_NEAR(p.y, -1.0f, kEps);
}

TEST(Depth, ClampsTo16000) {
  const float cases[][2] = {{20000, 16000}, {-20000, -16000}, {123.5f, 123.5f}};
  for (const auto& c : cases) {
    GR_SetDepth(c[0]);
    EXPECT_EQ(GR_GetDepth(), c[1]);
  }
  GR_SetDepth(0);
}

}  // namespace
