#pragma once
// Byte-by-byte writers of the two older model files, for the tests: the
// library has no writer of these versions. Each takes the same description
// as the version-11 writer (pmf_file::Model: world dual quaternions for the
// bind pose and every keyframe), so one small rig and clip gives a file of
// each version that should load to the same model.
//
// Version 10 stores world matrices; versions 6 to 8 store each keyframe's
// node transform relative to its parent at that keyframe (the root's
// relative to its own bind frame).
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "models/pmf_file_writer.h"

namespace oldfix {

class Bytes {
 public:
  std::vector<uint8_t> data;

  size_t Size() const { return data.size(); }
  void U8(uint32_t v) { data.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    U8(v & 0xFF);
    U8((v >> 8) & 0xFF);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  void Str(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    U8(0);
  }
  void Raw(const std::vector<uint8_t>& bytes) { data.insert(data.end(), bytes.begin(), bytes.end()); }
  void Patch32(size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) data[at + k] = static_cast<uint8_t>(v >> (8 * k));
  }
};

using DQ = std::array<double, 8>;

inline DQ Conjugate(const DQ& q) {
  return {-q[0], -q[1], -q[2], q[3], -q[4], -q[5], -q[6], q[7]};
}
inline std::array<double, 4> QuatMul(const double* a, const double* b) {
  return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1],
          a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
          a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3],
          a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}
// a * b, b acting first, as the library multiplies.
inline DQ Multiply(const DQ& a, const DQ& b) {
  const auto r = QuatMul(a.data(), b.data());
  const auto d1 = QuatMul(a.data(), b.data() + 4);
  const auto d2 = QuatMul(a.data() + 4, b.data());
  return {r[0], r[1], r[2], r[3], d1[0] + d2[0], d1[1] + d2[1], d1[2] + d2[2], d1[3] + d2[3]};
}
inline DQ Of(const pmf_file::DQ& f) {
  DQ q;
  for (int k = 0; k < 8; ++k) q[k] = f[k];
  return q;
}
// A turn of angle about a unit axis, then a translation.
inline pmf_file::DQ Frame(double angle, std::array<double, 3> axis, std::array<double, 3> t) {
  const double s = std::sin(angle / 2), c = std::cos(angle / 2);
  const double r[4] = {axis[0] * s, axis[1] * s, axis[2] * s, c};
  const double tq[4] = {t[0], t[1], t[2], 0};
  const auto d = QuatMul(tq, r);
  return {float(r[0]),     float(r[1]),     float(r[2]),     float(r[3]),
          float(d[0] / 2), float(d[1] / 2), float(d[2] / 2), float(d[3] / 2)};
}

