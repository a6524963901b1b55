#include "pmf_file_writer.h"

#include <cstring>
#include <fstream>
#include <set>

namespace pmf_file {
namespace {

class Bytes {
 public:
  explicit Bytes(std::vector<uint8_t>& out) : out_(out) {}
  void u8(uint32_t v) { out_.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) {
    for (int i = 0; i < 2; ++i) u8(v >> (8 * i));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(v >> (8 * i));
  }
  void f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    u32(v);
  }
  void str(const std::string& s) {
    out_.insert(out_.end(), s.begin(), s.end());
    u8(0);
  }
  void raw(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }
  uint32_t tell() const { return static_cast<uint32_t>(out_.size()); }
  void poke_u32(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }

 private:
  std::vector<uint8_t>& out_;
};

void write_textures(Bytes& b, const Model& m) {
  b.u8(static_cast<uint32_t>(m.textures.size()));
  for (const Texture& t : m.textures) {
    b.str(t.name);
    b.u16(t.width);
    b.u16(t.height);
    b.raw(t.rgba);
  }
  if (!m.textures_stored) b.u8(99);
}

void write_parts(Bytes& b, const Model& m) {
  b.u8(static_cast<uint32_t>(m.parts.size()));
  for (const Part& p : m.parts) {
    b.u32(static_cast<uint32_t>(p.mesh.size()));
    b.raw(p.mesh);
    b.str(p.material);
    b.str(p.texture);
    b.u8(p.visible);
  }
}

void write_dq(Bytes& b, const DQ& q) {
  for (float f : q) b.f32(f);
}

void write_rig(Bytes& b, const Model& m) {
  b.u32(static_cast<uint32_t>(m.nodes.size()));
  for (const Node& n : m.nodes) {
    write_dq(b, n.dq);
    b.u32(n.parent);
    b.u8(n.bone);
    b.u8(n.locked);
    for (float f : n.vector) b.f32(f);
  }
}

void write_clips(Bytes& b, const Model& m) {
  b.u8(static_cast<uint32_t>(m.clips.size()));
  for (const Clip& c : m.clips) {
    b.str(c.name);
    b.u8(c.loop);
    b.f32(c.play_time);
    b.u8(c.interpolation);
    b.u8(c.sample_frame_multiplier);
    b.u32(static_cast<uint32_t>(c.keyframes.size()));
    for (const Keyframe& k : c.keyframes) {
      b.f32(k.time);
      for (const DQ& q : k.nodes) write_dq(b, q);
    }
  }
}

std::string check_vertices(const Part& p, std::size_t index, std::size_t nodes) {
  const std::string where = "part " + std::to_string(index);
  if (p.mesh.empty() || p.mesh.size() % (3 * kVertexBytes) != 0)
    return where + ": mesh of " + std::to_string(p.mesh.size()) + " bytes is not whole triangles";
  for (std::size_t at = 0; at < p.mesh.size(); at += kVertexBytes) {
    unsigned sum = 0;
    for (int i = 0; i < 4; ++i) {
      sum += p.mesh[at + 40 + i];
      if (p.mesh[at + 40 + i] != 0 && nodes != 0 && p.mesh[at + 36 + i] >= nodes)
        return where + ": a vertex names bone " + std::to_string(p.mesh[at + 36 + i]) + " of " +
               std::to_string(nodes) + " nodes";
    }
    if (sum != 255) return where + ": a vertex's weights sum to " + std::to_string(sum);
  }
  return {};
}

std::string check_clip(const Clip& c, std::size_t nodes) {
  const std::string where = "clip \"" + c.name + "\"";
  if (c.name.empty() || c.name.find('\0') != std::string::npos) return where + ": bad name";
  if (c.keyframes.empty()) return where + ": no keyframes";
  if (c.sample_frame_multiplier < 1) return where + ": sample frame multiplier below 1";
  if (c.interpolation != 1 && c.interpolation != 2) return where + ": interpolation not 1 or 2";
  if (!(c.play_time > 0)) return where + ": play time not positive";
  float last = -1;
  for (const Keyframe& k : c.keyframes) {
    if (!(k.time >= 0 && k.time <= 1) || k.time <= last)
      return where + ": keyframe times not rising in [0, 1]";
    last = k.time;
    if (k.nodes.size() != nodes) return where + ": a keyframe does not hold one value per node";
  }
  return {};
}

}  // namespace

void Part::add_vertex(const Vertex& v) {
  Bytes b(mesh);
  for (float f : v.position) b.f32(f);
  for (float f : v.normal) b.f32(f);
  for (float f : v.uv) b.f32(f);
  for (uint8_t x : v.tangent) b.u8(x);
  for (uint8_t x : v.bones) b.u8(x);
  for (uint8_t x : v.weights) b.u8(x);
}

void Part::add_triangle(const Vertex& a, const Vertex& b, const Vertex& c) {
  add_vertex(a);
  add_vertex(b);
  add_vertex(c);
}

std::vector<uint8_t> write_model(const Model& model, SectionOffsets* offsets) {
  std::vector<uint8_t> out;
  Bytes b(out);
  b.str(kHeader);
  for (int i = 0; i < 5; ++i) b.u32(0);
  SectionOffsets at;
  at.textures = b.tell();
  write_textures(b, model);
  at.parts = b.tell();
  write_parts(b, model);
  at.rig = b.tell();
  write_rig(b, model);
  at.animations = b.tell();
  write_clips(b, model);
  b.poke_u32(26, at.textures);
  b.poke_u32(30, at.parts);
  b.poke_u32(34, at.rig);
  b.poke_u32(38, at.animations);
  if (offsets) *offsets = at;
  return out;
}

bool write_model_file(const Model& model, const std::string& path, std::string* error) {
  const std::vector<uint8_t> bytes = write_model(model);
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

std::string check_model(const Model& m) {
  if (m.textures.size() > 255 || m.parts.size() > 255 || m.clips.size() > 255)
    return "more than 255 textures, parts or clips";
  std::set<std::string> names;
  for (const Texture& t : m.textures) {
    if (t.name.find('\0') != std::string::npos) return "a texture name holds a zero byte";
    if (!names.insert(t.name).second) return "texture \"" + t.name + "\" twice";
    const std::size_t want = m.textures_stored ? std::size_t(t.width) * t.height * 4 : 0;
    if (t.rgba.size() != want) return "texture \"" + t.name + "\": pixels do not match its size";
  }
  for (std::size_t i = 0; i < m.parts.size(); ++i) {
    if (!names.count(m.parts[i].texture))
      return "part " + std::to_string(i) + ": no texture record of its name";
    if (std::string e = check_vertices(m.parts[i], i, m.nodes.size()); !e.empty()) return e;
  }
  for (std::size_t n = 1; n < m.nodes.size(); ++n)
    if (m.nodes[n].parent >= n) return "node " + std::to_string(n) + ": parent not before it";
  std::set<std::string> clips;
  for (const Clip& c : m.clips) {
    if (!clips.insert(c.name).second) return "clip \"" + c.name + "\" twice";
    if (std::string e = check_clip(c, m.nodes.size()); !e.empty()) return e;
  }
  return {};
}

}  // namespace pmf_file
