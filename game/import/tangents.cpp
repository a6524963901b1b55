// Flat and smooth tangents for normal mapping, packed into bytes 32 to 35 of
// each vertex: the tangent's x, y, z and the handedness, each value c of -1
// to 1 stored as the byte (c + 1) * 127 cut toward zero (so -1, 0 and 1
// give 0, 127 and 254). A triangle's tangent and bitangent follow its
// texture coordinates; each corner's tangent is made perpendicular to that
// corner's own normal, and the handedness is the sign of the bitangent
// against tangent x normal. The smooth tangent sums the corner tangents of
// every vertex at one position (mesh_parts.h), over all parts.
#include <algorithm>
#include <cmath>

#include "game/import/import_scripts.h"
#include "game/model/mesh_parts.h"

using tql::Arg;

namespace {

struct Corner {
  mesh::Vec3 p, n;
  double u, v;
};

// The scripts read and write the bytes directly where a seek and the typed
// reads and writes would touch exactly those bytes: inside the part, and
// no alignment to move the position. Elsewhere (the partial triangle at
// the end of a part that is not whole triangles, an aligned buffer) they
// go through the buffer's own typed access, with its consequences: a
// wrapping buffer wraps, a growing one grows, a read past the end of any
// other raises the read error.
bool Direct(const IBuffer* b, int32_t offset, int32_t bytes) {
  return b->alignment == 1 && offset >= 0 && offset + bytes <= b->size;
}

double ReadFloat(IBuffer* b) {
  RValue v;
  if (b->ReadValue(BUFFER_F32, &v) == BUFFER_OK) return RValue_AsReal(&v);
  Error_Report("Attempting to read from outside the buffer, returning 0");
  return 0;
}

// `count` floats from the vertex at o: x, y, z, nx, ny, nz, u, v.
void ReadVertex(IBuffer* b, int32_t o, int32_t count, double* out) {
  if (Direct(b, o, 4 * count)) {
    for (int32_t k = 0; k < count; ++k) out[k] = mesh::ReadF32(b, o + 4 * k);
    return;
  }
  b->Seek(0, o);
  for (int32_t k = 0; k < count; ++k) out[k] = ReadFloat(b);
}

Corner ReadCorner(IBuffer* b, int32_t o) {
  double f[8];
  ReadVertex(b, o, 8, f);
  return {{f[0], f[1], f[2]}, {f[3], f[4], f[5]}, f[6], f[7]};
}

struct Frame {
  mesh::Vec3 t, b;
};

// The determinant is guarded with max, not an absolute value: a triangle
// whose texture is mirrored takes 1 / epsilon like a degenerate one.
Frame TriangleFrame(const Corner& a, const Corner& b, const Corner& c, double eps) {
  const mesh::Vec3 e1{b.p.x - a.p.x, b.p.y - a.p.y, b.p.z - a.p.z};
  const mesh::Vec3 e2{c.p.x - a.p.x, c.p.y - a.p.y, c.p.z - a.p.z};
  const double du1 = b.u - a.u, du2 = c.u - a.u, dv1 = b.v - a.v, dv2 = c.v - a.v;
  const double r = 1 / std::max(eps, du1 * dv2 - du2 * dv1);
  return {{(e1.x * dv2 - e2.x * dv1) * r, (e1.y * dv2 - e2.y * dv1) * r, (e1.z * dv2 - e2.z * dv1) * r},
          {(e2.x * du1 - e1.x * du2) * r, (e2.y * du1 - e1.y * du2) * r, (e2.z * du1 - e1.z * du2) * r}};
}

// a less its part along n, made unit length unless it is within the
// epsilon of zero. The flat script measures the length in single
// precision, as point_distance_3d does.
mesh::Vec3 CornerTangent(const mesh::Vec3& a, const mesh::Vec3& n, bool singleLength) {
  const double d = n.x * a.x + n.y * a.y + n.z * a.z;
  mesh::Vec3 t{a.x - n.x * d, a.y - n.y * d, a.z - n.z * d};
  double length;
  if (singleLength) {
    const auto x = static_cast<float>(t.x), y = static_cast<float>(t.y), z = static_cast<float>(t.z);
    length = std::sqrt((x * x + y * y) + z * z);
  } else {
    length = std::sqrt(t.x * t.x + t.y * t.y + t.z * t.z);
  }
  if (tql::Compare(length, 0) != 0) t = {t.x / length, t.y / length, t.z / length};
  return t;
}

double Handedness(const mesh::Vec3& b, const mesh::Vec3& t, const mesh::Vec3& n) {
  const double s =
      b.x * (t.y * n.z - t.z * n.y) + b.y * (t.z * n.x - t.x * n.z) + b.z * (t.x * n.y - t.y * n.x);
  return s > 0 ? 1 : s < 0 ? -1 : 0;
}

void Pack(IBuffer* b, int32_t o, const mesh::Vec3& t, double s) {
  const double values[4] = {(t.x + 1) * 127, (t.y + 1) * 127, (t.z + 1) * 127, (s + 1) * 127};
  if (Direct(b, o + mesh::kTangentOffset, 4)) {
    for (int32_t k = 0; k < 4; ++k) mesh::WriteU8(b, o + mesh::kTangentOffset + k, values[k]);
    b->position = o + mesh::kTangentOffset + 4;
    return;
  }
  b->Seek(0, o + mesh::kTangentOffset);
  for (double value : values) {
    const RValue v(value);
    b->WriteValue(BUFFER_U8, &v);
  }
}

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_create_flat_tangents) {
  ScriptFrame frame("tql_Script_mbuff_create_flat_tangents");
  RValue_AssignUndefined(&result);
  const double eps = Math_Epsilon();
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  for (const mesh::Part& part : parts) {
    IBuffer* b = part.buffer;
    // The size is taken once: packing a partial triangle may grow the part.
    const int32_t size = b->size;
    for (int32_t i = 0; i < size; i += mesh::kTriangleBytes) {
      const Corner c[3] = {ReadCorner(b, i), ReadCorner(b, i + mesh::kVertexBytes),
                           ReadCorner(b, i + 2 * mesh::kVertexBytes)};
      const Frame f = TriangleFrame(c[0], c[1], c[2], eps);
      for (int32_t k = 0; k < 3; ++k) {
        const mesh::Vec3 t = CornerTangent(f.t, c[k].n, true);
        Pack(b, i + k * mesh::kVertexBytes, t, Handedness(f.b, t, c[k].n));
      }
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_flat_tangents);
TQL_SINGLE_BINDER(mbuff_create_flat_tangents);

// Each corner adds its unit corner tangent (corners weigh alike, whatever
// the triangle's area); the handedness is never summed but taken from the
// bitangent of the vertex's own triangle.
TQL_SCRIPT(tql_Script_mbuff_create_smooth_tangents) {
  ScriptFrame frame("tql_Script_mbuff_create_smooth_tangents");
  RValue_AssignUndefined(&result);
  const double eps = Math_Epsilon();
  std::vector<mesh::Part> parts;
  if (!mesh::Parts(Arg(argc, args, 0), &parts)) return result;
  mesh::PositionSums sums;
  std::vector<std::vector<mesh::Vec3>> bitangents(parts.size());
  for (size_t m = 0; m < parts.size(); ++m) {
    IBuffer* b = parts[m].buffer;
    const int32_t size = b->size;
    bitangents[m].reserve(static_cast<size_t>(size / mesh::kTriangleBytes));
    for (int32_t i = 0; i < size; i += mesh::kTriangleBytes) {
      const Corner c[3] = {ReadCorner(b, i), ReadCorner(b, i + mesh::kVertexBytes),
                           ReadCorner(b, i + 2 * mesh::kVertexBytes)};
      const Frame f = TriangleFrame(c[0], c[1], c[2], eps);
      bitangents[m].push_back(f.b);
      for (const Corner& corner : c) {
        const mesh::Vec3 t = CornerTangent(f.t, corner.n, false);
        double* sum = sums.At(corner.p);
        sum[0] += t.x;
        sum[1] += t.y;
        sum[2] += t.z;
      }
    }
  }
  for (size_t m = 0; m < parts.size(); ++m) {
    IBuffer* b = parts[m].buffer;
    const int32_t size = b->size;
    const auto& list = bitangents[m];
    for (int32_t i = 0; i < size; i += mesh::kVertexBytes) {
      double f[6];
      ReadVertex(b, i, 6, f);
      // The first pass read every vertex that this one reaches (a partial
      // triangle it could not read ended the call there); only a wrapping
      // buffer whose packing wrapped onto a position can bring a new one.
      const double* sum = sums.At({f[0], f[1], f[2]});
      const mesh::Vec3 n{f[3], f[4], f[5]};
      const mesh::Vec3 t = CornerTangent({sum[0], sum[1], sum[2]}, n, false);
      // A part listed twice can have grown since its bitangents were taken.
      const int32_t cell = i / mesh::kTriangleBytes;
      if (cell >= static_cast<int32_t>(list.size()))
        Error_Report("index out of bounds request %d maximum size is %d", cell,
                     static_cast<int32_t>(list.size()));
      Pack(b, i, t, Handedness(list[static_cast<size_t>(cell)], t, n));
    }
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_create_smooth_tangents);
TQL_SINGLE_BINDER(mbuff_create_smooth_tangents);
