// Copying one instance into another (instance_copy and the room's template).
#include "core/objects/member_map.h"
#include "world/instance.h"
#include "world/object.h"

namespace {

// Counted copies of the source's variables, in the source's entry order. A
// member this instance already has (a carried instance landing on the room's
// own) takes the value in its own slot, which releases the value it held; no
// slot is freed, so member caches stay good.
void CopyVariables(CInstance* to, const CInstance* from) {
  if (!from->variables) return;
  if (!to->variables) to->variables = MemberMap_Create();
  MemberMap_ForEach(from->variables, [&](int32_t id, RValue* value) {
    if (RValue* own = MemberMap_Find(to->variables, id)) {
      RValue_Assign(own, value);
      return;
    }
    RValue* slot = MemberSlot_Alloc();
    RValue_CopyInto(slot, value);
    MemberMap_Insert(to->variables, id, slot);
  });
}

// Path origins are not copied: a record made here keeps 0, 0.
void CopyPathTimeline(CInstance* to, const PathTimelineRecord& p) {
  to->SetPathIndex(p.path_index);
  to->SetPathPosition(p.path_position);
  to->SetPathSpeed(p.path_speed);
  to->SetPathScale(p.path_scale);
  to->SetPathOrientation(p.path_orientation);
  to->SetPathEndAction(p.path_endaction);
  to->PathTimeline()->path_positionprevious = p.path_positionprevious;
  to->SetTimelineIndex(p.timeline_index);
  to->SetTimelinePrevPosition(p.timelinePrevious);
  to->SetTimelinePosition(p.timeline_position);
  to->SetTimelineSpeed(p.timeline_speed);
}

void CopyFields(CInstance* to, const CInstance* from) {
  to->id = from->id;
  to->sprite_index = from->sprite_index;
  to->seqHeadPosition = from->seqHeadPosition;
  to->seqHeadPrevious = from->seqHeadPrevious;
  to->seqHeadDirection = from->seqHeadDirection;
  to->image_index = from->image_index;
  to->image_speed = from->image_speed;
  to->image_xscale = from->image_xscale;
  to->image_yscale = from->image_yscale;
  to->image_angle = from->image_angle;
  to->image_alpha = from->image_alpha;
  to->image_blend = from->image_blend;
  to->mask_index = from->mask_index;
  to->depth = from->depth;
  to->x = from->x;
  to->y = from->y;
  to->xstart = from->xstart;
  to->ystart = from->ystart;
  to->xprevious = from->xprevious;
  to->yprevious = from->yprevious;
  to->direction = from->direction;
  to->speed = from->speed;
  to->friction = from->friction;
  to->gravity_direction = from->gravity_direction;
  to->gravity = from->gravity;
  to->hspeed = from->hspeed;
  to->vspeed = from->vspeed;
}

}  // namespace

// Not copied: the creation stamp, the physics object, the sequence
// instance, a pending object change, the deferred-destroy frame and the
// mouse-over state.
void CInstance::CopyFrom(const CInstance* source, bool addToLists) {
  if (objectRecord) {
    objectRecord->RemoveInstance(this);
    objectRecord = nullptr;
  }
  lastFrameCount = -1.0f;
  CopyFields(this, source);
  SetFlag(INSTANCE_BBOX_DIRTY, source->Has(INSTANCE_BBOX_DIRTY));
  if (Has(INSTANCE_BBOX_DIRTY)) QueueCollisionUpdate();
  bbox_left = source->bbox_left;
  bbox_top = source->bbox_top;
  bbox_right = source->bbox_right;
  bbox_bottom = source->bbox_bottom;
  object_index = source->object_index;
  objectRecord = source->objectRecord;
  if (addToLists && objectRecord) objectRecord->AddInstance(this);
  for (int32_t i = 0; i < 12; ++i) alarm[i] = source->alarm[i];
  CopyVariables(this, source);
  instanceFlags = source->instanceFlags;
  if (source->pathTimeline) CopyPathTimeline(this, *source->pathTimeline);
  creationCode = source->creationCode;
  preCreateCode = source->preCreateCode;
  CopySkeletons(source);
  layer = source->layer;
}
