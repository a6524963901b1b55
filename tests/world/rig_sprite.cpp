#include "rig_sprite.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "skeleton/skeleton_sprite.h"
#include "skelkit/json_reader.h"
#include "skelkit/rig_fixture.h"

CSkeletonSprite* SetRigSprite(int32_t index) {
  while (Sprite_SlotCount() <= index) Sprite_CreateEmpty();
  CSprite* s = Sprite_Get(index);
  auto* rig = new CSkeletonSprite();
  const std::string atlas = rig_fixture::AtlasText(), json = rig_fixture::RigJson();
  std::string error;
  rig->atlas = SkeletonAtlas(skelkit::ReadAtlas(atlas.data(), atlas.size(), "", nullptr, &error).release());
  EXPECT_TRUE(rig->atlas) << error;
  rig->json = std::make_unique<skelkit::SkeletonJson>(rig->atlas.get());
  rig->data = skelkit::ReadSkeletonJson(*rig->json, json.data(), json.size());
  EXPECT_TRUE(rig->data) << rig->json->error;
  s->type = SPRITE_TYPE_SKELETON;
  s->skeleton = rig;
  s->playbackSpeed = 30;
  s->playbackSpeedType = 0;
  return rig;
}

void ResetRigSprite(int32_t index) {
  CSprite* s = Sprite_Get(index);
  if (!s) return;
  delete s->skeleton;
  s->skeleton = nullptr;
  s->type = SPRITE_TYPE_BITMAP;
}
