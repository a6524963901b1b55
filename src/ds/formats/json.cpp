#include "ds/formats/json.h"

#include <json-c/json.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/gc/gc_roots.h"
#include "core/gc/visit_set.h"
#include "core/memory/mutex.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "ds/collections/ds_builtins.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"

namespace {

constexpr const char* kNaN = "@@nan$$";
constexpr const char* kInfinity = "@@infinity$$";
constexpr const char* kMinusInfinity = "@@-infinity$$";
constexpr const char* kStructClass = "___struct___";

// Owns a json-c object until it is handed on, so that a script error
// raised half-way (a getter) frees what was built.
class JsonHolder {
 public:
  explicit JsonHolder(json_object* object) : object_(object) {}
  ~JsonHolder() { json_object_put(object_); }
  JsonHolder(const JsonHolder&) = delete;
  JsonHolder& operator=(const JsonHolder&) = delete;
  json_object* get() const { return object_; }
  json_object* Release() { return std::exchange(object_, nullptr); }

 private:
  json_object* object_;
};

// A container on the current writing path for the length of a scope.
class Visit {
 public:
  explicit Visit(const void* container) : container_(container) { VisitSet_Enter(container); }
  ~Visit() { VisitSet_Leave(container_); }
  Visit(const Visit&) = delete;
  Visit& operator=(const Visit&) = delete;

 private:
  const void* container_;
};

json_object* ToJson(const RValue* v);

int32_t MarkedIndex(const RValue* v) {
  RValue plain;
  plain.i64 = v->i64;
  plain.flags = 0;
  plain.kind = v->kind & RVALUE_KIND_MASK;
  int32_t index = RValue_AsInt32(&plain);
  plain.kind = VALUE_REAL;  // a bitwise copy: nothing to release
  return index;
}

// Containers are written from counted copies of their contents: a getter
// run while a struct is written may change or destroy the container.
json_object* ListToJson(const CDS_List* list) {
  JsonHolder array(json_object_new_array());
  Visit visit(list);
  std::vector<RValue> items;
  for (int32_t i = 0; i < list->Size(); ++i) items.push_back(*list->GetItem(i));
  for (const RValue& item : items) json_object_array_add(array.get(), ToJson(&item));
  return array.Release();
}

json_object* ArrayToJson(const RValueArray* a) {
  JsonHolder array(json_object_new_array());
  if (!a) return array.Release();
  Visit visit(a);
  for (int32_t i = 0; i < a->length; ++i) json_object_array_add(array.get(), ToJson(&a->items[i]));
  return array.Release();
}

json_object* Int64ToJson(int64_t v) {
  if (static_cast<uint64_t>(v) + 2147483647u <= 4294967293u)
    return json_object_new_int(static_cast<int32_t>(v));
  double d = static_cast<double>(v);
  if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == v) {
    return json_object_new_double(d);
  }
  char text[32];
  std::snprintf(text, sizeof text, "@i64@%llx$i64$", static_cast<unsigned long long>(v));
  return json_object_new_string(text);
}

