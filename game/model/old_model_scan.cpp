// Walking the two older model files (see old_model_layout.h). Every count
// is checked against the bytes left before anything is sized by it.
#include <cstring>

#include "core/values/operators.h"
#include "core/values/value_compare.h"
#include "game/model/old_model_layout.h"

namespace oldmodel {

namespace {

// Reads fields as the buffer's typed reads take them (aligned first), raw
// blocks as they lie. The first fault sticks; reads after it give 0.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, int64_t size, int32_t alignment)
      : bytes_(bytes), size_(size), alignment_(alignment > 1 ? alignment : 1) {}

  bool ok() const { return fault_ == nullptr; }
  const char* fault() const { return fault_; }
  int64_t pos() const { return pos_; }
  int64_t left() const { return pos_ < size_ ? size_ - pos_ : 0; }
  // A fault is a field or run that the file ends before, but for the
  // parent rule (shortage false).
  void Fail(const char* why, bool shortage = true) {
    if (fault_) return;
    fault_ = why;
    pastEnd_ = shortage;
  }
  bool pastEnd() const { return pastEnd_; }

  void Seek(uint32_t to, const char* what) {
    if (!ok()) return;
    if (to > size_) return Fail(what);
    pos_ = to;
  }
  // A raw block of n bytes at the position, passed over.
  int64_t Block(int64_t n, const char* what) {
    if (!ok()) return 0;
    if (n < 0 || n > left()) {
      Fail(what);
      return 0;
    }
    const int64_t at = pos_;
    pos_ += n;
    return at;
  }
  uint32_t U8(const char* what) { return Unsigned(1, what); }
  uint32_t U16(const char* what) { return Unsigned(2, what); }
  uint32_t U32(const char* what) { return Unsigned(4, what); }
  float F32(const char* what) {
    const uint32_t raw = Unsigned(4, what);
    float f;
    std::memcpy(&f, &raw, sizeof f);
    return f;
  }
  // A string read: the text up to its zero byte, which must be there.
  std::string Text(const char* what) {
    Align();
    if (!ok()) return {};
    const auto* start = bytes_ + pos_;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(left())));
    if (!zero) {
      Fail(what);
      return {};
    }
    std::string text(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
    pos_ += static_cast<int64_t>(text.size()) + 1;
    return text;
  }
  // True when n more bytes lie after the aligned position.
  bool Room(int64_t n, const char* what) {
    Align();
    if (ok() && n > left()) Fail(what);
    return ok();
  }

 private:
  void Align() {
    const int64_t rest = pos_ % alignment_;
    if (rest != 0) pos_ += alignment_ - rest;
  }
  uint32_t Unsigned(int bytes, const char* what) {
    Align();
    if (!ok()) return 0;
    if (bytes > left()) {
      Fail(what);
      return 0;
    }
    uint32_t v = 0;
    for (int k = 0; k < bytes; ++k) v |= static_cast<uint32_t>(bytes_[pos_ + k]) << (8 * k);
    pos_ += bytes;
    return v;
  }

  const uint8_t* bytes_;
  int64_t size_;
  int64_t alignment_;
  int64_t pos_ = 0;
  const char* fault_ = nullptr;
  bool pastEnd_ = false;
};

ScanResult Damaged(const Cursor& c) {
  return {Verdict::kDamaged, c.fault(), c.pastEnd()};
}

// The texture section at the cursor: shared by both versions.
void Textures(Cursor& c, std::vector<Texture>* out) {
  const uint32_t count = c.U8("the texture count is missing");
  for (uint32_t i = 0; i < count && c.ok(); ++i) {
    Texture t;
    t.name = c.Text("a texture name runs past the end of the file");
    t.width = static_cast<int32_t>(c.U16("a texture's width is missing"));
    t.height = static_cast<int32_t>(c.U16("a texture's height is missing"));
    t.pixels = c.Block(int64_t{t.width} * t.height * 4, "a texture's pixels run past the end of the file");
    out->push_back(std::move(t));
  }
}

// The parent rule of a rig: the root names itself, every other node a node
// before it, so that a walk in node order meets parents first.
void CheckParents(Cursor& c, const std::vector<Node>& nodes) {
  for (size_t i = 0; i < nodes.size(); ++i) {
    const uint32_t parent = nodes[i].parent;
    if (i == 0 ? parent != 0 : parent >= i)
      return c.Fail("a node names a parent that is not a node before it", false);
  }
}

// The first string of the file, when it is there with its zero byte.
bool HeaderIs(const uint8_t* bytes, int64_t size, const char* header) {
  const int64_t n = static_cast<int64_t>(std::strlen(header)) + 1;
  return size >= n && std::memcmp(bytes, header, static_cast<size_t>(n)) == 0;
}

