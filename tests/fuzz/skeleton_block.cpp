// The skeleton block of a sprite entry from any bytes (from the skeleton
// version word on), for a sprite with two page entries: checked against the
// block, unscrambled into copies and read. A block that loads is asked for
// its pages; one that does not must leave no skeleton behind.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "draw/sprites/sprite.h"
#include "skeleton/skeleton_sprite.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static TPageEntry entries[2] = {};
  CSprite sprite;
  sprite.tpes = {&entries[0], &entries[1]};
  std::string error;
  if (SkeletonSprite_LoadBlock(&sprite, data, 0, size, &error)) {
    if (!sprite.skeleton || !sprite.skeleton->IsLoaded()) std::abort();
    sprite.skeleton->GetAtlasPageTexture(sprite.skeleton->GetAtlasPageCount());
    delete sprite.skeleton;
  } else if (sprite.skeleton || error.empty()) {
    std::abort();
  }
  sprite.skeleton = nullptr;
  return 0;
}
