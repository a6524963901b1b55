#include "debug/debugger_writers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/gc/collector_state.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_exec.h"
#include "debug/debugger_link.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_grid.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_priority.h"
#include "ds/collections/ds_queue.h"
#include "ds/collections/ds_registry.h"
#include "ds/collections/ds_stack.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/sprite_info.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

uint64_t Address(const void* p) {
  return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(p));
}

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

bool IsInstance(const KKObjectBase* o) {
  return o && o->objectKind == OBJECT_KIND_INSTANCE;
}

// Self and other: an instance by its id, anything else as a struct value.
void WriteSelf(DebugWriter& w, KKObjectBase* o) {
  if (IsInstance(o)) {
    w.S32(AsInstance(o)->id);
    return;
  }
  w.S32(-1);
  if (o) {
    w.U32(VALUE_OBJECT);
    w.U64(Address(o));
    w.S32(o->objectKind);
  } else {
    w.U32(VALUE_UNSET);
  }
}

// An instance field read through its builtin variable (the getters keep
// their own dependent state: physics, sprites, timelines).
double Builtin(CInstance* self, const char* name, double fallback) {
  const int32_t index = Variable_BuiltIn_Find(name);
  if (index < 0) return fallback;
  RValue out;
  if (!Variable_BuiltIn_Get(self, index, 0, &out)) return fallback;
  return RValue_AsReal(&out);
}

void Int(DebugWriter& w, double v) {
  w.U32(static_cast<uint32_t>(static_cast<int64_t>(v)));
}

// The value slots of a locals object, in slot order.
void WriteLocalSlots(DebugWriter& w, KKObjectBase* locals) {
  const uint32_t n = locals && locals->slots ? locals->slotCount : 0;
  w.U32(n);
  for (uint32_t i = 0; i < n; ++i) Debug_WriteValue(w, &locals->slots[i]);
}

// The range step of lists, maps, stacks, queues and priority queues.
int32_t RangeCount(DebugWriter& w, int32_t total, int32_t* start) {
  w.U32(static_cast<uint32_t>(total));
  int32_t n;
  if (*start < 0) {
    *start = 0;
    n = total <= kDebugDsItems ? total : 0;
  } else {
    n = std::clamp(total - *start, 0, kDebugDsItems);
  }
  w.U32(static_cast<uint32_t>(n));
  return n;
}

int32_t g_knownNameLimit = kUserVariableBase;

}  // namespace

int32_t& Debug_KnownNameLimit() {
  return g_knownNameLimit;
}

namespace {

// The registered object, not condemned, that match picks (the collector
// holds every object the IDE can have seen).
template <typename Match>
KKObjectBase* FindLive(Match&& match) {
  const GCRegistry& r = GC_State().registry;
  for (int32_t i = 0; i < r.capacity; ++i) {
    KKObjectBase* o = r.objects[i];
    if (o && !GC_IsCondemned(o) && match(o)) return o;
  }
  return nullptr;
}

RValueArray* ArrayOf(KKObjectBase* o) {
  return o && o->objectKind == OBJECT_KIND_ARRAY ? static_cast<GCArrayThing*>(o)->array : nullptr;
}

}  // namespace

KKObjectBase* Debug_LiveObject(uint64_t address) {
  if (address == 0) return nullptr;
  return FindLive([address](KKObjectBase* o) { return Address(o) == address; });
}

RValueArray* Debug_LiveArray(uint64_t address) {
  if (address == 0) return nullptr;
  return ArrayOf(FindLive([address](KKObjectBase* o) {
    const RValueArray* array = ArrayOf(o);
    return array && Address(array) == address;
  }));
}

void Debug_WriteString(DebugWriter& w, const char* text) {
  w.Str(text);
}

void Debug_WriteValue(DebugWriter& w, const RValue* value) {
  const uint32_t kind = KindOf(value);
  w.U32(kind);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
      w.F64(RValue_AsReal(value));
      break;
    case VALUE_STRING:
      w.Str(value->Text());
      break;
    case VALUE_ARRAY:
    case VALUE_PTR:
    case VALUE_INT64:
    case VALUE_REF:
      w.U64(static_cast<uint64_t>(value->i64));
      break;
    case VALUE_OBJECT:
      w.U64(Address(value->obj));
      w.S32(value->obj ? value->obj->objectKind : 0);
      break;
    case VALUE_INT32:
      w.S32(value->i32);
      break;
    default:
      break;
  }
}

