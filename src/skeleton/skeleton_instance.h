#pragma once
// The animation state of one skeleton: the posed skeleton, its tracks and
// mixes, its skin, the custom attachments cut from sprites, and the
// bookkeeping that turns the runner's frame numbers into animation time.
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skelkit/atlas.h"
#include "skelkit/attachments.h"
#include "skelkit/bounds.h"
#include "skelkit/skeleton.h"
#include "skelkit/tracks.h"

class CInstance;
class CSkeletonSkin;
class CSkeletonSprite;
class CSprite;

// The skeleton sprite's playback rate in frames a second, or the game
// clock's when the sprite plays in frames per game frame (or is none).
double Skeleton_SpriteFrameRate(const CSprite* sprite);
// In game-speed mode the game clock's rate, else the room's speed (30
// without a room).
double Skeleton_TrackFrameRate();

struct CSkeletonInstance {
  explicit CSkeletonInstance(const CSkeletonSprite* sprite);
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  void Init(skelkit::SkeletonData* data);
  // This (fresh) instance becomes a copy of the source's animation, skin,
  // custom attachments, shown attachments, mixes and pose.
  void CopyFrom(const CSkeletonInstance& source);

  // Tracks. A null name takes the data's first animation (track 0 only).
  // True when the new animation mixes in from the old one.
  bool SetAnimation(const char* name, bool loop, CInstance* instance);
  bool SetAnimationOnTrack(const char* name, int32_t track, bool loop, CInstance* instance);
  void SetMix(const char* from, const char* to, float seconds);
  void ClearTrack(int32_t track);
  std::string GetTrackAnimationName(int32_t track) const;
  bool IsTrackFinished(int32_t track) const;
  bool IsTrackLooping(int32_t track) const;
  float GetTrackFrameCount(const CSprite* sprite, int32_t track) const;
  float GetTrackFrame(int32_t track) const;
  void SetTrackFrame(int32_t track, float frame);
  float GetAnimationDuration(const char* name) const;
  int32_t GetAnimationFrames(const char* name) const;
  // Frames at the track rate of every key of the event in the animation;
  // false with a warning on the debug console when there are none.
  bool GetEventFrames(const char* animation, const char* event, std::vector<float>* frames) const;

  // Pose (skeleton_pose.cpp).
  bool UpdatePose(float frame, float x, float y, float xscale, float yscale, float angle, CInstance* instance,
                  const CSprite* sprite);
  void UpdateWorldAndBounds();
  bool GetBoundsMinMax(float* minX, float* minY, float* maxX, float* maxY);
  int32_t GetBoundingBoxCount();
  bool GetBoundingBox(int32_t index, std::string* name, int32_t* points, std::vector<float>* vertices);

  // Collision through the bounding-box polygons (skeleton_collision.cpp).
  // Each test first poses the skeleton (no instance, no sprite). Boxes and
  // rectangles are left, top, right, bottom.
  bool ComputeBoundingBox(float box[4], float frame, float x, float y, float xs, float ys, float angle);
  bool CollidePoint(float frame, float x, float y, float xs, float ys, float angle, float px, float py);
  bool CollideLine(float frame, float x, float y, float xs, float ys, float angle, float x1, float y1, float x2,
                   float y2);
  bool CollideRectangle(float frame, float x, float y, float xs, float ys, float angle, float x1, float y1,
                        float x2, float y2);
  bool CollideEllipse(float frame, float x, float y, float xs, float ys, float angle, const float rect[4]);
  bool CollideSkeleton(float frame, float x, float y, float xs, float ys, float angle, CSkeletonInstance* other,
                       float oframe, float ox, float oy, float oxs, float oys, float oangle);
  bool CollideMask(float frame, float x, float y, float xs, float ys, float angle, const CSprite* other,
                   const float box[4], float oframe, float ox, float oy, float oxs, float oys, float oangle);

  // Bones and slots as data structures (skeleton_maps.cpp). Maps and lists
  // are ds indices; false (or the defaults) for missing bones, slots, maps.
  void ListSlotMaps(int32_t list) const;
  bool GetBoneData(const char* bone, int32_t map);
  bool SetBoneData(const char* bone, int32_t map);
  bool GetBoneState(CInstance* instance, const char* bone, int32_t map);
  bool SetBoneState(CInstance* instance, const char* bone, int32_t map);
  float GetSlotAlpha(const char* slot) const;
  uint32_t GetSlotColour(const char* slot) const;
  void SetSlotAlpha(const char* slot, float alpha);
  void SetSlotColour(const char* slot, uint32_t colour);

  // Skins and custom attachments (skeleton_skin.cpp).
  CSkeletonSkin* CreateSkin(const char* name, const char* const* skins, int32_t count);
  void SetSkinStruct(CSkeletonSkin* skin);
  void SetSkinByName(const char* name);
  std::string GetSkinName() const;
  void ReleaseSkinStruct();
  void AddCustomAttachment(const char* name, const char* pageName, int32_t textureId, int32_t width, int32_t height,
                           float uLeft, float vTop, float uRight, float vBottom, float x, float y, float xscale,
                           float yscale, float rotation, const skelkit::Color& colour, bool replace);
  void AddCustomAttachmentFromSprite(const char* name, CSprite* sprite, int32_t subimage, float x, float y,
                                     float xscale, float yscale, float rotation, uint32_t colour, float alpha,
                                     bool replace);
  bool DestroyCustomAttachment(const char* name);
  void ReplaceAttachmentInSlots(const skelkit::Attachment* old, skelkit::Attachment* replacement);
  // The name when found (a skin's piece for the slot unless customOnly, or
  // a custom attachment), else null.
  const char* FindAttachment(const char* slot, const char* name, bool customOnly) const;
  void SetAttachment(const char* slot, const char* name, bool customOnly);
  std::string GetSlotAttachmentName(const char* slot) const;
  int32_t FindCustomAttachment(const char* name) const;

  float lastFrame = 0;
  int32_t lastDirection = 0;
  bool drawCollision = false;
  bool animationChanged = false;
  float lastAngle = 0;
  std::vector<std::unique_ptr<skelkit::RegionAttachment>> customAttachments;
  std::vector<std::unique_ptr<skelkit::Atlas>> customAtlases;  // parallel, one page each
  std::unique_ptr<skelkit::MixTable> stateData;
  std::unique_ptr<skelkit::Skeleton> skeleton;
  std::unique_ptr<skelkit::BoundsSet> bounds;
  skelkit::Animation* currentAnimation = nullptr;
  std::unique_ptr<skelkit::TrackSet> state;
  skelkit::SkeletonData* data = nullptr;  // the sprite's
  CSkeletonSkin* skin = nullptr;          // counted
  const CSkeletonSprite* sprite = nullptr;
};

// When the map holds the key, its value as a float into out.
bool DsMap_ReadFloatKey(int32_t map, const char* key, float* out);

// Moves the chain of entries an entry mixes from by `seconds`.
void TrackEntry_RewindMixingFrom(skelkit::TrackEntry* entry, float seconds);
// The tracks' listener: user events reach the drawing instance's animation
// event.
void SkeletonAnimation_EventCallback(skelkit::TrackSet& state, skelkit::TrackEntry& entry,
                                     const skelkit::Event& event);
