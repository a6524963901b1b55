#pragma once
// Skeleton sprites written into a sprite chunk by the data-file writer from
// the kit tests' rig, loaded through the sprite table with the sprites'
// skeleton interface filled.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "skeleton/skeleton.h"
#include "skeleton/skeleton_instance.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/rig_fixture.h"
#include "sprite_fixture.h"
#include "tests/core/object_env.h"
#include "world/collision/skeleton_collision.h"
#include "world/skeleton/skeleton_builtins.h"
#include "world/skeleton/skeleton_draws.h"
#include "world/skeleton/skeleton_poses.h"

namespace skeletontest {

// Two 64 x 64 page entries on texture pages 7 and 9.
inline const std::vector<datafile::TexturePageEntry> kPageEntries = {{0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 7},
                                                                     {0, 0, 64, 64, 0, 0, 64, 64, 64, 64, 9}};

inline datafile::SpriteDef SkeletonDef(int32_t blockVersion = 3, const std::string& atlas = "") {
  datafile::SpriteDef d;
  d.name = "spr_rig";
  d.version = 3;
  d.type = 2;
  d.speed = 30;
  datafile::SpriteDef::SkeletonBlock k;
  k.version = blockVersion;
  k.rig = rig_fixture::RigJson();
  k.atlas = atlas.empty() ? rig_fixture::AtlasText() + "page second.png 32 32\n" : atlas;
  k.pages = {{64, 64}, {32, 32}};
  d.skeleton = k;
  return d;
}

inline spritetest::SpriteImage WriteSkeletonSprite(const datafile::SpriteDef& def) {
  return spritetest::WriteSprites(kPageEntries, {def}, true, {{0, 1}});
}

class SkeletonTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    SkeletonSprites_Install();
  }
  void TearDown() override { Sprite_ResetTable(); }

  // The rig as sprite 0; the sprite, or null.
  CSprite* LoadRig(const datafile::SpriteDef& def = SkeletonDef()) {
    image_ = WriteSkeletonSprite(def);
    std::string error;
    EXPECT_TRUE(image_.Load(2, &error)) << error;
    return Sprite_Get(0);
  }

  spritetest::SpriteImage image_;
};

}  // namespace skeletontest
