// Variable access by scope: the variable push (push.v, pushv) and pop
// instructions, and the specialised store into a local variable.
//
// Variable reference word (the extra word): bits 0-26 id or slot, bit 28
// write access (push) or clear-configurable (pop), bit 29 the scope is the
// operand (else an int32 from the stack), bit 30 add 100000 to the scope,
// bit 31 clear: an int32 array index comes from the stack.
//
// A locals object's slot count is only a sizing hint of the object model (a
// fresh object has none), so locals are stored whatever it says. The index lies on
// top, the scope integer below it, then the target values of scopes -9 and
// -10.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/object_protocol.h"
#include "core/values/conversions.h"
#include "core/values/js_conversions.h"
#include "core/vm/instructions/vm_instructions.h"

namespace {

constexpr int32_t kScopeSelf = -1, kScopeOther = -2, kScopeAll = -3, kScopeNoone = -4, kScopeGlobal = -5,
                  kScopeBuiltin = -6, kScopeLocal = -7, kScopeLocalOrSelf = -8, kScopeStackTarget = -9,
                  kScopeContainer = -10, kScopeArgument = -13, kScopeInvalid = -14, kScopeArguments = -15,
                  kScopeStatic = -16;
constexpr int32_t kBuiltinVariableLimit = 10000;
constexpr int32_t kInstanceIdBase = 100000;

struct VarRef {
  int32_t id = -1;
  int32_t scope = 0;
  int32_t index = kNoArrayIndex;
  bool write = false;
  bool grow = false;
};

uint8_t* TakeReference(uint32_t word, const uint8_t* extra, uint8_t* p, VarRef* ref, bool push) {
  const uint32_t bits = extra ? VM_Load<uint32_t>(extra) : 0xA0000000u;
  ref->id = extra ? static_cast<int32_t>(bits & 0x7FFFFFF) : -1;
  ref->write = (bits & 0x10000000u) != 0;
  const bool noIndex = (bits & 0x80000000u) != 0;
  ref->grow = push && noIndex && ref->write;
  if (!noIndex || ref->grow) {
    ref->index = VM_Load<int32_t>(p);
    p += 4;
  }
  if (bits & 0x20000000u) {
    ref->scope = VM_Operand(word);
  } else {
    ref->scope = VM_Load<int32_t>(p);
    p += 4;
  }
  if (bits & 0x40000000u) ref->scope += kInstanceIdBase;
  return p;
}

// The first instance a target id names, or null.
KKObjectBase* FirstInstance(int32_t id) {
  std::vector<KKObjectBase*> found;
  if (id == kScopeAll) {
    Instance_GatherLiveInRoom(&found);
  } else if (id >= kInstanceIdBase) {
    return Instance_FindLive(id);
  } else if (id >= 0) {
    Instance_GatherLiveOfObject(id, &found);
  }
  return found.empty() ? nullptr : found.front();
}

// Every instance a target id names (each once).
std::vector<KKObjectBase*> AllInstances(int32_t id) {
  std::vector<KKObjectBase*> found;
  if (id >= kInstanceIdBase) {
    if (KKObjectBase* one = Instance_FindLive(id)) found.push_back(one);
  } else if (id >= 0) {
    Instance_GatherLiveOfObject(id, &found);
  }
  return found;
}

RValue* ObjectSlotForWrite(KKObjectBase* object, int32_t id) {
  if (id >= 0 && static_cast<uint32_t>(id) < object->slotCount && object->slots) return &object->slots[id];
  return object->GetOwnVarRef(id);
}

RValue* ObjectSlotForRead(KKObjectBase* object, int32_t id) {
  if (id >= 0 && static_cast<uint32_t>(id) < object->slotCount && object->slots) return &object->slots[id];
  return KKObjectBase_FindInChain(object, id);
}

// Reads object's variable into out (unset when missing); false on an array
// index error.
bool ReadVariable(KKObjectBase* object, const VarRef& ref, RValue* out) {
  if (!object) return true;
  RValue* slot = ref.write ? ObjectSlotForWrite(object, ref.id) : ObjectSlotForRead(object, ref.id);
  if (!slot) return true;
  return Array_Access(out, slot, object, ref.index, ref.write, ref.grow);
}

// Sets object's variable (counted copy); false on an array index error.
bool WriteVariable(KKObjectBase* object, int32_t id, int32_t index, const RValue* value) {
  if (!object) return false;
  ArrayIndexError.flag = false;
  Array_SetValue(ObjectSlotForWrite(object, id), value, object, index);
  return !ArrayIndexError.flag;
}

// How a target value is used: a -9 read, a -10 container read, a -9 write.
enum class TargetUse { Read, Container, Write };

// Whether a value of this kind names an instance by its number.
bool NamesAnId(uint32_t kind, TargetUse use) {
  switch (kind) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_BOOL:
    case VALUE_REF:
      return true;
    case VALUE_STRING:
      return use != TargetUse::Write;
    default:
      return false;
  }
}

