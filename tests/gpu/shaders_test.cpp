// Shaders from GLSL text: stage-separate constant-buffer slots, failures of
// each stage reported apart, and input layouts checked against the inputs a
// vertex shader reads.
#include <cstring>

#include "gpu_fixture.h"

namespace gputest {
namespace {

using ShadersTest = GlFixture;

// Both stages declare a block in slot 0; the vertex stage's moves the
// triangle, the pixel stage's colours it.
const char* kSlotVs = R"(#version 450
layout(std140, binding = 0) uniform VertexConstants { vec4 offset; };
in vec3 in_POSITION;
void main() { gl_Position = vec4(in_POSITION + offset.xyz, 1.0); }
)";
const char* kSlotPs = R"(#version 450
layout(std140, binding = 0) uniform PixelConstants { vec4 colour; };
out vec4 out_color;
void main() { out_color = colour; }
)";

TEST_F(ShadersTest, VertexAndPixelSlotZeroHoldDifferentBuffers) {
  gpu::VertexShaderHandle vs;
  gpu::ProgramHandle program = MakeProgram(kSlotVs, kSlotPs, &vs);
  const gpu::InputElement position = {"POSITION", 0, gpu::ElementFormat::kFloat3, 0};
  gpu::InputLayoutHandle layout;
  ASSERT_EQ(device_->CreateInputLayout(&position, 1, vs, &layout, nullptr), gpu::Result::kOk);

  const float offset[4] = {1.0f, -1.0f, 0, 0};  // to the bottom-right quadrant
  const float colour[4] = {0, 0, 1, 1};
  gpu::BufferDesc cb;
  cb.size = 16;
  cb.bind = gpu::kBindConstantBuffer;
  gpu::BufferHandle vs_constants, ps_constants;
  ASSERT_EQ(device_->CreateBuffer(cb, offset, &vs_constants), gpu::Result::kOk);
  ASSERT_EQ(device_->CreateBuffer(cb, nullptr, &ps_constants), gpu::Result::kOk);
  ASSERT_EQ(device_->UpdateBuffer(ps_constants, 0, colour, 16), gpu::Result::kOk);
  device_->SetConstantBuffer(gpu::ShaderStage::kVertex, 0, vs_constants);
  device_->SetConstantBuffer(gpu::ShaderStage::kPixel, 0, ps_constants);

  const float triangle[9] = {-1, 1, 0, 0, 1, 0, -1, 0, 0};  // top-left quadrant before the offset
  gpu::BufferDesc vb;
  vb.size = sizeof triangle;
  gpu::BufferHandle vertices;
  ASSERT_EQ(device_->CreateBuffer(vb, triangle, &vertices), gpu::Result::kOk);
  BindTarget();
  device_->SetProgram(program);
  device_->SetInputLayout(layout);
  device_->SetVertexBuffer(vertices, 12, 0);
  device_->Draw(gpu::Topology::kTriangleList, 3, 0);
  EXPECT_EQ(Pixel(kSize / 2 + 1, kSize / 2 + 1), Rgba(0, 0, 255));
  EXPECT_EQ(Pixel(1, 1), Rgba(0, 0, 0));
}

