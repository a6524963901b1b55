// The frame-state reader. Its bytes may come from a peer: every count is
// checked against the bytes left before anything is made, nesting is
// bounded, and an id names an array only where an array is read.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "core/values/counted_string.h"
#include "ds/language/method_builtins.h"
#include "rollback/rollback_bytes.h"
#include "rollback/rollback_state.h"
#include "sequence/anim_curve.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"

namespace {

using namespace rollback_bytes;

void SetObjectSlot(RValue* slot, KKObjectBase* object) {
  RValue_Release(slot);
  slot->obj = object;
  slot->flags = 0;
  slot->kind = VALUE_OBJECT;
}
void SetNullSlot(RValue* slot) {
  RValue_Release(slot);
  slot->i64 = 0;
  slot->flags = 0;
  slot->kind = VALUE_NULL;
}

struct DepthGuard {
  explicit DepthGuard(int32_t* d) : depth(d) { ++*depth; }
  ~DepthGuard() { --*depth; }
  int32_t* depth;
};

}  // namespace

RollbackDeserializer::RollbackDeserializer(const std::vector<int32_t>& savedIds) : instanceIds(savedIds) {}

void RollbackDeserializer::Reset(const std::vector<int32_t>& savedIds) {
  Finish();
  instanceIds.assign(savedIds.begin(), savedIds.end());
  // A name's id from an earlier load could be gone with a restarted game.
  for (std::vector<NameEntry>& list : names_) list.clear();
  for (size_t& at : nameAt_) at = 0;
  depth_ = 0;
}

void RollbackDeserializer::Finish() {
  texts_.clear();
  nextText_ = 0;
  objects.Clear();
  pendingInstances.clear();
}

int32_t RollbackDeserializer::ReadCount(IBuffer* buffer) {
  const int32_t count = GetS32(buffer);
  if (count < 0 || count > buffer->BytesLeft()) {
    Error_Report("Invalid count %d (malformed input?).", count);
    return 0;  // only when the report returns: read nothing
  }
  return count;
}

void RollbackDeserializer::StartList() {
  const auto d = static_cast<size_t>(depth_);
  if (d >= names_.size()) {
    names_.resize(d + 1);
    nameAt_.resize(d + 1);
  }
  nameAt_[d] = 0;
}

int32_t RollbackDeserializer::NameId(const char* name, size_t length) {
  const auto d = static_cast<size_t>(depth_);
  if (d >= names_.size()) StartList();
  std::vector<NameEntry>& list = names_[d];
  size_t& at = nameAt_[d];
  if (at < list.size() && list[at].name.size() == length &&
      std::memcmp(list[at].name.data(), name, length) == 0)
    return list[at++].id;
  // Ids never change once given, so a remembered one stays right.
  const int32_t id = Code_Variable_FindAllocSlot(name);
  if (at < list.size()) {
    list[at].name.assign(name, length);
    list[at].id = id;
  } else {
    list.push_back({std::string(name, length), id});
  }
  ++at;
  return id;
}

void RollbackDeserializer::SetText(RValue* value, const char* text, size_t length) {
  // A few recent texts: states repeat labels and keys across instances.
  constexpr size_t kTexts = 16;
  for (const RValue& t : texts_) {
    const CountedString* s = t.str;
    if (static_cast<size_t>(s->ByteLength()) == length && s->text &&
        std::memcmp(s->text, text, length) == 0) {
      RValue_SetStringObject(value, t.str);
      return;
    }
  }
  RValue_SetString(value, text);
  if (value->Kind() != VALUE_STRING || !value->str) return;
  if (texts_.size() < kTexts) {
    texts_.push_back(*value);
  } else {
    texts_[nextText_++ % kTexts] = *value;
  }
}