void Debug_WriteInstance(DebugWriter& w, CInstance* i) {
  w.U32(static_cast<uint32_t>(i->id));
  w.U32(static_cast<uint32_t>(i->object_index));
  for (float f : {i->x, i->y, i->direction, i->friction, i->gravity, i->gravity_direction, i->hspeed,
                  i->vspeed, i->speed, i->xprevious, i->yprevious})
    w.F32(f);
  w.U32(static_cast<uint32_t>(i->sprite_index));
  w.F32(i->image_alpha);
  w.F32(i->image_angle);
  w.U32(i->image_blend);
  w.F32(i->image_index);
  Int(w, i->GetImageNumber());
  w.F32(i->image_speed);
  w.F32(i->image_xscale);
  w.F32(i->image_yscale);
  for (int32_t a = 0; a < 12; ++a) w.U32(static_cast<uint32_t>(i->GetAlarm(a)));
  const PathTimelineRecord* p = i->pathTimeline;
  w.U32(static_cast<uint32_t>(p ? p->path_index : -1));
  w.F32(p ? p->path_position : 0);
  w.F32(p ? p->path_positionprevious : 0);
  w.U32(static_cast<uint32_t>(p ? p->path_endaction : 0));
  w.F32(p ? p->path_scale : 1);
  w.F32(p ? p->path_speed : 0);
  w.F32(p ? p->path_orientation : 0);
  w.F32(i->xstart);
  w.F32(i->ystart);
  w.U32((i->instanceFlags & INSTANCE_PERSISTENT) ? 1 : 0);
  w.F32(i->GetDepth());
  w.U32((i->instanceFlags & INSTANCE_VISIBLE) ? 1 : 0);
  w.S32(i->mask_index);
  w.U32((i->instanceFlags & INSTANCE_SOLID) ? 1 : 0);
  if (i->instanceFlags & INSTANCE_BBOX_DIRTY) i->ComputeBoundingBox(true);
  w.F32(i->bbox_top);
  w.F32(i->bbox_bottom);
  w.F32(i->bbox_left);
  w.F32(i->bbox_right);
  SpriteInfo sprite;
  const bool hasSprite = Sprite_GetInfo(i->sprite_index, &sprite);
  w.F32(hasSprite ? sprite.width * i->image_xscale : 0);
  w.F32(hasSprite ? sprite.height * i->image_yscale : 0);
  w.F32(hasSprite ? sprite.xorigin * i->image_xscale : 0);
  w.F32(hasSprite ? sprite.yorigin * i->image_yscale : 0);
  const bool body = i->physicsObject != nullptr;
  auto phy = [&](const char* name) { return body ? Builtin(i, name, 0) : 0.0; };
  Int(w, phy("phy_active"));
  Int(w, phy("phy_fixed_rotation"));
  for (const char* name : {"phy_rotation", "phy_linear_velocity_x", "phy_linear_velocity_y", "phy_speed_x",
                           "phy_speed_y", "phy_position_x", "phy_position_y", "phy_angular_velocity"})
    w.F32(static_cast<float>(phy(name)));
  Int(w, phy("phy_bullet"));
  w.F32(static_cast<float>(phy("phy_com_x")));
  w.F32(static_cast<float>(phy("phy_com_y")));
  Int(w, phy("phy_dynamic"));
  Int(w, phy("phy_kinematic"));
  w.F32(static_cast<float>(phy("phy_inertia")));
  w.F32(static_cast<float>(phy("phy_mass")));
  Int(w, phy("phy_sleeping"));
  w.U32(static_cast<uint32_t>(p ? p->timeline_index : -1));
  w.U32((i->instanceFlags & INSTANCE_TIMELINE_RUNNING) ? 1 : 0);
  w.F32(p ? p->timeline_speed : -1);
  w.F32(p ? p->timeline_position : -1);
  w.U32((i->instanceFlags & INSTANCE_TIMELINE_LOOP) ? 1 : 0);
  if (Runner_Globals().majorVersion > 1) w.F32(static_cast<float>(i->layer));
  RValue sequence;
  if (i->sequenceInstance) RValue_SetObject(&sequence, i->sequenceInstance);
  Debug_WriteValue(w, &sequence);
  Debug_WriteInstanceVariables(w, AsObject(i), true);
}

