// World transforms, attachment geometry and skins of posed skeletons.
#include <gtest/gtest.h>

#include <cmath>

#include "rig_fixture.h"
#include "skelkit/attachments.h"
#include "skelkit/skeleton.h"
#include "skelkit/skin.h"

namespace {

using skelkit::Bone;
using skelkit::Skeleton;

struct YDownScope {
  explicit YDownScope(bool on) { skelkit::SetYDown(on); }
  ~YDownScope() { skelkit::SetYDown(false); }
};

void ExpectWorld(const Bone& b, float a, float bb, float c, float d, float x, float y) {
  const float kEps = 1e-4f;
  EXPECT_NEAR(b.a, a, kEps) << b.data->name;
  EXPECT_NEAR(b.b, bb, kEps) << b.data->name;
  EXPECT_NEAR(b.c, c, kEps) << b.data->name;
  EXPECT_NEAR(b.d, d, kEps) << b.data->name;
  EXPECT_NEAR(b.worldX, x, kEps) << b.data->name;
  EXPECT_NEAR(b.worldY, y, kEps) << b.data->name;
}

// root: turned 90, scaled (2, 1). mid: 10 along root, scale (1, sqrt 2) with
// a y shear of 45 (its y axis leans to (-1, 1)). tip: 5 along mid, turned 90,
// not inheriting rotation.
std::unique_ptr<skelkit::SkeletonData> Chain() {
  auto data = std::make_unique<skelkit::SkeletonData>();
  auto add = [&](const char* name, int parent) {
    auto b = std::make_unique<skelkit::BoneData>();
    b->index = int(data->bones.size());
    b->name = name;
    b->parent = parent < 0 ? nullptr : data->bones[size_t(parent)].get();
    data->bones.push_back(std::move(b));
    return data->bones.back().get();
  };
  skelkit::BoneData* root = add("root", -1);
  root->rotation = 90, root->scaleX = 2;
  skelkit::BoneData* mid = add("mid", 0);
  mid->x = 10, mid->scaleY = std::sqrt(2.0f), mid->shearY = 45;
  skelkit::BoneData* tip = add("tip", 1);
  tip->x = 5, tip->rotation = 90, tip->inheritRotation = false;
  return data;
}

TEST(SkelkitPose, ChainWorldTransformYUpAndDown) {
  auto data = Chain();
  const float r5 = std::sqrt(5.0f);
  {
    YDownScope up(false);
    Skeleton s(data.get());
    s.x = 100, s.y = 50;
    s.UpdateWorldTransform();
    ExpectWorld(s.bones[0], 0, -1, 2, 0, 100, 50);
    ExpectWorld(s.bones[1], 0, -1, 2, -2, 100, 70);
    // The tip keeps the parent's axis lengths (2 and sqrt 5) but not its turn.
    ExpectWorld(s.bones[2], 0, -2, r5, 0, 100, 80);
    EXPECT_NEAR(s.bones[1].WorldRotationX(), 90, 1e-4);
    EXPECT_NEAR(s.bones[2].WorldRotationX(), 90, 1e-4);
    EXPECT_NEAR(s.bones[1].WorldScaleX(), 2, 1e-4);
    EXPECT_NEAR(s.bones[1].WorldScaleY(), r5, 1e-4);
    float lx = 0, ly = 0;
    s.bones[1].WorldToLocal(s.bones[2].worldX, s.bones[2].worldY, &lx, &ly);
    EXPECT_NEAR(lx, 5, 1e-4);
    EXPECT_NEAR(ly, 0, 1e-4);
  }
  {
    YDownScope down(true);
    Skeleton s(data.get());
    s.x = 100, s.y = 50;
    s.UpdateWorldTransform();
    ExpectWorld(s.bones[0], 0, -1, -2, 0, 100, 50);
    ExpectWorld(s.bones[1], 0, -1, -2, 2, 100, 30);
    ExpectWorld(s.bones[2], 0, -2, -r5, 0, 100, 20);
    // On a y-down screen the root's x axis points up: -90 degrees.
    EXPECT_NEAR(s.bones[0].WorldRotationX(), -90, 1e-4);
  }
}

TEST(SkelkitPose, RegionCornersAndTextureCoordinates) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  YDownScope down(true);
  Skeleton s(rig.data.get());
  s.x = 100, s.y = 50;
  s.UpdateWorldTransform();
  // head: 16 x 16 on the head joint at (0, 60) above the root: y down puts
  // it at 50 - 60.
  skelkit::Slot* head = s.FindSlot("head");
  ASSERT_TRUE(head && head->attachment);
  auto* region = static_cast<skelkit::RegionAttachment*>(head->attachment);
  float corners[8];
  region->ComputeWorldVertices(*head->bone, corners, 0, 2);
  const float expected[8] = {92, -2, 92, -18, 108, -18, 108, -2};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(corners[i], expected[i], 1e-4) << i;
  const float uvs[8] = {0, 0.25f, 0, 0, 0.25f, 0, 0.25f, 0.25f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(region->uvs[i], uvs[i]) << i;
  // body is stored turned in the page (32 x 16 at 16, 0): its image's left
  // edge runs along the stored rectangle's top.
  auto* body = static_cast<skelkit::RegionAttachment*>(s.FindSlot("body")->attachment);
  const float turned[8] = {0.25f, 0, 0.75f, 0, 0.75f, 0.25f, 0.25f, 0.25f};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(body->uvs[i], turned[i]) << i;
}

TEST(SkelkitPose, WeightedMeshVertices) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  YDownScope up(false);
  Skeleton s(rig.data.get());
  s.FindBone("torso")->rotation = 90;
  s.UpdateWorldTransform();
  skelkit::Slot* cape = s.FindSlot("cape");
  auto* mesh = static_cast<skelkit::MeshAttachment*>(cape->attachment);
  ASSERT_EQ(mesh->worldVerticesLength, 8);
  float v[8];
  mesh->ComputeWorldVertices(*cape, 0, 8, v, 0, 2);
  // hip at (0, 10), torso at (0, 30) turned 90: its (10, 0) is (0, 40).
  const float expected[8] = {-10, 10, 10, 10, 5, 35, 0, 20};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(v[i], expected[i], 1e-4) << i;
  // Part of the list, from vertex 2, into a stride of 4.
  float part[8] = {};
  mesh->ComputeWorldVertices(*cape, 4, 4, part, 1, 4);
  EXPECT_NEAR(part[1], 5, 1e-4);
  EXPECT_NEAR(part[2], 35, 1e-4);
  EXPECT_NEAR(part[5], 0, 1e-4);
  EXPECT_NEAR(part[6], 20, 1e-4);
  EXPECT_EQ(mesh->triangles.size(), 6u);
  EXPECT_FLOAT_EQ(mesh->uvs[0], 0);  // cape fills 0..0.5 of the page
  EXPECT_FLOAT_EQ(mesh->uvs[1], 1.0f);
}

