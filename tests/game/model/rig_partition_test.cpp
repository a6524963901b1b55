// Splitting a model's rig into sub-rigs and packing its vertices into the
// 36-byte standard layout, through the model's own methods as game code
// calls them.
#include "game/model/compatibility_packing.h"
#include "model_env.h"

namespace {

class RigPartition : public ModelTest {
 protected:
  // A model whose rig is a root and a chain of `bones` bones, so the bones
  // are met in order b0, b1, ...; its parts are the meshes given, with the
  // texture pack and visibility given.
  static RValue ChainModel(int bones, const std::vector<pmf_file::Part>& parts, std::vector<double> texPack,
                           std::vector<double> vis = {}) {
    RValue m = NewModel();
    const RValue rig = Member(m, "rig");
    Add(rig, 0, 0, 0, -1, false);
    for (int i = 1; i <= bones; ++i) Add(rig, i, 0, 0, i - 1, true);
    std::vector<double> buffers;
    for (const pmf_file::Part& p : parts) buffers.push_back(BytesBuffer(p.mesh));
    if (vis.empty()) vis.assign(parts.size(), 1);
    SetMember(m, "mBuff", Numbers(buffers));
    SetMember(m, "vBuff", CallGlobalMethod("vbuff_create_from_mbuff", {Numbers(buffers)}));
    SetMember(m, "texPack", Numbers(texPack));
    SetMember(m, "vis", Numbers(vis));
    SetMember(m, "subRigIndex", Numbers(std::vector<double>(parts.size(), 0)));
    return m;
  }
  static pmf_file::Vertex V(std::array<uint8_t, 4> bones, std::array<uint8_t, 4> weights) {
    pmf_file::Vertex v;
    for (int k = 0; k < 4; ++k) {
      v.bones[k] = bones[k];
      v.weights[k] = weights[k];
    }
    return v;
  }
  static pmf_file::Part Of(std::initializer_list<std::array<pmf_file::Vertex, 3>> triangles) {
    pmf_file::Part p;
    for (const auto& t : triangles) p.add_triangle(t[0], t[1], t[2]);
    return p;
  }
  // Bone indices and weights of vertex v of a part buffer.
  static std::array<int, 8> Influences(double buffer, int v) {
    const std::vector<uint8_t> bytes = BufferBytes(static_cast<int32_t>(buffer));
    std::array<int, 8> out{};
    for (int k = 0; k < 8; ++k) out[k] = bytes[static_cast<size_t>(v * 44 + 36 + k)];
    return out;
  }
  static std::vector<std::vector<double>> Lists(const RValue& m) {
    std::vector<std::vector<double>> out;
    const RValue subRigs = Member(m, "subRigs");
    for (int32_t i = 0; i < subRigs.array->length; ++i) out.push_back(Reals(subRigs.array->items[i]));
    return out;
  }
};

using Influence = std::array<int, 8>;

TEST_F(RigPartition, FortyBonesAtSixteenSplitPartsBySubRig) {
  const pmf_file::Vertex t0 = V({3, 4, 0, 0}, {100, 50, 0, 0}), t1 = V({20, 21, 0, 0}, {60, 60, 0, 0});
  const pmf_file::Vertex t2 = V({35, 2, 0, 0}, {200, 55, 0, 0}), t3 = V({16, 20, 0, 0}, {255, 0, 0, 0});
  const pmf_file::Part a = Of({{t0, t0, t0}, {t1, t1, t1}, {t2, t2, t2}}), b = Of({{t3, t3, t3}});
  RValue m = ChainModel(40, {a, b}, {7, 8}, {1, 0});
  const int32_t buffersBefore = LiveBuffers();
  EXPECT_EQ(Call(m, "partition_rig", {RValue(16), RValue(2)}).Kind(), VALUE_UNDEFINED);

  // Bones 0-15, 16-31 and 32-39 make the three sub-rigs; each lists the
  // bones its vertices use, the most heavily weighted first (20 before 21:
  // equal weights leave in the queue's order), weight-0 bones included.
  EXPECT_EQ(Lists(m), (std::vector<std::vector<double>>{{3, 4, 0}, {16, 20, 21, 0}, {35, 2, 0}}));
  // Part a became three parts, one per sub-rig; part b one.
  EXPECT_EQ(Reals(Member(m, "subRigIndex")), (std::vector<double>{0, 1, 2, 1}));
  EXPECT_EQ(Reals(Member(m, "texPack")), (std::vector<double>{7, 7, 7, 8}));
  EXPECT_EQ(Reals(Member(m, "vis")), (std::vector<double>{1, 1, 1, 0}));
  EXPECT_TRUE(tql::Truthy(Member(m, "partitioned")));
  const std::vector<double> parts = Reals(Member(m, "mBuff"));
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(LiveBuffers(), buffersBefore + 2) << "the two source parts are freed";
  EXPECT_EQ(Member(m, "vBuff").array->length, 4);
  // Local indices; weights scaled to 255 (100, 50 -> 170, 85; 60, 60 -> 127, 127).
  const Influence want[] = {{0, 1, 2, 2, 170, 85, 0, 0},
                            {1, 2, 3, 3, 127, 127, 0, 0},
                            {0, 1, 2, 2, 200, 55, 0, 0},
                            {0, 1, 3, 3, 255, 0, 0, 0}};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(BufferBytes(static_cast<int32_t>(parts[k])).size(), 132u);
    for (int v = 0; v < 3; ++v)
      EXPECT_EQ(Influences(parts[k], v), want[k]) << "part " << k << " vertex " << v;
  }

