#include "core/objects/method_value.h"

#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/gc/gc_roots.h"
#include "core/gc/weak_ref.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "core/values/js_conversions.h"
#include "game_data_env.h"
#include "object_env.h"

namespace {

KKObjectBase* g_seenSelf = nullptr;
std::vector<double> g_seenArgs;

RValue& RecordCall(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  g_seenSelf = AsObject(self);
  g_seenArgs.clear();
  for (int i = 0; i < argc; ++i) g_seenArgs.push_back(args[i]->real);
  RValue_AssignReal(&result, argc);
  return result;
}

void RecordBuiltin(RValue& result, CInstance* self, CInstance*, int argc, RValue* args) {
  g_seenSelf = AsObject(self);
  g_seenArgs.clear();
  for (int i = 0; i < argc; ++i) g_seenArgs.push_back(args[i].real);
  RValue_AssignReal(&result, 100 + argc);
}

class MethodValueTest : public ObjectTest {
 protected:
  KKObjectBase* NewStruct() {
    RValue holder;
    return Struct_New(&holder);
  }
};

TEST_F(MethodValueTest, BoundMethodKeepsItsSelf) {
  KKObjectBase* bound = NewStruct();
  KKObjectBase* caller = NewStruct();
  CScriptRef* m = Method_New(RecordCall, bound);
  RValue args[2] = {RValue(1.0), RValue(2.0)};
  RValue result;
  EXPECT_EQ(Method_CallValues(AsInstance(caller), nullptr, &result, m, 2, args), 0);
  EXPECT_EQ(g_seenSelf, bound);
  EXPECT_EQ(g_seenArgs, (std::vector<double>{1, 2}));
  EXPECT_EQ(result.real, 2);

  CScriptRef* unbound = Method_New(RecordCall, nullptr);
  Method_CallValues(AsInstance(caller), nullptr, &result, unbound, 0, nullptr);
  EXPECT_EQ(g_seenSelf, caller);

  // Through the compiled-script interface as well.
  RValue method;
  RValue_SetObject(&method, m);
  RValue* pointers[1] = {&args[0]};
  Method_Call(AsInstance(caller), nullptr, result, 1, method, pointers);
  EXPECT_EQ(g_seenSelf, bound);
  EXPECT_EQ(g_seenArgs, (std::vector<double>{1}));
}

TEST_F(MethodValueTest, TryCallRefusesNonMethods) {
  RValue number(3.0), result;
  EXPECT_EQ(Method_TryCall(nullptr, nullptr, &result, &number, 0, nullptr), 1);
  RValue method;
  RValue_SetObject(&method, Method_New(RecordCall, nullptr));
  KKObjectBase* self = NewStruct();
  EXPECT_EQ(Method_TryCallSelf(AsInstance(self), &result, &method, 0, nullptr), 0);
  EXPECT_EQ(g_seenSelf, self);
}

TEST_F(MethodValueTest, MethodsForBuiltinIndices) {
  int32_t index = g_BuiltinCount;
  Code_Function_Add("method_value_test_builtin", RecordBuiltin, -1);
  ASSERT_EQ(g_BuiltinFunctions[index].function, RecordBuiltin);
  RValue number(static_cast<double>(index));
  EXPECT_TRUE(Value_IsCallable(&number));
  RValue zero(0.0);
  EXPECT_TRUE(Value_IsCallable(&zero));
  RValue script(100000.0);
  EXPECT_FALSE(Value_IsCallable(&script));  // no script table
  LoadScriptNames({"tql_Script_one"});
  EXPECT_TRUE(Value_IsCallable(&script));
  RValue scriptRef;
  RValue_ConstructRefTyped(&scriptRef, REF_SCRIPT, 100000);
  EXPECT_TRUE(Value_IsCallable(&scriptRef));
  RValue spriteRef;
  RValue_ConstructRefTyped(&spriteRef, REF_SPRITE, 0);
  EXPECT_FALSE(Value_IsCallable(&spriteRef));
  RValue script1(100001.0);
  EXPECT_FALSE(Value_IsCallable(&script1));
  Script_FreeTable();
  RValue text("f");
  EXPECT_FALSE(Value_IsCallable(&text));

  BuiltinFunctionEntry entry = {"caller", nullptr, -1};
  BuiltinFunctionEntry* saved = g_CurrentBuiltin;
  g_CurrentBuiltin = &entry;
  RValue args[2] = {RValue(text), number};
  EXPECT_EQ(ErrorOf([&] { Arg_GetMethod(args, 0, nullptr, nullptr); }),
            "caller :: argument 0 is neither a method or a function");
  const RValue* made = Arg_GetMethod(args, 1, nullptr, nullptr);
  ASSERT_NE(made, nullptr);
  CScriptRef* m = Value_GetMethod(made);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->builtinEntry, RecordBuiltin);
  EXPECT_EQ(m->BoundSelf(), nullptr);
  RValue result;
  KKObjectBase* self = NewStruct();
  RValue callArgs[1] = {RValue(5.0)};
  Method_CallValues(AsInstance(self), nullptr, &result, m, 1, callArgs);
  EXPECT_EQ(result.real, 101);
  EXPECT_EQ(g_seenSelf, self);
  RValue methodValue;
  RValue_SetObject(&methodValue, m);
  RValue methodArg[1] = {methodValue};
  EXPECT_EQ(Arg_GetMethod(methodArg, 0, nullptr, nullptr), &methodArg[0]);
  g_CurrentBuiltin = saved;
  ScratchReset();
  Code_Function_Free();
}

