#include "models/character_models.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "models/pmf_file_reader.h"

namespace {

using characters::Character;

class CharacterFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("characters_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  pmf_file::Model Read(const char* file) {
    std::ifstream in(dir_ / file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    pmf_file::Model m;
    std::string error;
    EXPECT_TRUE(pmf_file::read_model(bytes, &m, &error)) << file << ": " << error;
    return m;
  }

  std::filesystem::path dir_;
};

// The node's position: 2 d conj(r).
std::array<double, 3> Position(const pmf_file::DQ& q) {
  const double rx = -q[0], ry = -q[1], rz = -q[2], rw = q[3], dx = q[4], dy = q[5], dz = q[6], dw = q[7];
  return {2 * (dw * rx + dx * rw + dy * rz - dz * ry), 2 * (dw * ry - dx * rz + dy * rw + dz * rx),
          2 * (dw * rz + dx * ry - dy * rx + dz * rw)};
}

TEST_F(CharacterFiles, EachFileHoldsItsPartsTexturesAndEveryClipOfTheTable) {
  std::string error;
  ASSERT_TRUE(characters::write_characters(dir_.string(), &error)) << error;
  for (int i = 0; i < characters::kCharacterCount; ++i) {
    const auto& f = characters::kFiles[i];
    SCOPED_TRACE(f.file);
    const pmf_file::Model m = Read(f.file);
    EXPECT_EQ(static_cast<int>(m.parts.size()), f.parts);
    EXPECT_EQ(static_cast<int>(m.textures.size()), f.textures);
    EXPECT_EQ(pmf_file::check_model(m), "");
    std::set<std::string> names;
    for (const auto& c : m.clips) names.insert(c.name);
    for (int k = 0; k < characters::kClipCount; ++k) {
      const auto& e = characters::kClips[k];
      EXPECT_EQ(names.count(e.name), characters::carries(e, static_cast<Character>(i)) ? 1u : 0u) << e.name;
    }
    for (const auto& c : m.clips) {
      SCOPED_TRACE(c.name);
      EXPECT_GE(c.sample_frame_multiplier, 1);
      // Times read back as the thousandths they were written for.
      for (std::size_t k = 1; k < c.keyframes.size(); ++k)
        EXPECT_LT(std::floor(c.keyframes[k - 1].time * 1000), std::floor(c.keyframes[k].time * 1000));
    }
  }
}

TEST_F(CharacterFiles, PlayerTwoArmsAndHandParts) {
  const pmf_file::Model m = characters::build_character(characters::kPlayer);
  // Nodes 6 and 10 are the upper arms: bones hanging from the shoulders,
  // one each side of the body.
  const auto right = Position(m.nodes[characters::kRightUpperArm].dq);
  const auto left = Position(m.nodes[characters::kLeftUpperArm].dq);
  EXPECT_GT(right[0], 20);
  EXPECT_LT(left[0], -20);
  EXPECT_GT(right[2], 200);
  // The hand parts (1 to 3) ride on one bone.
  for (int part = 1; part <= 3; ++part) {
    const auto& mesh = m.parts[part].mesh;
    for (std::size_t at = 0; at < mesh.size(); at += pmf_file::kVertexBytes)
      ASSERT_EQ(mesh[at + 36], m.parts[1].mesh[36]) << part;
  }
}

TEST_F(CharacterFiles, HeightAndFacing) {
  for (int i = 0; i < characters::kCharacterCount; ++i) {
    const pmf_file::Model m = characters::build_character(static_cast<Character>(i));
    float top = 0, front = 0;
    for (const auto& part : m.parts) {
      for (std::size_t at = 0; at < part.mesh.size(); at += pmf_file::kVertexBytes) {
        float p[3];
        std::memcpy(p, &part.mesh[at], 12);
        top = std::max(top, p[2]);
      }
    }
    // The toes point forward: +y for the player, +x for the others.
    const auto toe = Position(m.nodes[16].dq);
    front = i == characters::kPlayer ? toe[1] : toe[0];
    EXPECT_NEAR(top, 440, 40) << characters::kFiles[i].file;
    EXPECT_GT(front, 20) << characters::kFiles[i].file;
  }
}

TEST_F(CharacterFiles, WalkKeyframesMoveTheLegs) {
  const pmf_file::Model m = characters::build_character(characters::kDoll);
  const pmf_file::Clip* walk = nullptr;
  for (const auto& c : m.clips)
    if (c.name == "walk") walk = &c;
  ASSERT_NE(walk, nullptr);
  EXPECT_EQ(walk->loop, 1);
  // The right foot's position differs between three keyframes of the cycle.
  const auto a = Position(walk->keyframes[0].nodes[16]), b = Position(walk->keyframes[2].nodes[16]),
             c = Position(walk->keyframes[4].nodes[16]);
  EXPECT_GT(std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]), 10);
  EXPECT_GT(std::hypot(b[0] - c[0], b[1] - c[1], b[2] - c[2]), 10);
  // The bind pose is no keyframe of the walk, but the root stays near the floor.
  EXPECT_NEAR(Position(walk->keyframes[0].nodes[0])[2], 0, 10);
}