void Debug_WriteInstanceVariables(DebugWriter& w, KKObjectBase* object, bool enabled) {
  const int32_t at = w.Placeholder();
  if (!enabled || !object || !object->variables) return;
  uint32_t count = 0;
  MemberMap_ForEach(object->variables, [&](int32_t id, RValue* slot) {
    if (!slot || KindOf(slot) == VALUE_UNSET) return;
    if (id < g_knownNameLimit) {
      w.S32(id);
    } else {
      w.S32(-1);
      w.Str(Code_Variable_GetName(id));
    }
    Debug_WriteValue(w, slot);
    ++count;
  });
  w.Patch(at, count);
}

void Debug_WriteVariables(DebugWriter& w, KKObjectBase* object, bool enabled) {
  const int32_t at = w.Placeholder();
  if (!enabled || !object || !object->variables) return;
  uint32_t count = 0;
  MemberMap_ForEach(object->variables, [&](int32_t id, RValue* slot) {
    w.S32(id);
    if (slot) {
      Debug_WriteValue(w, slot);
    } else {
      w.U32(VALUE_UNSET);
    }
    ++count;
  });
  w.Patch(at, count);
}

void Debug_WriteStructMembers(DebugWriter& w, KKObjectBase* object, bool enabled) {
  const int32_t at = w.Placeholder();
  if (!enabled || !object) return;
  uint32_t count = 0;
  int32_t guard = 0;
  for (KKObjectBase* o = object; o && guard < 64; o = o->prototype, ++guard) {
    const char* cls = o->className;
    if (cls && (std::strcmp(cls, "[[Method]]") == 0 || std::strcmp(cls, "[[Instance]]") == 0)) continue;
    if (!o->variables) continue;
    MemberMap_ForEach(o->variables, [&](int32_t id, RValue* slot) {
      if (!slot || KindOf(slot) == VALUE_UNSET) return;
      w.Str(Code_Variable_GetName(0, id));
      if (KindOf(slot) == VALUE_UNDEFINED || KindOf(slot) != VALUE_ACCESSOR) {
        Debug_WriteValue(w, slot);
      } else {
        // An accessor is read as the script would read the member.
        RValue* read = object->GetVarRef(id);
        if (read) {
          Debug_WriteValue(w, read);
        } else {
          w.U32(VALUE_UNDEFINED);
        }
      }
      ++count;
    });
  }
  w.Patch(at, count);
}

void Debug_WriteGlobals(DebugWriter& w, bool enabled) {
  const int32_t at = w.Placeholder();
  KKObjectBase* global = Object_GlobalObject();
  if (!enabled || !global) return;
  uint32_t count = 0;
  auto one = [&](int32_t id, const RValue* slot) {
    if (id < kUserVariableBase || !slot || KindOf(slot) == VALUE_UNSET) return;
    if (KindOf(slot) == VALUE_OBJECT && slot->obj &&
        (slot->obj->objectKind == OBJECT_KIND_METHOD || slot->obj->objectKind == OBJECT_KIND_CONTAINER))
      return;
    w.S32(id - kUserVariableBase);
    Debug_WriteValue(w, slot);
    ++count;
  };
  // A global lives in the object's slot array when its id fits there, else
  // in its member map.
  if (global->slots) {
    for (uint32_t id = kUserVariableBase; id < global->slotCount; ++id)
      one(static_cast<int32_t>(id), &global->slots[id]);
  }
  if (global->variables)
    MemberMap_ForEach(global->variables, [&](int32_t id, RValue* slot) { one(id, slot); });
  w.Patch(at, count);
}

void Debug_WriteInstanceList(DebugWriter& w, bool enabled) {
  const int32_t at = w.Placeholder();
  CRoom* room = enabled ? Run_Room() : nullptr;
  if (!room) return;
  uint32_t count = 0;
  for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) {
    w.U32(static_cast<uint32_t>(i->id));
    w.U32(static_cast<uint32_t>(i->object_index));
    ++count;
  }
  w.Patch(at, count);
}

