// The per-step image animation of an instance.
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/sequence_link.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kAnimationEnd = 7;

}  // namespace

void CInstance::AdvanceImageIndex() {
  SpriteInfo sprite;
  bool hasSprite = Sprite_GetInfo(sprite_index, &sprite);
  if (hasSprite && Runner_Globals().majorVersion >= 2) {
    auto advance = Sequence_Link().advanceInstance;
    if (advance && advance(this, sprite)) return;
    if (!sprite.speedPerSecond) {
      image_index += image_speed * sprite.playbackSpeed;
    } else {
      double fps = GameClock_GetFPS(&Runner_Globals().clock);
      if (fps != 0) image_index += static_cast<float>(sprite.playbackSpeed / fps * image_speed);
    }
  } else {
    image_index += image_speed;
  }
  // Without a sprite there are no images to wrap over (and no animation to
  // end on every step).
  if (!hasSprite || sprite.frameCount <= 0) return;
  auto count = static_cast<float>(sprite.frameCount);
  bool wrapped = false;
  if (image_index >= count) {
    image_index -= count;
    wrapped = true;
  } else if (image_index < 0) {
    image_index += count;
    wrapped = true;
  }
  if (wrapped) PerformEvent(this, this, object_index, EV_OTHER, kAnimationEnd);
}

void CInstance::SetSequencePosition(float position, bool jump) {
  seqHeadPrevious = seqHeadPosition;
  seqHeadPosition = position;
  auto apply = Sequence_Link().applyInstancePosition;
  if (apply && apply(this, jump)) PerformEvent(this, this, object_index, EV_OTHER, kAnimationEnd);
}