void V10Rig(Cursor& c, std::vector<Node>* nodes) {
  const uint32_t count = c.U8("the node count is missing");
  for (uint32_t i = 0; i < count && c.ok(); ++i) {
    Node n;
    for (float& v : n.values) v = c.F32("a node's matrix is cut short");
    n.parent = static_cast<uint8_t>(c.U8("a node's parent is missing"));
    n.bone = static_cast<uint8_t>(c.U8("a node's bone flag is missing"));
    n.locked = static_cast<uint8_t>(c.U8("a node's locked flag is missing"));
    for (float& v : n.vector) v = c.F32("a node's vector is cut short");
    n.hasVector = !(n.vector[0] == 0 && n.vector[1] == 0 && n.vector[2] == 0);
    nodes->push_back(n);
  }
  CheckParents(c, *nodes);
}

void V10Animations(Cursor& c, int64_t nodeCount, std::vector<Clip>* clips) {
  const uint32_t count = c.U8("the animation count is missing");
  for (uint32_t a = 0; a < count && c.ok(); ++a) {
    Clip clip;
    clip.name = c.Text("an animation name runs past the end of the file");
    clip.loop = static_cast<uint8_t>(c.U8("an animation's settings are cut short"));
    clip.playTime = c.F32("an animation's settings are cut short");
    clip.interpolation = static_cast<uint8_t>(c.U8("an animation's settings are cut short"));
    clip.multiplier = static_cast<uint8_t>(c.U8("an animation's settings are cut short"));
    const uint32_t keys = c.U32("an animation's keyframe count is missing");
    // Each keyframe takes its time and 64 bytes a node at the least.
    if (!c.Room(int64_t{keys} * (4 + 64 * nodeCount),
                "an animation's keyframes run past the end of the file"))
      break;
    for (uint32_t k = 0; k < keys && c.ok(); ++k) {
      Keyframe key;
      key.time = c.F32("a keyframe is cut short");
      key.values = c.Block(64 * nodeCount, "a keyframe's matrices are cut short");
      clip.keyframes.push_back(key);
    }
    clips->push_back(std::move(clip));
  }
}

// The fields that both versions' part records begin with: the size, the
// mesh bytes, a name nobody uses, the texture name and the visibility.
Part PartHead(Cursor& c) {
  Part p;
  const uint32_t size = c.U32("a part's size is missing");
  p.size = static_cast<int32_t>(size);
  p.mesh = c.Block(size, "a part's mesh runs past the end of the file");
  c.Text("a part's material name runs past the end of the file");
  p.texture = c.Text("a part's texture name runs past the end of the file");
  p.visible = static_cast<uint8_t>(c.U8("a part's visibility is missing"));
  return p;
}

void V7Parts(Cursor& c, uint32_t count, bool version8, std::vector<Part>* parts) {
  for (uint32_t m = 0; m < count && c.ok(); ++m) {
    Part p = PartHead(c);
    const uint32_t first = c.U32("a part's first skipped block is missing");
    if (!c.Room(first, "a part's first skipped block runs past the end of the file")) break;
    for (uint32_t e = 0; e < first && c.ok(); ++e) {
      const uint32_t k = c.U8("a part's first skipped block is cut short");
      c.Block(int64_t{k} * 4, "a part's first skipped block is cut short");
    }
    const uint32_t second = c.U32("a part's second skipped block is missing");
    c.Block(int64_t{second} * 4, "a part's second skipped block runs past the end of the file");
    if (version8) p.subRig = static_cast<uint8_t>(c.U8("a part's sub-rig index is missing"));
    parts->push_back(std::move(p));
  }
}

void V7Rig(Cursor& c, const uint8_t* bytes, Model* out) {
  const uint32_t count = c.U8("the node count is missing");
  for (uint32_t i = 0; i < count && c.ok(); ++i) {
    Node n;
    for (int k = 0; k < 8; ++k) n.values[k] = c.F32("a node's dual quaternion is cut short");
    n.parent = static_cast<uint8_t>(c.U8("a node's parent is missing"));
    n.bone = static_cast<uint8_t>(c.U8("a node's bone flag is missing"));
    out->nodes.push_back(n);
  }
  CheckParents(c, out->nodes);
  if (c.U8("the extra node data marker is missing") != kExtraNodeMarker || !c.ok()) return;
  out->hasExtraNodeData = true;
  const int64_t recordSize = c.U8("the extra node record size is missing");
  // Each record is peeked at its own place: byte 0, and with 13 bytes or
  // more also the floats at bytes 1, 5 and 9.
  const int64_t start = c.pos();
  const int64_t reach = recordSize >= 13 ? 13 : 1;
  if (!out->nodes.empty() && !c.Room((static_cast<int64_t>(out->nodes.size()) - 1) * recordSize + reach,
                                     "the extra node records run past the end of the file"))
    return;
  for (size_t i = 0; i < out->nodes.size(); ++i) {
    Node& n = out->nodes[i];
    const int64_t at = start + recordSize * static_cast<int64_t>(i);
    n.locked = bytes[at];
    if (recordSize < 13) continue;
    n.hasVector = true;
    for (int k = 0; k < 3; ++k) n.vector[k] = FloatAt(bytes, at + 1 + 4 * k);
  }
}