void Debug_WriteCallStack(DebugWriter& w, const VMExecContext* frame, bool enabled) {
  if (!enabled) {
    w.U32(0xFFFFFFFF);
    return;
  }
  const ScriptArgumentBlock& args = Script_CurrentArguments();
  const int32_t argc = args.values ? std::max(args.count, 0) : 0;
  w.U32(static_cast<uint32_t>(argc));
  for (int32_t a = 0; a < argc; ++a) Debug_WriteValue(w, &args.values[a]);
  const int32_t at = w.Placeholder();
  uint32_t count = 0;
  bool first = true;
  for (const VMExecContext* c = frame; c; c = c->outer) {
    if (!first) {
      w.U64(Address(c->code));
      w.U32(static_cast<uint32_t>(c->currentPc));
      WriteSelf(w, c->self);
      WriteSelf(w, c->other);
      WriteLocalSlots(w, c->locals);
      Debug_WriteVariables(w, c->locals, true);
      ++count;
    }
    first = false;
    // The nested call records of this run, innermost first; each is checked
    // by its marker and must lie inside the run's block.
    const VMFrameRecord* record = c->frame;
    const uint8_t* end = c->stackBlock + c->stackSize;
    auto inside = [&](const void* p, int64_t bytes) {
      const auto* b = static_cast<const uint8_t*>(p);
      return b >= c->stackBlock && b <= end && bytes <= end - b;
    };
    for (int32_t n = 0; record && n < 100; ++n) {
      if (record->marker != kVMFrameMarker || !record->callerFrame) break;
      w.U64(Address(record->callerCode));
      w.U32(static_cast<uint32_t>(record->returnPc));
      WriteSelf(w, record->callerSelf);
      WriteSelf(w, record->callerOther);
      const int32_t callerArgc = std::max(record->callerArgCount, 0);
      const RValue* values = record->callerArgs;
      const int32_t shown = values && inside(values, int64_t{callerArgc} * 16) ? callerArgc : 0;
      w.U32(static_cast<uint32_t>(shown));
      for (int32_t a = 0; a < shown; ++a) Debug_WriteValue(w, &values[a]);
      Debug_WriteVariables(w, record->callerLocals, true);
      ++count;
      // The caller's record lies above this one, inside the block.
      if (record->callerFrame <= record || !inside(record->callerFrame, sizeof(VMFrameRecord))) break;
      record = record->callerFrame;
    }
  }
  w.Patch(at, count);
}

void Debug_WriteTextures(DebugWriter& w, bool enabled) {
  const int32_t textures = w.Placeholder();
  const int32_t surfaces = w.Placeholder();
  if (!enabled) return;
  uint32_t n = 0, m = 0;
  for (int id = 0; id < GR_Texture_Count(); ++id) {
    if (!GR_Texture_Lookup(id)) continue;
    w.S32(id);
    ++n;
  }
  for (int id = 0; id < GR_Surface_Count(); ++id) {
    const Surface* surface = GR_Surface_Get(id);
    if (!surface) continue;
    w.S32(surface->id);
    w.S32(surface->textureId);
    ++m;
  }
  w.Patch(textures, n);
  w.Patch(surfaces, m);
}

void Debug_WritePendingText(DebugWriter& w) {
  DebugLinkState& s = Debug_State();
  w.Str(s.hasPendingError ? s.pendingError.c_str() : "");
  s.pendingError.clear();
  s.hasPendingError = false;
}

void Debug_WriteCapturedOutput(DebugWriter& w) {
  const std::string text = Debug_TakeCapturedOutput();
  w.Str(text.c_str());
}