  // Once is all.
  Messages();
  Call(m, "partition_rig", {RValue(8), RValue(0)});
  EXPECT_EQ(Messages(), "Error in script partition_rig: Model has already been partitioned\n");
  EXPECT_EQ(Reals(Member(m, "mBuff")), parts);
}

TEST_F(RigPartition, BonesPastTheLimitLoseTheirInfluence) {
  // maxBones 2, extraBones 1: b0 b1 | b2 b3 | b4, each list at most 3 bones.
  const pmf_file::Vertex first = V({0, 1, 2, 3}, {100, 50, 40, 30});
  const pmf_file::Vertex stray = V({3, 0, 0, 0}, {90, 0, 0, 0});  // its first bone is not in sub-rig 0
  RValue m = ChainModel(5, {Of({{first, stray, first}})}, {});
  Call(m, "partition_rig", {RValue(2), RValue(1)});
  EXPECT_EQ(Lists(m), (std::vector<std::vector<double>>{{0, 1, 2}, {3, 0}, {}}));
  const std::vector<double> parts = Reals(Member(m, "mBuff"));
  ASSERT_EQ(parts.size(), 1u);
  // b3 is beyond the limit: index 0, weight 0, the rest scaled by 255 / 190.
  EXPECT_EQ(Influences(parts[0], 0), (Influence{0, 1, 2, 0, 134, 67, 53, 0}));
  // A first bone missing from the list takes the last first bone found
  // in the triangle and keeps its weight (90 / (90 / 255) falls just short
  // of 255 in doubles and is cut to 254).
  EXPECT_EQ(Influences(parts[0], 1), (Influence{0, 0, 0, 0, 254, 0, 0, 0}));
  // A model without textures gives its new parts none.
  EXPECT_EQ(Reals(Member(m, "texPack")), (std::vector<double>{-1}));
}

TEST_F(RigPartition, ARigThatFitsIsLeftAlone) {
  const pmf_file::Vertex v = V({7, 0, 0, 0}, {255, 0, 0, 0});
  RValue m = ChainModel(8, {Of({{v, v, v}})}, {3});
  const std::vector<double> before = Reals(Member(m, "mBuff"));
  EXPECT_EQ(Call(m, "partition_rig", {RValue(8), RValue(0)}).real, -1);
  EXPECT_EQ(Reals(Member(m, "mBuff")), before);
  EXPECT_FALSE(tql::Truthy(Member(m, "partitioned")));
  // Nine bones need two sub-rigs.
  RValue nine = ChainModel(9, {Of({{v, v, v}})}, {3});
  Call(nine, "partition_rig", {RValue(8), RValue(0)});
  EXPECT_EQ(Member(nine, "subRigs").array->length, 2);
}