bool RollbackDeserializer::ReadValue(IBuffer* buffer, CInstance* top, KKObjectBase* owner, RValue* value) {
  DepthGuard guard(&depth_);
  RValue_Release(value);
  value->i64 = 0;
  value->flags = 0;
  value->kind = VALUE_UNDEFINED;
  if (depth_ > kRollbackMaxDepth) {
    Error_Report("Rollback data nested too deeply (malformed input?).");
    return false;
  }
  const uint32_t word = GetU32(buffer);
  switch (word & RVALUE_KIND_MASK) {
    case VALUE_REAL:
    case VALUE_BOOL:
      value->real = GetF64(buffer);
      value->kind = word;
      return true;
    case VALUE_STRING: {
      const TextRead text(buffer);
      SetText(value, text.c_str(), text.length());
    }
      value->kind = word;
      return true;
    case VALUE_ARRAY: {
      if (ReadReferenceKind(buffer, top, owner, value, OBJECT_KIND_ARRAY)) return true;
      const int32_t length = ReadCount(buffer);
      RValueArray* array = value->array;
      if (length > 0 && !Array_Grow(array, length)) return false;
      // Most elements are numbers: one with room for it is read in place
      // (the new array's elements are zeroed, so there is nothing to let go).
      const bool inPlace = depth_ < kRollbackMaxDepth;
      for (int32_t k = 0; k < length; ++k) {
        RValue* item = &array->items[k];
        if (inPlace && Direct(buffer, 12)) {
          uint32_t itemWord;
          std::memcpy(&itemWord, buffer->data + buffer->position, 4);
          const uint32_t itemKind = itemWord & RVALUE_KIND_MASK;
          if (itemKind == VALUE_REAL || itemKind == VALUE_BOOL) {
            std::memcpy(&item->real, buffer->data + buffer->position + 4, 8);
            item->kind = itemWord;
            buffer->position += 12;
            continue;
          }
        }
        if (!ReadValue(buffer, top, array->thing, item)) return false;
      }
      return true;
    }
    case VALUE_PTR:
    case VALUE_INT64:
      value->i64 = GetU64(buffer);
      value->kind = word;
      return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      value->kind = word;
      return true;
    case VALUE_OBJECT:
      ReadObject(buffer, top, owner, value);
      return true;
    case VALUE_INT32:
      value->i32 = GetS32(buffer);
      value->kind = word;
      return true;
    case VALUE_REF: {
      int32_t index = GetS32(buffer);
      if (!instanceIds.empty()) {
        const auto size = static_cast<int32_t>(instanceIds.size());
        if (index < 0 || index >= size) {
          Error_Report(
              "Instance mapping is enabled but we tried to deserialise an out of range index. %d is not in "
              "[0, %d].",
              index, size);
          return true;
        }
        index = instanceIds[static_cast<size_t>(index)];
      }
      RValue_ConstructRefTyped(value, REF_INSTANCE, index);
      value->kind = word;
      return true;
    }
    default:
      Error_Report("Invalid RValue in deserialisation.");
      return true;
  }
}

