// The runner's matrices in a user shader's tq_Matrices: set when the shader
// is selected, and again whenever a matrix changes while it is current (a
// model placed by its world matrix after shader_set draws where it is put).
#include <cstring>

#include "gfx/transform.h"
#include "shader_fixture.h"

namespace gfxtest {
namespace {

// Element i of the current shader's tq_Matrices, as stored.
Matrix44 ShaderMatrix(int i) {
  const ShaderAsset* s = Shader_Current();
  const ShaderUniform& u = Shader_Native(s)->uniforms[Shader_FindUniform(s, "tq_Matrices")];
  Matrix44 m;
  std::memcpy(m.data(), u.data + 64 * i, 64);
  return m;
}

TEST_F(ShaderTest, MatricesSetWhileAShaderIsCurrentReachIt) {
  Start();
  const DisplayHooks display = GR_D3D_GetHooks();
  const BatchHooks batch = GR_Batch_GetHooks();
  Shader_InstallHooks();
  Load({Reflected("placed")});
  Use(0);
  Matrix44 world = Matrix44::Identity();
  world.m[3][0] = 5;
  world.m[0][0] = 0.1f;
  GR_D3D_SetMatrix(kMatrixWorld, world);
  EXPECT_EQ(ShaderMatrix(kMatrixWorld).m[3][0], 5);
  EXPECT_EQ(ShaderMatrix(kMatrixWorld).m[0][0], 0.1f);
  GR_D3D_SetMatrix(kMatrixWorld, Matrix44::Identity());
  EXPECT_EQ(ShaderMatrix(kMatrixWorld).m[3][0], 0);
  // No shader current: nothing to write into.
  Use(-1);
  GR_D3D_SetMatrix(kMatrixWorld, world);
  GR_D3D_SetHooks(display);
  GR_Batch_SetHooks(batch);
}

}  // namespace
}  // namespace gfxtest
