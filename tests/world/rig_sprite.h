#pragma once
// Skeleton sprites for the instance and collision tests: the kit tests'
// small rig as the skeleton data of a sprite of the sprite table.
#include <cstdint>

class CSkeletonSprite;

// The rig on sprite `index` (made, with the slots before it, when missing),
// playing 30 frames a second; ResetRigSprite frees the data again.
CSkeletonSprite* SetRigSprite(int32_t index);
void ResetRigSprite(int32_t index);