TEST_F(CharacterFiles, AFileThatCannotBeWrittenIsNamed) {
  std::string error;
  EXPECT_FALSE(characters::write_characters((dir_ / "missing" / "folder").string(), &error));
  EXPECT_NE(error.find("vessa_textured.pmf"), std::string::npos) << error;
}

TEST(PmfFileReader, RefusesWhatDoesNotHoldTogether) {
  const pmf_file::Model m = characters::build_character(characters::kKeeper);
  const std::vector<uint8_t> good = pmf_file::write_model(m);
  pmf_file::Model back;
  std::string error;
  ASSERT_TRUE(pmf_file::read_model(good, &back, &error)) << error;
  EXPECT_EQ(back.clips.size(), m.clips.size());
  EXPECT_EQ(back.parts[1].mesh, m.parts[1].mesh);
  struct Case {
    const char* what;
    std::size_t keep;  // bytes kept (0: all)
    std::size_t at;    // a byte to change (0: none)
    uint8_t value;
    const char* message;
  };
  const Case cases[] = {
      {"header", 0, 3, 'x', "header"},
      {"truncated", good.size() - 5, 0, 0, "runs past the end"},
      {"offset past the end", 0, 41, 0x7F, "offset past the end"},
      {"trailing bytes", good.size() + 3, 0, 0, "after the animation section"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    if (c.keep) bad.resize(c.keep);
    if (c.at) bad[c.at] = c.value;
    EXPECT_FALSE(pmf_file::read_model(bad, &back, &error)) << c.what;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
  }
}

}  // namespace

// The keeper is watched from about 194 units, near the end of the fog to
// black (32 to 200), where a lit colour keeps under 4% of itself: its face
// and hands must light themselves (palette alpha below 1) to be seen, bright
// enough to stand out of a dark frame. No other character glows, and the
// keeper's coat stays dark.
TEST_F(CharacterFiles, OnlyTheKeepersSkinLightsItself) {
  for (int i = 0; i < characters::kCharacterCount; ++i) {
    const pmf_file::Model m = characters::build_character(static_cast<Character>(i));
    const pmf_file::Texture& t = m.textures.at(0);
    for (int y = 0; y < t.height; ++y)
      for (int x = 0; x < t.width; ++x) {
        const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
        // The palette's 4-texel cells repeat its eight colours; colour 0 is
        // the skin.
        const bool skin = ((y / 4) * 4 + x / 4) % 8 == 0;
        if (i != characters::kKeeper || !skin) {
          EXPECT_EQ(p[3], 255) << characters::kFiles[i].file << " texel " << x << "," << y;
          continue;
        }
        const double glow = 1 - p[3] / 255.0;
        const double luma = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) / 255.0;
        EXPECT_GE(glow * luma, 0.3) << "texel " << x << "," << y;
      }
  }
}
