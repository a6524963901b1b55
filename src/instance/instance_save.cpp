// The saved-instance record of saved games: fixed fields, the optional path
// and timeline record, the layer and the instance's variables. The buffer
// has alignment 1, so fields follow each other without padding.
#include "core/conversions.h"
#include "core/member_map.h"
#include "core/value_buffer.h"
#include "instance/instance.h"

namespace {

void PutS32(IBuffer* b, int32_t v) {
  RValue value(static_cast<double>(v));
  b->WriteValue(BUFFER_S32, &value);
}
void PutU32(IBuffer* b, uint32_t v) {
  RValue value(static_cast<double>(v));
  b->WriteValue(BUFFER_U32, &value);
}
void PutF32(IBuffer* b, float v) {
  RValue value(static_cast<double>(v));
  b->WriteValue(BUFFER_F32, &value);
}

double GetNumber(IBuffer* b, int type) {
  RValue value;
  return b->ReadValue(type, &value) == BUFFER_OK ? RValue_AsReal(&value) : 0;
}
int32_t GetS32(IBuffer* b) {
  return static_cast<int32_t>(GetNumber(b, BUFFER_S32));
}
uint32_t GetU32(IBuffer* b) {
  return static_cast<uint32_t>(GetNumber(b, BUFFER_U32));
}
float GetF32(IBuffer* b) {
  return static_cast<float>(GetNumber(b, BUFFER_F32));
}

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
  PutS32(b, p.path_index);
  PutF32(b, p.path_position);
  PutF32(b, p.path_positionprevious);
  PutF32(b, p.path_speed);
  PutF32(b, p.path_scale);
  PutF32(b, p.path_orientation);
  PutS32(b, p.path_endaction);
  PutF32(b, p.pathXOrigin);
  PutF32(b, p.pathYOrigin);
  PutS32(b, p.timeline_index);
  PutF32(b, p.timelinePrevious);
  PutF32(b, p.timeline_position);
  PutF32(b, p.timeline_speed);
}

void ReadPathTimeline(IBuffer* b, CInstance* i) {
  i->SetPathIndex(GetS32(b));
  i->SetPathPosition(GetF32(b));
  i->SetPathPositionPrevious(GetF32(b));
  i->SetPathSpeed(GetF32(b));
  i->SetPathScale(GetF32(b));
  i->SetPathOrientation(GetF32(b));
  i->SetPathEndAction(GetS32(b));
  i->SetPathXOrigin(GetF32(b));
  i->SetPathYOrigin(GetF32(b));
  i->SetTimelineIndex(GetS32(b));
  i->SetTimelinePrevPosition(GetF32(b));
  i->SetTimelinePosition(GetF32(b));
  i->SetTimelineSpeed(GetF32(b));
}

// Variables come from the direct slot array when the instance has one.
void WriteVariables(IBuffer* b, CInstance* i) {
  if (!i->variables) {
    PutS32(b, 0);
    return;
  }
  PutS32(b, MemberMap_Count(i->variables));
  MemberMap_ForEach(i->variables, [&](int32_t id, RValue* slot) {
    PutS32(b, id);
    const RValue* value = (i->slots && static_cast<uint32_t>(id) < i->slotCount) ? &i->slots[id] : slot;
    RValue_WriteToBuffer(value, b);
  });
}

void ReadVariables(IBuffer* b, CInstance* i) {
  int32_t n = GetS32(b);
  for (int32_t k = 0; k < n && b->BytesLeft() > 0; ++k) {
    int32_t id = GetS32(b);
    RValue* slot =
        (i->slots && static_cast<uint32_t>(id) < i->slotCount) ? &i->slots[id] : i->GetOwnVarRef(id);
    RValue_ReadFromBuffer(slot, b);
  }
}

}  // namespace

void CInstance::WriteSaved(IBuffer* buffer) {
  if (Has(INSTANCE_BBOX_DIRTY)) ComputeBoundingBox(true);
  PutS32(buffer, id);
  PutU32(buffer, instanceFlags);
  PutS32(buffer, object_index);
  PutS32(buffer, sprite_index);
  for (auto field : kImageFields) PutF32(buffer, this->*field);
  PutU32(buffer, image_blend);
  PutS32(buffer, mask_index);
  for (auto field : kMotionFields) PutF32(buffer, this->*field);
  PutS32(buffer, Has(INSTANCE_PERSISTENT) ? 1 : 0);
  for (int32_t a : alarm) PutS32(buffer, a);
  PutS32(buffer, pathTimeline ? 1 : 0);
  if (pathTimeline) WritePathTimeline(buffer, *pathTimeline);
  PutS32(buffer, layer);
  WriteVariables(buffer, this);
}

// A deactivated instance (flag bit 1 in the record) does not join its
// object's lists; the on-layer bit keeps its current value.
void CInstance::ReadSaved(IBuffer* buffer, bool addToLists) {
  id = GetS32(buffer);
  uint32_t readFlags = GetU32(buffer);
  instanceFlags = (readFlags & ~INSTANCE_ON_LAYER) | (instanceFlags & INSTANCE_ON_LAYER);
  SetObjectIndex(GetS32(buffer), addToLists && !(readFlags & INSTANCE_DEACTIVATED));
  lastFrameCount = -1.0f;
  sprite_index = GetS32(buffer);
  for (auto field : kImageFields) this->*field = GetF32(buffer);
  image_blend = GetU32(buffer);
  mask_index = GetS32(buffer);
  for (auto field : kMotionFields) this->*field = GetF32(buffer);
  SetFlag(INSTANCE_PERSISTENT, GetS32(buffer) != 0);
  for (int32_t& a : alarm) a = GetS32(buffer);
  if (GetS32(buffer) != 0) ReadPathTimeline(buffer, this);
  layer = GetS32(buffer);
  ReadVariables(buffer, this);
}
