#pragma once
// What the mesh scripts share: an mBuff taken as its list of part buffers,
// the offsets of the 44-byte library vertex, direct float access to a part's
// bytes, the single-precision vertex transform and the position text by
// which the smoothing scripts merge vertices.
//
// The scripts work on the parts' bytes directly rather than through one
// buffer builtin per value: a model has hundreds of thousands of vertices.
// What a script leaves behind (bytes, sizes, written extents, positions) is
// what the builtin calls would have left.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/values/hash.h"
#include "game/common/script_face.h"

namespace mesh {

constexpr int32_t kVertexBytes = 44;
constexpr int32_t kTriangleBytes = 3 * kVertexBytes;
constexpr int32_t kNormalOffset = 12;
constexpr int32_t kUvOffset = 24;
constexpr int32_t kTangentOffset = 32;

struct Part {
  int32_t index;
  IBuffer* buffer;
};

// The buffer a value names; "Illegal Buffer Index %d" and null otherwise.
IBuffer* BufferOf(const RValue& value, int32_t* index = nullptr);

// The parts of an mBuff, in order: the elements of an array, or a single
// buffer as a one-part mesh. Every element is looked up before any script
// touches a byte, so a bad one raises "Illegal Buffer Index %d" with nothing
// changed; false then.
bool Parts(const RValue& mbuff, std::vector<Part>* out);

// True when every part holds a whole number of units (vertices or
// triangles); otherwise one "Error in script <script>: ..." line and false.
bool WholeUnits(const char* script, const std::vector<Part>& parts, int32_t unit);

// The parts of an mBuff that must be made of whole triangles: false when
// a part is no buffer or not whole (with that part's report).
bool TriangleParts(const char* script, const RValue& mbuff, std::vector<Part>* out);

// A script's result when it refuses its input: -1.
inline RValue& Refused(RValue& result) {
  tql::AssignReal(result, -1);
  return result;
}

// One line through show_debug_message.
void DebugLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline float ReadF32(const IBuffer* b, int32_t offset) {
  float f;
  std::memcpy(&f, b->data + offset, sizeof f);
  return f;
}
// Stores a 32-bit float as a typed write would, raising the written extent.
inline void WriteF32(IBuffer* b, int32_t offset, double value) {
  const float f = static_cast<float>(value);
  std::memcpy(b->data + offset, &f, sizeof f);
  if (b->usedSize < offset + 4) b->usedSize = offset + 4;
}
// An unsigned byte as a typed write stores it (cut toward zero, low 8 bits).
inline void WriteU8(IBuffer* b, int32_t offset, double value) {
  const RValue v(value);
  b->Poke(offset, BUFFER_U8, &v);
}

struct Vec3 {
  double x, y, z;
};
inline Vec3 ReadVec3(const IBuffer* b, int32_t offset) {
  return {ReadF32(b, offset), ReadF32(b, offset + 4), ReadF32(b, offset + 8)};
}
inline void WriteVec3(IBuffer* b, int32_t offset, const Vec3& v) {
  WriteF32(b, offset, v.x);
  WriteF32(b, offset + 4, v.y);
  WriteF32(b, offset + 8, v.z);
}

// A script matrix (an array of at least 16 numbers) as single floats, as
// matrix_transform_vertex takes it; "Illegal argument type" otherwise.
bool ReadMatrix(const RValue& value, float out[16]);
// The point through the matrix, in single precision, the sums formed as
// matrix_transform_vertex forms them.
inline Vec3 TransformPoint(const float m[16], const Vec3& p) {
  const auto x = static_cast<float>(p.x), y = static_cast<float>(p.y), z = static_cast<float>(p.z);
  const float w = 1.0f;
  return {m[0] * x + m[4] * y + m[8] * z + m[12] * w, m[1] * x + m[5] * y + m[9] * z + m[13] * w,
          m[2] * x + m[6] * y + m[10] * z + m[14] * w};
}

// The running sums of the smoothing scripts, one three-value sum per
// position text. A position's text is the text form of its three
// coordinates joined by "," (a whole value as an integer, any other with two
// decimals), so positions merge exactly when their texts agree.
class PositionSums {
 public:
  PositionSums() : index_(1024) {}
  // The sum at the position, made zero when the position is new.
  double* At(const Vec3& p);
  // The sum at the position, or null when no corner added to it.
  double* Find(const Vec3& p);
  int32_t Count() const { return static_cast<int32_t>(sums_.size()); }

 private:
  struct Sum {
    double v[3];
  };
  void Key(const Vec3& p);

  char key_[256];
  std::deque<std::string> keys_;  // the map keeps pointers into these
  RobinHoodMap<const char*, int32_t, TextKeyTraits> index_;
  std::deque<Sum> sums_;
};

}  // namespace mesh