void Debug_WritePausedState(DebugWriter& w, int32_t flags) {
  const VMExecContext* frame = VM_GetState().innermost;
  if (frame) {
    w.U64(Address(frame->code));
    w.U32(static_cast<uint32_t>(frame->currentPc));
    WriteSelf(w, frame->self);
    WriteSelf(w, frame->other);
    Debug_WriteVariables(w, frame->locals, (flags & 0x10) != 0);
    if ((flags & 0x20) && IsInstance(frame->self)) {
      w.U32(1);
      Debug_WriteInstance(w, AsInstance(frame->self));
    } else {
      w.U32(0);
    }
    Debug_WriteCallStack(w, frame, (flags & 0x40) != 0);
  } else {
    w.U64(0xFFFFFFFFFFFFFFFFull);
  }
  Debug_WriteGlobals(w, (flags & 0x8) != 0);
  Debug_WriteCapturedOutput(w);
  Debug_WriteDSCounts(w.Buffer());
  Debug_WriteInstanceList(w, (flags & 0x1) != 0);
  if (flags & 0x2) {
    // 38 words: the 35 render states, the draw colour (alpha in the top
    // byte), the draw alpha 0 to 255, and a closing 0.
    w.U32(38);
    g_RenderStateManager.WriteStates(w.Buffer());
    const auto alpha = static_cast<uint32_t>(std::clamp(std::lround(GR_Draw_GetAlpha() * 255.0f), 0L, 255L));
    w.U32((GR_Draw_GetColour() & 0xFFFFFFu) | (alpha << 24));
    w.U32(alpha);
    w.U32(0);
  } else {
    w.U32(0);
  }
  Debug_WriteTextures(w, (flags & 0x4) != 0);
  Debug_WritePendingText(w);
}

void Debug_WriteRunningState(DebugWriter& w, int32_t flags) {
  Debug_WriteGlobals(w, (flags & 0x8) != 0);
  Debug_WriteDSCounts(w.Buffer());
  Debug_WriteInstanceList(w, (flags & 0x1) != 0);
}

// ---- data structures ----

void Debug_WriteDS(DebugWriter& w, int32_t kind, int32_t index, int32_t start) {
  switch (kind) {
    case kDebugList: {
      CDS_List* list = DsTable_Lists().At(index);
      if (!list) break;
      const int32_t n = RangeCount(w, list->Size(), &start);
      for (int32_t k = 0; k < n; ++k) Debug_WriteValue(w, list->GetItem(start + k));
      return;
    }
    case kDebugMap: {
      ScopedLock lock(DsMutex_Get());
      CDS_Map* map = DsTable_Maps().At(index);
      if (!map) break;
      const int32_t size = map->Size();
      const int32_t n = RangeCount(w, size, &start);
      int32_t seen = 0, written = 0;
      map->ForEach([&](DsMapEntry* e) {
        if (seen++ < start) return true;
        if (written >= n) return false;
        Debug_WriteValue(w, &e->key);
        Debug_WriteValue(w, &e->value);
        ++written;
        return true;
      });
      // The count promised n items; entries that could not be reached are
      // written as unset pairs so that the reply keeps its shape.
      for (; written < n; ++written) {
        DebugConsole->Output("GetDSMap ERROR: mapSize=%d startIndex=%d count=%d\n", size, start, n);
        w.U32(VALUE_UNSET);
        w.U32(VALUE_UNSET);
      }
      return;
    }
    case kDebugStack: {
      CDS_Stack* stack = DsTable_Stacks().At(index);
      if (!stack) break;
      const int32_t n = RangeCount(w, stack->Size(), &start);
      const RValue* top = stack->Top();
      for (int32_t k = 0; k < n; ++k) Debug_WriteValue(w, top - (start + k));
      return;
    }
    case kDebugQueue: {
      CDS_Queue* queue = DsTable_Queues().At(index);
      if (!queue) break;
      const int32_t n = RangeCount(w, queue->Size(), &start);
      const RValue* head = queue->Head();
      for (int32_t k = 0; k < n; ++k) Debug_WriteValue(w, head + start + k);
      return;
    }
    case kDebugPriority: {
      CDS_Priority* priority = DsTable_Priorities().At(index);
      if (!priority) break;
      const int32_t n = RangeCount(w, priority->Size(), &start);
      for (int32_t k = 0; k < n; ++k) {
        Debug_WriteValue(w, priority->ValueAt(start + k));
        w.F64(RValue_AsReal(priority->PriorityAt(start + k)));
      }
      return;
    }
    case kDebugGrid: {
      CDS_Grid* grid = DsTable_Grids().At(index);
      if (!grid) break;
      const int32_t width = grid->Width(), height = grid->Height();
      w.U32(static_cast<uint32_t>(width));
      w.U32(static_cast<uint32_t>(height));
      int32_t columns;
      if (start < 0) {
        start = 0;
        columns = int64_t{width} * height <= kDebugGridCells ? width : 0;
      } else {
        columns = start < width ? 1 : 0;
      }
      w.U32(static_cast<uint32_t>(columns));
      for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < height; ++r) Debug_WriteValue(w, grid->Get(start + c, r));
      }
      return;
    }
    default:
      break;
  }
  w.U32(0xFFFFFFFF);
}