// The object a target value stands for; null (after any report) when none.
// An undefined or unset target reports unless bad references are tolerated,
// and so does a write to a target of a kind that names no instance.
KKObjectBase* TargetObject(const RValue* target, const VarRef& ref, bool* resolved,
                           TargetUse use = TargetUse::Read) {
  *resolved = true;
  const uint32_t kind = target->Kind();
  if (kind == VALUE_OBJECT || kind == VALUE_PTR) return static_cast<KKObjectBase*>(target->ptr);
  const bool undefined = kind == VALUE_UNDEFINED || kind == VALUE_UNSET;
  if (undefined || (use == TargetUse::Write && !NamesAnId(kind, use))) {
    *resolved = false;
    if (VM_GetState().badRefsTolerated) return nullptr;
    char text[512];
    std::snprintf(text, sizeof(text), "Variable %s.%s(%d, %d) cannot be resolved.", "<undefined>",
                  VM_VariableName(ref.id), ref.id, ref.index);
    if (target->IsUnset() && use != TargetUse::Write) {
      VM_ReferenceError(text);
    } else {
      Error_ReportText(text);
    }
    return nullptr;
  }
  if (!NamesAnId(kind, use)) {
    // An array, a method or a null names no instance: no number of it is
    // looked up (the low word of a pointer could match an instance id).
    Error_Report("Unable to get object for index %d\n", static_cast<int32_t>(target->i64));
    return nullptr;
  }
  const int32_t id = RValue_AsInt32(target);
  KKObjectBase* instance = FirstInstance(id);
  if (!instance) {
    if (use == TargetUse::Container) {
      Error_Report("Unable to get object for index %d\n", id);
    } else {
      Error_Report("Unable to find instance for object index %d", id);
    }
  }
  return instance;
}

// Argument slot s of this frame (levels 0) or of an enclosing scope.
RValue* ArgumentSlot(VMExecContext* ctx, int32_t id) {
  const int32_t slot = id & 0xFF, levels = (id >> 8) & 0xFF;
  if (levels == 0) return slot < ctx->arguments.count ? &ctx->arguments.values[slot] : nullptr;
  KKObjectBase* scope = ctx->locals;
  for (int32_t k = 0; k < levels && scope; ++k) scope = scope->poolPrev;
  if (!scope) return nullptr;
  KKObjectBase* x = RValue_GetObject(ObjectSlotForRead(scope, 0));
  KKObjectBase* y = x ? RValue_GetObject(ObjectSlotForRead(x, 1)) : nullptr;
  return y ? ObjectSlotForRead(y, slot) : nullptr;
}

// Scope -15: the argument a builtin argument variable names: `argument`
// with the index as the number (the index is used up), `argument0` and the
// ids after it as arguments 0, 1, ... False for an id below `argument`'s.
bool ArgumentNumber(const VarRef& ref, int32_t* number, int32_t* index) {
  const int32_t argument = Variable_BuiltIn_Find("argument");
  const int32_t argument0 = Variable_BuiltIn_Find("argument0");
  if (argument < 0 || ref.id < argument) return false;
  *index = ref.index;
  if (ref.id == argument) {
    *number = ref.index;
    *index = kNoArrayIndex;
  } else {
    *number = argument0 >= 0 ? ref.id - argument0 : -1;
  }
  return true;
}

// A number outside the arguments reads as undefined.
bool ReadArgumentVariable(VMExecContext* ctx, const VarRef& ref, RValue* out) {
  int32_t number, index;
  if (!ArgumentNumber(ref, &number, &index)) return false;
  if (number < 0 || number >= ctx->arguments.count) {
    RValue_ConstructUndefined(out);
    return true;
  }
  return Array_Access(out, &ctx->arguments.values[number], ctx->self, index, false, false);
}

