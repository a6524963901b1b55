#include "toy_objects.h"

#include "core/code/script_hooks.h"
#include "core/values/value_hooks.h"

namespace {

ToyWorld* g_world = nullptr;

ToyArray* Array(const RValueArray* a) {
  return const_cast<ToyArray*>(reinterpret_cast<const ToyArray*>(a));
}
ToyObject* Object(const KKObjectBase* o) {
  return const_cast<ToyObject*>(reinterpret_cast<const ToyObject*>(o));
}

void ToString(KKObjectBase* o, RValue* result) {
  ToyObject* object = Object(o);
  if (object->toString.empty()) return;
  std::string text = object->toString;
  if (!object->member.IsUnset()) {
    char* inner = RValue_ToText(&object->member);
    text += inner;
    String_Free(inner);
  }
  RValue_SetString(result, text.c_str());
}

}  // namespace

// The real object model's hooks are put back when the toy world ends.
ToyWorld::ToyWorld() : savedValueHooks_(Value_Hooks()), savedScriptHooks_(Script_ObjectHooks()) {
  g_world = this;
  ValueObjectHooks& h = Value_Hooks();
  h.objectKind = [](const KKObjectBase* o) { return Object(o)->kind; };
  h.arrayLength = [](const RValueArray* a) { return static_cast<int>(Array(a)->items.size()); };
  h.arrayGet = [](RValueArray* a, int i, RValue* out) { *out = Array(a)->items[static_cast<size_t>(i)]; };
  h.arrayCreate = [](RValue* out, int length) { *out = g_world->NewArray(std::vector<RValue>(length)); };
  h.arraySlot = [](RValueArray* a, int i) { return &Array(a)->items[static_cast<size_t>(i)]; };
  h.arrayItems = [](const RValueArray* a) { return static_cast<const void*>(Array(a)->items.data()); };
  h.objectToString = ToString;
  ScriptObjectHooks& s = Script_ObjectHooks();
  s.methodEntry = [](KKObjectBase* m) { return Object(m)->entry; };
  s.methodBoundSelf = [](KKObjectBase* m) { return Object(m)->boundSelf; };
}

ToyWorld::~ToyWorld() {
  Value_Hooks() = savedValueHooks_;
  Script_ObjectHooks() = savedScriptHooks_;
  g_world = nullptr;
}

RValue ToyWorld::NewArray(std::vector<RValue> items) {
  arrays.push_back(ToyArray{std::move(items)});
  RValue v;
  v.array = reinterpret_cast<RValueArray*>(&arrays.back());
  v.kind = VALUE_ARRAY;
  return v;
}

KKObjectBase* ToyWorld::NewObject(int kind, std::string toString) {
  objects.push_back(ToyObject{});
  objects.back().kind = kind;
  objects.back().toString = std::move(toString);
  return reinterpret_cast<KKObjectBase*>(&objects.back());
}

RValue ToyWorld::ObjectValue(KKObjectBase* o) {
  RValue v;
  v.obj = o;
  v.kind = VALUE_OBJECT;
  return v;
}
