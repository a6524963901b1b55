// The saved-instance record of saved games: fixed fields, the optional path
// and timeline record, the layer and the instance's variables. The buffer
// has alignment 1, so fields follow each other without padding.
#include "core/buffers/value_buffer.h"
#include "core/objects/member_map.h"
#include "world/instance.h"

namespace {

// The fields stored as they are, in record order, from image_index on.
float CInstance::*const kImageFields[] = {&CInstance::image_index,  &CInstance::image_speed,
                                          &CInstance::image_xscale, &CInstance::image_yscale,
                                          &CInstance::image_angle,  &CInstance::image_alpha};
float CInstance::*const kMotionFields[] = {&CInstance::depth,
                                           &CInstance::x,
                                           &CInstance::y,
                                           &CInstance::xstart,
                                           &CInstance::ystart,
                                           &CInstance::xprevious,
                                           &CInstance::yprevious,
                                           &CInstance::direction,
                                           &CInstance::speed,
                                           &CInstance::friction,
                                           &CInstance::gravity_direction,
                                           &CInstance::gravity,
                                           &CInstance::hspeed,
                                           &CInstance::vspeed,
                                           &CInstance::bbox_left,
                                           &CInstance::bbox_right,
                                           &CInstance::bbox_top,
                                           &CInstance::bbox_bottom};

void WritePathTimeline(IBuffer* b, const PathTimelineRecord& p) {
  Buffer_PutS32(b, p.path_index);
  Buffer_PutF32(b, p.path_position);
  Buffer_PutF32(b, p.path_positionprevious);
  Buffer_PutF32(b, p.path_speed);
  Buffer_PutF32(b, p.path_scale);
  Buffer_PutF32(b, p.path_orientation);
  Buffer_PutS32(b, p.path_endaction);
  Buffer_PutF32(b, p.pathXOrigin);
  Buffer_PutF32(b, p.pathYOrigin);
  Buffer_PutS32(b, p.timeline_index);
  Buffer_PutF32(b, p.timelinePrevious);
  Buffer_PutF32(b, p.timeline_position);
  Buffer_PutF32(b, p.timeline_speed);
}

void ReadPathTimeline(IBuffer* b, CInstance* i) {
  i->SetPathIndex(Buffer_GetS32(b));
  i->SetPathPosition(Buffer_GetF32(b));
  i->SetPathPositionPrevious(Buffer_GetF32(b));
  i->SetPathSpeed(Buffer_GetF32(b));
  i->SetPathScale(Buffer_GetF32(b));
  i->SetPathOrientation(Buffer_GetF32(b));
  i->SetPathEndAction(Buffer_GetS32(b));
  i->SetPathXOrigin(Buffer_GetF32(b));
  i->SetPathYOrigin(Buffer_GetF32(b));
  i->SetTimelineIndex(Buffer_GetS32(b));
  i->SetTimelinePrevPosition(Buffer_GetF32(b));
  i->SetTimelinePosition(Buffer_GetF32(b));
  i->SetTimelineSpeed(Buffer_GetF32(b));
}

// Variables come from the direct slot array when the instance has one.
void WriteVariables(IBuffer* b, CInstance* i) {
  if (!i->variables) {
    Buffer_PutS32(b, 0);
    return;
  }
  Buffer_PutS32(b, MemberMap_Count(i->variables));
  MemberMap_ForEach(i->variables, [&](int32_t id, RValue* slot) {
    Buffer_PutS32(b, id);
    const RValue* value = (i->slots && static_cast<uint32_t>(id) < i->slotCount) ? &i->slots[id] : slot;
    RValue_WriteToBuffer(value, b);
  });
}

void ReadVariables(IBuffer* b, CInstance* i) {
  int32_t n = Buffer_GetS32(b);
  for (int32_t k = 0; k < n && b->BytesLeft() > 0; ++k) {
    int32_t id = Buffer_GetS32(b);
    // Read into a value of its own and move it in: the slot may hold a
    // string already (an instance that had the variable, or an id that a
    // damaged record repeats), which the move releases.
    RValue value;
    RValue_ReadFromBuffer(&value, b);
    RValue* slot =
        (i->slots && static_cast<uint32_t>(id) < i->slotCount) ? &i->slots[id] : i->GetOwnVarRef(id);
    *slot = std::move(value);
  }
}

}  // namespace

void CInstance::WriteSaved(IBuffer* buffer) {
  if (Has(INSTANCE_BBOX_DIRTY)) ComputeBoundingBox(true);
  Buffer_PutS32(buffer, id);
  Buffer_PutU32(buffer, instanceFlags);
  Buffer_PutS32(buffer, object_index);
  Buffer_PutS32(buffer, sprite_index);
  for (auto field : kImageFields) Buffer_PutF32(buffer, this->*field);
  Buffer_PutU32(buffer, image_blend);
  Buffer_PutS32(buffer, mask_index);
  for (auto field : kMotionFields) Buffer_PutF32(buffer, this->*field);
  Buffer_PutS32(buffer, Has(INSTANCE_PERSISTENT) ? 1 : 0);
  for (int32_t a : alarm) Buffer_PutS32(buffer, a);
  Buffer_PutS32(buffer, pathTimeline ? 1 : 0);
  if (pathTimeline) WritePathTimeline(buffer, *pathTimeline);
  Buffer_PutS32(buffer, layer);
  WriteVariables(buffer, this);
}

// A deactivated instance (flag bit 1 in the record) does not join its
// object's lists; the on-layer bit keeps its current value.
void CInstance::ReadSaved(IBuffer* buffer, bool addToLists) {
  id = Buffer_GetS32(buffer);
  uint32_t readFlags = Buffer_GetU32(buffer);
  instanceFlags = (readFlags & ~INSTANCE_ON_LAYER) | (instanceFlags & INSTANCE_ON_LAYER);
  SetObjectIndex(Buffer_GetS32(buffer), addToLists && !(readFlags & INSTANCE_DEACTIVATED));
  lastFrameCount = -1.0f;
  sprite_index = Buffer_GetS32(buffer);
  for (auto field : kImageFields) this->*field = Buffer_GetF32(buffer);
  image_blend = Buffer_GetU32(buffer);
  mask_index = Buffer_GetS32(buffer);
  for (auto field : kMotionFields) this->*field = Buffer_GetF32(buffer);
  SetFlag(INSTANCE_PERSISTENT, Buffer_GetS32(buffer) != 0);
  for (int32_t& a : alarm) a = Buffer_GetS32(buffer);
  if (Buffer_GetS32(buffer) != 0) ReadPathTimeline(buffer, this);
  layer = Buffer_GetS32(buffer);
  ReadVariables(buffer, this);
}
