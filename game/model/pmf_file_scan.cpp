// Walking a version-11 model file's fields (see pmf_file.h). Pure byte
// work, shared by the model reader and its fuzz target.
#include <cstring>

#include "game/model/pmf_file.h"

namespace pmf {

namespace {

// A cursor over [0, size): every read says whether its bytes are there.
class Cursor {
 public:
  Cursor(const uint8_t* bytes, int32_t size) : bytes_(bytes), size_(size) {}

  bool Seek(uint32_t offset) {
    at_ = offset;
    return at_ <= size_;
  }
  int64_t At() const { return at_; }
  bool Has(int64_t count) const { return count >= 0 && count <= size_ - at_; }

  bool U8(uint32_t* v) {
    if (!Has(1)) return false;
    *v = bytes_[at_++];
    return true;
  }
  bool U16(uint32_t* v) {
    if (!Has(2)) return false;
    *v = bytes_[at_] | (bytes_[at_ + 1] << 8);
    at_ += 2;
    return true;
  }
  bool U32(uint32_t* v) {
    if (!Has(4)) return false;
    *v = ReadU32(bytes_, at_);
    at_ += 4;
    return true;
  }
  // A zero-terminated text; one without its zero byte is refused.
  bool Text(std::string* s) {
    if (!Has(1)) return false;
    const auto* start = bytes_ + at_;
    const auto* zero = static_cast<const uint8_t*>(std::memchr(start, 0, static_cast<size_t>(size_ - at_)));
    if (!zero) return false;
    s->assign(reinterpret_cast<const char*>(start), static_cast<size_t>(zero - start));
    at_ += (zero - start) + 1;
    return true;
  }
  bool Skip(int64_t count) {
    if (!Has(count)) return false;
    at_ += count;
    return true;
  }

 private:
  const uint8_t* bytes_;
  int64_t size_;
  int64_t at_ = 0;
};

bool Refuse(FileLayout* out, const char* fault) {
  out->fault = fault;
  return false;
}

bool ScanTextures(Cursor& c, FileLayout* out) {
  uint32_t count = 0;
  if (!c.Seek(out->sections[0]) || !c.U8(&count)) return Refuse(out, "the texture section lies past the end");
  for (uint32_t i = 0; i < count; ++i) {
    TextureRecord t;
    if (!c.Text(&t.name) || !c.U16(&t.width) || !c.U16(&t.height))
      return Refuse(out, "a texture record is cut short");
    const int64_t pixels = static_cast<int64_t>(t.width) * t.height * 4;
    t.pixels = static_cast<int32_t>(c.At());
    if (!c.Skip(pixels)) return Refuse(out, "a texture's pixels run past the end");
    out->textures.push_back(std::move(t));
  }
  return true;
}

bool ScanParts(Cursor& c, FileLayout* out) {
  uint32_t count = 0;
  if (!c.Seek(out->sections[1]) || !c.U8(&count)) return Refuse(out, "the part section lies past the end");
  for (uint32_t i = 0; i < count; ++i) {
    PartRecord p;
    if (!c.U32(&p.size)) return Refuse(out, "a part record is cut short");
    p.mesh = static_cast<int32_t>(c.At());
    if (!c.Skip(p.size)) return Refuse(out, "a part's mesh bytes run past the end");
    std::string material;
    if (!c.Text(&material) || !c.Text(&p.texture)) return Refuse(out, "a part record is cut short");
    p.visible = static_cast<int32_t>(c.At());
    if (!c.Skip(1)) return Refuse(out, "a part record is cut short");
    out->parts.push_back(std::move(p));
  }
  return true;
}

// Node n's parent must come before it (node 0 is its own parent): the
// keyframes are rebuilt parent first.
bool ScanRig(Cursor& c, const uint8_t* bytes, FileLayout* out) {
  if (!c.Seek(out->sections[2]) || !c.U32(&out->nodeCount))
    return Refuse(out, "the rig section lies past the end");
  out->firstNode = static_cast<int32_t>(c.At());
  if (!c.Has(static_cast<int64_t>(out->nodeCount) * kNodeBytes))
    return Refuse(out, "the rig's nodes run past the end");
  for (uint32_t n = 0; n < out->nodeCount; ++n) {
    const uint32_t parent = ReadU32(bytes, out->firstNode + static_cast<int64_t>(n) * kNodeBytes + kDQBytes);
    if (n == 0 ? parent != 0 : parent >= n) return Refuse(out, "a node's parent does not come before it");
  }
  c.Skip(static_cast<int64_t>(out->nodeCount) * kNodeBytes);
  return true;
}

bool ScanClips(Cursor& c, FileLayout* out) {
  uint32_t count = 0;
  if (!c.Seek(out->sections[3]) || !c.U8(&count))
    return Refuse(out, "the animation section lies past the end");
  for (uint32_t a = 0; a < count; ++a) {
    ClipRecord clip;
    if (!c.Text(&clip.name)) return Refuse(out, "an animation record is cut short");
    clip.settings = static_cast<int32_t>(c.At());
    if (!c.Skip(7) || !c.U32(&clip.keyframes)) return Refuse(out, "an animation record is cut short");
    if (clip.keyframes == 0) return Refuse(out, "an animation has no keyframes");
    clip.firstKeyframe = static_cast<int32_t>(c.At());
    if (!c.Skip(static_cast<int64_t>(clip.keyframes) * KeyframeBytes(out->nodeCount)))
      return Refuse(out, "an animation's keyframes run past the end");
    out->clips.push_back(std::move(clip));
  }
  out->end = static_cast<int32_t>(c.At());
  return true;
}

}  // namespace

bool ScanFile(const uint8_t* bytes, int32_t size, FileLayout* out) {
  *out = FileLayout{};
  if (size < 0) return false;
  // The header is read as a string read takes it: up to the zero byte or
  // the end of the bytes.
  const size_t headerLength = sizeof kHeaderV11 - 1;
  if (static_cast<size_t>(size) < headerLength || std::memcmp(bytes, kHeaderV11, headerLength) != 0 ||
      (static_cast<size_t>(size) > headerLength && bytes[headerLength] != 0))
    return false;
  out->headerMatches = true;
  Cursor c(bytes, size);
  if (!c.Skip(headerLength + 1)) return Refuse(out, "the header is cut short");
  for (uint32_t& offset : out->sections)
    if (!c.U32(&offset)) return Refuse(out, "the header is cut short");
  return ScanTextures(c, out) && ScanParts(c, out) && ScanRig(c, bytes, out) && ScanClips(c, out);
}

}  // namespace pmf
