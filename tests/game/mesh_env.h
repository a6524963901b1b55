#pragma once
// Small meshes built in code for the mesh-buffer tests: 44-byte library
// vertices with known positions, normals and texture coordinates, written
// into real buffers, read back, and the debug lines the scripts print.
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "game_env.h"
#include "io/buffers/buffer_table.h"

struct MeshVertex {
  std::array<float, 3> p{};
  std::array<float, 3> n{0, 0, 1};
  std::array<float, 2> uv{};
  std::array<uint8_t, 12> tail{};  // tangent, bone indices, bone weights
};

inline std::vector<uint8_t> MeshBytes(const std::vector<MeshVertex>& vertices) {
  std::vector<uint8_t> out;
  for (const MeshVertex& v : vertices) {
    float head[8] = {v.p[0], v.p[1], v.p[2], v.n[0], v.n[1], v.n[2], v.uv[0], v.uv[1]};
    const auto* h = reinterpret_cast<const uint8_t*>(head);
    out.insert(out.end(), h, h + sizeof head);
    out.insert(out.end(), v.tail.begin(), v.tail.end());
  }
  return out;
}

// A grow buffer of alignment 1 holding the bytes, position 0.
inline int32_t BytesBuffer(const std::vector<uint8_t>& bytes, int32_t type = buffer_grow) {
  const int32_t index = Buffer_Create(static_cast<int32_t>(bytes.size()), type, 1);
  IBuffer* b = Buffer_Get(index);
  if (!bytes.empty()) std::memcpy(b->data, bytes.data(), bytes.size());
  b->usedSize = static_cast<int32_t>(bytes.size());
  return index;
}
inline int32_t MeshBuffer(const std::vector<MeshVertex>& vertices) {
  return BytesBuffer(MeshBytes(vertices));
}

inline std::vector<uint8_t> BufferBytes(int32_t index) {
  IBuffer* b = Buffer_Get(index);
  if (!b) return {};
  return std::vector<uint8_t>(b->data, b->data + b->size);
}

inline MeshVertex VertexAt(int32_t buffer, int32_t vertex) {
  IBuffer* b = Buffer_Get(buffer);
  MeshVertex v;
  float head[8];
  std::memcpy(head, b->data + vertex * 44, sizeof head);
  v.p = {head[0], head[1], head[2]};
  v.n = {head[3], head[4], head[5]};
  v.uv = {head[6], head[7]};
  std::memcpy(v.tail.data(), b->data + vertex * 44 + 32, 12);
  return v;
}

// The triangle (0,0,0), (1,0,0), (0,1,0) with the texture laid on it.
inline std::vector<MeshVertex> UnitTriangle() {
  return {{{0, 0, 0}, {0, 0, 1}, {0, 0}, {}},
          {{1, 0, 0}, {0, 0, 1}, {1, 0}, {}},
          {{0, 1, 0}, {0, 0, 1}, {0, 1}, {}}};
}

inline int32_t LiveBuffers() {
  int32_t highest = 0, length = 0;
  return Buffer_GetStats(&highest, &length);
}

// Collects what the consoles print while it lives.
class DebugLines {
 public:
  DebugLines() {
    sink_ = &text_;
    Console_SetOutputCallback([](const char* text) {
      if (sink_) *sink_ += text;
    });
  }
  ~DebugLines() {
    Console_SetOutputCallback(nullptr);
    sink_ = nullptr;
  }
  bool Has(const std::string& piece) const { return text_.find(piece) != std::string::npos; }
  const std::string& text() const { return text_; }

 private:
  static inline std::string* sink_ = nullptr;
  std::string text_;
};

inline RValue Indices(std::initializer_list<int32_t> buffers) {
  return GameTest::Numbers(std::vector<double>(buffers.begin(), buffers.end()));
}

// A builtin called by name, as the tests' own set-up steps.
inline RValue CallBuiltinByName(const char* name, std::initializer_list<RValue> values) {
  std::vector<RValue> copies(values);
  std::vector<RValue*> pointers;
  for (RValue& v : copies) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  if (index >= 0)
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}