bool RollbackDeserializer::ReadReferenceKind(IBuffer* buffer, CInstance* top, KKObjectBase* owner,
                                             RValue* slot, int32_t objectKind) {
  const uint32_t marker = GetU8(buffer);
  const bool isArray = objectKind == OBJECT_KIND_ARRAY;
  switch (marker) {
    case REFERENCE_NEW: {
      const int32_t id = GetS32(buffer);
      if (objectKind == OBJECT_KIND_METHOD) {
        const int32_t functionIndex = GetS32(buffer);
        RValue args[2];
        if (owner)
          RValue_SetObject(&args[0], owner);
        else
          RValue_ConstructUndefined(&args[0]);
        RValue_ConstructFromReal(&args[1], functionIndex);
        RValue made;
        F_Method_method(made, top, top, 2, args);
        auto* method = static_cast<CScriptRef*>(RValue_GetObject(&made));
        if (!method || !method->IsMethod()) {
          Error_Report("No idea how to create OBJECT_KIND=%d.", objectKind);
          return true;
        }
        RValue_Assign(slot, &made);
        GC_WriteBarrier(owner, method);
        if (GetS32(buffer) != 0) {
          ReadValue(buffer, top, method, &method->boundSelf);
          if (KKObjectBase* bound = RValue_GetObject(&method->boundSelf)) GC_WriteBarrier(method, bound);
        } else {
          RValue_Release(&method->boundSelf);
          RValue_ConstructUnset(&method->boundSelf);
        }
        objects.Insert(id, RollbackReadObject{nullptr, method});
        return false;
      }
      if (!CreateObject(slot, objectKind, owner)) return true;
      objects.Insert(
          id, isArray ? RollbackReadObject{slot->array, nullptr} : RollbackReadObject{nullptr, slot->obj});
      return false;
    }
    case REFERENCE_SEEN: {
      const int32_t id = GetS32(buffer);
      const RollbackReadObject* found = objects.FindValue(id);
      // An id must name what this place holds: an array where an array is read.
      if (!found || (isArray ? !found->array : !found->object)) {
        Error_Report("RefID %d has no object (malformed input?).", id);
        return true;
      }
      if (isArray) {
        RValue_Release(slot);
        slot->array = found->array;
        slot->flags = 0;
        slot->kind = VALUE_ARRAY;
        GC_WriteBarrier(owner, found->array->thing);
      } else {
        SetObjectSlot(slot, found->object);
        GC_WriteBarrier(owner, found->object);
      }
      return true;
    }
    case REFERENCE_TOP:
      // Only an object can be the top instance, and only when there is one.
      if (isArray || !top) break;
      SetObjectSlot(slot, top);
      return true;
    case REFERENCE_ANONYMOUS:
      return !CreateObject(slot, objectKind, owner);
    default:
      break;
  }
  Error_Report("Invalid ReferenceKind %d (malformed input?).", static_cast<int32_t>(marker));
  return true;
}

bool RollbackDeserializer::CreateObject(RValue* slot, int32_t objectKind, KKObjectBase* owner) {
  KKObjectBase* made = nullptr;
  switch (objectKind) {
    case OBJECT_KIND_STRUCT:
      made = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
      KKObjectBase_InitAsStruct(made);
      made->className = "___struct___";
      break;
    case OBJECT_KIND_ARRAY: {
      RValueArray* array = Array_Create();
      RValue_Release(slot);
      slot->array = array;
      slot->flags = 0;
      slot->kind = VALUE_ARRAY;
      GC_WriteBarrier(owner, array->thing);
      return true;
    }
    // A curve read back takes the first free curve id, but the table does
    // not hold it: a copy of a state is collected like any object once
    // nothing holds it, and its id is free again then.
    case OBJECT_KIND_ANIMCURVE:
      made = CAnimCurveManager::Get().CreateUnheldCurve();
      break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
      made = new CAnimCurveChannel();
      break;
    case OBJECT_KIND_CURVE_POINT:
      made = new CCurvePoint();
      break;
    default:
      Error_Report("No idea how to create OBJECT_KIND=%d.", objectKind);
      SetNullSlot(slot);  // should the report return, nothing was made
      return false;
  }
  SetObjectSlot(slot, made);
  GC_WriteBarrier(owner, made);
  return true;
}

