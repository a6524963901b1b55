#pragma once
// Skeleton sprites on the runner: what sprites ask of them (loading,
// freeing, describing; see SpriteSkeletonHooks), and the sizes of poses.
#include <cstdint>
#include <vector>

#include "skelkit/skeleton.h"

class CSprite;
class CSkeletonSprite;
struct SpriteSkeletonInfo;

// The box (min x, min y, max x, max y) of every region's and mesh's world
// vertices, each bound truncated to a whole number; false when no
// attachment gave any.
bool Skeleton_GetPoseBounds(skelkit::Skeleton* skeleton, float box[4]);
// A ".json" skeleton file and its atlas into the sprite; false (and the
// sprite unchanged) when they do not load.
bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path);
// The sprite becomes a skeleton sprite showing `skeleton` (which it takes),
// sized by its setup pose; its name and index stay.
void SkeletonSprite_Take(CSprite* sprite, CSkeletonSprite* skeleton);
// What a sprite lets go of with its skeleton.
void SkeletonSprite_Destroy(CSkeletonSprite* skeleton);
// What sprite_get_info shows of the skeleton, and each atlas page's
// texture id (-1 for a page without one).
void SkeletonSprite_Describe(const CSkeletonSprite* skeleton, SpriteSkeletonInfo* out);
std::vector<int32_t> SkeletonSprite_PageTextures(const CSkeletonSprite* skeleton);
