#include "models/pmf_file_writer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t u32_at(const std::vector<uint8_t>& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

float f32_at(const std::vector<uint8_t>& b, std::size_t at) {
  uint32_t v = u32_at(b, at);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}

// One part of three vertices (132 bytes) on a 2 x 2 texture named 5.
pmf_file::Model one_triangle() {
  pmf_file::Model m;
  m.textures.push_back({"5", 2, 2, std::vector<uint8_t>(16, 0xAB)});
  pmf_file::Part p;
  p.texture = "5";
  pmf_file::Vertex v;
  v.position[0] = 1.5f;
  v.bones[0] = 0;
  p.add_triangle(v, v, v);
  m.parts.push_back(p);
  return m;
}

TEST(PmfFileWriter, SectionsFollowTheHeaderWithoutPadding) {
  pmf_file::Model m = one_triangle();
  pmf_file::SectionOffsets at;
  std::vector<uint8_t> b = pmf_file::write_model(m, &at);
  ASSERT_EQ(b.size(), 222u);
  EXPECT_EQ(std::memcmp(b.data(), "PMF_v11_by_Pelra_and_Tamo", 26), 0);
  EXPECT_EQ(u32_at(b, 26), 46u);
  EXPECT_EQ(u32_at(b, 30), 69u);
  EXPECT_EQ(u32_at(b, 34), 217u);
  EXPECT_EQ(u32_at(b, 38), 221u);
  EXPECT_EQ(u32_at(b, 42), 0u);
  EXPECT_EQ(at.parts, 69u);
  EXPECT_EQ(b[46], 1);                   // texture count
  EXPECT_EQ(u32_at(b, 70), 132u);        // part size
  EXPECT_FLOAT_EQ(f32_at(b, 74), 1.5f);  // first vertex x
  EXPECT_EQ(b[74 + 40], 255);            // its first weight
  EXPECT_EQ(std::memcmp(&b[74 + 132],
                        "Default\0"
                        "5",
                        10),
            0);
  EXPECT_EQ(b[216], 1);  // visible
  EXPECT_EQ(pmf_file::check_model(m), "");

  m.textures_stored = false;
  m.textures[0] = {"5", 0, 0, {}};
  b = pmf_file::write_model(m);
  EXPECT_EQ(b[53], 99);
  EXPECT_EQ(u32_at(b, 30), 54u);
}

TEST(PmfFileWriter, RigAndClipRecords) {
  pmf_file::Model m = one_triangle();
  m.nodes.resize(2);
  m.nodes[1].parent = 0;
  m.nodes[1].bone = 1;
  m.nodes[1].vector[2] = 10;
  pmf_file::Clip c;
  c.name = "walk";
  c.loop = 1;
  c.keyframes.push_back({pmf_file::keyframe_time(0), {pmf_file::kIdentityDQ, pmf_file::kIdentityDQ}});
  c.keyframes.push_back({pmf_file::keyframe_time(500), {pmf_file::kIdentityDQ, pmf_file::kIdentityDQ}});
  m.clips.push_back(c);
  EXPECT_EQ(pmf_file::check_model(m), "");
  pmf_file::SectionOffsets at;
  std::vector<uint8_t> b = pmf_file::write_model(m, &at);
  EXPECT_EQ(u32_at(b, at.rig), 2u);
  const std::size_t node1 = at.rig + 4 + 50;  // records of 50 bytes
  EXPECT_EQ(u32_at(b, node1 + 32), 0u);
  EXPECT_EQ(b[node1 + 36], 1);
  EXPECT_FLOAT_EQ(f32_at(b, node1 + 38 + 8), 10.f);
  EXPECT_EQ(at.animations, node1 + 50);
  std::size_t p = at.animations;
  EXPECT_EQ(b[p], 1);
  EXPECT_EQ(std::memcmp(&b[p + 1], "walk", 5), 0);
  p += 6;
  EXPECT_EQ(b[p], 1);               // loop
  EXPECT_EQ(u32_at(b, p + 7), 2u);  // keyframe count
  EXPECT_EQ(b.size(), p + 11 + 2 * (4 + 2 * 32));
  // The stored time floors to the thousandth it was written for.
  EXPECT_EQ(static_cast<int>(f32_at(b, p + 11 + 68) * 1000), 500);
}

TEST(PmfFileWriter, CheckNamesTheFault) {
  struct Case {
    const char* what;
    void (*spoil)(pmf_file::Model&);
    const char* message;
  };
  const Case cases[] = {
      {"unknown texture", [](pmf_file::Model& m) { m.parts[0].texture = '6'; }, "no texture record"},
      {"short pixels", [](pmf_file::Model& m) { m.textures[0].rgba.pop_back(); }, "pixels do not match"},
      {"partial vertex", [](pmf_file::Model& m) { m.parts[0].mesh.pop_back(); }, "not whole triangles"},
      {"weights", [](pmf_file::Model& m) { m.parts[0].mesh[40] = 254; }, "weights sum to 254"},
      {"parent order",
       [](pmf_file::Model& m) {
         m.nodes.resize(2);
         m.nodes[1].parent = 1;
       },
       "parent not before"},
      {"keyframe nodes",
       [](pmf_file::Model& m) {
         m.clips.push_back({"idle", 1, 1, 1, 1, {{pmf_file::keyframe_time(0), {}}}});
         m.nodes.resize(1);
       },
       "one value per node"},
      {"no keyframes",
       [](pmf_file::Model& m) {
         m.clips.push_back({"idle", 1, 1, 1, 1, {}});
       },
       "no keyframes"},
      {"multiplier",
       [](pmf_file::Model& m) {
         m.clips.push_back({"idle", 1, 1, 1, 0, {{0, {}}}});
       },
       "multiplier"},
  };
  for (const Case& c : cases) {
    pmf_file::Model m = one_triangle();
    c.spoil(m);
    EXPECT_NE(pmf_file::check_model(m).find(c.message), std::string::npos)
        << c.what << ": " << pmf_file::check_model(m);
  }
}

}  // namespace
