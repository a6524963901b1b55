// Verification of the collector's marking (builds with KK_GC_VERIFY): once
// marking of generations 0..n has finished, everything that the sweep will
// keep — objects of older generations, objects outside the swept range (made
// during the collection), marked objects and the root list — is traced
// completely, ignoring generations; every object reached that the sweep
// would free is a missed mark (usually a store that bypassed the write
// barrier). Each is reported, and the process stops.
#include <cstdlib>
#include <vector>

#include "core/errors/console.h"
#include "core/gc/collector_state.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"

#ifdef KK_GC_VERIFY

namespace {

struct Tracer {
  GCState& s;
  int32_t n;
  std::vector<uint8_t> seen;
  std::vector<KKObjectBase*> stack;
  int32_t failures = 0;

  bool Registered(KKObjectBase* o) const {
    int32_t slot = o->registrySlot;
    return slot >= 0 && slot < s.registry.capacity && s.registry.objects[slot] == o;
  }
  bool WouldBeFreed(KKObjectBase* o) const {
    return o->generation <= n && GC_SlotInSweepRange(s, o->registrySlot) && !GC_IsMarked(s, o);
  }
  void Visit(KKObjectBase* o) {
    if (!o || !Registered(o) || seen[o->registrySlot]) return;
    seen[o->registrySlot] = 1;
    stack.push_back(o);
  }
  void Visit(const RValue* v) {
    uint32_t kind = v->kind & RVALUE_KIND_MASK;
    if (kind == VALUE_ARRAY && v->array) Visit(v->array->thing);
    if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && v->obj) Visit(v->obj);
  }
  void Children(KKObjectBase* o) {
    Visit(o->prototype);
    if (o->variables) MemberMap_ForEach(o->variables, [this](int32_t, RValue* slot) { Visit(slot); });
    for (uint32_t i = 0; o->slots && i < o->slotCount; ++i) Visit(&o->slots[i]);
    for (uint32_t i = 0; i < o->weakRefCount; ++i) Visit(o->weakRefs[i]);
    if (o->IsMethod()) {
      CScriptRef* m = static_cast<CScriptRef*>(o);
      Visit(&m->scope);
      Visit(&m->boundSelf);
      Visit(m->staticObject);
    }
    if (o->objectKind == OBJECT_KIND_ARRAY) {
      RValueArray* a = static_cast<GCArrayThing*>(o)->array;
      for (int32_t i = 0; a && i < a->length; ++i) Visit(&a->items[i]);
    }
    o->ForEachHeldValue([](const RValue* v, void* self) { static_cast<Tracer*>(self)->Visit(v); }, this);
    if (auto* c = dynamic_cast<GCObjectContainer*>(o)) {
      c->ForEachObject([](KKObjectBase* kept, void* self) { static_cast<Tracer*>(self)->Visit(kept); }, this);
    }
  }
  void Run() {
    while (!stack.empty()) {
      KKObjectBase* o = stack.back();
      stack.pop_back();
      if (WouldBeFreed(o)) {
        ++failures;
        DebugConsole->Output(
            "GC verify: reachable object %p (kind %d, generation %d, slot %d) is not marked\n",
            static_cast<void*>(o), o->objectKind, o->generation, o->registrySlot);
      }
      Children(o);
    }
  }
};

}  // namespace

void GC_VerifyMarks(int32_t n) {
  GCState& s = GC_State();
  Tracer t{s, n, std::vector<uint8_t>(static_cast<size_t>(s.registry.capacity), 0), {}};
  for (int32_t slot = 0; slot < s.registry.capacity; ++slot) {
    KKObjectBase* o = s.registry.objects[slot];
    if (o && !t.WouldBeFreed(o)) t.Visit(o);
  }
  const GCGeneration& r = s.generations[n];
  for (int32_t i = 0; i < r.roots.count; ++i) t.Visit(r.roots.data[i]);
  t.Run();
  if (t.failures > 0) std::abort();
}

#else

void GC_VerifyMarks(int32_t) {}

#endif