bool RollbackDeserializer::ReadObject(IBuffer* buffer, CInstance* top, KKObjectBase* owner, RValue* slot) {
  if (GetS32(buffer) != 0) {
    SetNullSlot(slot);
    return true;
  }
  const int32_t kind = GetS32(buffer);
  if (kind == OBJECT_KIND_INSTANCE) {
    const int32_t id = GetS32(buffer);
    const int32_t objectIndex = GetS32(buffer);
    if (id == -1 && top) {
      SetObjectSlot(slot, top);
      return true;
    }
    CInstance* found = id == -1 ? nullptr : Instance_Find(id);
    if (found) {
      SetObjectSlot(slot, found);
      GC_WriteBarrier(owner, found);
    } else {
      SetNullSlot(slot);
      pendingInstances.push_back({slot, id, objectIndex});
    }
    return true;
  }
  if (kind == OBJECT_KIND_ARRAY) {  // arrays come as values, never as objects
    Error_Report("No idea how to create OBJECT_KIND=%d.", kind);
    return true;
  }
  if (ReadReferenceKind(buffer, top, owner, slot, kind)) return true;
  KKObjectBase* object = slot->obj;
  switch (kind) {
    case OBJECT_KIND_ANIMCURVE:
      ReadCurve(buffer, static_cast<CAnimCurve*>(object));
      break;
    case OBJECT_KIND_ANIMCURVE_CHANNEL:
      ReadCurveChannel(buffer, static_cast<CAnimCurveChannel*>(object));
      break;
    case OBJECT_KIND_CURVE_POINT:
      ReadCurvePoint(buffer, static_cast<CCurvePoint*>(object));
      break;
    default:
      break;
  }
  const int32_t count = ReadCount(buffer);
  StartList();
  for (int32_t k = 0; k < count; ++k)
    if (!ReadVariable(buffer, top, object)) return false;
  return true;
}

bool RollbackDeserializer::ReadVariable(IBuffer* buffer, CInstance* top, KKObjectBase* object) {
  const TextRead name(buffer);
  RValue temporary;
  const size_t pendingBefore = pendingInstances.size();
  const bool ok = ReadValue(buffer, top, object, &temporary);
  RValue* member = nullptr;
  if (ok) {
    // KKObjectBase_AddValue, keeping the member it finds.
    member = object->IsExtensible() ? object->GetVarSlot(NameId(name.c_str(), name.length())) : nullptr;
    KKObjectBase* held = RValue_GetObject(&temporary);
    KKObjectBase* heldArray =
        temporary.Kind() == VALUE_ARRAY && temporary.array ? temporary.array->thing : nullptr;
    if (member) {
      // The value moves into the member (the barriers below record what it
      // holds): no count taken here and dropped again with the temporary.
      RValue_Release(member);
      member->i64 = temporary.i64;
      member->kind = temporary.kind;
      member->flags = RVALUE_FLAG_ALL_ATTRIBUTES;
      temporary.i64 = 0;
      temporary.flags = 0;
      temporary.kind = VALUE_UNDEFINED;
    }
    if (held) GC_WriteBarrier(object, held);
    if (heldArray) GC_WriteBarrier(object, heldArray);
  }
  if (pendingInstances.size() == pendingBefore) return ok;
  // A pending instance reference made for the temporary belongs to the
  // member now; the temporary is gone once this returns.
  if (ok && !member) member = KKObjectBase_FindVarRefByName(object, name.c_str());
  for (size_t k = pendingBefore; k < pendingInstances.size(); ++k) {
    if (pendingInstances[k].slot != &temporary) continue;
    if (member) {
      pendingInstances[k].slot = member;
    } else {
      pendingInstances.erase(pendingInstances.begin() + static_cast<std::ptrdiff_t>(k));
      --k;
    }
  }
  return ok;
}

bool RollbackDeserializer::ReadCurve(IBuffer* buffer, CAnimCurve* curve) {
  curve->name = TextRead(buffer).c_str();
  const int32_t count = ReadCount(buffer);
  curve->fromDataFile = GetS32(buffer) != 0;
  std::vector<CAnimCurveChannel*> channels;
  channels.reserve(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    auto* channel = new CAnimCurveChannel();
    channels.push_back(channel);
    GC_WriteBarrier(curve, channel);
    ReadCurveChannel(buffer, channel);
  }
  curve->SetChannels(std::move(channels));
  return true;
}

bool RollbackDeserializer::ReadCurveChannel(IBuffer* buffer, CAnimCurveChannel* channel) {
  channel->name = TextRead(buffer).c_str();
  channel->type = GetS32(buffer);
  channel->iterations = GetS32(buffer);
  const int32_t count = ReadCount(buffer);
  std::vector<CCurvePoint*> points;
  points.reserve(static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) {
    auto* point = new CCurvePoint();
    points.push_back(point);
    GC_WriteBarrier(channel, point);
    ReadCurvePoint(buffer, point);
  }
  channel->SetPoints(std::move(points));
  return true;
}