TEST(CompatibilityPacking, InfluencesPackIntoOneByte) {
  const struct {
    uint8_t bone, weight, packed;
  } cases[] = {
      {2, 255, 242}, {5, 128, 133},                 // 128 * 15 / 255 = 7.53 rounds to 8
      {0, 0, 0},     {4, 8, 4},                     // 0.47 rounds to 0
      {4, 9, 20},    {15, 255, 255}, {16, 255, 0},  // an index of 16 spills into the weight and past the byte
  };
  for (const auto& c : cases)
    EXPECT_EQ(Compatibility_PackInfluence(c.bone, c.weight), c.packed) << int(c.bone);
  EXPECT_EQ(Compatibility_PackedSize(5 * 44), 5 * 36);
}

TEST_F(RigPartition, CompatibilityPartitionsThenPacksEveryVertex) {
  const pmf_file::Vertex t0 = V({3, 4, 0, 0}, {100, 50, 0, 0}), t1 = V({20, 21, 0, 0}, {60, 60, 0, 0});
  // The clamps show in the sub-rigs made: maxBones to 1..16, extraBones to
  // 0..16 - maxBones.
  const struct {
    double maxBones, extraBones;
    int32_t subRigs;
  } clamps[] = {{0, 5, 40}, {20, 3, 3}, {10, 10, 4}};
  for (const auto& c : clamps) {
    RValue m = ChainModel(40, {Of({{t0, t0, t0}, {t1, t1, t1}})}, {7});
    Call(m, "enable_compatibility", {RValue(c.maxBones), RValue(c.extraBones)});
    EXPECT_EQ(Member(m, "subRigs").array->length, c.subRigs) << c.maxBones;
    for (const auto& list : Lists(m)) EXPECT_LE(list.size(), 16u);
  }

  RValue m = ChainModel(40, {Of({{t0, t0, t0}, {t1, t1, t1}})}, {7});
  Call(m, "enable_compatibility", {RValue(16), RValue(0)});
  EXPECT_TRUE(tql::Truthy(Member(m, "compatibility")));
  const std::vector<double> parts = Reals(Member(m, "mBuff"));
  ASSERT_EQ(parts.size(), 2u);
  const std::vector<uint8_t> packed = BufferBytes(static_cast<int32_t>(parts[1]));
  ASSERT_EQ(packed.size(), 3u * 36);
  // Local bones 0, 1, 2, 2 (list 20, 21, 0) with weights 127, 127, 0, 0:
  // 0 + 16 * 7, 1 + 16 * 7, 2, 2.
  EXPECT_EQ(std::vector<uint8_t>(packed.begin() + 32, packed.begin() + 36),
            (std::vector<uint8_t>{112, 113, 2, 2}));
  const VertexBuffer* vb = VertexBuffer_Get(static_cast<int32_t>(Member(m, "vBuff").array->items[1].real));
  ASSERT_NE(vb, nullptr);
  EXPECT_EQ(vb->dataFormat, static_cast<int32_t>(GlobalValue("mBuffStdFormat")->real));

  Messages();
  Call(m, "enable_compatibility", {RValue(16), RValue(0)});
  EXPECT_EQ(Messages(), "Error: Cannot modify compatibility model\n");
  EXPECT_EQ(Reals(Member(m, "mBuff")), parts);
  Call(m, "partition_rig", {RValue(4), RValue(0)});
  EXPECT_EQ(Messages(), "Error: Cannot modify compatibility model\n");

  // A rig that fits one sub-rig keeps its indices and stays unpartitioned.
  const pmf_file::Vertex v = V({5, 2, 0, 0}, {255, 0, 0, 0});
  RValue small = ChainModel(8, {Of({{v, v, v}})}, {});
  Call(small, "enable_compatibility", {RValue(16), RValue(0)});
  EXPECT_FALSE(tql::Truthy(Member(small, "partitioned")));
  const std::vector<uint8_t> bytes =
      BufferBytes(static_cast<int32_t>(Member(small, "mBuff").array->items[0].real));
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 32, bytes.begin() + 36),
            (std::vector<uint8_t>{245, 2, 0, 0}));
}

}  // namespace