bool Debug_SetDSElement(int32_t kind, int32_t index, int32_t position, int32_t row, const RValue* value) {
  RValue* slot = nullptr;
  DS_GCProxy* proxy = nullptr;
  ScopedLock lock(DsMutex_Get());
  switch (kind) {
    case kDebugList:
      if (CDS_List* list = DsTable_Lists().At(index)) {
        slot = list->GetItem(position);
        proxy = list->Proxy();
      }
      break;
    case kDebugMap:
      if (CDS_Map* map = DsTable_Maps().At(index)) {
        int32_t seen = 0;
        map->ForEach([&](DsMapEntry* e) {
          if (seen++ != position) return true;
          slot = &e->value;
          return false;
        });
        proxy = map->Proxy();
      }
      break;
    case kDebugStack:
      if (CDS_Stack* stack = DsTable_Stacks().At(index)) {
        if (position >= 0 && position < stack->Size()) slot = stack->Top() - position;
        proxy = stack->Proxy();
      }
      break;
    case kDebugQueue:
      if (CDS_Queue* queue = DsTable_Queues().At(index)) {
        if (position >= 0 && position < queue->Size()) slot = queue->Head() + position;
        proxy = queue->Proxy();
      }
      break;
    case kDebugPriority:
      if (CDS_Priority* priority = DsTable_Priorities().At(index)) {
        slot = priority->ValueAt(position);
        proxy = priority->Proxy();
      }
      break;
    case kDebugGrid:
      if (CDS_Grid* grid = DsTable_Grids().At(index)) {
        if (position >= 0 && position < grid->Width() && row >= 0 && row < grid->Height())
          slot = grid->Get(position, row);
        proxy = grid->Proxy();
      }
      break;
    default:
      break;
  }
  if (!slot) return false;
  // The IDE sends numbers and texts only, which no proxy needs to mark; the
  // proxy still stands as the holder while the copy is made.
  if (proxy) GC_PushRoot(proxy);
  RValue_Assign(slot, value);
  if (proxy) GC_PopRoots(1);
  return true;
}

// ---- directory sections ----

void Debug_WriteObjects(DebugWriter& w) {
  const int32_t at = w.Placeholder();
  uint32_t count = 0;
  for (int32_t index = 0; index < Object_Count(); ++index) {
    CObjectTQ* o = Object_Get(index);
    if (!o) continue;
    w.U32(static_cast<uint32_t>(index));
    w.U32(static_cast<uint32_t>(o->flags));
    w.U32(static_cast<uint32_t>(o->sprite));
    w.U32(static_cast<uint32_t>(o->mask));
    w.U32(static_cast<uint32_t>(o->depth));
    w.U32(static_cast<uint32_t>(o->parentIndex));
    w.Str(o->name);
    for (int32_t type = 0; type < 15; ++type) {
      const int32_t events = w.Placeholder();
      uint32_t eventCount = 0;
      if (o->events) {
        o->events->ForEach([&](EventMap::Element& e) {
          const CEvent* event = e.value;
          if (Event_KeyType(e.key) != type || !event || event->owner != index) return;
          const CCode* code = event->code;
          w.U32(static_cast<uint32_t>(Event_KeyNumber(e.key)));
          w.U32(static_cast<uint32_t>(code ? code->index : -1));
          w.U64(Address(code ? reinterpret_cast<const void*>(code->Function()) : nullptr));
          w.Str(code ? code->name : nullptr);
          ++eventCount;
        });
      }
      w.Patch(events, eventCount);
    }
    ++count;
  }
  w.Patch(at, count);
}

