// The byte walk of the older model files: a whole file is read, any file
// cut short or whose counts run past its bytes is refused with a reason, and
// the version rules of the oldest files hold.
#include <gtest/gtest.h>

#include <functional>

#include "game/model/old_model_layout.h"
#include "old_model_fixtures.h"

namespace {

using oldmodel::Verdict;

uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

oldmodel::ScanResult V10(const std::vector<uint8_t>& b, oldmodel::Model* out = nullptr) {
  oldmodel::Model scratch;
  return oldmodel::ScanV10(b.data(), static_cast<int64_t>(b.size()), 1, out ? out : &scratch);
}
oldmodel::ScanResult V7(const std::vector<uint8_t>& b, oldmodel::Model* out = nullptr) {
  oldmodel::Model scratch;
  return oldmodel::ScanV7(b.data(), static_cast<int64_t>(b.size()), 1, out ? out : &scratch);
}

TEST(OldModelScan, WholeFilesOfBothVersionsAreRead) {
  const pmf_file::Model source = oldfix::SampleModel();
  const std::vector<uint8_t> v10 = oldfix::WriteV10(source);
  oldmodel::Model m;
  ASSERT_EQ(V10(v10, &m).verdict, Verdict::kRead);
  EXPECT_EQ(m.textures.size(), 1u);
  EXPECT_EQ(m.textures[0].name, "skin");
  ASSERT_EQ(m.parts.size(), 2u);
  EXPECT_EQ(m.parts[0].size, 132);
  EXPECT_EQ(m.parts[1].texture, "wood");
  ASSERT_EQ(m.nodes.size(), 4u);
  EXPECT_EQ(m.nodes[2].parent, 1);
  EXPECT_TRUE(m.nodes[3].hasVector);
  EXPECT_FALSE(m.nodes[1].hasVector);
  ASSERT_EQ(m.clips.size(), 1u);
  EXPECT_EQ(m.clips[0].keyframes.size(), 2u);
  EXPECT_EQ(m.end, static_cast<int64_t>(v10.size()));

  oldfix::V7Options o;
  o.version = 8;
  o.standardFormat = true;
  o.subRigs = {{0, 1}, {2}};
  o.subRigIndex = {1, 0};
  const std::vector<uint8_t> v8 = oldfix::WriteV7(source, o);
  ASSERT_EQ(V7(v8, &m).verdict, Verdict::kRead);
  EXPECT_TRUE(m.version8);
  EXPECT_TRUE(m.standardFormat);
  EXPECT_EQ(m.parts[0].subRig, 1);
  ASSERT_EQ(m.subRigs.size(), 2u);
  EXPECT_EQ(m.subRigs[0], (std::vector<uint8_t>{0, 1}));
  EXPECT_TRUE(m.hasExtraNodeData);
  EXPECT_EQ(m.nodes[3].locked, 1);
  EXPECT_FLOAT_EQ(m.nodes[3].vector[1], 1);
  ASSERT_TRUE(m.hasSettings);
  EXPECT_FLOAT_EQ(m.settings[0].playTime, 500);
  EXPECT_EQ(m.end, static_cast<int64_t>(v8.size()));
  // A header of the other version is not this reader's.
  EXPECT_EQ(V7(v10).verdict, Verdict::kOtherFormat);
  EXPECT_EQ(V10(v8).verdict, Verdict::kOtherFormat);
}

TEST(OldModelScan, EveryCutOfAFileIsRefused) {
  const pmf_file::Model source = oldfix::SampleModel();
  const std::vector<uint8_t> v10 = oldfix::WriteV10(source);
  const std::vector<uint8_t> v7 = oldfix::WriteV7(source);
  for (size_t n = 0; n < v10.size(); ++n) {
    const std::vector<uint8_t> cut(v10.begin(), v10.begin() + static_cast<long>(n));
    EXPECT_NE(V10(cut).verdict, Verdict::kRead) << n;
  }
  for (size_t n = 0; n < v7.size(); ++n) {
    const std::vector<uint8_t> cut(v7.begin(), v7.begin() + static_cast<long>(n));
    EXPECT_NE(V7(cut).verdict, Verdict::kRead) << n;
  }
}

struct Damage {
  const char* what;
  std::function<void(std::vector<uint8_t>&)> apply;
  const char* fault;
};

TEST(OldModelScan, DamagedVersion10Files) {
  const std::vector<uint8_t> good = oldfix::WriteV10(oldfix::SampleModel());
  const size_t textures = U32At(good, 26), parts = U32At(good, 34), rig = U32At(good, 38),
               clips = U32At(good, 42);
  const size_t node = 64 + 3 + 12;
  const size_t keyCount = clips + 1 + 5 + 1 + 4 + 1 + 1;  // count, "wave\0", loop, time, two bytes
  const Damage cases[] = {
      {"texture section offset past the end", [&](auto& b) { Put32(b, 26, uint32_t(b.size()) + 1); },
       "the texture section lies past the end of the file"},
      {"texture count past the end", [&](auto& b) { b[textures] = 200; },
       "a texture's pixels run past the end of the file"},
      {"huge texture",
       [&](auto& b) { b[textures + 6] = b[textures + 7] = b[textures + 8] = b[textures + 9] = 0xFF; },
       "a texture's pixels run past the end of the file"},
      {"part size past the end", [&](auto& b) { Put32(b, parts + 1, 0x7FFFFFFF); },
       "a part's mesh runs past the end of the file"},
      {"node count past the end", [&](auto& b) { b[rig] = 255; }, "a node's matrix is cut short"},
      {"node names itself", [&](auto& b) { b[rig + 1 + node + 64] = 1; },
       "a node names a parent that is not a node before it"},
      {"two nodes name each other", [&](auto& b) { b[rig + 1 + node + 64] = 2; },
       "a node names a parent that is not a node before it"},
      {"root with a parent", [&](auto& b) { b[rig + 1 + 64] = 3; },
       "a node names a parent that is not a node before it"},
      {"keyframe count past the end", [&](auto& b) { Put32(b, keyCount, 0xFFFFFFFF); },
       "an animation's keyframes run past the end of the file"},
      {"clip name without its end",
       [&](auto& b) {
         b.resize(clips + 4);
         b[clips] = 1;
         b[clips + 1] = 'w';
       },
       "an animation name runs past the end of the file"},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    const oldmodel::ScanResult r = V10(bytes);
    EXPECT_EQ(r.verdict, Verdict::kDamaged) << d.what;
    EXPECT_EQ(r.fault, d.fault) << d.what;
  }
}

TEST(OldModelScan, DamagedVersion7Files) {
  const pmf_file::Model source = oldfix::SampleModel();
  const std::vector<uint8_t> good = oldfix::WriteV7(source);
  const size_t positions = 18 + 4;
  const size_t parts = U32At(good, positions + 8), rig = U32At(good, positions + 20),
               clips = U32At(good, positions + 24);
  const size_t extra = rig + 1 + 4 * 34;                 // the marker after the node records
  const size_t firstSkip = parts + 4 + 132 + 8 + 5 + 1;  // size, mesh, "Default", "skin", visibility
  const Damage cases[] = {
      {"part section past the end", [&](auto& b) { Put32(b, positions + 8, uint32_t(b.size()) + 9); },
       "the part section lies past the end of the file"},
      {"skipped entries past the end", [&](auto& b) { Put32(b, firstSkip, 0x40000000); },
       "a part's first skipped block runs past the end of the file"},
      {"node names a later node", [&](auto& b) { b[rig + 1 + 34 + 32] = 3; },
       "a node names a parent that is not a node before it"},
      {"extra records larger than the file", [&](auto& b) { b[extra + 1] = 255; },
       "the extra node records run past the end of the file"},
      {"animation count past the end", [&](auto& b) { b[clips] = 40; },
       "an animation name runs past the end of the file"},
      {"settings cut short", [&](auto& b) { b.erase(b.end() - 2, b.end()); },
       "the animation settings are cut short"},
  };
  for (const Damage& d : cases) {
    std::vector<uint8_t> bytes = good;
    d.apply(bytes);
    const oldmodel::ScanResult r = V7(bytes);
    EXPECT_EQ(r.verdict, Verdict::kDamaged) << d.what;
    EXPECT_EQ(r.fault, d.fault) << d.what;
  }
  // A record size below 13 carries the locked flag alone.
  oldfix::V7Options small;
  small.recordSize = 1;
  oldmodel::Model m;
  ASSERT_EQ(V7(oldfix::WriteV7(source, small), &m).verdict, Verdict::kRead);
  EXPECT_EQ(m.nodes[3].locked, 1);
  EXPECT_FALSE(m.nodes[3].hasVector);
}

TEST(OldModelScan, VersionsOfTheOldestFiles) {
  const pmf_file::Model source = oldfix::SampleModel();
  const struct {
    float version;
    uint8_t flag;
    Verdict verdict;
  } cases[] = {
      {9, 0, Verdict::kNewer},       {8.5f, 0, Verdict::kNewer}, {5, 0, Verdict::kUnsupported},
      {6, 1, Verdict::kUnsupported}, {6, 0, Verdict::kRead},     {7, 0, Verdict::kRead},
      {8, 0, Verdict::kRead},
  };
  for (const auto& c : cases) {
    oldfix::V7Options o;
    o.version = c.version;
    o.version6Flag = c.flag;
    oldmodel::Model m;
    EXPECT_EQ(V7(oldfix::WriteV7(source, o), &m).verdict, c.verdict) << c.version << " " << int(c.flag);
    if (c.verdict == Verdict::kRead) {
      EXPECT_EQ(m.version8, c.version == 8);
      EXPECT_EQ(m.hasSubRigs, c.version == 8);
      EXPECT_EQ(m.parts.size(), 2u);
    }
  }
}

}  // namespace
