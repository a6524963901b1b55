// A partitioned model draws the same pixels as before it was split: each
// part then gets only its sub-rig's bones, under local indices, and a
// skinning shader that blends a vertex's bones must land every vertex where
// the whole rig put it. Drawn on llvmpipe and read back.
#include <cstring>

#include "model_env.h"
#include "screen_env.h"
#include "shader_fixture.h"

namespace {

// Blends the vertex's four bones by their weights (indices in the second
// colour attribute, weights in the third) as dual quaternions and moves
// the vertex by the blend; the first colour attribute is its colour.
const char* const kBlendVertex = R"(#version 450
layout(std140, binding = 0) uniform Builtins { mat4 tq_Matrices[5]; };
layout(std140, binding = 1) uniform Skin { int u_animate; vec4 u_boneDQ[64]; };
in vec3 in_POSITION;
in vec4 in_COLOR0;
in vec4 in_COLOR1;
in vec4 in_COLOR2;
out vec4 v_colour;
void main() {
  vec3 p = in_POSITION;
  if (u_animate == 1) {
    vec4 real = vec4(0.0);
    vec4 dual = vec4(0.0);
    for (int k = 0; k < 4; ++k) {
      int bone = int(in_COLOR1[k] * 255.0 + 0.5);
      real += in_COLOR2[k] * u_boneDQ[2 * bone];
      dual += in_COLOR2[k] * u_boneDQ[2 * bone + 1];
    }
    float n = length(real);
    real /= n;
    dual /= n;
    vec3 moved = p + 2.0 * cross(real.xyz, cross(real.xyz, p) + real.w * p);
    vec3 shift = 2.0 * (real.w * dual.xyz - dual.w * real.xyz + cross(real.xyz, dual.xyz));
    p = moved + shift;
  }
  gl_Position = tq_Matrices[4] * vec4(p, 1.0);
  v_colour = in_COLOR0;
}
)";
const char* const kFlatPixel = R"(#version 450
in vec4 v_colour;
out vec4 out_colour;
void main() { out_colour = v_colour; }
)";

// A square of side 3 at (x, y) in one colour, bound to two bones half and half.
pmf_file::Part Square(float x, float y, uint32_t colour, uint8_t first, uint8_t second) {
  pmf_file::Part p;
  auto corner = [&](float cx, float cy) {
    pmf_file::Vertex v = At(cx, cy, first);
    v.bones[1] = second;
    v.weights[0] = 128;
    v.weights[1] = 127;
    std::memcpy(v.tangent, &colour, 4);
    return v;
  };
  p.add_triangle(corner(x, y), corner(x + 3, y), corner(x, y + 3));
  p.add_triangle(corner(x + 3, y), corner(x + 3, y + 3), corner(x, y + 3));
  p.texture = "-1";
  return p;
}

class PartitionDraw : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    screen_.Open();
    datafile::ShaderDef def;
    def.name = "blend";
    def.type = 2;
    def.attributes = {"in_POSITION", "in_COLOR0", "in_COLOR1", "in_COLOR2"};
    ASSERT_TRUE(datafile::ReflectShaderPair(*GR_D3D_Device(), kBlendVertex, kFlatPixel, &def));
    gfxtest::LoadShaderChunk({def}, &image_);
  }
  void TearDown() override {
    screen_.Close();
    ModelTest::TearDown();
  }
  std::vector<uint32_t> Draw(const RValue& m, const RValue& pose) {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
    Shader_SetPending(Shader_Get(0));
    Shader_ApplyPending();
    Call(m, "submit", {pose});
    std::vector<uint32_t> pixels;
    for (int y = 0; y < TextureScreen::kSide; ++y)
      for (int x = 0; x < TextureScreen::kSide; ++x) pixels.push_back(screen_.Pixel(x, y));
    return pixels;
  }

  TextureScreen screen_;
  std::vector<uint8_t> image_;
};

TEST_F(PartitionDraw, ASplitModelDrawsTheSamePixels) {
  // A root and a chain of 20 bones; five squares, each on two bones, the
  // third reaching into the next sub-rig's bones.
  pmf_file::Model source;
  source.nodes.push_back(NodeAt(0, 0, 0, 0, false));
  for (uint32_t b = 1; b <= 20; ++b) source.nodes.push_back(NodeAt(float(b), 0, 0, b - 1, true));
  const uint32_t colours[] = {gfxtest::Rgba(220, 20, 20), gfxtest::Rgba(20, 220, 20),
                              gfxtest::Rgba(20, 20, 220), gfxtest::Rgba(220, 220, 20),
                              gfxtest::Rgba(20, 220, 220)};
  const uint8_t bones[5][2] = {{0, 3}, {4, 7}, {8, 13}, {12, 15}, {16, 19}};
  for (int i = 0; i < 5; ++i)
    source.parts.push_back(Square(2.0f + 6 * i, 2, colours[i], bones[i][0], bones[i][1]));
  const std::vector<uint8_t> bytes = pmf_file::write_model(source);
  const RValue whole = LoadBytes(bytes, "whole.pmf"), split = LoadBytes(bytes, "split.pmf");
  ASSERT_EQ(split.Kind(), VALUE_OBJECT);
  Call(split, "partition_rig", {RValue(4), RValue(2)});
  ASSERT_EQ(Member(split, "subRigs").array->length, 5);

  // Every bone moves by its own whole-pixel step.
  std::vector<double> pose;
  for (int b = 0; b < 20; ++b) {
    const double t[3] = {double(b % 3), double(2 * (b % 4)), 0};
    for (double v : {0.0, 0.0, 0.0, 1.0, t[0] / 2, t[1] / 2, t[2] / 2, 0.0}) pose.push_back(v);
  }
  const std::vector<uint32_t> before = Draw(whole, Numbers(pose));
  const std::vector<uint32_t> after = Draw(split, Numbers(pose));
  EXPECT_EQ(after, before);
  size_t lit = 0;
  for (uint32_t p : before) lit += p != gfxtest::Rgba(0, 0, 0);
  EXPECT_GT(lit, 5u * 4) << "the squares are on screen";
}

}  // namespace
