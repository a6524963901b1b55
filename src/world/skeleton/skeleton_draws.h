#pragma once
// Drawing skeleton sprites in the world: the sprite draws' way in (the
// drawing instance's own skeleton, or a pose of the sprite's), the skeleton
// draw builtins' poses, and the slots under a point. Each poses, delivers
// the user events the pose passed, then draws.
#include <cstdint>

class CInstance;
class CSprite;
class CSkeletonSprite;
struct CSkeletonInstance;

// A skeleton sprite drawn as a sprite: through the instance's skeleton when
// one is given (it is the drawing instance meanwhile), else through the
// drawing instance's or a default pose. `wrap`: the frame is wrapped into
// the animation's length first. SpriteSkeletonHooks::draw.
void SkeletonDraw_Sprite(CSprite* sprite, CInstance* instance, float frame, bool wrap, float x, float y,
                         float xscale, float yscale, float angle, uint32_t colour, float alpha);
// The animation and skin (null: the first animation, the default skin) on
// the owner's skeleton when given, else on a fresh one.
void SkeletonDraw_Animation(CSkeletonSprite* sprite, const char* animation, const char* skin, float frame,
                            float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                            float alpha, CInstance* owner);
// The frame `seconds` into the animation, on a fresh skeleton.
void SkeletonDraw_Time(CSkeletonSprite* sprite, const char* animation, const char* skin, float seconds,
                       float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                       float alpha);
// A copy of another instance's skeleton with its custom attachments.
void SkeletonDraw_Instance(CSkeletonSprite* sprite, CSkeletonInstance* source, const char* animation,
                           const char* skin, float frame, float x, float y, float xscale, float yscale,
                           float angle, uint32_t colour, float alpha);
// The bounds of the animation's pose, at the rate of `rateSprite`.
void SkeletonDraw_Collision(CSkeletonSprite* sprite, const char* animation, float frame, float x, float y,
                            float xscale, float yscale, float angle, const CSprite* rateSprite);
// The slots under a point, topmost first, into the ds_list (emptied
// first): on the instance's own skeleton (posed as the instance) when
// given, else on a fresh one.
void SkeletonDraw_FindSlots(CSkeletonSprite* sprite, CInstance* instance, const char* animation,
                            const char* skin, float frame, float x, float y, float xscale, float yscale,
                            float angle, float px, float py, int32_t list);

// Fills SpriteSkeletonHooks: the skeleton sprites' loading, freeing and
// describing, and SkeletonDraw_Sprite.
void SkeletonSprites_Install();
