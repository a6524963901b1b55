// The shared part of the mesh scripts (see mesh_parts.h).
#include "game/model/mesh_parts.h"

#include <cstdarg>
#include <cstdio>

#include "core/code/builtin_args.h"
#include "io/buffers/buffer_table.h"

TQL_BUILTIN(buffer_get_size);
TQL_BUILTIN(show_debug_message);

namespace mesh {

IBuffer* BufferOf(const RValue& value, int32_t* index) {
  // A value that is no buffer index is refused by the first buffer builtin
  // a mesh script calls, under that builtin's name.
  const uint32_t kind = value.Kind();
  if (kind != VALUE_REAL && kind != VALUE_BOOL && kind != VALUE_INT32 && kind != VALUE_REF &&
      kind != VALUE_INT64) {
    if (index) *index = -1;
    tql::CallBuiltin(builtin_buffer_get_size, {value});
    return nullptr;
  }
  const int32_t i = Arg_GetInt32(&value, 0);
  if (index) *index = i;
  IBuffer* b = Buffer_Get(i);
  if (!b) Error_Report("Illegal Buffer Index %d", i);
  return b;
}

bool Parts(const RValue& mbuff, std::vector<Part>* out) {
  out->clear();
  if (!tql::IsArray(mbuff)) {
    int32_t index = -1;
    IBuffer* b = BufferOf(mbuff, &index);
    if (!b) return false;
    out->push_back({index, b});
    return true;
  }
  const int32_t n = mbuff.array->length;
  out->reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    int32_t index = -1;
    IBuffer* b = BufferOf(tql::Element(mbuff, i), &index);
    if (!b) return false;
    out->push_back({index, b});
  }
  return true;
}

bool WholeUnits(const char* script, const std::vector<Part>& parts, int32_t unit) {
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].buffer->size % unit == 0) continue;
    DebugLine("Error in script %s: part %d (buffer %d) holds %d bytes, not a whole number of %d-byte %s",
              script, static_cast<int>(i), parts[i].index, parts[i].buffer->size, unit,
              unit == kVertexBytes ? "vertices" : "triangles");
    return false;
  }
  return true;
}

bool TriangleParts(const char* script, const RValue& mbuff, std::vector<Part>* out) {
  return Parts(mbuff, out) && WholeUnits(script, *out, kTriangleBytes);
}

void DebugLine(const char* format, ...) {
  char text[512];
  va_list list;
  va_start(list, format);
  std::vsnprintf(text, sizeof text, format, list);
  va_end(list);
  tql::CallBuiltin(builtin_show_debug_message, {RValue(text)});
}

bool ReadMatrix(const RValue& value, float out[16]) {
  if (!tql::IsArray(value) || value.array->length < 16) {
    Error_Report("Illegal argument type");
    return false;
  }
  for (int32_t i = 0; i < 16; ++i) out[i] = static_cast<float>(tql::ElementReal(value, i));
  return true;
}

void PositionSums::Key(const Vec3& p) {
  size_t n = RValue_RealText(p.x, key_, 80);
  key_[n++] = ',';
  n += RValue_RealText(p.y, key_ + n, 80);
  key_[n++] = ',';
  RValue_RealText(p.z, key_ + n, 80);
}

double* PositionSums::Find(const Vec3& p) {
  Key(p);
  int32_t* slot = index_.FindValue(key_);
  return slot ? sums_[static_cast<size_t>(*slot)].v : nullptr;
}

double* PositionSums::At(const Vec3& p) {
  if (double* found = Find(p)) return found;
  keys_.emplace_back(key_);
  index_.Insert(keys_.back().c_str(), static_cast<int32_t>(sums_.size()));
  sums_.push_back({{0, 0, 0}});
  return sums_.back().v;
}

}  // namespace mesh