json_object* ToJson(const RValue* v) {
  if (v->kind & DS_MARK_NESTED_MAP) {
    const CDS_Map* map = DsTable_Maps().At(MarkedIndex(v));
    if (!map || VisitSet_Contains(map)) return nullptr;
    Visit visit(map);
    return map->ToJSONObject();
  }
  if (v->kind & DS_MARK_NESTED_LIST) {
    const CDS_List* list = DsTable_Lists().At(MarkedIndex(v));
    if (!list || VisitSet_Contains(list)) return nullptr;
    return ListToJson(list);
  }
  switch (v->kind & RVALUE_KIND_MASK) {
    case VALUE_INT32:
      return json_object_new_int(v->i32);
    case VALUE_REF:
      return json_object_new_int(static_cast<int32_t>(v->i64 & 0xFFFFFFFF));
    case VALUE_REAL:
      if (std::isnan(v->real)) return json_object_new_string(kNaN);
      if (std::isinf(v->real)) return json_object_new_string(v->real > 0 ? kInfinity : kMinusInfinity);
      return json_object_new_double(v->real);
    case VALUE_INT64:
      return Int64ToJson(v->i64);
    case VALUE_BOOL:
      return json_object_new_boolean(v->real != 0.0);
    case VALUE_STRING:
      return json_object_new_string(v->str ? v->str->text : "");
    case VALUE_ARRAY: {
      if (v->array && VisitSet_Contains(v->array)) return nullptr;
      RValue held(*v);  // a share of the array while it is written
      return ArrayToJson(held.array);
    }
    case VALUE_PTR: {
      if (!v->ptr) return nullptr;
      char text[24];
      std::snprintf(text, sizeof text, "%p", v->ptr);
      return json_object_new_string(text);
    }
    case VALUE_OBJECT:
      if (!v->obj || VisitSet_Contains(v->obj)) return nullptr;
      return Struct_ToJSONObject(v->obj);
    default:
      return nullptr;
  }
}

// A special text's value, or false for an ordinary string.
bool SpecialText(const char* s, RValue* out) {
  if (s[0] != '@') return false;
  if (std::strncmp(s, "@i64@", 5) == 0) {
    size_t n = std::strlen(s);
    unsigned long long bits = 0;
    if (n <= 10 || std::strcmp(s + n - 5, "$i64$") != 0 || std::sscanf(s, "@i64@%llx", &bits) != 1) {
      return false;
    }
    RValue_ConstructFromInt64(out, static_cast<int64_t>(bits));
    return true;
  }
  if (std::strcmp(s, kNaN) == 0) {
    RValue_ConstructFromReal(out, std::nan(""));
  } else if (std::strcmp(s, kInfinity) == 0) {
    RValue_ConstructFromReal(out, INFINITY);
  } else if (std::strcmp(s, kMinusInfinity) == 0) {
    RValue_ConstructFromReal(out, -INFINITY);
  } else {
    return false;
  }
  return true;
}

void StringValue(RValue* out, json_object* o) {
  const char* s = json_object_get_string(o);
  if (!SpecialText(s, out)) RValue_InitString(out, s);
}

// The map reader. out is raw storage.
void MapValue(RValue* out, json_object* o, bool member);

void FillMap(CDS_Map* map, json_object* object) {
  json_object_object_foreach(object, name, member) {
    RValue key(name);
    RValue value;
    MapValue(&value, member, true);
    map->Add(&key, &value);
  }
}

void MapValue(RValue* out, json_object* o, bool member) {
  switch (json_object_get_type(o)) {
    case json_type_null:
      if (member) {
        out->ptr = nullptr;
        out->flags = 0;
        out->kind = VALUE_PTR;
      } else {
        RValue_ConstructUndefined(out);
      }
      return;
    case json_type_object:
      RValue_ConstructFromReal(out, DsMap_CreateFromJSONObject(o));
      out->kind |= DS_MARK_NESTED_MAP;
      return;
    case json_type_array: {
      auto* list = new CDS_List();
      size_t n = json_object_array_length(o);
      for (size_t i = 0; i < n; ++i) {
        RValue element;
        MapValue(&element, json_object_array_get_idx(o, i), false);
        list->Add(&element);
      }
      ScopedLock lock(DsMutex_Get());
      RValue_ConstructFromReal(out, DsTable_Add(DsTable_Lists(), list));
      out->kind |= DS_MARK_NESTED_LIST;
      return;
    }
    case json_type_boolean:
      RValue_ConstructFromReal(out, json_object_get_boolean(o) ? 1 : 0);
      return;
    case json_type_double:
      RValue_ConstructFromReal(out, json_object_get_double(o));
      return;
    case json_type_int:
      RValue_ConstructFromReal(out, json_object_get_int(o));
      return;
    case json_type_string:
      StringValue(out, o);
      return;
  }
  RValue_ConstructUndefined(out);
}

}  // namespace