void Debug_WriteScripts(DebugWriter& w) {
  const int32_t at = w.Placeholder();
  uint32_t count = 0;
  for (int32_t index = 0; index < Script_Count(); ++index) {
    const CScript* s = Script_Get(index);
    if (!s) continue;
    const CCode* code = s->GetCode();
    if (!code) {
      w.U32(0xFFFFFFFF);
    } else {
      const uint64_t function = Address(reinterpret_cast<const void*>(code->Function()));
      w.U32(static_cast<uint32_t>(code->index) & 0x7FFFFFFFu);
      w.U64(function);
      w.U64(function + static_cast<uint64_t>(code->vm.startOffset));
    }
    w.Str(s->name);
    ++count;
  }
  w.Patch(at, count);
}

void Debug_WriteNames(DebugWriter& w) {
  w.U32(static_cast<uint32_t>(std::max(g_BuiltinCount, 0)));
  for (int32_t i = 0; i < g_BuiltinCount; ++i) w.Str(g_BuiltinFunctions[i].name);
  const int32_t at = w.Placeholder();
  const int32_t named = Code_Variable_SlotNameCount();
  int32_t count = 0;
  for (int32_t i = 0; i < named; ++i) {
    w.S32(kUserVariableBase + i);
    w.Str(Code_Variable_GetName(0, kUserVariableBase + i));
    ++count;
  }
  w.Patch(at, static_cast<uint32_t>(count));
  g_knownNameLimit = kUserVariableBase + count;
}

// A placed instance's record: its id at byte 12, the registry index of its
// creation code at byte 16.
constexpr size_t kInstanceRecordId = 12;
constexpr size_t kInstanceRecordCode = 16;

void Debug_WriteRoomCode(DebugWriter& w) {
  const int32_t rooms = Room_Count();
  w.U32(static_cast<uint32_t>(std::max(rooms, 0)));
  int32_t named = 0;
  for (int32_t index = 0; index < rooms; ++index) {
    const CRoom* room = Room_Get(index);
    w.Str(room ? room->name.c_str() : nullptr);
    const CCode* code = room ? room->creationCode : nullptr;
    if (code) {
      w.U32(static_cast<uint32_t>(code->index));
      w.U64(Address(reinterpret_cast<const void*>(code->Function())));
    } else {
      w.U32(0xFFFFFFFF);
    }
    const int32_t at = w.Placeholder();
    uint32_t count = 0;
    const RoomRecordList* records = room ? room->instanceList : nullptr;
    for (int64_t k = 0; records && k < records->count; ++k) {
      const uint8_t* record = records->records[k];
      if (!record) continue;
      int32_t id = 0, registry = -1;
      std::memcpy(&id, record + kInstanceRecordId, 4);
      std::memcpy(&registry, record + kInstanceRecordCode, 4);
      const CCode* instanceCode = registry >= 0 ? Code_GetByIndex(registry) : nullptr;
      if (!instanceCode) continue;
      w.U32(static_cast<uint32_t>(instanceCode->index));
      w.U64(Address(reinterpret_cast<const void*>(instanceCode->Function())));
      w.Str(Debug_InstanceName(named));
      w.U32(static_cast<uint32_t>(id));
      ++named;
      ++count;
    }
    w.Patch(at, count);
  }
}

void Debug_WriteTimelines(DebugWriter& w) {
  const int32_t timelines = TimeLine_Count();
  w.U32(static_cast<uint32_t>(std::max(timelines, 0)));
  for (int32_t index = 0; index < timelines; ++index) {
    const CTimeLine* t = TimeLine_Find(index);
    w.Str(t ? TimeLine_GetName(index) : nullptr);
    const int32_t moments = t ? t->GetMomentCount() : 0;
    w.U32(static_cast<uint32_t>(moments));
    for (int32_t m = 0; m < moments; ++m) {
      const CEvent* event = t->GetMomentEvent(m);
      const CCode* code = event ? event->code : nullptr;
      w.U32(static_cast<uint32_t>(t->GetMomentTime(m)));
      w.U32(static_cast<uint32_t>(code ? code->index : -1));
      w.U64(Address(code ? reinterpret_cast<const void*>(code->Function()) : nullptr));
    }
  }
}