void V7SubRigs(Cursor& c, std::vector<std::vector<uint8_t>>* subRigs) {
  const uint32_t count = c.U8("the sub-rig count is missing");
  for (uint32_t i = 0; i < count && c.ok(); ++i) {
    const uint32_t n = c.U8("a sub-rig's length is missing");
    std::vector<uint8_t> list;
    for (uint32_t k = 0; k < n && c.ok(); ++k)
      list.push_back(static_cast<uint8_t>(c.U8("a sub-rig is cut short")));
    subRigs->push_back(std::move(list));
  }
}

void V7Animations(Cursor& c, int64_t nodeCount, Model* out) {
  const uint32_t count = c.U8("the animation count is missing");
  for (uint32_t a = 0; a < count && c.ok(); ++a) {
    Clip clip;
    clip.name = c.Text("an animation name runs past the end of the file");
    const uint32_t keys = c.U8("an animation's keyframe count is missing");
    for (uint32_t k = 0; k < keys && c.ok(); ++k) {
      Keyframe key;
      key.time = c.F32("a keyframe is cut short");
      key.values = c.Block(32 * nodeCount, "a keyframe's dual quaternions are cut short");
      clip.keyframes.push_back(key);
    }
    out->clips.push_back(std::move(clip));
  }
  if (c.U8("the animation settings marker is missing") != kSettingsMarker || !c.ok()) return;
  out->hasSettings = true;
  for (size_t a = 0; a < out->clips.size() && c.ok(); ++a) {
    Settings s;
    s.playTime = c.F32("the animation settings are cut short");
    s.multiplier = static_cast<uint8_t>(c.U8("the animation settings are cut short"));
    s.loop = static_cast<uint8_t>(c.U8("the animation settings are cut short"));
    out->settings.push_back(s);
  }
}

}  // namespace

float FloatAt(const uint8_t* bytes, int64_t offset) {
  float f;
  std::memcpy(&f, bytes + offset, sizeof f);
  return f;
}

ScanResult ScanV10(const uint8_t* bytes, int64_t size, int32_t alignment, Model* out) {
  *out = Model{};
  if (!HeaderIs(bytes, size, kV10Header)) return {};
  Cursor c(bytes, size, alignment);
  c.Text("");
  uint32_t offsets[5];
  for (uint32_t& o : offsets) o = c.U32("the header's offsets are cut short");
  c.Seek(offsets[0], "the texture section lies past the end of the file");
  Textures(c, &out->textures);
  c.Seek(offsets[2], "the part section lies past the end of the file");
  const uint32_t parts = c.U8("the part count is missing");
  for (uint32_t m = 0; m < parts && c.ok(); ++m) out->parts.push_back(PartHead(c));
  c.Seek(offsets[3], "the rig section lies past the end of the file");
  V10Rig(c, &out->nodes);
  c.Seek(offsets[4], "the animation section lies past the end of the file");
  V10Animations(c, static_cast<int64_t>(out->nodes.size()), &out->clips);
  if (!c.ok()) return Damaged(c);
  out->end = c.pos();
  return {Verdict::kRead, {}};
}

ScanResult ScanV7(const uint8_t* bytes, int64_t size, int32_t alignment, Model* out) {
  *out = Model{};
  if (!HeaderIs(bytes, size, kV7Header)) return {};
  Cursor c(bytes, size, alignment);
  c.Text("");
  const double version = c.F32("the version is missing");
  if (!c.ok()) return Damaged(c);
  out->version = version;
  const double epsilon = Math_Epsilon();
  if (RValue_CompareReals(version, 8, epsilon) > 0) return {Verdict::kNewer, {}};
  if (RValue_CompareReals(version, 8, epsilon) == 0) {
    out->version8 = true;
    out->standardFormat = c.U8("the standard-format flag is missing") != 0;
  } else if (RValue_CompareReals(version, 6, epsilon) < 0) {
    return {Verdict::kUnsupported, {}};
  }
  uint32_t positions[10];
  for (uint32_t& p : positions) p = c.U32("the header's positions are cut short");
  if (RValue_CompareReals(version, 6, epsilon) == 0 && c.U8("the version-6 flag is missing") != 0 && c.ok())
    return {Verdict::kUnsupported, {}};
  const uint32_t partCount = c.U8("the part count is missing");
  c.Seek(positions[0], "the texture section lies past the end of the file");
  Textures(c, &out->textures);
  c.Seek(positions[2], "the part section lies past the end of the file");
  V7Parts(c, partCount, out->version8, &out->parts);
  c.Seek(positions[5], "the rig section lies past the end of the file");
  V7Rig(c, bytes, out);
  if (out->version8) {
    out->hasSubRigs = true;
    c.Seek(positions[8], "the sub-rig section lies past the end of the file");
    V7SubRigs(c, &out->subRigs);
  }
  c.Seek(positions[6], "the animation section lies past the end of the file");
  V7Animations(c, static_cast<int64_t>(out->nodes.size()), out);
  if (!c.ok()) return Damaged(c);
  out->end = c.pos();
  return {Verdict::kRead, {}};
}

}  // namespace oldmodel
