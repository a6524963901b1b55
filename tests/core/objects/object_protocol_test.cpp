#include "core/objects/object_protocol.h"

#include <deque>
#include <vector>

#include "core/code/variable_names.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "object_env.h"

namespace {

class ObjectProtocolTest : public ObjectTest {
 protected:
  KKObjectBase* NewObject() {
    held_.emplace_back();
    JS_NewObject(&held_.back());
    return held_.back().obj;
  }
  static RValue Flagged(RValue v, uint32_t flags) {
    v.flags = flags;
    return v;
  }
  std::deque<RValue> held_;
};

constexpr uint32_t kAll = RVALUE_FLAG_ALL_ATTRIBUTES;

TEST_F(ObjectProtocolTest, NewPropertyOnANonExtensibleObjectIsRejected) {
  KKObjectBase* o = NewObject();
  o->flags &= ~OBJECT_FLAG_EXTENSIBLE;
  RValue v = Flagged(RValue(1.0), kAll);
  EXPECT_EQ(JS_DefaultPutValue(o, "fresh", &v, false), JS_PUT_REJECTED);
  EXPECT_EQ(JS_DefaultPutValue(o, "fresh", &v, true), JS_PUT_REJECTED_THROW);
  EXPECT_FALSE(JS_HasProperty(o, "fresh"));
}

// Redefinition rules of a non-configurable property, one row per case.
TEST_F(ObjectProtocolTest, RedefinitionFollowsTheAttributeBits) {
  const struct {
    uint32_t oldFlags;
    double newValue;
    uint32_t newFlags;
    int32_t expected;
  } cases[] = {
      {0, 1.0, 0, JS_PUT_OK},                                        // same value and flags
      {0, 2.0, 0, JS_PUT_REJECTED},                                  // frozen value changed
      {RVALUE_FLAG_WRITABLE, 2.0, RVALUE_FLAG_WRITABLE, JS_PUT_OK},  // writable data
      {0, 1.0, RVALUE_FLAG_CONFIGURABLE, JS_PUT_REJECTED},           // may not become configurable
      {RVALUE_FLAG_WRITABLE, 1.0, kAll, JS_PUT_REJECTED},            // nor enumerable
      {RVALUE_FLAG_CONFIGURABLE, 5.0, 0, JS_PUT_OK},                 // configurable: anything goes
      {0, 1.0, RVALUE_FLAG_WRITABLE, JS_PUT_REJECTED},               // may not become writable
  };
  for (const auto& c : cases) {
    KKObjectBase* o = NewObject();
    RValue first = Flagged(RValue(1.0), c.oldFlags);
    ASSERT_EQ(JS_DefaultPutValue(o, "p", &first, false), JS_PUT_OK);
    RValue second = Flagged(RValue(c.newValue), c.newFlags);
    EXPECT_EQ(JS_DefaultPutValue(o, "p", &second, false), c.expected) << c.oldFlags << " " << c.newFlags;
    RValue read;
    JS_GetOwnProperty(o, &read, "p");
    EXPECT_EQ(read.real, c.expected == JS_PUT_OK ? c.newValue : 1.0);
  }
}

TEST_F(ObjectProtocolTest, ArrayWritePastTheEndFillsWithUndefined) {
  RValue holder;
  KKObjectBase* array = JSArray_Create(&holder, 2);
  KKObjectBase* elements = JSArray_Elements(array);
  ASSERT_NE(elements, nullptr);
  RValue v("five");
  JSArray_PutValue(array, &v, "5");
  EXPECT_EQ(elements->slotCount, 6u);
  for (int i = 2; i < 5; ++i) EXPECT_TRUE(elements->slots[i].IsUndefined()) << i;
  EXPECT_STREQ(elements->slots[5].Text(), "five");
  EXPECT_EQ(elements->slots[5].flags, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  RValue key(5.0);
  RValue out;
  EXPECT_TRUE(JS_GetIndexedValue(&holder, &key, &out));
  EXPECT_STREQ(out.Text(), "five");
  RValue beyond(9.0);
  EXPECT_TRUE(JS_GetIndexedValue(&holder, &beyond, &out));
  EXPECT_TRUE(out.IsUndefined());
  RValue named(3.0);
  JSArray_PutValue(array, &named, "size");  // not an index: an ordinary member
  EXPECT_TRUE(JS_HasProperty(array, "size"));
}

KKObjectBase* NewArguments(RValue* holder, std::vector<RValue> args) {
  CScriptRef* callee = Method_New(TQL_EmptyEvent, nullptr);
  Arguments_Create(holder, callee, static_cast<int32_t>(args.size()), args.data(), true);
  return holder->obj;
}

TEST_F(ObjectProtocolTest, ArgumentsElementsReadWriteAndDelete) {
  RValue holder;
  KKObjectBase* arguments = NewArguments(&holder, {RValue(10.0), RValue(11.0), RValue(12.0)});
  RValue out;
  JS_Get(arguments, &out, "0");
  EXPECT_EQ(out.real, 10.0);
  JS_Get(arguments, &out, "length");
  EXPECT_EQ(out.real, 3.0);
  RValue v(20.0);
  JS_Put(arguments, &v, "1", false);
  JS_Get(arguments, &out, "1");
  EXPECT_EQ(out.real, 20.0);
  RValue deleted;
  EXPECT_FALSE(JS_DefaultDeleteProperty(arguments, &deleted, "7", false));
  EXPECT_EQ(deleted.Kind(), VALUE_BOOL);
  EXPECT_EQ(deleted.real, 0.0);
  EXPECT_TRUE(JS_DefaultDeleteProperty(arguments, &deleted, "1", false));
  EXPECT_EQ(deleted.real, 1.0);
  JS_Get(arguments, &out, "1");
  EXPECT_TRUE(out.IsUndefined());
}

TEST_F(ObjectProtocolTest, DeleteHonoursConfigurability) {
  KKObjectBase* o = NewObject();
  RValue configurable = Flagged(RValue(1.0), kAll);
  RValue fixed = Flagged(RValue(2.0), RVALUE_FLAG_WRITABLE);
  JS_DefaultPutValue(o, "gone", &configurable, false);
  JS_DefaultPutValue(o, "kept", &fixed, false);
  RValue out;
  EXPECT_TRUE(JS_DefaultDeleteProperty(o, &out, "gone", false));
  EXPECT_FALSE(JS_HasProperty(o, "gone"));
  EXPECT_FALSE(JS_DefaultDeleteProperty(o, &out, "kept", false));
  EXPECT_TRUE(JS_HasProperty(o, "kept"));
  EXPECT_EQ(ErrorOf([&] { JS_DefaultDeleteProperty(o, &out, "kept", true); }),
            "Trying to delete a non-configurable variable in a strict mode script.");
  EXPECT_TRUE(JS_DefaultDeleteProperty(o, &out, "never-there", false));
}

int g_setterCalls = 0;
double g_setterValue = 0;

void Getter(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, 99);
}
void Setter(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ++g_setterCalls;
  if (argc > 0) g_setterValue = args[0].real;
}

RValue AccessorValue(TQL_BuiltinFunction getter, TQL_BuiltinFunction setter) {
  RValue g;
  RValue s;
  if (getter) RValue_SetObject(&g, JS_CreateBuiltinFunction(getter, 0, false));
  if (setter) RValue_SetObject(&s, JS_CreateBuiltinFunction(setter, 1, false));
  RValue pair;
  RValue_SetObject(&pair, AccessorPair_Create(&g, &s));
  pair.flags = RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_ENUMERABLE;
  return pair;
}

TEST_F(ObjectProtocolTest, AccessorPropertiesCallTheirGetterAndSetter) {
  KKObjectBase* o = NewObject();
  RValue pair = AccessorValue(Getter, Setter);
  ASSERT_EQ(JS_DefaultPutValue(o, "value", &pair, false), JS_PUT_OK);
  RValue out;
  JS_Get(o, &out, "value");
  EXPECT_EQ(out.real, 99.0);
  g_setterCalls = 0;
  RValue v(4.0);
  JS_Put(o, &v, "value", false);
  EXPECT_EQ(g_setterCalls, 1);
  EXPECT_EQ(g_setterValue, 4.0);
  // The setter takes the write: the pair is still there.
  JS_Get(o, &out, "value");
  EXPECT_EQ(out.real, 99.0);
}

TEST_F(ObjectProtocolTest, AccessorWithoutGetterReadsUndefinedAndRefusesStrictWrites) {
  KKObjectBase* o = NewObject();
  RValue pair = AccessorValue(nullptr, nullptr);
  JS_DefaultPutValue(o, "hidden", &pair, false);
  RValue out(5.0);
  JS_Get(o, &out, "hidden");
  EXPECT_TRUE(out.IsUndefined());
  EXPECT_FALSE(JS_CanPut(o, "hidden"));
  RValue v(1.0);
  EXPECT_EQ(ErrorOf([&] { JS_Put(o, &v, "hidden", true); }), "NoMessage");
  EXPECT_EQ(ErrorOf([&] { JS_Put(o, &v, "hidden", false); }), "");
}

TEST_F(ObjectProtocolTest, PutWritesThroughToANewOwnMemberWithAllAttributes) {
  KKObjectBase* proto = NewObject();
  RValue inherited = Flagged(RValue(1.0), kAll);
  JS_DefaultPutValue(proto, "shared", &inherited, false);
  KKObjectBase* o = NewObject();
  o->prototype = proto;
  RValue v(2.0);
  JS_Put(o, &v, "shared", false);
  RValue own;
  JS_GetOwnProperty(o, &own, "shared");
  EXPECT_EQ(own.real, 2.0);
  EXPECT_EQ(own.flags, kAll);
  JS_GetOwnProperty(proto, &own, "shared");
  EXPECT_EQ(own.real, 1.0);
  // A read-only inherited property blocks the write.
  RValue frozen = Flagged(RValue(3.0), 0);
  JS_DefaultPutValue(proto, "frozen", &frozen, false);
  EXPECT_FALSE(JS_CanPut(o, "frozen"));
}

TEST_F(ObjectProtocolTest, ErrorObjectsCarryNameMessageAndConstructor) {
  RValue error;
  JS_CreateError("RangeError", ObjectPrototype_Get(), &error, "too far");
  KKObjectBase* e = error.obj;
  EXPECT_STREQ(e->className, "Error");
  EXPECT_EQ(e->prototype, ObjectPrototype_Get());
  RValue out;
  JS_Get(e, &out, "message");
  EXPECT_STREQ(out.Text(), "too far");
  JS_Get(e, &out, "name");
  EXPECT_STREQ(out.Text(), "RangeError");
  JS_Get(e, &out, "callstack");
  EXPECT_STREQ(out.Text(), "");
  RValue* member0 = KKObjectBase_FindVarRef(e, 0);
  ASSERT_NE(member0, nullptr);
  EXPECT_EQ(member0->flags, RVALUE_FLAG_CONFIGURABLE | RVALUE_FLAG_WRITABLE);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(member0->obj, "constructor")->obj, e);
}

TEST_F(ObjectProtocolTest, ReadsAreCountedCopies) {
  KKObjectBase* o = NewObject();
  RValue text = Flagged(RValue("shared text"), kAll);
  JS_DefaultPutValue(o, "t", &text, false);
  {
    RValue read;
    JS_Get(o, &read, "t");
    EXPECT_EQ(read.str, text.str);
    EXPECT_EQ(text.str->refCount, 3);
  }
  EXPECT_EQ(text.str->refCount, 2);
}

}  // namespace