bool ReadContainer(VMExecContext* ctx, RValue* container, RValue* key, const VarRef& ref, RValue* out) {
  if (container->Kind() == VALUE_ARRAY)
    return Array_Access(out, container, ctx->self, Real_Trunc32(RValue_AsReal(key)), false, false);
  // A struct, or the instance a number names: the member the key names.
  bool resolved;
  KKObjectBase* object = TargetObject(container, ref, &resolved, TargetUse::Container);
  // An unset result becomes undefined.
  if (!resolved || !object) {
    RValue_ConstructUndefined(out);
    return true;
  }
  if (object->className && std::strcmp(object->className, "Array") == 0) {
    RValue held;
    RValue_SetObject(&held, object);
    RValue_ConstructUndefined(out);
    JS_GetIndexedValue(&held, key, out);
    return true;
  }
  char* name = RValue_ToText(key);
  int32_t id = Code_Variable_FindSlot(name);
  String_Free(name);
  RValue* member = id >= 0 ? KKObjectBase_FindInChain(object, id) : nullptr;
  if (member && !member->IsUnset()) {
    RValue_CopyInto(out, member);
  } else {
    RValue_ConstructUndefined(out);
  }
  return true;
}

bool ReadBuiltin(VMExecContext* ctx, const VarRef& ref, RValue* out) {
  if (ref.id >= kBuiltinVariableLimit) return ReadVariable(ctx->self, ref, out);
  return Variable_BuiltIn_Get(AsInstance(ctx->self), ref.id, ref.index, out);
}

// Reads the variable of a scope into out; false when the read failed.
// *notFound is set when no instance matched.
bool ReadByScope(VMExecContext* ctx, const VarRef& ref, RValue* out, bool* notFound) {
  switch (ref.scope) {
    case kScopeSelf:
      return ReadVariable(ctx->self, ref, out);
    case kScopeOther:
      return ReadVariable(ctx->other, ref, out);
    case kScopeGlobal:
      return ReadVariable(Object_GlobalObject(), ref, out);
    case kScopeBuiltin:
      return ReadBuiltin(ctx, ref, out);
    case kScopeLocal: {
      KKObjectBase* locals = ctx->locals;
      if (!locals) return true;
      KKObjectBase* saved = Array_CurrentOwner();
      bool ok = Array_Access(out, ObjectSlotForWrite(locals, ref.id), locals, ref.index, ref.write, ref.grow);
      Array_CurrentOwner() = saved;
      return ok;
    }
    case kScopeLocalOrSelf:
      if (ref.id >= kInstanceIdBase && ctx->locals) {
        if (RValue* member = KKObjectBase_FindVarRef(ctx->locals, ref.id)) {
          if (Array_Access(out, member, ctx->locals, ref.index, false, false)) return true;
        }
      }
      return ReadVariable(ctx->self, ref, out);
    case kScopeArgument: {
      RValue* slot = ArgumentSlot(ctx, ref.id);
      if (slot) RValue_CopyInto(out, slot);
      return true;
    }
    case kScopeInvalid:
      return true;
    case kScopeStatic:
      if (!ctx->code) return false;
      return ReadVariable(VMCode_StaticObject(ctx->code), ref, out);
    case kScopeNoone:
      *notFound = true;
      return false;
    case kScopeArguments:
      return ReadArgumentVariable(ctx, ref, out);
    default: {
      KKObjectBase* instance = FirstInstance(ref.scope);
      if (!instance) {
        *notFound = true;
        return false;
      }
      return ReadVariable(instance, ref, out);
    }
  }
}

void ReportReadFailure(VMExecContext* ctx, const VarRef& ref, bool notFound) {
  const char* name = VM_VariableName(ref.id);
  if (ArrayIndexError.flag) {
    VM_Error(ctx, "Push :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
             ArrayIndexError.index, ArrayIndexError.length, ref.scope, name, ref.id, ref.index);
  } else if (notFound) {
    VM_Error(ctx, "Unable to find any instance for object index '%d' name '%s'", ref.scope, name);
  } else {
    VM_Error(ctx, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", ref.scope, name, ref.id, ref.index);
  }
}

}  // namespace