json_object* Json_Parse(const char* text) {
  if (!text) return nullptr;
  json_tokener* tokener = json_tokener_new_ex(kJsonMaxDepth);
  if (!tokener) return nullptr;
  json_object* object = json_tokener_parse_ex(tokener, text, -1);
  if (json_tokener_get_error(tokener) != json_tokener_success) {
    json_object_put(object);
    object = nullptr;
  }
  json_tokener_free(tokener);
  return object;
}

json_object* RValue_ToJSONObject(const RValue* value) {
  ScopedLock lock(DsMutex_Get());
  VisitScope scope;
  return ToJson(value);
}

json_object* CDS_Map::ToJSONObject() const {
  ScopedLock lock(DsMutex_Get());
  VisitScope scope;  // key texts join the running walk
  JsonHolder object(json_object_new_object());
  std::vector<std::pair<RValue, RValue>> entries;
  ForEach([&](DsMapEntry* entry) {
    entries.emplace_back(entry->key, entry->value);
    return true;
  });
  for (const auto& [key, entryValue] : entries) {
    json_object* value = ToJson(&entryValue);
    if ((key.kind & RVALUE_KIND_MASK) == VALUE_STRING && key.str && key.str->text) {
      json_object_object_add(object.get(), key.str->text, value);
    } else {
      RValue plain(key);
      plain.kind &= RVALUE_KIND_MASK;
      char* name = RValue_ToText(&plain);
      json_object_object_add(object.get(), name, value);
      String_Free(name);
    }
  }
  return object.Release();
}

json_object* Struct_ToJSONObject(KKObjectBase* object) {
  ScopedLock lock(DsMutex_Get());
  VisitScope scope;
  Visit visit(object);
  // Members are gathered first: a getter may run script code that changes
  // the member maps.
  std::vector<std::pair<int32_t, RValue>> members;
  for (KKObjectBase* o = object; o; o = o->prototype) {
    if (!o->variables) continue;
    MemberMap_ForEach(o->variables, [&](int32_t id, RValue* slot) {
      if ((slot->kind & RVALUE_KIND_MASK) == VALUE_UNSET || RValue_IsObjectOfKind(slot, OBJECT_KIND_METHOD)) {
        return;
      }
      members.emplace_back(id, *slot);
    });
  }
  JsonHolder json(json_object_new_object());
  for (auto& [id, slot] : members) {
    RValue read;
    RValue_ConstructUndefined(&read);
    Array_Access(&read, &slot, object, kNoArrayIndex, false, false);
    const char* name = Code_Variable_GetName(id);
    json_object_object_add(json.get(), name ? name : "", ToJson(&read));
  }
  return json.Release();
}

int32_t DsMap_CreateFromJSONObject(json_object* object) {
  ScopedLock lock(DsMutex_Get());
  auto* map = new CDS_Map();
  FillMap(map, object);
  return DsTable_Add(DsTable_Maps(), map);
}

int32_t DsMap_FromJSONText(const char* text, int32_t index) {
  json_object* object = Json_Parse(text);
  JsonHolder held(object);
  if (!object || json_object_get_type(object) != json_type_object) return -1;
  ScopedLock lock(DsMutex_Get());
  if (index < 0) return DsMap_CreateFromJSONObject(object);
  if (CDS_Map* map = DsTable_Maps().At(index)) FillMap(map, object);
  return -1;
}

