#pragma once
// A game instance: one live copy of an object in the running room, whose
// events run, which moves, collides and is drawn. It is also a script object
// (object kind 1) whose user variables live in the base's variable map.
#include <cstddef>
#include <cstdint>

#include "core/objects/object_base.h"
#include "world/instance_flags.h"
#include "world/sprite_info.h"

struct CObjectTQ;
struct CCode;
struct CPhysicsObject;
struct CSkeletonInstance;
struct CRoom;
class IBuffer;

// Path and timeline state, made by the first path or timeline setter.
struct PathTimelineRecord {
  int32_t path_index = -1;
  float path_position = 0;
  float path_positionprevious = 0;
  float path_speed = 0;
  float path_scale = 0;
  float path_orientation = 0;
  int32_t path_endaction = 0;
  float pathXOrigin = 0;
  float pathYOrigin = 0;
  int32_t timeline_index = -1;
  float timelinePrevious = 0;
  float timeline_position = 0;
  float timeline_speed = 1.0f;
};

// A link in one of the collision system's intrusive lists; linked to itself
// with no owner while the instance is on no list.
struct InstanceLink {
  CInstance* next;
  CInstance* prev;
  void* list;
};

class CInstance : public KKObjectBase {
 public:
  // What the event walk tests and step events most often touch comes first,
  // next to the base's member map pointer, so that an instance's event costs
  // few cache lines.
  int64_t creationPassStamp = 0;  // event pass counter at creation
  uint32_t instanceFlags = INSTANCE_DRAWN_BY_SEQUENCE;
  int32_t id = 0;
  int32_t object_index = 0;
  float x = 0, y = 0;
  float hspeed = 0, vspeed = 0;
  float image_index = 0;
  CObjectTQ* objectRecord = nullptr;
  CPhysicsObject* physicsObject = nullptr;
  CSkeletonInstance* skeleton = nullptr;
  CSkeletonInstance* collisionSkeleton = nullptr;
  KKObjectBase* sequenceInstance = nullptr;  // the sequence instance object that drives it
  int32_t sprite_index = -1;
  float seqHeadPosition = 0;
  float seqHeadPrevious = 0;
  float seqHeadDirection = 1.0f;
  float image_speed = 1.0f;
  float image_xscale = 1.0f, image_yscale = 1.0f;
  float image_angle = 0;
  float image_alpha = 1.0f;
  uint32_t image_blend = 0xFFFFFF;
  float xstart = 0, ystart = 0;
  float xprevious = 0, yprevious = 0;
  float direction = 0;
  float speed = 0;
  float friction = 0;
  float gravity_direction = 270.0f;
  float gravity = 0;
  float bbox_left = 0, bbox_top = 0, bbox_right = 0, bbox_bottom = 0;
  int32_t alarm[12];
  int64_t deferredDestroyFrame = -1;
  PathTimelineRecord* pathTimeline = nullptr;
  CCode* creationCode = nullptr;
  CCode* preCreateCode = nullptr;
  CObjectTQ* pendingOldObject = nullptr;
  int32_t layer = -1;
  int32_t mask_index = -1;
  int16_t mouseOverState = 2;
  CInstance* roomNext = nullptr;
  CInstance* roomPrev = nullptr;
  InstanceLink treeLink;
  InstanceLink updateLink;
  float depth = 0;
  float lastFrameCount = -1.0f;
  int32_t collisionPassStamp = -1;  // the collision pass that last used it as a query

  // Neither assigns the id to the table nor enters the room's lists.
  CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
  ~CInstance() override;

  // An instance starts kPlacementOffset bytes into its block. The memory
  // manager aligns a block of this size to 512 bytes, so the base's member
  // map pointer (its last field) and the fields below it then share one
  // 64-byte line: a step event that reads x, y, the speeds and a user
  // variable, and the walk that tests the flags, touch one line of the
  // instance instead of two.
  static constexpr size_t kPlacementOffset = 8;
  static void* operator new(size_t size) {
    return static_cast<char*>(::operator new(size + kPlacementOffset)) + kPlacementOffset;
  }
  static void operator delete(void* p) {
    if (p) ::operator delete(static_cast<char*>(p) - kPlacementOffset);
  }

  // Collector overrides: the instance is deleted when freed.
  void Free() override;
  void FreeDeferred(GCDeferredList* list) override;
  void ClearWeakRefs() override;
  bool MarkChildren(uint32_t* bitmap, int32_t bitCount) override;

  // Object binding.
  void SetObjectIndex(int32_t objectIndex, bool addToLists);
  // The deferred change of instance_change; false (nothing changes) when no
  // object has that index.
  bool ChangeObject(int32_t objectIndex);
  void ApplyPendingObjectChange();
  void CopyFrom(const CInstance* source, bool addToLists);
  void Unlink();
  // Whether the instance's object is that object or one of its descendants.
  bool IsOfObject(int32_t object) const;