uint8_t* VM_PushVariable(uint32_t word, uint8_t* sp, const uint8_t* extra, VMExecContext* ctx) {
  VarRef ref;
  uint8_t* p = TakeReference(word, extra, sp, &ref, true);
  RValue result;  // unset
  bool ok = true, notFound = false;
  uint8_t* slotAt = p - 16;
  ArrayIndexError.flag = false;
  if (ref.scope == kScopeStackTarget) {
    slotAt = p;
    bool resolved;
    KKObjectBase* object = TargetObject(VM_Value(p), ref, &resolved);
    if (!resolved) RValue_ConstructUndefined(&result);
    if (object) ok = ReadVariable(object, ref, &result);
    RValue_Release(VM_Value(p));
  } else if (ref.scope == kScopeContainer) {
    slotAt = p + 16;
    ok = ReadContainer(ctx, VM_Value(p), VM_Value(p + 16), ref, &result);
    RValue_Release(VM_Value(p));
    RValue_Release(VM_Value(p + 16));
  } else {
    ok = ReadByScope(ctx, ref, &result, &notFound);
  }
  if (!ok) {
    ReportReadFailure(ctx, ref, notFound);
  } else if (result.IsUnset()) {
    char scopeText[16];
    VM_Error(ctx, "Variable %s.%s(%d, %d) not set before reading it.",
             VM_ScopeName(ref.scope, scopeText, sizeof(scopeText)), VM_VariableName(ref.id), ref.id,
             ref.index);
  }
  std::memcpy(slotAt, static_cast<void*>(&result), sizeof(RValue));
  RValue_ConstructUnset(&result);
  return slotAt;
}

// ---- pop --------------------------------------------------------------------

