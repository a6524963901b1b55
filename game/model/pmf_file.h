#pragma once
// The model file, version 11, as bytes: the header text and its zero byte,
// the offsets of the texture, part, rig and animation sections and a
// reserved number (unsigned 32-bit each), then the sections wherever the
// offsets say. Little-endian, packed (the library builds and reads its
// files in buffers of alignment 1).
//
//   textures   u8 T; T x {name, u16 W, u16 H, W*H*4 pixel bytes}
//              (then the byte 99 when the pixels live outside the file)
//   parts      u8 P; P x {u32 S, S mesh bytes, "Default", texture name, u8 visible}
//   rig        u32 N; N x {8 f32 dual quaternion, u32 parent, u8 bone,
//              u8 locked, 3 f32 vector}                         (50 bytes)
//   animations u8 A; A x {name, u8 loop, f32 play time, u8 interpolation,
//              u8 sample frame multiplier, u32 K, K x {f32 time, N x 8 f32}}
//
// Names are zero-terminated texts. The scan walks every field of a whole
// file and says where each record lies (the saver's layout is checked with
// it); the reader itself reads field by field (model_load.cpp).
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pmf {

inline constexpr char kHeaderV11[] = "PMF_v11_by_Pelra_and_Tamo";
inline constexpr int32_t kNodeBytes = 50;
inline constexpr int32_t kDQBytes = 32;
// The marker byte after the names of textures that are not in the file.
inline constexpr uint8_t kNamesOnlyMarker = 99;

struct TextureRecord {
  std::string name;
  uint32_t width = 0, height = 0;
  int32_t pixels = 0;  // offset of the W*H*4 bytes
};

struct PartRecord {
  int32_t mesh = 0;  // offset of the S bytes
  uint32_t size = 0;
  std::string texture;
  int32_t visible = 0;  // offset of the visibility byte
};

struct ClipRecord {
  std::string name;
  int32_t settings = 0;  // offset of the loop byte: loop, play time, interpolation, multiplier
  uint32_t keyframes = 0;
  int32_t firstKeyframe = 0;  // offset of the first {time, N x 8 f32} record
};

struct FileLayout {
  bool headerMatches = false;  // the first text is the version-11 header
  uint32_t sections[4] = {};   // textures, parts, rig, animations
  std::vector<TextureRecord> textures;
  std::vector<PartRecord> parts;
  uint32_t nodeCount = 0;
  int32_t firstNode = 0;  // offset of node 0's record
  std::vector<ClipRecord> clips;
  int32_t end = 0;              // just after the last animation record
  const char* fault = nullptr;  // why a file with the right header is refused
};

// True when the bytes hold a whole version-11 file; otherwise headerMatches
// and fault say why not. Reads nothing outside [0, size).
bool ScanFile(const uint8_t* bytes, int32_t size, FileLayout* out);

// The bytes of a keyframe record: its time and one dual quaternion per node.
inline int64_t KeyframeBytes(uint32_t nodes) {
  return 4 + static_cast<int64_t>(nodes) * kDQBytes;
}

// Little-endian field reads at an offset the scan has checked. On a
// little-endian host a field is one load (the keyframes are most of a file).
inline uint32_t ReadU32(const uint8_t* bytes, int64_t at) {
  if constexpr (std::endian::native == std::endian::little) {
    uint32_t v;
    std::memcpy(&v, bytes + at, sizeof v);
    return v;
  }
  return static_cast<uint32_t>(bytes[at]) | (static_cast<uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<uint32_t>(bytes[at + 2]) << 16) | (static_cast<uint32_t>(bytes[at + 3]) << 24);
}
inline float ReadF32(const uint8_t* bytes, int64_t at) {
  const uint32_t bits = ReadU32(bytes, at);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

}  // namespace pmf