TEST_F(MethodValueTest, PrototypeAndToString) {
  CScriptRef* m = Method_New(RecordCall, nullptr);
  EXPECT_EQ(m->prototype, MethodPrototype_Get());
  EXPECT_EQ(Method_GetPrototype(), MethodPrototype_Get());
  EXPECT_STREQ(MethodPrototype_Get()->className, "[[Method]]");
  EXPECT_EQ(MethodPrototype_Get()->objectKind, OBJECT_KIND_PROTOTYPE);
  RValue value;
  RValue_SetObject(&value, m);
  EXPECT_STREQ(RValue_KindName(&value), "method");
  char* text = RValue_ToText(&value);
  EXPECT_STREQ(text, "function");
  String_Free(text);
  m->name = "doThing";
  text = RValue_ToText(&value);
  EXPECT_STREQ(text, "function doThing");
  String_Free(text);
}

TEST_F(MethodValueTest, FunctionObjectsAndInstanceOf) {
  CScriptRef* f = JS_CreateBuiltinFunction(RecordBuiltin, 2, true);
  EXPECT_STREQ(f->className, "Function");
  EXPECT_TRUE(f->flags & OBJECT_FLAG_CONSTRUCTIBLE);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(f, "length")->real, 2);
  RValue number(1.0);
  EXPECT_EQ(Function_HasInstance(f, &number), 0);
  RValue s;
  KKObjectBase* object = Struct_New(&s);
  EXPECT_EQ(Function_HasInstance(f, &s), 2);  // no prototype object in member 0
  KKObjectBase* proto = NewStruct();
  RValue_SetObject(f->GetVarSlot(0), proto);
  EXPECT_EQ(Function_HasInstance(f, &s), 0);
  object->prototype = proto;
  EXPECT_EQ(Function_HasInstance(f, &s), 1);
}

TEST_F(MethodValueTest, ArgumentsAndLocalsObjects) {
  CScriptRef* callee = Method_New(RecordCall, nullptr);
  callee->AddReal("length", 3, 0);
  RValue args[2] = {RValue(10.0), RValue(20.0)};
  RValue arguments;
  Arguments_Create(&arguments, callee, 2, args, false);
  KKObjectBase* a = arguments.obj;
  EXPECT_STREQ(a->className, "Arguments");
  EXPECT_EQ(KKObjectBase_FindVarRefByName(a, "length")->real, 2);
  KKObjectBase* elements = KKObjectBase_FindVarRef(a, 1)->obj;
  EXPECT_EQ(elements->defaultSlotKind, VALUE_UNDEFINED);
  EXPECT_EQ(elements->GetVarSlot(1)->real, 20);
  EXPECT_EQ(elements->GetVarSlot(1)->flags, 7u);
  EXPECT_EQ(elements->GetVarSlot(2)->Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(a, "callee")->obj, callee);
  KKObjectBase* locals = Locals_Create(4);
  EXPECT_STREQ(locals->className, "Locals");
}

TEST_F(MethodValueTest, WeakReferencesFollowTheirTarget) {
  RValue s;
  KKObjectBase* target = Struct_New(&s);
  CWeakRef* weak = WeakRef_Create(target);
  EXPECT_EQ(weak->target, target);
  ASSERT_EQ(target->weakRefCount, 1u);
  EXPECT_STREQ(weak->className, "WeakRef");
  EXPECT_EQ(weak->prototype, StructPrototype_Get());
  EXPECT_STREQ(weak->prototype->className, "[[Object]]");
  RValue* ref = weak->GetVarRef(Code_Variable_FindSlot("ref"));
  EXPECT_EQ(ref->Kind(), VALUE_OBJECT);
  EXPECT_EQ(ref->obj, target);

  CWeakRef* second = WeakRef_Create(target);
  EXPECT_EQ(target->weakRefCount, 2u);
  second->SetTarget(nullptr);  // detaching removes it from the target's list
  EXPECT_EQ(target->weakRefCount, 1u);
  EXPECT_EQ(target->weakRefs[0], weak);

  target->ClearWeakRefs();  // what the collector does before freeing it
  EXPECT_EQ(weak->target, nullptr);
  EXPECT_EQ(weak->GetVarRef(Code_Variable_FindSlot("ref"))->Kind(), VALUE_UNDEFINED);

  RValue index;
  RValue_ConstructFromInt64(&index, 3);
  RValue* indexArg[1] = {&index};
  RValue out;
  EXPECT_EQ(ErrorOf([&] { WeakRef_GetRef(AsInstance(weak), nullptr, out, 1, indexArg); }),
            "trying to index a property which is not an array");
  ScratchReset();
}

// The collector's free paths: a weak reference's target that is freed clears
// it; subclasses delete themselves (the sanitizer build catches a leak or a
// double free here).
TEST_F(MethodValueTest, FreePathsClearAndDelete) {
  RValue s;
  KKObjectBase* target = Struct_New(&s);
  CWeakRef* weak = WeakRef_Create(target);
  target->Free();
  EXPECT_EQ(weak->target, nullptr);
  EXPECT_EQ(target->weakRefCount, 0u);
  EXPECT_EQ(target->variables, nullptr);
  ObjectPool_Return(target);

  KKObjectBase* bound = NewStruct();
  CScriptRef* m = Method_New(RecordCall, bound);
  CWeakRef* toMethod = WeakRef_Create(m);
  int32_t registered = GC_RegisteredCount();
  m->Free();
  EXPECT_EQ(toMethod->target, nullptr);
  EXPECT_EQ(GC_RegisteredCount(), registered - 1);
  weak->Free();
  toMethod->FreeDeferred(nullptr);
  RValue array;
  RValue_NewArray(&array, 3);
  RValue_SetString(&array.array->items[0], "text");
  array.array->thing->Free();
  RValue_ConstructUndefined(&array);  // the record is gone
}

}  // namespace