TEST(SkelkitPose, SkinSwitchRule) {
  auto rig = rig_fixture::LoadSmall();
  ASSERT_TRUE(rig.data) << rig.error;
  Skeleton s(rig.data.get());
  skelkit::Skin* base = rig.data->FindSkin("default");
  skelkit::Skin* alt = rig.data->FindSkin("alt");
  skelkit::Slot* head = s.FindSlot("head");
  skelkit::Slot* body = s.FindSlot("body");
  // No skin worn: the default skin answers.
  EXPECT_EQ(s.skin, nullptr);
  EXPECT_EQ(head->attachment, base->GetAttachment(head->data->index, "head"));

  // From no skin: slots with a setup name take the new skin's piece of that
  // name when it has one, and keep theirs otherwise.
  ASSERT_TRUE(s.SetSkinByName("alt"));
  EXPECT_EQ(head->attachment, alt->GetAttachment(head->data->index, "head"));
  EXPECT_EQ(body->attachment, base->GetAttachment(body->data->index, "body"));

  // From a worn skin: slots showing its pieces switch by name.
  ASSERT_TRUE(s.SetSkinByName("default"));
  EXPECT_EQ(head->attachment, base->GetAttachment(head->data->index, "head"));

  // A slot showing something the old skin did not give keeps it.
  head->attachment = nullptr;
  s.SetSkin(alt);
  EXPECT_EQ(head->attachment, nullptr);

  EXPECT_FALSE(s.SetSkinByName("no such outfit"));
  EXPECT_EQ(s.skin, alt);
  s.SetSkin(nullptr);
  EXPECT_EQ(s.skin, nullptr);
  EXPECT_EQ(body->attachment, base->GetAttachment(body->data->index, "body"));

  // A combined skin holds the same pieces; the worn skin wins over the default.
  skelkit::Skin combined("combined");
  combined.AddSkin(*base);
  combined.AddSkin(*alt);
  EXPECT_EQ(combined.GetAttachment(head->data->index, "head"), alt->GetAttachment(head->data->index, "head"));
  EXPECT_EQ(combined.Entries().size(), base->Entries().size());
  s.SetSkin(&combined);
  EXPECT_EQ(s.GetAttachment(head->data->index, "head"), alt->GetAttachment(head->data->index, "head"));
  s.SetSlotsToSetupPose();
  EXPECT_EQ(head->attachment, alt->GetAttachment(head->data->index, "head"));
}

}  // namespace