namespace {

enum class StoreResult { Stored, Failed, PushedBool };

struct PopState {
  VarRef ref;
  RValue value;
  bool isDelete = false;
  bool isUnset = false;
  RValue* target = nullptr;  // -9 target, -10 container
  RValue* key = nullptr;     // -10 key
  bool deleteResult = false;
};

StoreResult StoreContainer(VMExecContext* ctx, PopState* s) {
  RValue* container = s->target;
  if (container->Kind() == VALUE_ARRAY) {
    ArrayIndexError.flag = false;
    Array_SetValue(container, &s->value, ctx->self, Real_Trunc32(RValue_AsReal(s->key)));
    return ArrayIndexError.flag ? StoreResult::Failed : StoreResult::Stored;
  }
  KKObjectBase* object = RValue_GetObject(container);
  if (!object && container->Kind() == VALUE_PTR) object = static_cast<KKObjectBase*>(container->ptr);
  if (!object) {
    if (!VM_GetState().badRefsTolerated) {
      char* key = RValue_ToText(s->key);
      Error_Report("Variable %s[%s](%d, %d) cannot be resolved.", "<unknown>", key ? key : "", s->ref.id,
                   s->ref.index);
      String_Free(key);
    }
    return StoreResult::Failed;
  }
  char* name = RValue_ToText(s->key);
  if (!name) {
    Error_Report("could not convert array-style access key to a string");
    return StoreResult::Failed;
  }
  int32_t id = Code_Variable_FindAllocSlot(name);
  String_Free(name);
  if (s->isDelete) {
    s->deleteResult = false;
    return StoreResult::PushedBool;
  }
  return WriteVariable(object, id, kNoArrayIndex, &s->value) ? StoreResult::Stored : StoreResult::Failed;
}

StoreResult StoreLocal(VMExecContext* ctx, PopState* s) {
  KKObjectBase* locals = ctx->locals;
  if (!locals) {
    s->deleteResult = false;
    return s->isDelete ? StoreResult::PushedBool : StoreResult::Stored;
  }
  RValue* slot = ObjectSlotForWrite(locals, s->ref.id);
  if (s->isDelete) {
    s->deleteResult = slot->IsUndefined();
    return StoreResult::PushedBool;
  }
  ArrayIndexError.flag = false;
  Array_SetValue(slot, &s->value, locals, s->ref.index);
  return ArrayIndexError.flag ? StoreResult::Failed : StoreResult::Stored;
}

StoreResult StoreBuiltin(VMExecContext* ctx, PopState* s) {
  if (s->ref.id >= kBuiltinVariableLimit) {
    return WriteVariable(ctx->self, s->ref.id, s->ref.index, &s->value) ? StoreResult::Stored
                                                                        : StoreResult::Failed;
  }
  if (!VM_SetBuiltinVariable(ctx->self, s->ref.id, s->ref.index, &s->value)) {
    Error_Report("unable to set built in variable %s\n", VM_VariableName(s->ref.id));
    return StoreResult::Failed;
  }
  return StoreResult::Stored;
}

StoreResult StoreByScope(VMExecContext* ctx, PopState* s) {
  const VarRef& ref = s->ref;
  auto stored = [](bool ok) { return ok ? StoreResult::Stored : StoreResult::Failed; };
  switch (ref.scope) {
    case kScopeSelf:
      return stored(WriteVariable(ctx->self, ref.id, ref.index, &s->value));
    case kScopeOther:
      return stored(WriteVariable(ctx->other, ref.id, ref.index, &s->value));
    case kScopeGlobal:
    case kScopeLocalOrSelf:
      return stored(WriteVariable(ref.scope == kScopeGlobal ? Object_GlobalObject() : ctx->self, ref.id,
                                  ref.index, &s->value));
    case kScopeBuiltin:
      return StoreBuiltin(ctx, s);
    case kScopeLocal:
      return StoreLocal(ctx, s);
    case kScopeStackTarget: {
      bool resolved;
      KKObjectBase* object = TargetObject(s->target, ref, &resolved, TargetUse::Write);
      return stored(object && WriteVariable(object, ref.id, ref.index, &s->value));
    }
    case kScopeContainer:
      return StoreContainer(ctx, s);
    case kScopeArgument: {
      if (s->isDelete) {
        s->deleteResult = false;
        return StoreResult::PushedBool;
      }
      RValue* slot = ArgumentSlot(ctx, ref.id);
      if (!slot) {
        VM_Error(ctx, "Unable to find any instance for argument scope '%d / %d'", ref.id & 0xFF,
                 (ref.id >> 8) & 0xFF);
        return StoreResult::Failed;
      }
      RValue_CopyAssign(slot, &s->value);
      return StoreResult::Stored;
    }
    case kScopeArguments: {
      int32_t number, index;
      if (!ArgumentNumber(ref, &number, &index) || number < 0 || number >= ctx->arguments.count)
        return StoreResult::Failed;
      ArrayIndexError.flag = false;
      Array_SetValue(&ctx->arguments.values[number], &s->value, ctx->self, index);
      return ArrayIndexError.flag ? StoreResult::Failed : StoreResult::Stored;
    }
    case kScopeStatic:
      if (!ctx->code) return StoreResult::Stored;
      return stored(WriteVariable(VMCode_StaticObject(ctx->code), ref.id, ref.index, &s->value));
    default:
      break;
  }
  if (ref.scope >= 0) {
    bool ok = true;
    for (KKObjectBase* instance : AllInstances(ref.scope))
      ok = WriteVariable(instance, ref.id, ref.index, &s->value) && ok;
    return stored(ok);
  }
  VM_Error(ctx, "Pop :: Execution Error - Variable references invalid object (%d).%s", ref.scope,
           VM_VariableName(ref.id));
  return StoreResult::Failed;
}

// Takes the value entry of type vt at p into s->value.
bool TakeValue(VMExecContext* ctx, uint32_t first, uint32_t vt, uint8_t* p, PopState* s) {
  switch (vt) {
    case VM_TYPE_LONG:
      if (first == VM_TYPE_INT) {
        RValue_ConstructFromReal(&s->value, static_cast<double>(VM_Load<int64_t>(p)));
      } else {
        RValue_ConstructFromInt64(&s->value, VM_Load<int64_t>(p));
      }
      return true;
    case VM_TYPE_DOUBLE:
    case VM_TYPE_INT:
    case VM_TYPE_BOOL:
    case VM_TYPE_VAR:
    case VM_TYPE_STRING:
      VM_TypedToValue(vt, p, &s->value, false);
      return true;
    case VM_TYPE_DELETE:
    case VM_TYPE_UNSET:
      if (first == VM_TYPE_VAR) {
        s->isDelete = vt == VM_TYPE_DELETE;
        s->isUnset = vt == VM_TYPE_UNSET;
        return true;
      }
      [[fallthrough]];
    default:
      VM_Error(ctx, "Pop :: Execution Engine");
      return false;
  }
}

uint8_t* TakeTargets(uint8_t* p, PopState* s) {
  if (s->ref.scope == kScopeStackTarget) {
    s->target = VM_Value(p);
    return p + 16;
  }
  if (s->ref.scope == kScopeContainer) {
    s->target = VM_Value(p);
    s->key = VM_Value(p + 16);
    return p + 32;
  }
  return p;
}

// Swap form: the top e bytes (e = the second type's size) go f bytes up,
// the f bytes above them come down; f = e exchanges the top two values.
uint8_t* PopSwap(uint32_t word, uint8_t* sp) {
  const int32_t e = static_cast<int32_t>(VM_StackSize(VM_Type2(word)));
  const int32_t f = static_cast<int8_t>(word & 0xFF) * 4;
  uint8_t saved[16];
  std::memcpy(saved, sp, static_cast<size_t>(e));
  if (f > 0) std::memmove(sp, sp + e, static_cast<size_t>(f));
  std::memcpy(sp + f, saved, static_cast<size_t>(e));
  return sp + static_cast<int8_t>((word >> 8) & 0xFF) * 4;
}

void ReportStoreFailure(const PopState& s) {
  const char* name = VM_VariableName(s.ref.id);
  if (ArrayIndexError.flag) {
    Error_Report("Pop :: Execution Error - Variable Index [%d] out of range [%d] - %d.%s(%d,%d)",
                 ArrayIndexError.index, ArrayIndexError.length, s.ref.scope, name, s.ref.id, s.ref.index);
  } else {
    Error_Report("Pop :: Execution Error - Variable set failed %s - read only variable?", name);
  }
}

}  // namespace

