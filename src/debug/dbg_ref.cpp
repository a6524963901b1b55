// Debug references and ref_create.
#include "debug/dbg_ref.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/gc/weak_ref.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "debug/debug_control.h"

namespace {

struct DbgRefTable {
  DbgRef** entries = nullptr;
  int32_t count = 0;
  int32_t capacity = 0;
};

DbgRefTable& T() {
  static DbgRefTable t;
  return t;
}

KKObjectBase* Target(const CWeakRef* owner) {
  return owner ? owner->target : nullptr;
}

// The index an element or variable reference uses now.
bool CurrentIndex(const DbgRef& r, int32_t* index) {
  *index = r.arrayIndex;
  if (r.indexRef == nullptr) return true;
  RValue v;
  if (!r.indexRef->Get(&v)) return false;
  *index = RValue_AsInt32(&v);
  return true;
}

// The instance a selector names for ref_create: self, other, an instance id
// or the first instance of an object.
KKObjectBase* SelectOwner(int32_t selector, CInstance* self, CInstance* other) {
  if (selector == -1) return reinterpret_cast<KKObjectBase*>(self);
  if (selector == -2) return reinterpret_cast<KKObjectBase*>(other);
  std::vector<KKObjectBase*> found;
  if (selector == -3) {
    Instance_GatherLiveInRoom(&found);
  } else if (selector >= 100000) {
    return Instance_FindLive(selector);
  } else if (selector >= 0) {
    Instance_GatherLiveOfObject(selector, &found);
  }
  return found.empty() ? nullptr : found.front();
}

const char* RefTypeNameOf(const RValue* v) {
  return RefType_Name(static_cast<uint32_t>(static_cast<uint64_t>(v->i64) >> 32));
}

}  // namespace

bool DbgRef::Get(RValue* out) const {
  int32_t index = arrayIndex;
  if (parent != nullptr) {
    RValue container;
    if (!parent->Get(&container) || container.Kind() != VALUE_ARRAY) return false;
    if (!CurrentIndex(*this, &index)) return false;
    return Array_Access(out, &container, nullptr, index, false, false);
  }
  if (indexRef != nullptr) {
    RValue v;
    if (indexRef->Get(&v)) index = RValue_AsInt32(&v);
  }
  KKObjectBase* object = Target(owner);
  if (object == nullptr) return false;
  return Variable_GetFromObject(object, variableId, index, out, false, false);
}

bool DbgRef::Set(const RValue* value) const {
  int32_t index = arrayIndex;
  if (parent != nullptr) {
    RValue container;
    if (!parent->Get(&container) || container.Kind() != VALUE_ARRAY) return false;
    if (!CurrentIndex(*this, &index)) return false;
    // A negative index would raise inside the write; the control just fails.
    if (index < 0) return false;
    Array_SetValue(&container, value, nullptr, index);
    return true;
  }
  if (indexRef != nullptr) {
    RValue v;
    if (indexRef->Get(&v)) index = RValue_AsInt32(&v);
  }
  KKObjectBase* object = Target(owner);
  if (object == nullptr) return false;
  object->SetVariable(variableId, index, value);
  return true;
}

int32_t DbgRef_Register(DbgRef* ref) {
  DbgRefTable& t = T();
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.entries[i] == nullptr) {
      t.entries[i] = ref;
      return i;
    }
  }
  if (t.count >= t.capacity) {
    const int32_t capacity = t.count <= 10 ? 15 : t.count * 3 / 2;
    auto** grown =
        static_cast<DbgRef**>(std::realloc(t.entries, sizeof(DbgRef*) * static_cast<size_t>(capacity)));
    if (grown == nullptr) return -1;
    t.entries = grown;
    t.capacity = capacity;
  }
  t.entries[t.count] = ref;
  return t.count++;
}

namespace {

int32_t NewVariableRef(const char* name, KKObjectBase* owner, int32_t variableId, int32_t arrayIndex,
                       DbgRef* indexRef) {
  auto* r = new DbgRef();
  r->variableId = variableId;
  r->arrayIndex = arrayIndex;
  r->indexRef = indexRef;
  r->name = DebugText_Copy(name);
  r->owner = WeakRef_Create(owner);
  ObjectContainer_Add(r->owner);
  return DbgRef_Register(r);
}

int32_t NewElementRef(int32_t parentIndex, int32_t arrayIndex, DbgRef* indexRef) {
  DbgRef* parent = DbgRef_At(parentIndex);
  if (parent == nullptr) return -1;
  auto* r = new DbgRef();
  r->parent = parent;
  r->indexRef = indexRef;
  r->arrayIndex = arrayIndex;
  r->name = DebugText_Copy(parent->name);
  return DbgRef_Register(r);
}

}  // namespace

int32_t DbgRef_CreateVariable(const char* name, KKObjectBase* owner, int32_t variableId, int32_t arrayIndex) {
  return NewVariableRef(name, owner, variableId, arrayIndex, nullptr);
}

