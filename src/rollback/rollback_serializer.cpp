// The frame-state writer: values, arrays and objects as a graph walk, and
// the instance records of the saved instances.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/buffers/value_buffer.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "ds/language/method_builtins.h"
#include "rollback/rollback_bytes.h"
#include "rollback/rollback_state.h"
#include "sequence/anim_curve.h"
#include "world/instance.h"

namespace {

using namespace rollback_bytes;

// Overwrites the int32 at `at` (the count written ahead of a list).
void PatchS32(IBuffer* b, int32_t at, int32_t v) {
  if (at >= 0 && b->size - at >= 4) {
    std::memcpy(b->data + at, &v, 4);
    return;
  }
  RValue value(v);
  b->Poke(at, BUFFER_S32, &value);
}

// A map capacity (a power of two) that holds n entries without growing.
int32_t MapCapacity(size_t n) {
  int32_t capacity = 8;
  while (capacity < (1 << 28) && static_cast<size_t>(capacity) * 3 / 5 <= n) capacity *= 2;
  return capacity;
}

}  // namespace

// Most saved instances hold an array or a struct or two: room for two
// objects each spares the identity table its growth steps.
RollbackSerializer::RollbackSerializer(const std::vector<CInstance*>& instances)
    : objectIds(MapCapacity(instances.size() * 2)), instanceIndex(MapCapacity(instances.size())) {
  IndexInstances(instances);
}

void RollbackSerializer::IndexInstances(const std::vector<CInstance*>& instances) {
  for (size_t i = 0; i < instances.size(); ++i)
    instanceIndex.Insert(instances[i]->id, static_cast<int32_t>(i));
}

void RollbackSerializer::Reset(const std::vector<CInstance*>& instances) {
  nextObjectId = 0;
  objectIds.Clear();
  instanceIndex.Clear();
  IndexInstances(instances);
  // A name kept from an earlier save could be gone with a restarted game.
  for (Level& level : scratch_) level.names.clear();
  depth_ = 0;
}

bool RollbackSerializer::WriteReferenceKind(IBuffer* buffer, CInstance* top, const void* key) {
  if (top && key == static_cast<const void*>(static_cast<KKObjectBase*>(top))) {
    PutU8(buffer, REFERENCE_TOP);
    return true;
  }
  if (const int32_t* found = objectIds.FindValue(key)) {
    PutU8(buffer, REFERENCE_SEEN);
    PutS32(buffer, *found);
    return true;
  }
  PutU8(buffer, REFERENCE_NEW);
  PutS32(buffer, nextObjectId);
  objectIds.Insert(key, nextObjectId);
  ++nextObjectId;
  return false;
}

