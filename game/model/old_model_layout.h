#pragma once
// The two older model files as bytes: what a file of version 10, or of
// versions 6 to 8, holds and where. The scanners walk a whole file before
// the readers make anything: a file that is cut short, or whose counts or
// sizes run past its bytes, ends in the buffer's read error, and one whose
// nodes name a parent that is not a node before them is refused, with
// nothing made. Pure byte work, shared by the readers and their fuzz
// targets.
//
// Version 10, little-endian, typed fields at the buffer's alignment:
//   header "PMF_v10_by_Pelra_and_Tamo\0", five u32 offsets (textures, unused,
//   parts, rig, animations);
//   textures: u8 count, then per texture name\0, u16 width, u16 height,
//     width * height * 4 pixel bytes;
//   parts: u8 count, then per part u32 size, size mesh bytes, an unused
//     string, texture name\0, u8 visibility;
//   rig: u8 node count N, then per node 16 f32 (world matrix), u8 parent,
//     u8 bone flag, u8 locked flag, 3 f32 vector;
//   animations: u8 count, then per clip name\0, u8 loop, f32 play time,
//     u8 interpolation, u8 sample frame multiplier, u32 keyframe count, and
//     per keyframe f32 time and N world matrices of 16 f32.
//
// Versions 6 to 8: header "DuzoroRirivUraviz\0", f32 version, (version 8) a
// boolean standard-format flag, ten u32 positions P0..P9, (version 6) a u8
// flag that must be 0, u8 part count;
//   textures at P0 as in version 10;
//   parts at P2: per part u32 size, mesh bytes, material name\0, texture
//     name\0, u8 visibility, u32 N1 and N1 entries of (u8 k, k * 4 bytes),
//     u32 N2 and N2 * 4 bytes, (version 8) u8 sub-rig index;
//   rig at P5: u8 node count N, per node 8 f32 (dual quaternion), u8 parent,
//     u8 bone flag; then a u8 marker, and when it is 232 a u8 record size R
//     and N records of R bytes (byte 0 the locked flag, and when R >= 13 a
//     vector of 3 f32 at bytes 1, 5 and 9);
//   sub-rigs at P8 (version 8): u8 count, per sub-rig u8 n and n bytes;
//   animations at P6: u8 count, per clip name\0, u8 keyframe count, per
//     keyframe f32 time and N dual quaternions of 8 f32; then a u8 marker,
//     and when it is 239 per clip f32 play time, u8 sample frame
//     multiplier, boolean loop.
#include <cstdint>
#include <string>
#include <vector>

namespace oldmodel {

inline constexpr char kV10Header[] = "PMF_v10_by_Pelra_and_Tamo";
inline constexpr char kV7Header[] = "DuzoroRirivUraviz";
inline constexpr uint8_t kExtraNodeMarker = 232;
inline constexpr uint8_t kSettingsMarker = 239;

struct Texture {
  std::string name;
  int32_t width = 0, height = 0;
  int64_t pixels = 0;  // offset of the width * height * 4 pixel bytes
};

struct Part {
  int64_t mesh = 0;  // offset of the mesh bytes
  int32_t size = 0;
  std::string texture;
  uint8_t visible = 0;
  uint8_t subRig = 0;  // version 8; 0 otherwise
};

struct Node {
  float values[16] = {};  // version 10: the world matrix; versions 6-8: the first 8, a dual quaternion
  uint8_t parent = 0, bone = 0, locked = 0;
  bool hasVector = false;  // version 10: a vector other than (0, 0, 0); 6-8: one in the extra block
  float vector[3] = {};
};

struct Keyframe {
  float time = 0;
  int64_t values = 0;  // offset of the node count's matrices or dual quaternions
};

struct Clip {
  std::string name;
  uint8_t loop = 1, interpolation = 2, multiplier = 0;
  float playTime = 0;
  std::vector<Keyframe> keyframes;
};

struct Settings {
  float playTime = 0;
  uint8_t multiplier = 0;
  uint8_t loop = 0;
};

struct Model {
  double version = 10;
  bool version8 = false, standardFormat = false;
  std::vector<Texture> textures;
  std::vector<Part> parts;
  std::vector<Node> nodes;
  bool hasExtraNodeData = false;  // versions 6-8: the block after marker 232
  bool hasSubRigs = false;        // version 8
  std::vector<std::vector<uint8_t>> subRigs;
  std::vector<Clip> clips;
  bool hasSettings = false;  // versions 6-8: the block after marker 239
  std::vector<Settings> settings;
  int64_t end = 0;  // where a reader leaves the buffer's position
};

enum class Verdict {
  kRead,         // the whole file is there
  kOtherFormat,  // the header is not this reader's
  kNewer,        // versions 6-8: above 8
  kUnsupported,  // versions 6-8: below 6, or version 6 with its flag set
  kDamaged,      // the header matches and fault says what is wrong
};

struct ScanResult {
  Verdict verdict = Verdict::kOtherFormat;
  std::string fault;
  // kDamaged: a field, or a run of pixels or part bytes, that the file ends
  // before (the reader raises the buffer's read error); otherwise a parent
  // that is not a node before its node.
  bool pastEnd = false;
};

// Bytes [0, size) of a buffer of the alignment; the file starts at byte 0.
ScanResult ScanV10(const uint8_t* bytes, int64_t size, int32_t alignment, Model* out);
ScanResult ScanV7(const uint8_t* bytes, int64_t size, int32_t alignment, Model* out);

// A little-endian 32-bit float at an offset the scan has checked.
float FloatAt(const uint8_t* bytes, int64_t offset);

}  // namespace oldmodel
