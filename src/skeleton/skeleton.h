#pragma once
// Skeleton sprites on the runner: the hooks that connect them to sprites,
// instances and collision (installed at start-up), and the sizes of poses.
#include <cstdint>

#include "skelkit/skeleton.h"

class CInstance;
class CSprite;
class CSkeletonSprite;

void Skeleton_Install();
// Puts the skeleton builtins in the places the graphics table keeps.
void Skeleton_RegisterBuiltins();
// The collision module's skeleton hooks (part of Skeleton_Install).
void Skeleton_InstallCollision();

// The box (min x, min y, max x, max y) of every region's and mesh's world
// vertices, each bound truncated to a whole number; false when no
// attachment gave any.
bool Skeleton_GetPoseBounds(skelkit::Skeleton* skeleton, float box[4]);
// The setup pose's size (of the default skin, else the first skin that
// shows something); false when no skin shows anything.
bool SkeletonSprite_GetSize(const CSkeletonSprite* sprite, int32_t* width, int32_t* height);
// A ".json" skeleton file and its atlas into the sprite; false (and the
// sprite unchanged) when they do not load.
bool SkeletonSprite_LoadFile(CSprite* sprite, const char* path);
// The sprite becomes a skeleton sprite showing `skeleton` (which it takes),
// sized by its setup pose; its name and index stay.
void SkeletonSprite_Take(CSprite* sprite, CSkeletonSprite* skeleton);
// The sprite draws' way in: see SpriteSkeletonHooks::draw.
void SkeletonSprite_DrawSprite(CSprite* sprite, CInstance* instance, float frame, bool wrap, float x, float y,
                               float xscale, float yscale, float angle, uint32_t colour, float alpha);
