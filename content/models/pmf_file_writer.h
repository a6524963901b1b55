#pragma once
// A plain byte writer of the library's model file, version 11, independent of
// the script runtime: the character generator of the content build and the
// model tests build a Model here and get the file's bytes back. It writes
// what it is given, field by field, so a test can also make a file that is
// deliberately inconsistent (a keyframe with the wrong number of node values,
// counts that do not fit); check_model names what a sound file must keep.
//
// Layout, little-endian, no padding: the header text and its zero byte, four
// section offsets and a reserved 0; then the texture, part, rig and animation
// sections in that order.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pmf_file {

inline constexpr char kHeader[] = "PMF_v11_by_Pelra_and_Tamo";
inline constexpr std::size_t kHeaderBytes = 46;  // text, zero byte, five 32-bit numbers
inline constexpr std::size_t kVertexBytes = 44;

using DQ = std::array<float, 8>;  // real part (x, y, z, w), then dual part
inline constexpr DQ kIdentityDQ{0, 0, 0, 1, 0, 0, 0, 0};

// The library vertex. Bones and weights are bytes; weights sum to 255.
struct Vertex {
  float position[3] = {0, 0, 0};
  float normal[3] = {0, 0, 1};
  float uv[2] = {0, 0};
  uint8_t tangent[4] = {0, 0, 0, 0};
  uint8_t bones[4] = {0, 0, 0, 0};
  uint8_t weights[4] = {255, 0, 0, 0};
};

// Pixels are W x H x 4 bytes (RGBA, top row first); width or height 0 and no
// pixels for a record that only names its texture.
struct Texture {
  std::string name;
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

struct Part {
  std::vector<uint8_t> mesh;  // consecutive 44-byte vertices, three a triangle
  std::string material = "Default";
  std::string texture;  // the name of a texture record
  uint8_t visible = 1;

  void add_vertex(const Vertex& v);
  void add_triangle(const Vertex& a, const Vertex& b, const Vertex& c);
  std::size_t vertex_count() const { return mesh.size() / kVertexBytes; }
};

struct Node {
  DQ dq = kIdentityDQ;  // the node's world frame
  uint32_t parent = 0;
  uint8_t bone = 0;
  uint8_t locked = 0;
  float vector[3] = {0, 0, 0};  // (0, 0, 0) stands for "none"
};

struct Keyframe {
  float time = 0;
  std::vector<DQ> nodes;  // one world DQ per rig node
};

struct Clip {
  std::string name;
  uint8_t loop = 0;
  float play_time = 1;
  uint8_t interpolation = 1;
  uint8_t sample_frame_multiplier = 1;
  std::vector<Keyframe> keyframes;
};

struct Model {
  std::vector<Texture> textures;
  // False: the textures are named only and the marker byte 99 follows them.
  bool textures_stored = true;
  std::vector<Part> parts;
  std::vector<Node> nodes;
  std::vector<Clip> clips;
};

// Where each section begins (the header's four offsets).
struct SectionOffsets {
  uint32_t textures = 0, parts = 0, rig = 0, animations = 0;
};

std::vector<uint8_t> write_model(const Model& model, SectionOffsets* offsets = nullptr);

// Writes the file; false with a message in *error when it cannot.
bool write_model_file(const Model& model, const std::string& path, std::string* error);

// Empty when the model makes a sound file; otherwise the first fault found
// (counts past one byte, a part of partial vertices, a texture of the wrong
// pixel size or unknown name, a parent not before its child, a keyframe
// whose node values do not match the rig, weights not summing to 255, ...).
std::string check_model(const Model& model);

// Keyframe times survive the 32-bit float and the reader's rounding down to
// thousandths when written a little above a whole thousandth.
inline float keyframe_time(int thousandths) {
  return static_cast<float>(thousandths / 1000.0 + 0.0002);
}

}  // namespace pmf_file
