#pragma once
// Models made and read the way game code does it: `new pmf_model()`,
// members read off the struct, model files written by the content build's
// plain file writer and handed to the reader in buffers.
#include <cstring>
#include <string>
#include <vector>

#include "anim/clip_env.h"
#include "core/buffers/value_buffer.h"
#include "draw/graphics/vertex_buffer.h"
#include "ds/collections/ds_registry.h"
#include "game/model/model_scripts.h"
#include "io/buffers/buffer_table.h"
#include "mesh_env.h"
#include "models/pmf_file_writer.h"

// A vertex at (x, y, 0) bound wholly to one bone.
inline pmf_file::Vertex At(float x, float y, uint8_t bone = 0) {
  pmf_file::Vertex v;
  v.position[0] = x;
  v.position[1] = y;
  v.bones[0] = bone;
  return v;
}
// A part of one triangle over the given texture name.
inline pmf_file::Part Triangle(const std::string& texture, float offset = 0, uint8_t visible = 1) {
  pmf_file::Part p;
  p.add_triangle(At(offset, 0), At(offset + 1, 0), At(offset, 1));
  p.texture = texture;
  p.visible = visible;
  return p;
}
// A translation by t: real part identity, dual part t / 2.
inline pmf_file::DQ Moved(float x, float y, float z) {
  return {0, 0, 0, 1, x / 2, y / 2, z / 2, 0};
}
inline pmf_file::Node NodeAt(float x, float y, float z, uint32_t parent, bool bone) {
  pmf_file::Node n;
  n.dq = Moved(x, y, z);
  n.parent = parent;
  n.bone = bone ? 1 : 0;
  return n;
}

// An array's numbers, whatever kind each was read in (integers from byte
// reads, sprite references from asset lookups).
inline std::vector<double> Values(const RValue& array) {
  std::vector<double> out;
  for (int32_t i = 0; i < array.array->length; ++i) out.push_back(tql::Real(array.array->items[i]));
  return out;
}

class ModelTest : public ClipTest {
 public:
  static RValue NewModel() {
    RValue constructor = *GlobalValue("pmf_model");
    RValue result;
    RValue_ConstructUndefined(&result);
    Builtin_Call(nullptr, nullptr, result, 1, Code_Function_FindBuiltin("@@NewTQLObject@@"),
                 std::vector<RValue*>{&constructor}.data());
    return result;
  }

  // pmf_model_load_from_buffer of the bytes in a fresh buffer (deleted
  // afterwards), under the path given.
  static RValue LoadBytes(const std::vector<uint8_t>& bytes, const char* path = "chair.pmf",
                          int32_t* position = nullptr) {
    const int32_t b = BytesBuffer(bytes);
    RValue m = CallGlobalMethod("pmf_model_load_from_buffer", {RValue(b), RValue(path)});
    if (position) *position = Buffer_Get(b)->position;
    Buffer_Delete(b);
    return m;
  }

  // Counts of what a model read could leave behind.
  struct Live {
    int32_t buffers, vertexBuffers, maps, lists, grids;
    bool operator==(const Live&) const = default;
  };
  template <typename T>
  static int32_t Used(const DsTable<T>& table) {
    int32_t n = 0;
    for (int32_t i = 0; i < table.length; ++i) n += table.items[i] != nullptr;
    return n;
  }
  static Live Count() {
    int32_t vb = 0;
    for (int32_t i = 0; i < 4096; ++i) vb += VertexBuffer_Get(i) != nullptr;
    return {LiveBuffers(), vb, Used(DsTable_Maps()), Used(DsTable_Lists()), Used(DsTable_Grids())};
  }
};

inline std::ostream& operator<<(std::ostream& os, const ModelTest::Live& l) {
  return os << "{buffers " << l.buffers << ", vertex buffers " << l.vertexBuffers << ", maps " << l.maps
            << ", lists " << l.lists << ", grids " << l.grids << "}";
}
