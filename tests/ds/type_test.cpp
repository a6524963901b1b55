#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "core/code/instance_model.h"
#include "core/gc/weak_ref.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "math_env.h"
#include "world/instance.h"

namespace {

class TypeTest : public MathModuleTest {
 protected:
  static bool Test(const char* name, const RValue& v) {
    RValue r = Call(name, {v});
    EXPECT_EQ(r.kind, VALUE_BOOL) << name;
    return r.real != 0;
  }
  static bool Test2(const RValue& v, const RValue& constructor) {
    RValue r = Call("is_instanceof", {v, constructor});
    EXPECT_EQ(r.kind, VALUE_BOOL);
    return r.real != 0;
  }
  static std::string Text(const char* name, std::vector<RValue> args) {
    RValue r = Call(name, std::move(args));
    return r.kind == VALUE_STRING ? r.Text() : "<" + std::string(RValue_KindName(&r)) + ">";
  }
  // A struct whose prototype carries a class name (as a constructor's
  // structs do), kept alive by its holder.
  static KKObjectBase* StructOf(RValue* holder, const char* prototypeClass) {
    KKObjectBase* object = Struct_New(holder);
    if (prototypeClass) {
      RValue protoHolder;
      KKObjectBase* proto = Struct_New(&protoHolder);
      proto->className = prototypeClass;
      proto->prototype = object->prototype;
      object->prototype = proto;
      KKObjectBase_AddValue(object, "__proto_keep", &protoHolder, 0);
    }
    return object;
  }
};

constexpr uint32_t kMapMark = 0x80000000u;
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST_F(TypeTest, KindTestsByWholeWordOrKindBits) {
  RValue method = Call("method", {Undefined(), Real(Code_Function_FindBuiltin("abs"))});
  RValue plain;
  Struct_New(&plain);
  RValue unset;
  struct Case {
    const char* name;
    RValue v;
    bool want;
  } cases[] = {
      {"is_real", Real(1), true},
      {"is_real", Marked(Real(1), kMapMark), false},
      {"is_numeric", Marked(Real(1), kMapMark), true},
      {"is_numeric", Bool(true), true},
      {"is_numeric", I64(3), true},
      {"is_numeric", Ref(REF_SPRITE, 1), true},
      {"is_numeric", Str("5"), false},
      {"is_string", Str("5"), true},
      {"is_bool", Bool(false), true},
      {"is_bool", Real(0), false},
      {"is_int32", I32(1), true},
      {"is_int64", I64(1), true},
      {"is_ptr", Ptr(nullptr), true},
      {"is_array", Numbers({}), true},
      {"is_undefined", Undefined(), true},
      {"is_undefined", unset, false},
      {"is_handle", Ref(REF_DS_MAP, 0), true},
      {"is_handle", Real(0), false},
      {"is_struct", plain, true},
      {"is_struct", method, true},
      {"is_method", method, true},
      {"is_method", plain, false},
      {"is_callable", method, true},
      {"is_callable", Real(Code_Function_FindBuiltin("abs")), true},
      {"is_callable", Real(-1), false},
      {"is_callable", Str("abs"), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Test(c.name, c.v), c.want) << c.name << " kind " << c.v.kind;
}

TEST_F(TypeTest, NanAndInfinityNeverReport) {
  int dummy = 0;
  struct Case {
    RValue v;
    bool nan;
    bool infinity;
  } cases[] = {
      {Str("abc"), true, false},   {Str("1e3"), false, false}, {Str(""), true, false},
      {Undefined(), true, false},  {Numbers({}), true, false}, {Real(std::nan("")), true, false},
      {Ptr(&dummy), false, false}, {Real(-kInf), false, true}, {Real(kInf), false, true},
      {Real(2), false, false},     {Null(), false, false},
  };
  Error_State().occurred = false;
  for (const Case& c : cases) {
    EXPECT_EQ(Test("is_nan", c.v), c.nan) << c.v.kind;
    EXPECT_EQ(Test("is_infinity", c.v), c.infinity) << c.v.kind;
  }
  EXPECT_FALSE(Error_State().suppressed);
  EXPECT_FALSE(Error_State().occurred);
}

TEST_F(TypeTest, TypeofNamesKinds) {
  RValue method = Call("method", {Undefined(), Real(Code_Function_FindBuiltin("abs"))});
  RValue plain;
  Struct_New(&plain);
  auto* instance = new CInstance(0, 0, 100001, 0, false);
  RValue instanceValue;
  RValue_SetObject(&instanceValue, AsObject(instance));
  struct Case {
    RValue v;
    const char* name;
  } cases[] = {
      {Real(1), "number"},        {Str("a"), "string"},
      {Numbers({}), "array"},     {Ptr(nullptr), "ptr"},
      {Undefined(), "undefined"}, {plain, "struct"},
      {method, "method"},         {instanceValue, "struct"},
      {I32(1), "int32"},          {I64(1), "int64"},
      {Null(), "null"},           {Bool(true), "bool"},
      {Ref(REF_ROOM, 1), "ref"},  {Marked(Real(1), kMapMark), "number"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text("typeof", {c.v}), c.name);
  RValue unset;
  EXPECT_EQ(CallError("typeof", {unset}), "typeof : argument is unset");
  instanceValue = RValue();
  delete instance;
}

TEST_F(TypeTest, InstanceofGivesClassNames) {
  RValue plain, literal, named, scriptNamed, anonymous;
  Struct_New(&plain);
  StructOf(&literal, "___struct___12");
  StructOf(&named, "Vector3");
  StructOf(&scriptNamed, "tql_Script_Vector3");
  KKObjectBase* bare = Struct_New(&anonymous);
  bare->prototype = nullptr;
  bare->className = nullptr;
  RValue global;
  RValue_SetObject(&global, Object_GlobalObject());
  KKObjectBase* globalObject = Object_GlobalObject();
  const char* globalClass = globalObject->className;
  KKObjectBase* globalPrototype = globalObject->prototype;
  globalObject->className = nullptr;
  globalObject->prototype = nullptr;
  RValue method = Call("method", {Undefined(), Real(Code_Function_FindBuiltin("abs"))});
  RValue weak = Call("weak_ref_create", {plain});
  struct Case {
    RValue v;
    const char* name;
  } cases[] = {
      {literal, "struct"},      {named, "Vector3"},       {scriptNamed, "Vector3"},
      {anonymous, "<unknown>"}, {global, "global"},       {method, "function"},
      {weak, "weakref"},        {Real(5), "<undefined>"}, {Str("x"), "<undefined>"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text("instanceof", {c.v}), c.name);
  globalObject->className = globalClass;
  globalObject->prototype = globalPrototype;
  EXPECT_EQ(CallError("instanceof", {}), "too many arguments to instanceof");
  EXPECT_EQ(CallError("instanceof", {plain, plain}), "too many arguments to instanceof");
}

TEST_F(TypeTest, IsInstanceofWalksThePrototypeChainOrTheObjectName) {
  int32_t abs = Code_Function_FindBuiltin("abs");
  RValue child;
  KKObjectBase* object = StructOf(&child, "abs");
  // A further level: the builtin's name is found one prototype up.
  RValue grandHolder;
  KKObjectBase* grand = Struct_New(&grandHolder);
  grand->className = "Child";
  grand->prototype = object->prototype;
  RValue leaf;
  KKObjectBase* leafObject = Struct_New(&leaf);
  leafObject->prototype = grand;
  KKObjectBase_AddValue(leafObject, "__keep", &grandHolder, 0);
  KKObjectBase_AddValue(leafObject, "__keep2", &child, 0);

  InstanceModelHooks saved = Instance_ModelHooks();
  Instance_ModelHooks().instanceObjectIndex = [](KKObjectBase*) { return 0; };
  Instance_ModelHooks().objectExists = [](int32_t i) { return i == 0; };
  Instance_ModelHooks().objectName = [](int32_t) -> const char* { return "abs"; };
  auto* instance = new CInstance(0, 0, 100002, 0, false);
  RValue instanceValue;
  RValue_SetObject(&instanceValue, AsObject(instance));
  RValue method = Call("method", {Undefined(), Real(abs)});
  struct Case {
    RValue v;
    RValue constructor;
    bool want;
  } cases[] = {
      {leaf, Real(abs), true},
      {child, Real(abs), true},
      {child, Real(-1), false},
      {child, Real(abs | (1 << 24)), true},  // a builtin index is taken from the low 24 bits first
      {instanceValue, Real(abs), true},
      {method, Real(abs), false},
      {Real(1), Real(abs), false},
  };
  for (const Case& c : cases) EXPECT_EQ(Test2(c.v, c.constructor), c.want) << c.v.kind;
  Instance_ModelHooks() = saved;
  instanceValue = RValue();
  delete instance;
}

TEST_F(TypeTest, Conversions) {
  double nan;
  uint64_t bits = 0x7FF800000000BEEFull;
  std::memcpy(&nan, &bits, 8);
  RValue r = Call("real", {Real(nan)});
  EXPECT_EQ(r.kind, VALUE_REAL);
  EXPECT_EQ(static_cast<uint64_t>(r.i64), bits);
  EXPECT_EQ(RealOf(Call("real", {Str("2.5")})), 2.5);
  EXPECT_EQ(CallError("real", {Str("abc")}), "unable to convert string \"abc\" to number");
  struct BoolCase {
    RValue v;
    bool want;
  } bools[] = {{Real(0.5), false}, {Real(0.51), true}, {Str("TRUE"), true}, {I64(0), false}};
  for (const BoolCase& c : bools) EXPECT_EQ(Test("bool", c.v), c.want);
  RValue i = Call("int64", {Real(-7.9)});
  EXPECT_EQ(i.kind, VALUE_INT64);
  EXPECT_EQ(i.i64, -7);
  RValue p = Call("ptr", {Real(4096)});
  EXPECT_EQ(p.kind, VALUE_PTR);
  EXPECT_EQ(p.ptr, reinterpret_cast<void*>(4096));
  EXPECT_TRUE(Call("kkAsm", {Str("nop")}).IsUndefined());
}

}  // namespace