bool RollbackSerializer::WriteValue(IBuffer* buffer, CInstance* top, const RValue* value) {
  const uint32_t kind = value->Kind();
  if (kind == VALUE_REF && instanceIndex.count > 0) {
    const int32_t* found = instanceIndex.FindValue(value->i32);
    if (!found) {
      PutS32(buffer, VALUE_UNDEFINED);
      return true;
    }
    PutU32(buffer, value->kind);
    PutS32(buffer, *found);
    return true;
  }
  PutU32(buffer, value->kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      PutF64(buffer, value->real);
      return true;
    case VALUE_STRING:
      PutText(buffer, value->Text());
      return true;
    case VALUE_ARRAY: {
      RValueArray* array = value->array;
      if (!array) {
        PutU8(buffer, REFERENCE_ANONYMOUS);
        PutS32(buffer, 0);
        return true;
      }
      if (WriteReferenceKind(buffer, top, array->thing)) return true;
      PutS32(buffer, array->length);
      // Most elements are numbers: one with room for it goes straight in.
      for (int32_t k = 0; k < array->length; ++k) {
        const RValue* item = &array->items[k];
        const uint32_t itemKind = item->Kind();
        if ((itemKind == VALUE_REAL || itemKind == VALUE_BOOL) && Direct(buffer, 12)) {
          uint8_t* at = buffer->data + buffer->position;
          std::memcpy(at, &item->kind, 4);
          std::memcpy(at + 4, &item->real, 8);
          buffer->position += 12;
          if (buffer->position > buffer->usedSize) buffer->usedSize = buffer->position;
          continue;
        }
        if (!WriteValue(buffer, top, item)) return false;
      }
      return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
      PutU64(buffer, value->i64);
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return true;
    case VALUE_OBJECT:
      return WriteObject(buffer, top, value);
    case VALUE_INT32:
      PutS32(buffer, value->i32);
      return true;
    case VALUE_REF:
      PutS32(buffer, value->i32);
      return true;
    default:
      Error_Report("Can't serialize RValue with kind=%d (%s).", static_cast<int32_t>(value->kind),
                   RValue_KindName(value));
      return true;
  }
}

bool RollbackSerializer::WriteObject(IBuffer* buffer, CInstance* top, const RValue* value) {
  KKObjectBase* object = value->obj;
  PutS32(buffer, object ? 0 : 1);
  if (!object) return true;
  PutS32(buffer, object->objectKind);
  if (object->objectKind == OBJECT_KIND_INSTANCE) {
    auto* instance = static_cast<CInstance*>(object);
    PutS32(buffer, instance == top ? -1 : instance->id);
    PutS32(buffer, instance->object_index);
    return true;
  }
  if (WriteReferenceKind(buffer, top, object)) return true;
  switch (object->objectKind) {
    case OBJECT_KIND_METHOD: {
      auto* method = static_cast<CScriptRef*>(object);
      PutS32(buffer, Method_GetFunctionIndex(method));
      const bool bound = !method->boundSelf.IsUnset();
      PutS32(buffer, bound ? 1 : 0);
      if (bound && !WriteValue(buffer, top, &method->boundSelf)) return false;
      break;
    }
    case OBJECT_KIND_ANIMCURVE: {
      auto* curve = static_cast<CAnimCurve*>(object);
      PutText(buffer, curve->Name());
      PutS32(buffer, static_cast<int32_t>(curve->channels.size()));
      PutS32(buffer, curve->fromDataFile ? 1 : 0);
      for (CAnimCurveChannel* channel : curve->channels)
        if (!WriteCurveChannel(buffer, top, channel)) return false;
      break;
    }
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
      if (!WriteCurveChannel(buffer, top, static_cast<CAnimCurveChannel*>(object))) return false;
      break;
    case OBJECT_KIND_CURVE_POINT:
      if (!WriteCurvePoint(buffer, top, static_cast<CCurvePoint*>(object))) return false;
      break;
    default:
      break;
  }
  return WriteVariableList(buffer, top, object->variables);
}

bool RollbackSerializer::WriteVariableList(IBuffer* buffer, CInstance* top, MemberMap* variables) {
  const int32_t at = buffer->position;
  PutS32(buffer, 0);
  if (!variables) return true;
  int32_t counter = 0;
  if (!WriteVariables(buffer, top, variables, &counter)) return false;
  PatchS32(buffer, at, counter);
  return true;
}

bool RollbackSerializer::WriteVariables(IBuffer* buffer, CInstance* top, MemberMap* variables,
                                        int32_t* counter) {
  // Sorted by id, so equal states give equal bytes whatever the map's layout.
  const auto d = static_cast<size_t>(depth_);
  if (d >= scratch_.size()) scratch_.resize(d + 1);
  // Taken again after each value: a deeper list may grow scratch_.
  std::vector<std::pair<int32_t, RValue*>>& set = scratch_[d].set;
  set.clear();
  ++depth_;
  struct Leave {
    int32_t* depth;
    ~Leave() { --*depth; }
  } leave{&depth_};
  MemberMap_ForEach(variables, [&](int32_t id, RValue* slot) {
    if (slot && !slot->IsUnset()) set.emplace_back(id, slot);
  });
  std::sort(set.begin(), set.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  const size_t count = set.size();
  for (size_t k = 0; k < count; ++k) {
    Level& level = scratch_[d];
    const auto [id, slot] = level.set[k];
    std::vector<Name>& names = level.names;
    if (k >= names.size() || names[k].id != id) {
      // Names never change once given, so one kept from the last list stays right.
      const char* text = Code_Variable_GetName(id);
      if (!text) text = "";
      const Name name{id, text, std::strlen(text)};
      if (k < names.size())
        names[k] = name;
      else
        names.push_back(name);
    }
    PutText(buffer, names[k].text, names[k].length);
    if (!WriteValue(buffer, top, slot)) return false;
    ++*counter;
  }
  return true;
}

bool RollbackSerializer::WriteCurveChannel(IBuffer* buffer, CInstance* top, CAnimCurveChannel* channel) {
  PutText(buffer, channel->Name());
  PutS32(buffer, channel->type);
  PutS32(buffer, channel->iterations);
  PutS32(buffer, static_cast<int32_t>(channel->points.size()));
  for (CCurvePoint* point : channel->points)
    if (!WriteCurvePoint(buffer, top, point)) return false;
  return true;
}

bool RollbackSerializer::WriteCurvePoint(IBuffer* buffer, CInstance*, CCurvePoint* point) {
  for (float v :
       {point->posx, point->value, point->inHandleX, point->inHandleY, point->outHandleX, point->outHandleY})
    PutF32(buffer, v);
  return true;
}

namespace {

static_assert(sizeof(CInstance::alarm) == 12 * sizeof(int32_t), "the record head holds 12 alarms");

template <typename Out>
void WriteInstanceHead(Out& out, const CInstance* i) {
  const auto u32 = [&out](uint32_t v) { out.template Put<uint32_t>(BUFFER_U32, v); };
  const auto s32 = [&out](int32_t v) { out.template Put<int32_t>(BUFFER_S32, v); };
  const auto f32 = [&out](float v) { out.template Put<float>(BUFFER_F32, v); };
  u32(i->instanceFlags & ~(INSTANCE_ON_LAYER | INSTANCE_IN_TREE));
  s32(i->object_index);
  s32(i->sprite_index);
  for (float v : {i->seqHeadPosition, i->seqHeadPrevious, i->seqHeadDirection, i->image_index, i->image_speed,
                  i->image_xscale, i->image_yscale, i->image_angle, i->image_alpha})
    f32(v);
  u32(i->image_blend);
  s32(i->mask_index);
  f32(i->depth);
  for (float v : {i->x, i->y, i->xstart, i->ystart, i->xprevious, i->yprevious, i->direction, i->speed,
                  i->friction, i->gravity_direction, i->gravity, i->hspeed, i->vspeed, i->bbox_left,
                  i->bbox_right, i->bbox_top, i->bbox_bottom})
    f32(v);
  s32((i->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  for (int32_t alarm : i->alarm) s32(alarm);
  const PathTimelineRecord* p = i->pathTimeline;
  s32(p ? 1 : 0);
  if (p) {
    s32(p->path_index);
    for (float v :
         {p->path_position, p->path_positionprevious, p->path_speed, p->path_scale, p->path_orientation})
      f32(v);
    s32(p->path_endaction);
    f32(p->pathXOrigin);
    f32(p->pathYOrigin);
    s32(p->timeline_index);
    for (float v : {p->timelinePrevious, p->timeline_position, p->timeline_speed}) f32(v);
  }
  out.template Put<int16_t>(BUFFER_S16, i->mouseOverState);
  f32(i->lastFrameCount);
}

}  // namespace

bool RollbackSerializer::WriteInstance(IBuffer* buffer, CInstance* instance) {
  CInstance* i = instance;
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) i->ComputeBoundingBox(false);
  if (Direct(buffer, kRollbackInstanceHeadMax)) {
    DirectOut out(buffer);
    WriteInstanceHead(out, i);
    out.Done();
  } else {
    BufferOut out{buffer};
    WriteInstanceHead(out, i);
  }
  WriteVariableList(buffer, i, i->variables);
  return true;
}