bool RollbackDeserializer::ReadCurvePoint(IBuffer* buffer, CCurvePoint* point) {
  for (float* field : {&point->posx, &point->value, &point->inHandleX, &point->inHandleY, &point->outHandleX,
                       &point->outHandleY})
    *field = GetF32(buffer);
  return true;
}

namespace {

template <typename In>
void ReadInstanceHead(In& in, CInstance* i, bool bindObject) {
  const auto u32 = [&in] { return in.template Get<uint32_t>(BUFFER_U32); };
  const auto s32 = [&in] { return in.template Get<int32_t>(BUFFER_S32); };
  const auto f32 = [&in] { return in.template Get<float>(BUFFER_F32); };
  i->instanceFlags = u32() | (i->instanceFlags & INSTANCE_ON_LAYER);
  const int32_t objectIndex = s32();
  if (bindObject) i->SetObjectIndex(objectIndex, !(i->instanceFlags & INSTANCE_DEACTIVATED));
  i->sprite_index = s32();
  for (float* f : {&i->seqHeadPosition, &i->seqHeadPrevious, &i->seqHeadDirection, &i->image_index,
                   &i->image_speed, &i->image_xscale, &i->image_yscale, &i->image_angle, &i->image_alpha})
    *f = f32();
  i->image_blend = u32();
  i->mask_index = s32();
  i->depth = f32();
  for (float* f : {&i->x, &i->y, &i->xstart, &i->ystart, &i->xprevious, &i->yprevious, &i->direction,
                   &i->speed, &i->friction, &i->gravity_direction, &i->gravity, &i->hspeed, &i->vspeed,
                   &i->bbox_left, &i->bbox_right, &i->bbox_top, &i->bbox_bottom})
    *f = f32();
  if (s32() != 0)
    i->instanceFlags |= INSTANCE_PERSISTENT;
  else
    i->instanceFlags &= ~INSTANCE_PERSISTENT;
  for (int32_t& alarm : i->alarm) alarm = s32();
  if (s32() != 0) {
    PathTimelineRecord* p = i->PathTimeline();
    p->path_index = s32();
    i->SetPathPosition(f32());
    i->SetPathPositionPrevious(f32());
    p->path_speed = f32();
    p->path_scale = f32();
    p->path_orientation = f32();
    p->path_endaction = s32();
    p->pathXOrigin = f32();
    p->pathYOrigin = f32();
    p->timeline_index = s32();
    p->timelinePrevious = f32();
    p->timeline_position = f32();
    p->timeline_speed = f32();
  }
  i->mouseOverState = in.template Get<int16_t>(BUFFER_S16);
  i->lastFrameCount = f32();
}

}  // namespace

bool RollbackDeserializer::ReadInstance(IBuffer* buffer, CInstance* instance, bool bindObject) {
  CInstance* i = instance;
  if (Direct(buffer, kRollbackInstanceHeadMax)) {
    DirectIn in(buffer);
    ReadInstanceHead(in, i, bindObject);
    in.Done();
  } else {
    BufferIn in{buffer};
    ReadInstanceHead(in, i, bindObject);
  }
  const int32_t count = ReadCount(buffer);
  StartList();
  for (int32_t k = 0; k < count; ++k)
    if (!ReadVariable(buffer, i, i)) break;
  return true;
}

void RollbackDeserializer::ResolvePendingInstances() {
  for (const PendingInstance& p : pendingInstances) {
    CInstance* found = Instance_Find(p.id);
    if (!found) {
      const char* name = Object_GetName(p.objectIndex);
      Error_Report("Couldn't find instance %d of object %d (%s) referenced in rollback data.", p.id,
                   p.objectIndex, name ? name : "<undefined>");
      continue;
    }
    SetObjectSlot(p.slot, found);
  }
}