VM_HANDLER(DoPop) {
  const uint32_t first = VM_Type1(word), vt = VM_Type2(word);
  if (first == VM_TYPE_ERROR) return PopSwap(word, sp);
  if (first != VM_TYPE_INT && first != VM_TYPE_VAR) {
    VM_Error(ctx, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  const uint8_t* refWord = (VM_Opcode(word) & VM_OPCODE_EXTRA) ? extra : nullptr;
  PopState s;
  uint8_t* end;
  if (first == VM_TYPE_INT) {
    if (!TakeValue(ctx, first, vt, sp, &s)) return sp;
    uint8_t* p = TakeReference(word, refWord, sp + VM_StackSize(vt), &s.ref, false);
    end = TakeTargets(p, &s);
  } else {
    uint8_t* p = TakeTargets(TakeReference(word, refWord, sp, &s.ref, false), &s);
    if (!TakeValue(ctx, first, vt, p, &s)) return sp;
    end = p + VM_StackSize(vt);
  }
  if (s.isUnset) RValue_ConstructUnset(&s.value);
  if (refWord && (VM_Load<uint32_t>(refWord) & 0x10000000u)) s.value.flags &= ~RVALUE_FLAG_CONFIGURABLE;
  StoreResult result = StoreByScope(ctx, &s);
  if (result == StoreResult::Failed) ReportStoreFailure(s);
  RValue_Release(&s.value);
  if (s.target) RValue_Release(s.target);
  if (s.key) RValue_Release(s.key);
  if (result == StoreResult::PushedBool) {
    end -= 16;
    RValue_ConstructFromBool(VM_Value(end), s.deleteResult);
  }
  return end;
}

VM_HANDLER(DoPopLocal) {
  (void)ctx;
  VarRef ref;
  uint8_t* p = TakeReference(word, extra, sp, &ref, false);
  RValue* value = VM_Value(p);
  KKObjectBase* locals = ctx->locals;
  if (ref.index == kNoArrayIndex && VM_StoreLocalSlot(locals, ref.id, value)) return p + 16;
  if (locals) {
    ArrayIndexError.flag = false;
    Array_SetValue(ObjectSlotForWrite(locals, ref.id), value, locals, ref.index);
    if (ArrayIndexError.flag) {
      PopState s;
      s.ref = ref;
      ReportStoreFailure(s);
    }
  }
  RValue_Release(value);
  return p + 16;
}