void RValue_FromJSONObject(RValue* out, json_object* o) {
  switch (json_object_get_type(o)) {
    case json_type_null:
      RValue_Release(out);
      out->ptr = nullptr;
      out->flags = 0;
      out->kind = VALUE_PTR;
      return;
    case json_type_boolean:
      RValue_AssignReal(out, json_object_get_boolean(o) ? 1 : 0);
      return;
    case json_type_double:
      RValue_AssignReal(out, json_object_get_double(o));
      return;
    case json_type_int: {
      int64_t v = json_object_get_int64(o);
      if (v >= -2147483647 && v <= 2147483647) {
        RValue_AssignReal(out, static_cast<double>(v));
      } else {
        RValue_Release(out);
        RValue_ConstructFromInt64(out, v);
      }
      return;
    }
    case json_type_string:
      RValue_Release(out);
      StringValue(out, o);
      return;
    case json_type_object: {
      KKObjectBase* object = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
      KKObjectBase_InitAsStruct(object);
      object->className = kStructClass;
      object->flags |= OBJECT_FLAG_EXTENSIBLE;
      RValue_SetObject(out, object);
      GCRootGuard root(object);
      json_object_object_foreach(o, name, member) {
        RValue value;
        RValue_FromJSONObject(&value, member);
        KKObjectBase_AddValue(object, name, &value, RVALUE_FLAG_ALL_ATTRIBUTES);
      }
      return;
    }
    case json_type_array: {
      auto n = static_cast<int32_t>(json_object_array_length(o));
      RValue_Release(out);
      RValue_ConstructUndefined(out);
      RValueArray* a = RValue_NewArray(out, n);
      if (!a) return;
      GCRootGuard root(a->thing);
      for (int32_t i = 0; i < n; ++i) {
        RValue element;
        RValue_FromJSONObject(&element, json_object_array_get_idx(o, static_cast<size_t>(i)));
        RValue_CopyAssign(&a->items[i], &element);
      }
      return;
    }
  }
  RValue_AssignUndefined(out);
}

bool RValue_FromJSONText(RValue* out, const char* text) {
  RValue_AssignUndefined(out);
  if (!text) return true;
  json_object* object = Json_Parse(text);
  if (!object) return false;
  JsonHolder held(object);
  RValue_FromJSONObject(out, object);
  return true;
}

// Builtins.

namespace {

int PrintFlags(int argc, const RValue* args) {
  bool pretty = argc > 1 && Arg_GetBool(args, 1);
  return pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN;
}

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  int flags = PrintFlags(argc, args);
  RValue_SetString(&result, "");
  ScopedLock lock(DsMutex_Get());
  CDS_Map* map = DsTable_Maps().At(index);
  if (!map) return;
  JsonHolder json(map->ToJSONObject());
  RValue_SetString(&result, json_object_to_json_string_ext(json.get(), flags));
}

json_object* WrapAsDefault(json_object* value) {
  json_object* wrapper = json_object_new_object();
  json_object_object_add(wrapper, "default", value);
  return wrapper;
}

// Text that does not parse lands under "default" as a string, any other
// value that is no JSON object under "default" as itself.
void F_JsonDecode(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  json_object* object;
  if (args[0].Kind() == VALUE_STRING) {
    object = Json_Parse(args[0].Text());
    if (!object) object = json_object_new_string(args[0].Text());
  } else {
    object = WrapAsDefault(RValue_ToJSONObject(&args[0]));
  }
  if (json_object_get_type(object) != json_type_object) object = WrapAsDefault(object);
  JsonHolder held(object);
  Ds_MakeHandle(&result, DS_KIND_MAP, DsMap_CreateFromJSONObject(object));
}

void F_JsonStringify(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Error_Report("json_stringify expects a parameter");
    return;
  }
  JsonHolder json(RValue_ToJSONObject(&args[0]));
  RValue_SetString(&result, json_object_to_json_string_ext(json.get(), PrintFlags(argc, args)));
}

void F_JsonParse(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].Kind() != VALUE_STRING) {
    Error_Report("json_parse : expects a string argument");
    return;
  }
  if (!args[0].str || !args[0].str->text) return;
  json_object* parsed = Json_Parse(args[0].str->text);
  if (!parsed) {
    Error_Report("JSON parse error");
    return;
  }
  JsonHolder held(parsed);
  RValue_FromJSONObject(&result, parsed);
}

}  // namespace

void Json_RegisterBuiltins() {
  Code_Function_Add("json_encode", F_JsonEncode, -1);
  Code_Function_Add("json_decode", F_JsonDecode, 1);
  Code_Function_Add("json_stringify", F_JsonStringify, -1);
  Code_Function_Add("json_parse", F_JsonParse, 1);
}