// The 4 x 4 matrix of a dual quaternion, element 4 * column + row,
// translation in 12 to 14.
inline std::array<float, 16> Matrix(const pmf_file::DQ& f) {
  const DQ q = Of(f);
  const double x = q[0], y = q[1], z = q[2], w = q[3];
  const double t[3] = {2 * (q[4] * w - q[7] * x + q[6] * y - q[5] * z),
                       2 * (q[5] * w - q[7] * y + q[4] * z - q[6] * x),
                       2 * (q[6] * w - q[7] * z + q[5] * x - q[4] * y)};
  const double r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                          {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                          {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
  std::array<float, 16> m{};
  for (int c = 0; c < 3; ++c)
    for (int row = 0; row < 3; ++row) m[4 * c + row] = static_cast<float>(r[row][c]);
  for (int k = 0; k < 3; ++k) m[12 + k] = static_cast<float>(t[k]);
  m[15] = 1;
  return m;
}

inline void Textures(Bytes& b, const pmf_file::Model& m) {
  b.U8(static_cast<uint32_t>(m.textures.size()));
  for (const pmf_file::Texture& t : m.textures) {
    b.Str(t.name);
    b.U16(t.width);
    b.U16(t.height);
    b.Raw(t.rgba);
  }
}

inline std::vector<uint8_t> WriteV10(const pmf_file::Model& m) {
  Bytes b;
  b.Str("PMF_v10_by_Pelra_and_Tamo");
  const size_t offsets = b.Size();
  for (int k = 0; k < 5; ++k) b.U32(0);
  b.Patch32(offsets, static_cast<uint32_t>(b.Size()));
  Textures(b, m);
  b.Patch32(offsets + 8, static_cast<uint32_t>(b.Size()));
  b.U8(static_cast<uint32_t>(m.parts.size()));
  for (const pmf_file::Part& p : m.parts) {
    b.U32(static_cast<uint32_t>(p.mesh.size()));
    b.Raw(p.mesh);
    b.Str(p.material);
    b.Str(p.texture);
    b.U8(p.visible);
  }
  b.Patch32(offsets + 12, static_cast<uint32_t>(b.Size()));
  b.U8(static_cast<uint32_t>(m.nodes.size()));
  for (const pmf_file::Node& n : m.nodes) {
    for (float v : Matrix(n.dq)) b.F32(v);
    b.U8(n.parent);
    b.U8(n.bone);
    b.U8(n.locked);
    for (float v : n.vector) b.F32(v);
  }
  b.Patch32(offsets + 16, static_cast<uint32_t>(b.Size()));
  b.U8(static_cast<uint32_t>(m.clips.size()));
  for (const pmf_file::Clip& c : m.clips) {
    b.Str(c.name);
    b.U8(c.loop);
    b.F32(c.play_time);
    b.U8(c.interpolation);
    b.U8(c.sample_frame_multiplier);
    b.U32(static_cast<uint32_t>(c.keyframes.size()));
    for (const pmf_file::Keyframe& k : c.keyframes) {
      b.F32(k.time);
      for (const pmf_file::DQ& q : k.nodes)
        for (float v : Matrix(q)) b.F32(v);
    }
  }
  return b.data;
}

struct V7Options {
  float version = 7;
  bool standardFormat = false;                // version 8
  uint8_t version6Flag = 0;                   // version 6
  uint8_t recordSize = 13;                    // of the extra node block; 0: no block
  bool settings = true;                       // the settings block after the clips
  std::vector<std::vector<uint8_t>> subRigs;  // version 8
  std::vector<uint8_t> subRigIndex;           // version 8, per part
};

// The stored keyframe transform of node n: relative to its parent at that
// keyframe, the root's relative to its bind frame.
inline DQ Relative(const pmf_file::Model& m, const pmf_file::Keyframe& k, size_t n) {
  if (n == 0) return Multiply(Conjugate(Of(m.nodes[0].dq)), Of(k.nodes[0]));
  return Multiply(Conjugate(Of(k.nodes[m.nodes[n].parent])), Of(k.nodes[n]));
}

inline std::vector<uint8_t> WriteV7(const pmf_file::Model& m, const V7Options& o = {}) {
  const bool v8 = o.version == 8, v6 = o.version == 6;
  Bytes b;
  b.Str("DuzoroRirivUraviz");
  b.F32(o.version);
  if (v8) b.U8(o.standardFormat);
  const size_t positions = b.Size();
  for (int k = 0; k < 10; ++k) b.U32(0xEEEEEEEE);  // the unused ones keep a value nobody reads
  if (v6) b.U8(o.version6Flag);
  b.U8(static_cast<uint32_t>(m.parts.size()));
  b.Patch32(positions, static_cast<uint32_t>(b.Size()));
  Textures(b, m);
  b.Patch32(positions + 8, static_cast<uint32_t>(b.Size()));
  for (size_t i = 0; i < m.parts.size(); ++i) {
    const pmf_file::Part& p = m.parts[i];
    b.U32(static_cast<uint32_t>(p.mesh.size()));
    b.Raw(p.mesh);
    b.Str(p.material);
    b.Str(p.texture);
    b.U8(p.visible);
    b.U32(2);  // two skipped entries: k = 1 and k = 0
    b.U8(1);
    b.U32(0xABCDEF01);
    b.U8(0);
    b.U32(1);  // one skipped word
    b.U32(0x12345678);
    if (v8) b.U8(i < o.subRigIndex.size() ? o.subRigIndex[i] : 0);
  }
  b.Patch32(positions + 20, static_cast<uint32_t>(b.Size()));
  b.U8(static_cast<uint32_t>(m.nodes.size()));
  for (const pmf_file::Node& n : m.nodes) {
    for (float v : n.dq) b.F32(v);
    b.U8(n.parent);
    b.U8(n.bone);
  }
  if (o.recordSize == 0) {
    b.U8(0);
  } else {
    b.U8(232);
    b.U8(o.recordSize);
    for (const pmf_file::Node& n : m.nodes) {
      Bytes r;
      r.U8(n.locked);
      for (float v : n.vector) r.F32(v);
      r.data.resize(o.recordSize, 0x77);
      b.Raw(r.data);
    }
  }
  if (v8) {
    b.Patch32(positions + 32, static_cast<uint32_t>(b.Size()));
    b.U8(static_cast<uint32_t>(o.subRigs.size()));
    for (const auto& s : o.subRigs) {
      b.U8(static_cast<uint32_t>(s.size()));
      for (uint8_t bone : s) b.U8(bone);
    }
  }
  b.Patch32(positions + 24, static_cast<uint32_t>(b.Size()));
  b.U8(static_cast<uint32_t>(m.clips.size()));
  for (const pmf_file::Clip& c : m.clips) {
    b.Str(c.name);
    b.U8(static_cast<uint32_t>(c.keyframes.size()));
    for (const pmf_file::Keyframe& k : c.keyframes) {
      b.F32(k.time);
      for (size_t n = 0; n < m.nodes.size(); ++n)
        for (double v : Relative(m, k, n)) b.F32(static_cast<float>(v));
    }
  }
  b.U8(o.settings ? 239 : 0);
  if (o.settings) {
    for (const pmf_file::Clip& c : m.clips) {
      b.F32(c.play_time);
      b.U8(c.sample_frame_multiplier);
      b.U8(c.loop);
    }
  }
  return b.data;
}

}  // namespace oldfix

namespace oldfix {

// A small model of every kind of record: a texture with pixels, two parts
// (the second naming a texture that no record holds), a root, two bones and
// a locked helper node with a vector, and one clip of two keyframes whose
// turns stay small (no node crosses to the other hemisphere).
inline pmf_file::Model SampleModel() {
  pmf_file::Model m;
  m.textures.push_back({"skin", 2, 2, std::vector<uint8_t>(16, 0x40)});
  pmf_file::Vertex a, b, c;
  a.position[0] = 0;
  b.position[0] = 1;
  c.position[1] = 1;
  for (pmf_file::Vertex* v : {&a, &b, &c}) {
    v->bones[0] = 1;
    v->bones[1] = 2;
    v->weights[0] = 200;
    v->weights[1] = 55;
  }
  pmf_file::Part skin;
  skin.add_triangle(a, b, c);
  skin.texture = "skin";
  pmf_file::Part wood;
  wood.add_triangle(c, b, a);
  wood.texture = "wood";
  wood.visible = 0;
  m.parts = {skin, wood};
  m.nodes.resize(4);
  m.nodes[0].dq = Frame(0, {0, 0, 1}, {0, 0, 0});
  m.nodes[1].dq = Frame(0.3, {0, 0, 1}, {1, 0, 0});
  m.nodes[1].bone = 1;
  m.nodes[2].dq = Frame(0.3, {0, 0, 1}, {1, 2, 0});
  m.nodes[2].parent = 1;
  m.nodes[2].bone = 1;
  m.nodes[3].dq = Frame(-0.2, {1, 0, 0}, {0, 0, 1});
  m.nodes[3].locked = 1;
  m.nodes[3].vector[1] = 1;
  pmf_file::Clip clip;
  clip.name = "wave";
  clip.loop = 1;
  clip.play_time = 500;
  clip.interpolation = 2;
  clip.sample_frame_multiplier = 3;
  for (int k = 0; k < 2; ++k) {
    pmf_file::Keyframe key;
    key.time = pmf_file::keyframe_time(500 * k);
    const double turn = 0.25 * k;
    key.nodes = {Frame(turn, {0, 1, 0}, {0.1 * k, 0, 0}), Frame(0.3 + turn, {0, 0, 1}, {1, 0.2 * k, 0}),
                 Frame(0.5 - turn, {0, 0, 1}, {1, 2, 0.3 * k}), Frame(-0.2, {1, 0, 0}, {0, 0, 1.0 + k})};
    clip.keyframes.push_back(key);
  }
  m.clips = {clip};
  return m;
}

}  // namespace oldfix
