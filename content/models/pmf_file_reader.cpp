#include "models/pmf_file_reader.h"

#include <cstring>

namespace pmf_file {
namespace {

class Cursor {
 public:
  Cursor(const std::vector<uint8_t>& b, std::string* error) : b_(b), error_(error) {}

  bool seek(uint32_t at, const char* what) {
    if (at > b_.size()) return fail(what, "offset past the end");
    at_ = at;
    return true;
  }
  bool u8(uint8_t* v, const char* what) {
    if (!need(1, what)) return false;
    *v = b_[at_++];
    return true;
  }
  bool u16(uint16_t* v, const char* what) {
    if (!need(2, what)) return false;
    *v = static_cast<uint16_t>(b_[at_] | b_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool u32(uint32_t* v, const char* what) {
    if (!need(4, what)) return false;
    *v = b_[at_] | b_[at_ + 1] << 8 | b_[at_ + 2] << 16 | uint32_t(b_[at_ + 3]) << 24;
    at_ += 4;
    return true;
  }
  bool f32(float* v, const char* what) {
    uint32_t u;
    if (!u32(&u, what)) return false;
    std::memcpy(v, &u, 4);
    return true;
  }
  bool str(std::string* s, const char* what) {
    for (std::size_t i = at_; i < b_.size(); ++i) {
      if (b_[i] == 0) {
        s->assign(b_.begin() + at_, b_.begin() + i);
        at_ = i + 1;
        return true;
      }
    }
    return fail(what, "text without its zero byte");
  }
  bool raw(std::vector<uint8_t>* out, std::size_t n, const char* what) {
    if (!need(n, what)) return false;
    out->assign(b_.begin() + at_, b_.begin() + at_ + n);
    at_ += n;
    return true;
  }
  bool dq(DQ* q, const char* what) {
    for (float& f : *q)
      if (!f32(&f, what)) return false;
    return true;
  }
  std::size_t at() const { return at_; }

 private:
  bool need(std::size_t n, const char* what) {
    return n <= b_.size() - at_ || fail(what, "runs past the end");
  }
  bool fail(const char* what, const char* why) {
    *error_ = std::string(what) + " at byte " + std::to_string(at_) + ": " + why;
    return false;
  }

  const std::vector<uint8_t>& b_;
  std::string* error_;
  std::size_t at_ = 0;
};

bool read_textures(Cursor& c, Model* m) {
  uint8_t n;
  if (!c.u8(&n, "texture count")) return false;
  m->textures.resize(n);
  for (Texture& t : m->textures) {
    if (!c.str(&t.name, "texture name") || !c.u16(&t.width, "texture width") ||
        !c.u16(&t.height, "texture height") ||
        !c.raw(&t.rgba, std::size_t(t.width) * t.height * 4, "texture pixels"))
      return false;
  }
  return true;
}

bool read_parts(Cursor& c, Model* m) {
  uint8_t n;
  if (!c.u8(&n, "part count")) return false;
  m->parts.resize(n);
  for (Part& p : m->parts) {
    uint32_t size;
    if (!c.u32(&size, "part size") || !c.raw(&p.mesh, size, "part mesh") ||
        !c.str(&p.material, "material name") || !c.str(&p.texture, "part texture name") ||
        !c.u8(&p.visible, "part visibility"))
      return false;
  }
  return true;
}

bool read_rig(Cursor& c, Model* m) {
  uint32_t n;
  if (!c.u32(&n, "node count")) return false;
  for (uint32_t i = 0; i < n; ++i) {
    Node node;
    if (!c.dq(&node.dq, "node frame") || !c.u32(&node.parent, "node parent") ||
        !c.u8(&node.bone, "bone flag") || !c.u8(&node.locked, "locked flag"))
      return false;
    for (float& f : node.vector)
      if (!c.f32(&f, "node vector")) return false;
    m->nodes.push_back(node);
  }
  return true;
}

bool read_clips(Cursor& c, Model* m) {
  uint8_t n;
  if (!c.u8(&n, "clip count")) return false;
  m->clips.resize(n);
  for (Clip& clip : m->clips) {
    uint32_t k;
    if (!c.str(&clip.name, "clip name") || !c.u8(&clip.loop, "clip loop") ||
        !c.f32(&clip.play_time, "play time") || !c.u8(&clip.interpolation, "interpolation") ||
        !c.u8(&clip.sample_frame_multiplier, "sample frame multiplier") || !c.u32(&k, "keyframe count"))
      return false;
    for (uint32_t i = 0; i < k; ++i) {
      Keyframe key;
      if (!c.f32(&key.time, "keyframe time")) return false;
      key.nodes.resize(m->nodes.size());
      for (DQ& q : key.nodes)
        if (!c.dq(&q, "keyframe node value")) return false;
      clip.keyframes.push_back(std::move(key));
    }
  }
  return true;
}

}  // namespace

bool read_model(const std::vector<uint8_t>& bytes, Model* out, std::string* error) {
  *out = Model{};
  if (bytes.size() < kHeaderBytes || std::memcmp(bytes.data(), kHeader, sizeof kHeader) != 0) {
    *error = "not a version-11 model file (header)";
    return false;
  }
  Cursor c(bytes, error);
  uint32_t at[4];
  c.seek(sizeof kHeader, "header");
  for (uint32_t& a : at) c.u32(&a, "section offset");
  if (!c.seek(at[0], "texture section") || !read_textures(c, out)) return false;
  // A record run followed by the marker byte stands for textures named only.
  out->textures_stored = !(c.at() < at[1] && c.at() < bytes.size() && bytes[c.at()] == 99);
  if (!c.seek(at[1], "part section") || !read_parts(c, out)) return false;
  if (!c.seek(at[2], "rig section") || !read_rig(c, out)) return false;
  if (!c.seek(at[3], "animation section") || !read_clips(c, out)) return false;
  if (c.at() != bytes.size()) {
    *error = std::to_string(bytes.size() - c.at()) + " bytes after the animation section";
    return false;
  }
  return true;
}

}  // namespace pmf_file
