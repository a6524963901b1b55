#pragma once
// The animation state of one skeleton: the posed skeleton, its tracks and
// mixes, its skin, the custom attachments cut from sprites, and the
// bookkeeping that turns the runner's frame numbers into animation time.
// Main thread only.
//
// Frame numbers count at a rate the caller gives: a sprite rate (the
// skeleton sprite's playback, Skeleton_SpriteFrameRate) for poses and a
// track's length, the track rate (the game's frame rate) for a track's
// frame. The user events that poses pass wait in `events` until the
// caller takes them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skeleton/skeleton_sprite.h"
#include "skelkit/atlas.h"
#include "skelkit/attachments.h"
#include "skelkit/bounds.h"
#include "skelkit/skeleton.h"
#include "skelkit/tracks.h"

class CSkeletonSkin;
class CSkeletonSprite;
class CSprite;

// The skeleton sprite's playback rate in frames a second, or the game's
// frame rate `gameFps` when the sprite plays in frames per game frame (or
// is none).
double Skeleton_SpriteFrameRate(const CSprite* sprite, double gameFps);

// A user event a pose passed, as the animation event shows it.
struct SkeletonUserEvent {
  std::string name;
  int32_t track = 0;
  int32_t intValue = 0;
  float floatValue = 0;
  std::string stringValue;
};

struct CSkeletonInstance {
  explicit CSkeletonInstance(const CSkeletonSprite* sprite);
  ~CSkeletonInstance();
  CSkeletonInstance(const CSkeletonInstance&) = delete;
  CSkeletonInstance& operator=(const CSkeletonInstance&) = delete;

  void Init(skelkit::SkeletonData* data);
  // This (fresh) instance becomes a copy of the source's animation, skin,
  // custom attachments, shown attachments, mixes and pose (posed at the
  // sprite rate).
  void CopyFrom(const CSkeletonInstance& source, double spriteRate);

  // Tracks. A null name takes the data's first animation (track 0 only).
  // True when the new animation mixes in from the old one. `still`: the
  // owner's image does not advance (its image speed is 0).
  bool SetAnimation(const char* name, bool loop, bool still = false);
  bool SetAnimationOnTrack(const char* name, int32_t track, bool loop, bool still = false);
  void SetMix(const char* from, const char* to, float seconds);
  void ClearTrack(int32_t track);
  std::string GetTrackAnimationName(int32_t track) const;
  bool IsTrackFinished(int32_t track) const;
  bool IsTrackLooping(int32_t track) const;
  float GetTrackFrameCount(double spriteRate, int32_t track) const;
  float GetTrackFrame(int32_t track, double trackRate) const;
  void SetTrackFrame(int32_t track, float frame, double trackRate);
  float GetAnimationDuration(const char* name) const;
  int32_t GetAnimationFrames(const char* name, double trackRate) const;
  // Frames at the track rate of every key of the event in the animation;
  // false with a warning on the debug console when there are none.
  bool GetEventFrames(const char* animation, const char* event, std::vector<float>* frames,
                      double trackRate) const;

  // Pose (skeleton_pose.cpp). AdvancePose moves the tracks to the frame
  // and applies them when the frame, the place or the animation changed
  // (true then; the user events passed join `events`), leaving the
  // skeleton to be placed; PlacePose places it. UpdatePose does both and
  // the world transform and bounds, and is false when nothing changed.
  bool AdvancePose(float frame, float x, float y, float xscale, float yscale, float angle, double spriteRate);
  void PlacePose(float x, float y, float xscale, float yscale, float angle);
  bool UpdatePose(float frame, float x, float y, float xscale, float yscale, float angle, double spriteRate);
  void UpdateWorldAndBounds();
  // The user events waiting, which leave with the call.
  std::vector<SkeletonUserEvent> TakeEvents();
  bool GetBoundsMinMax(float* minX, float* minY, float* maxX, float* maxY);
  int32_t GetBoundingBoxCount();
  bool GetBoundingBox(int32_t index, std::string* name, int32_t* points, std::vector<float>* vertices);

  // Collision through the bounding-box polygons of the current pose
  // (skeleton_collision.cpp): the caller poses first. Boxes and rectangles
  // are left, top, right, bottom.
  bool PoseBounds(float box[4]) const;
  bool HitsPoint(float px, float py) const;
  bool HitsLine(float x1, float y1, float x2, float y2) const;
  bool HitsRectangle(float x1, float y1, float x2, float y2) const;
  // The pose's place and scales, for the scan of the ellipse.
  bool HitsEllipse(float x, float y, float xs, float ys, float angle, const float rect[4]) const;
  bool HitsSkeleton(const CSkeletonInstance& other) const;
  bool HitsMask(const CSprite* other, const float box[4], float oframe, float ox, float oy, float oxs,
                float oys, float oangle) const;

  // Bones and slots as data structures (skeleton_maps.cpp). Maps and lists
  // are ds indices; false (or the defaults) for missing bones, slots, maps.
  void ListSlotMaps(int32_t list) const;
  bool GetBoneData(const char* bone, int32_t map);
  bool SetBoneData(const char* bone, int32_t map);
  // `angle`: the owner's image angle, which turns the bones' room
  // positions about the skeleton's.
  bool GetBoneState(double angle, const char* bone, int32_t map);
  bool SetBoneState(double angle, const char* bone, int32_t map);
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
  void AddCustomAttachment(const char* name, const char* pageName, int32_t textureId, int32_t width,
                           int32_t height, float uLeft, float vTop, float uRight, float vBottom, float x,
                           float y, float xscale, float yscale, float rotation, const skelkit::Color& colour,
                           bool replace);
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
  std::vector<SkeletonAtlas> customAtlases;  // parallel, one page each
  std::unique_ptr<skelkit::MixTable> stateData;
  std::unique_ptr<skelkit::Skeleton> skeleton;
  std::unique_ptr<skelkit::BoundsSet> bounds;
  skelkit::Animation* currentAnimation = nullptr;
  std::unique_ptr<skelkit::TrackSet> state;
  skelkit::SkeletonData* data = nullptr;  // the sprite's
  CSkeletonSkin* skin = nullptr;          // counted
  const CSkeletonSprite* sprite = nullptr;
  std::vector<SkeletonUserEvent> events;  // passed by poses, not yet taken
};

// When the map holds the key, its value as a float into out.
bool DsMap_ReadFloatKey(int32_t map, const char* key, float* out);

// Moves the chain of entries an entry mixes from by `seconds`.
void TrackEntry_RewindMixingFrom(skelkit::TrackEntry* entry, float seconds);
// The tracks' listener: the user events passed wait on the skeleton
// instance.
void SkeletonAnimation_EventCallback(skelkit::TrackSet& state, skelkit::TrackEntry& entry,
                                     const skelkit::Event& event);