int32_t DbgRef_CreateVariableIndexed(const char* name, KKObjectBase* owner, int32_t variableId,
                                     int32_t indexRefIndex) {
  DbgRef* indexRef = DbgRef_At(indexRefIndex);
  if (indexRef == nullptr) return -1;
  return NewVariableRef(name, owner, variableId, kNoArrayIndex, indexRef);
}

int32_t DbgRef_CreateElement(int32_t parentIndex, int32_t arrayIndex) {
  return NewElementRef(parentIndex, arrayIndex, nullptr);
}

int32_t DbgRef_CreateElementIndexed(int32_t parentIndex, int32_t indexRefIndex) {
  DbgRef* indexRef = DbgRef_At(indexRefIndex);
  if (indexRef == nullptr) return -1;
  return NewElementRef(parentIndex, kNoArrayIndex, indexRef);
}

DbgRef** DbgRef_Table() {
  return T().entries;
}

int32_t DbgRef_Count() {
  return T().count;
}

int32_t DbgRef_Capacity() {
  return T().capacity;
}

DbgRef* DbgRef_At(int32_t index) {
  const DbgRefTable& t = T();
  return index >= 0 && index < t.count ? t.entries[index] : nullptr;
}

int32_t DbgRef_IndexOf(const RValue* value) {
  if (value == nullptr || value->Kind() != VALUE_REF) return -1;
  if (static_cast<uint32_t>(static_cast<uint64_t>(value->i64) >> 32) != REF_DBGREF) return -1;
  return static_cast<int32_t>(value->i64 & 0xffffffff);
}

void DbgRef_MakeValue(RValue* out, int32_t index) {
  RValue_ConstructRefTyped(out, REF_DBGREF, index);
}

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  if (argc < 1) {
    Error_ReportText("Unable to create a ref");
    return;
  }
  const RValue* target = &args[0];
  if (target->Kind() == VALUE_REF) {
    const uint32_t type = static_cast<uint32_t>(static_cast<uint64_t>(target->i64) >> 32);
    if (type == REF_DBGREF) {
      const int32_t parent = DbgRef_IndexOf(target);
      // A dbgref value not made here names no entry.
      if (DbgRef_At(parent) == nullptr) {
        Error_ReportText("Unable to create a ref");
        return;
      }
      int32_t made = -1;
      if (argc >= 2 && args[1].Kind() == VALUE_REF) {
        if (DbgRef_IndexOf(&args[1]) < 0) {
          Error_Report("argument 1 invalid handle, expecting dbgref got %s", RefTypeNameOf(&args[1]));
          return;
        }
        if (DbgRef_At(DbgRef_IndexOf(&args[1])) == nullptr) {
          Error_ReportText("Unable to create a ref");
          return;
        }
        made = DbgRef_CreateElementIndexed(parent, DbgRef_IndexOf(&args[1]));
      } else if (argc >= 2) {
        made = DbgRef_CreateElement(parent, RValue_AsInt32(&args[1]));
      } else {
        made = DbgRef_CreateElement(parent, kNoArrayIndex);
      }
      if (made < 0) return;
      DbgRef_MakeValue(&result, made);
      return;
    }
    if (type != REF_OBJECT && type != REF_INSTANCE) {
      Error_Report("argument 0 invalid handle, expecting dbgref got %s", RefTypeNameOf(target));
      return;
    }
  }
  KKObjectBase* owner =
      target->Kind() == VALUE_OBJECT ? target->obj : SelectOwner(RValue_AsInt32(target), self, other);
  if (argc < 2) {
    Error_ReportText("Unable to create a ref");
    return;
  }
  int32_t id = -1;
  const char* name = nullptr;
  if (args[1].Kind() == VALUE_STRING) {
    name = args[1].Text();
    id = Code_Variable_FindAllocSlot(name);
  } else {
    id = RValue_AsInt32(&args[1]);
    name = Code_Variable_GetName(id);
  }
  if (owner == nullptr) {
    Error_ReportText("Unable to create a ref");
    return;
  }
  int32_t made = -1;
  if (argc >= 3 && args[2].Kind() == VALUE_REF) {
    if (DbgRef_At(DbgRef_IndexOf(&args[2])) == nullptr) {
      Error_ReportText("Unable to create a ref");
      return;
    }
    made = DbgRef_CreateVariableIndexed(name, owner, id, DbgRef_IndexOf(&args[2]));
  } else if (argc >= 3) {
    made = DbgRef_CreateVariable(name, owner, id, RValue_AsInt32(&args[2]));
  } else {
    made = DbgRef_CreateVariable(name, owner, id, kNoArrayIndex);
  }
  if (made < 0) return;
  DbgRef_MakeValue(&result, made);
}

void DbgRef_FreeAll() {
  DbgRefTable& t = T();
  for (int32_t i = 0; i < t.count; ++i) {
    if (t.entries[i] == nullptr) continue;
    delete[] t.entries[i]->name;
    delete t.entries[i];  // the owner's weak reference belongs to the collector
  }
  std::free(static_cast<void*>(t.entries));
  t = DbgRefTable{};
}