  // Setters with their dependent updates.
  void SetPosition(float newX, float newY);
  void SetImageAngle(float a);
  void SetImageXScale(float s);
  void SetImageYScale(float s);
  void SetSpriteIndex(int32_t i);
  void SetMaskIndex(int32_t i);
  void SetDirection(float d);
  void SetSpeed(float s);
  void SetHSpeed(float h);
  void SetVSpeed(float v);
  void SetAlarm(int32_t index, int32_t value);
  int32_t GetAlarm(int32_t index) const;
  void SetPathIndex(int32_t v);
  // One step of the image animation: the index moves by the image speed
  // (scaled by the sprite's playback speed); passing either end wraps once
  // by the image count and performs Animation End.
  void AdvanceImageIndex();
  // Moves the sequence head that drives a sequence sprite.
  void SetSequencePosition(float position, bool jump);
  void SetPathEndAction(int32_t v);
  void SetPathSpeed(float v);
  void SetPathScale(float v);
  void SetPathOrientation(float v);
  void SetPathXOrigin(float v);
  void SetPathYOrigin(float v);
  void SetPathPosition(float p);
  void SetPathPositionPrevious(float p);
  void SetTimelineIndex(int32_t v);
  void SetTimelinePosition(float v);
  void SetTimelinePrevPosition(float v);
  void SetTimelineSpeed(float v);
  PathTimelineRecord* PathTimeline();  // made when absent
  void UpdateTransformFlag();
  void ComputeHVSpeed();
  void ComputeDirectionSpeed();
  // Motion (motion.cpp): friction then gravity; a push along a direction.
  void ApplyFrictionAndGravity();
  void AddMotion(float dir, float spd);
  // Path following (instance_path.cpp). AdvancePath is true when the path
  // ended this frame with a nonzero path speed.
  void StartPath(int32_t path, float pathSpeed, float scale, float orientation, bool relative,
                 int32_t endaction);
  bool AdvancePath();
  // Sets the bbox-dirty bit and queues the collision refresh.
  void MarkBoundsDirty();

  // Queries.
  float GetDepth() const;
  float GetImageNumber();
  float GetImageIndex();
  float GetCollisionFrame() const;

  // draw_self for compiled scripts; the drawing module defines it.
  void DrawSelf();

  // Enters the instance in the id table under its id, or takes that id out
  // (instance_ids.cpp).
  void RegisterID();
  void UnregisterID();

  // Collision system entry points (the collision subsystem installs them).
  void QueueCollisionUpdate();
  void RemoveFromCollision();
  void ComputeBoundingBox(bool force);
  // Collision tests (collision_tests.cpp) and the tree entry (collision_index.cpp).
  bool CollisionPoint(float px, float py, bool precise);
  bool CollisionRectangle(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionEllipse(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionLine(float x1, float y1, float x2, float y2, bool precise);
  bool CollisionInstance(CInstance* other, bool refresh);
  bool CollisionSkeleton(CInstance* other, bool precise);
  void GetOrientedBox(struct OrientedBox* out);
  void QueueCollisionCheck();
  void UpdateTreeEntry(const float oldBox[4]);

  // Saved games.
  void WriteSaved(IBuffer* buffer);
  void ReadSaved(IBuffer* buffer, bool addToLists);

  // Physics and skeletons.
  void CreatePhysicsFixture(CRoom* room);
  void RebuildPhysics(CRoom* room);
  bool ReleaseSkeleton();
  CSkeletonInstance* GetSkeletonInstance();
  CSkeletonInstance* GetMaskSkeleton();
  CSkeletonInstance* GetCollisionSkeleton();
  bool UsesSkeletonCollision();
  void UpdateSkeletonCollision(bool force);

  bool Has(uint32_t bits) const { return (instanceFlags & bits) != 0; }
  void SetFlag(uint32_t bits, bool on) {
    instanceFlags = on ? (instanceFlags | bits) : (instanceFlags & ~bits);
  }
  bool OutOfPlay() const { return Instance_FlagsOutOfPlay(instanceFlags); }

  // Activation (activation.cpp): a change of list is queued for the room,
  // the flag changes at once. SetDeactivated changes only the flag.
  void Activate();
  void Deactivate();
  void SetDeactivated(bool on);
  // Destroy and CleanUp once, then the instance is marked deleted
  // (instance_lifecycle.cpp).
  void PerformDestroy();

 private:
  void ApplyObjectFlags(const CObjectTQ* object);
  void DestroyPhysicsBody();
  void CleanUp();
  void DeleteSkeletons();
  void CopySkeletons(const CInstance* source);
};

// The offset must not push an instance into the next size class.
static_assert(sizeof(CInstance) + CInstance::kPlacementOffset <= 512, "an instance fits its 512-byte block");
static_assert(alignof(CInstance) <= CInstance::kPlacementOffset, "the offset keeps the instance aligned");

// The shared prototype of every instance ("[[Instance]]"), made on first use.
// Forgotten with the engine-wide objects at a game change.
KKObjectBase* Instance_Prototype();

// Lets go of a hidden instance (the self of engine scripts, in no room or
// object list) once its holder has dropped its root: deleted when no
// collector runs, else left to a later collection, which may come after
// the object table has gone, so its object binding goes now.
void Instance_LetGoHidden(CInstance* hidden);