TEST_F(ShadersTest, EachStageReportsItsOwnFailure) {
  std::string log;
  gpu::VertexShaderHandle vs;
  EXPECT_EQ(device_->CreateVertexShader("#version 450\nvoid main() { oops }\n", &vs, &log),
            gpu::Result::kInvalidArg);
  EXPECT_FALSE(vs.valid());
  EXPECT_FALSE(log.empty());

  log.clear();
  gpu::PixelShaderHandle ps;
  EXPECT_EQ(device_->CreatePixelShader("#version 450\nout vec4 c; void main() { c = missing; }\n", &ps, &log),
            gpu::Result::kInvalidArg);
  EXPECT_NE(log.find("missing"), std::string::npos) << log;

  // Both compile, but the pixel stage reads a value the vertex stage does not write.
  ASSERT_EQ(device_->CreateVertexShader(kColorVs, &vs, &log), gpu::Result::kOk);
  const char* wants_uv = "#version 450\nin vec2 v_uv; out vec4 c; void main() { c = vec4(v_uv, 0, 1); }\n";
  ASSERT_EQ(device_->CreatePixelShader(wants_uv, &ps, &log), gpu::Result::kOk) << log;
  gpu::ProgramHandle program;
  log.clear();
  EXPECT_EQ(device_->CreateProgram(vs, ps, &program, &log), gpu::Result::kInvalidArg);
  EXPECT_FALSE(program.valid());
  EXPECT_FALSE(log.empty());

  // A constant buffer in a slot the stage does not have.
  const char* slot_14 =
      "#version 450\nlayout(std140, binding = 14) uniform B { vec4 c; };\n"
      "out vec4 o; void main() { o = c; }\n";
  ASSERT_EQ(device_->CreatePixelShader(slot_14, &ps, &log), gpu::Result::kOk) << log;
  log.clear();
  EXPECT_EQ(device_->CreateProgram(vs, ps, &program, &log), gpu::Result::kInvalidArg);
  EXPECT_NE(log.find("14"), std::string::npos) << log;
}

TEST_F(ShadersTest, InputLayoutMustFeedEveryInputTheShaderReads) {
  const gpu::InputElement full[] = {
      {"POSITION", 0, gpu::ElementFormat::kFloat3, 0},
      {"color", 0, gpu::ElementFormat::kUByte4Norm, 12},  // semantics compare without case
      {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 16},   // not read by the shader: allowed
  };
  gpu::InputLayoutHandle layout;
  std::string log;
  EXPECT_EQ(device_->CreateInputLayout(full, 3, color_vs_, &layout, &log), gpu::Result::kOk) << log;

  struct Case {
    const char* name;
    gpu::InputElement element;
  } cases[] = {
      {"colour missing", {"TEXCOORD", 0, gpu::ElementFormat::kFloat2, 12}},
      {"colour of another index", {"COLOR", 1, gpu::ElementFormat::kUByte4Norm, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const gpu::InputElement elements[] = {full[0], c.element};
    log.clear();
    EXPECT_EQ(device_->CreateInputLayout(elements, 2, color_vs_, &layout, &log), gpu::Result::kInvalidArg);
    EXPECT_FALSE(layout.valid());
    EXPECT_NE(log.find("in_COLOR"), std::string::npos) << log;
  }
}

TEST_F(ShadersTest, VertexInputsMustNameASemantic) {
  const char* unnamed = "#version 450\nin vec3 position; void main() { gl_Position = vec4(position, 1); }\n";
  gpu::VertexShaderHandle vs;
  std::string log;
  EXPECT_EQ(device_->CreateVertexShader(unnamed, &vs, &log), gpu::Result::kInvalidArg);
  EXPECT_NE(log.find("position"), std::string::npos) << log;
}

TEST_F(ShadersTest, ConstantBuffersAreCheckedAndWrittenWhole) {
  gpu::BufferDesc cb;
  cb.bind = gpu::kBindConstantBuffer;
  cb.size = 20;  // not a multiple of 16
  gpu::BufferHandle b;
  EXPECT_EQ(device_->CreateBuffer(cb, nullptr, &b), gpu::Result::kInvalidArg);
  cb.size = 32;
  ASSERT_EQ(device_->CreateBuffer(cb, nullptr, &b), gpu::Result::kOk);
  const uint8_t bytes[32] = {};
  EXPECT_EQ(device_->UpdateBuffer(b, 16, bytes, 16), gpu::Result::kInvalidArg);
  EXPECT_EQ(device_->UpdateBuffer(b, 0, bytes, 32), gpu::Result::kOk);
  void* mapped = nullptr;
  EXPECT_EQ(device_->MapBuffer(b, gpu::MapMode::kWriteDiscard, &mapped), gpu::Result::kInvalidArg);
}

}  // namespace
}  // namespace gputest
