#include "core/errors/exceptions.h"

#include <optional>
#include <string>
#include <vector>

#include "collector_env.h"
#include "core/code/internal_builtins.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/process_end.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/object_protocol.h"
#include "game_data_env.h"

namespace {

// No byte code runs in these tests: the interpreter's handler search finds
// no context (its own tests throw through byte code).
class ExceptionsTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    if (Code_Function_FindBuiltin("@@NewTQLObject@@") < 0) InternalBuiltins_Register();
    if (!Object_GlobalObject()) {
      RValue holder;
      Object_GlobalObject() = Struct_New(&holder);
    }
  }
  void TearDown() override {
    ExceptionState& s = Exception_State();
    s.unhandledHandler = RValue();
    s.quietErrors = false;
    s.exceptionPending = false;
    s.unwinding = false;
    Runner_ClearEndRequest();
    Script_FreeTable();
  }
  // Calls an internal builtin by name.
  static RValue Call(const char* name, std::vector<RValue> args, KKObjectBase* self = nullptr) {
    int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
    g_BuiltinFunctions[index].function(result, AsInstance(self), nullptr, static_cast<int>(args.size()),
                                       args.data());
    return result;
  }
  static RValue ObjectValue(KKObjectBase* o) {
    RValue v;
    RValue_SetObject(&v, o);
    return v;
  }
};

RValue& SetXFromArgument(CInstance* self, CInstance*, RValue& result, int argc, RValue** args) {
  if (argc > 0) KKObjectBase_AddValue(AsObject(self), "x", args[0], RVALUE_FLAG_ALL_ATTRIBUTES);
  return result;
}

CScriptRef* NewConstructor() {
  CScriptRef* c = Method_New(SetXFromArgument, nullptr);
  c->flags |= OBJECT_FLAG_CONSTRUCTIBLE;
  RValue holder;
  c->staticObject = Struct_New(&holder);
  ObjectContainer_Add(c);
  return c;
}

TEST_F(ExceptionsTest, CompiledTryCatchesAReportedErrorAndRestoresTheBarrierStack) {
  RValue holder;
  KKObjectBase* outer = Struct_New(&holder);
  GCRootGuard root(outer);
  StackTraceFrame* head = g_StackTraceHead;
  RValue caught;
  bool handled = false;
  Script_TryCatch(
      [&] {
        ScriptFrame frame("tql_Script_inner");
        GC_PushRoot(outer);
        GC_PushRoot(outer);
        Error_Report("boom %d", 7);
      },
      caught, [&] { handled = true; });
  EXPECT_TRUE(handled);
  EXPECT_EQ(GC_RootDepth(), 1);
  EXPECT_EQ(GC_TopRoot(), outer);
  EXPECT_EQ(g_StackTraceHead, head);
  KKObjectBase* e = RValue_GetObject(&caught);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->className, "KKTQLException");
  EXPECT_STREQ(KKObjectBase_FindVarRefByName(e, "message")->Text(), "boom 7");
}

TEST_F(ExceptionsTest, FinallyRunsOnEveryExitAndUncaughtValuesPassOn) {
  std::string order;
  RValue caught;
  Script_TryCatchFinally([&] { order += "body;"; }, caught, [&] { order += "catch;"; },
                         [&] { order += "finally;"; });
  EXPECT_EQ(order, "body;finally;");
  order.clear();
  Script_TryCatchFinally(
      [&] {
        order += "body;";
        Script_Throw(RValue(42.0));
      },
      caught, [&] { order += "catch;"; }, [&] { order += "finally;"; });
  EXPECT_EQ(order, "body;catch;finally;");
  EXPECT_EQ(caught.real, 42.0);
  order.clear();
  try {
    Script_TryFinally([&] { Script_Throw(RValue("up")); }, [&] { order += "finally;"; });
    FAIL() << "the exception should pass on";
  } catch (const KKTQLException& e) {
    EXPECT_STREQ(e.value.Text(), "up");
  }
  EXPECT_EQ(order, "finally;");
}

TEST_F(ExceptionsTest, ThrowBuiltinThrowsNativelyFromCompiledCode) {
  RValue caught;
  Script_TryCatch([&] { Call("@@throw@@", {RValue("thrown")}); }, caught, [] {});
  EXPECT_STREQ(caught.Text(), "thrown");
}

TEST_F(ExceptionsTest, NewConstructsWithTheStaticObjectAsPrototype) {
  CScriptRef* constructor = NewConstructor();
  RValue made = Call("@@NewTQLObject@@", {ObjectValue(constructor), RValue(5.0)});
  KKObjectBase* object = RValue_GetObject(&made);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->prototype, constructor->staticObject);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(object, "x")->real, 5.0);
  EXPECT_EQ(GC_RootDepth(), 0);
}

TEST_F(ExceptionsTest, NewOfABoundConstructorLeavesItBoundToTheNewObject) {
  CScriptRef* constructor = NewConstructor();
  RValue holder;
  KKObjectBase* first = Struct_New(&holder);
  RValue_SetObject(&constructor->boundSelf, first);
  RValue made = Call("@@NewTQLObject@@", {ObjectValue(constructor), RValue(1.0)});
  EXPECT_EQ(constructor->BoundSelf(), made.obj);
  EXPECT_EQ(KKObjectBase_FindVarRefByName(made.obj, "x")->real, 1.0);
}

// A script constructor not yet stored as a global variable gets one, a
// method value standing for the script (which, made by the method builtin,
// is no constructor); the one a global script stores, made for the
// constructor's function, is.
TEST_F(ExceptionsTest, NewOfAScriptMakesItsGlobalVariable) {
  LoadScriptNames({"", "", "", "", "tql_Script_Point"});
  static const CompiledScriptEntry point{"tql_Script_Point", SetXFromArgument, nullptr};
  CScript* script = Script_Get(4);
  script->entry = &point;
  script->codeIndex = static_cast<int32_t>(0x80000000u);  // a constructor
  Script_ClearLookupCaches();

  EXPECT_EQ(ErrorOf([&] {
              Call("@@NewTQLObject@@", {RValue(100004.0), RValue(9.0)});
            }),
            "target function for 'new' must be a constructor");
  RValue* global = KKObjectBase_FindVarRefByName(Object_GlobalObject(), "Point");
  ASSERT_NE(global, nullptr);
  ASSERT_NE(Value_GetMethod(global), nullptr);
  EXPECT_EQ(Value_GetMethod(global)->compiledEntry, SetXFromArgument);

  RValue constructor;
  Method_CreateValue(&constructor, SetXFromArgument, nullptr);
  KKObjectBase_AddValue(Object_GlobalObject(), "Point", &constructor, 0);
  RValue made = Call("@@NewTQLObject@@", {RValue(100004.0), RValue(9.0)});
  EXPECT_EQ(KKObjectBase_FindVarRefByName(made.obj, "x")->real, 9.0);
  EXPECT_EQ(made.obj->prototype, script->staticObject);
}

TEST_F(ExceptionsTest, NewReportsWhatCannotBeConstructed) {
  RValue holder;
  KKObjectBase* plain = Struct_New(&holder);
  CScriptRef* notConstructible = Method_New(SetXFromArgument, nullptr);
  EXPECT_EQ(ErrorOf([&] { Call("@@NewTQLObject@@", {ObjectValue(plain)}); }),
            "Trying to construct something that isn't a function");
  EXPECT_EQ(ErrorOf([&] { Call("@@NewTQLObject@@", {ObjectValue(notConstructible)}); }),
            "target function for 'new' must be a constructor");
  EXPECT_EQ(ErrorOf([&] {
              Call("@@NewTQLObject@@", {RValue()});
            }).rfind("Unable to find a handler for exception ", 0),
            0u);
  EXPECT_EQ(ErrorOf([&] { Call("@@new@@", {RValue(3.0)}); }),
            "Trying to construct something which isn't an object");
  EXPECT_EQ(ErrorOf([&] { Call("@@new@@", {ObjectValue(notConstructible)}); }),
            "Trying to construct something that does not have a constructor");
}

TEST_F(ExceptionsTest, TypeOfNamesEveryKind) {
  RValue array;
  RValue_NewArray(&array, 1);
  RValue method;
  Method_CreateValue(&method, SetXFromArgument, nullptr);
  RValue structValue;
  Struct_New(&structValue);
  RValue nullValue(RValue::EmptyKind{VALUE_NULL});
  RValue int64Value;
  RValue_ConstructFromInt64(&int64Value, 3);
  const struct {
    RValue value;
    const char* name;
  } cases[] = {
      {RValue(1.0), "number"},   {int64Value, "number"},
      {RValue("s"), "string"},   {RValue(), "undefined"},
      {RValue(true), "boolean"}, {nullValue, "object"},
      {structValue, "object"},   {method, "function"},
      {array, "[[unknown]]"},    {RValue(RValue::EmptyKind{VALUE_UNDEFINED}), "undefined"},
  };
  for (const auto& c : cases) EXPECT_STREQ(Call("@@typeof@@", {c.value}).Text(), c.name) << c.name;
}

TEST_F(ExceptionsTest, NewPropertyTakesTheSetterFirst) {
  RValue a;
  RValue b;
  Method_CreateValue(&a, SetXFromArgument, nullptr);
  Method_CreateValue(&b, SetXFromArgument, nullptr);
  RValue pair = Call("@@NewProperty@@", {a, b});
  ASSERT_TRUE(JS_IsAccessorPair(&pair));
  EXPECT_EQ(KKObjectBase_FindVarRef(pair.obj, 0)->obj, b.obj);  // getter
  EXPECT_EQ(KKObjectBase_FindVarRef(pair.obj, 1)->obj, a.obj);  // setter
  EXPECT_EQ(KKObjectBase_FindVarRef(pair.obj, 0)->Kind(), VALUE_ACCESSOR);
}

TEST_F(ExceptionsTest, InstanceOfFollowsThePrototypeChain) {
  CScriptRef* function = JS_CreateBuiltinFunction(TQL_EmptyBuiltin, 0, true);
  RValue protoHolder;
  KKObjectBase* proto = Struct_New(&protoHolder);
  RValue_SetObject(function->GetVarSlot(0), proto);
  RValue instanceHolder;
  KKObjectBase* instance = Struct_New(&instanceHolder);
  instance->prototype = proto;
  RValue other;
  Struct_New(&other);
  EXPECT_EQ(Call("@@instanceof@@", {ObjectValue(function), instanceHolder}).real, 1.0);
  EXPECT_EQ(Call("@@instanceof@@", {ObjectValue(function), other}).real, 0.0);
  EXPECT_EQ(ErrorOf([&] {
              Call("@@instanceof@@", {RValue(1.0), other});
            }),
            "Trying to look for instances of something which isn't an object");
  EXPECT_EQ(ErrorOf([&] {
              Call("@@instanceof@@", {other, other});
            }),
            "Trying to find instances of something which isn't a function (2)");
  CScriptRef* withoutPrototype = JS_CreateBuiltinFunction(TQL_EmptyBuiltin, 0, true);
  EXPECT_EQ(ErrorOf([&] {
              Call("@@instanceof@@", {ObjectValue(withoutPrototype), other});
            }),
            "Left-hand side of instanceof is not an object");
  EXPECT_EQ(
      ErrorOf([&] {
        Call("@@instanceof@@", {ObjectValue(function), RValue()});
      }).rfind("Unable to find a handler for exception ReferenceError: lhs of instanceof does not exist", 0),
      0u);
}

RValue& ReturnThree(CInstance*, CInstance*, RValue& result, int, RValue**) {
  RValue_AssignReal(&result, 3);
  return result;
}
RValue& ReturnNothing(CInstance*, CInstance*, RValue& result, int, RValue**) {
  return result;
}

TEST_F(ExceptionsTest, UnhandledHandlerReturningThreeGivesExitCodeThreeAndNoDialog) {
  RValue handler;
  Method_CreateValue(&handler, ReturnThree, nullptr);
  RValue previous = Call("exception_unhandled_handler", {handler});
  EXPECT_TRUE(previous.IsUnset() || previous.IsUndefined());
  EXPECT_TRUE(ObjectContainer_Contains(handler.obj));
  RValue thrown("oops");
  UnhandledException_Handle(&thrown);
  EXPECT_EQ(Runner_RequestedExitCode(), 3);
  EXPECT_FALSE(Error_State().shown);
  EXPECT_TRUE(Exception_State().quietErrors);

  RValue silent;
  Method_CreateValue(&silent, ReturnNothing, nullptr);
  RValue replaced = Call("exception_unhandled_handler", {silent});
  EXPECT_EQ(replaced.obj, handler.obj);
  EXPECT_FALSE(ObjectContainer_Contains(handler.obj));
  Runner_ClearEndRequest();
  UnhandledException_Handle(&thrown);
  EXPECT_EQ(Runner_RequestedExitCode(), 1);  // the result starts as 1
}

TEST_F(ExceptionsTest, WithoutHandlerTheErrorIsShownAndTheCodeIsOne) {
  RValue thrown;
  ErrorOf([&] { Error_Report("fatal thing"); });
  try {
    Error_Report("fatal thing");
  } catch (const KKTQLException& e) {
    thrown = e.value;
  }
  UnhandledException_Handle(&thrown);
  EXPECT_TRUE(Runner_EndRequested());
  EXPECT_EQ(Runner_RequestedExitCode(), 1);
  EXPECT_TRUE(Error_State().shown);
  EXPECT_NE(std::string(Error_State().lastText.Text()).find("fatal thing"), std::string::npos);
  EXPECT_EQ(std::string(Error_State().lastText.Text()).rfind(std::string(92, '#'), 0), 0u);
}

// The process is not ended from inside the handler: the end is asked of the
// frame loop, so shutdown still runs; the first code stands.
TEST_F(ExceptionsTest, UnhandledHandlerRequestsTheEndWithItsCode) {
  RValue handler;
  Method_CreateValue(&handler, ReturnThree, nullptr);
  Call("exception_unhandled_handler", {handler});
  RValue thrown("oops");
  EXPECT_FALSE(Runner_EndRequested());
  UnhandledException_Handle(&thrown);
  EXPECT_TRUE(Runner_EndRequested());
  EXPECT_EQ(Runner_RequestedExitCode(), 3);
  Runner_RequestEnd(5);
  EXPECT_EQ(Runner_RequestedExitCode(), 3);
}

TEST_F(ExceptionsTest, UnhandledHandlerArgumentsAreChecked) {
  EXPECT_EQ(ErrorOf([&] { Call("exception_unhandled_handler", {RValue("text")}); }),
            "argument needs to be callable");
  EXPECT_EQ(ErrorOf([&] { Call("exception_unhandled_handler", {RValue(-5.0)}); }),
            "attempting to call invalid function with script index -5");
}

TEST_F(ExceptionsTest, ByteCodeThrowWithoutHandlerReportsItsText) {
  EXPECT_EQ(ErrorOf([&] { VM_ThrowValue(&RValue_Undefined); }),
            "Unable to find a handler for exception undefined\n");
  RValue error;
  JS_CreateError("ReferenceError", nullptr, &error, "missing");
  EXPECT_EQ(ErrorOf([&] { VM_ThrowValue(&error); }).rfind("Unable to find a handler for exception ", 0), 0u);
}

TEST_F(ExceptionsTest, LiteralsAndScopeBuiltins) {
  RValue holder;
  KKObjectBase* self = Struct_New(&holder);
  EXPECT_EQ(Call("@@This@@", {}, self).obj, self);
  EXPECT_EQ(Call("@@Global@@", {}).obj, Object_GlobalObject());
  EXPECT_EQ(Call("@@Null@@", {}).Kind(), VALUE_NULL);
  RValue array = Call("@@NewTQLArray@@", {RValue(1.0), RValue("two")});
  ASSERT_EQ(array.Kind(), VALUE_ARRAY);
  EXPECT_EQ(array.array->length, 2);
  EXPECT_STREQ(array.array->items[1].Text(), "two");
  RValue object = Call("@@NewObject@@", {RValue("a"), RValue(1.0), RValue("b"), RValue("x")});
  RValue* b = KKObjectBase_FindVarRefByName(object.obj, "b");
  EXPECT_STREQ(b->Text(), "x");
  EXPECT_EQ(b->flags, RVALUE_FLAG_ALL_ATTRIBUTES);
  EXPECT_EQ(object.obj->prototype, ObjectPrototype_Get());
  EXPECT_EQ(ErrorOf([&] { Call("$FAIL", {RValue("100% wrong %s")}); }), "100% wrong %s");
}

// A struct literal's members are named by the text of its name values, over
// more distinct name strings than the builtin keeps ids of, each string
// passed many times, and by fresh strings of the same texts.
TEST_F(ExceptionsTest, StructLiteralsNameTheirMembersByTheirNamesText) {
  constexpr int kNames = 12;
  std::vector<RValue> names;
  for (int i = 0; i < kNames; ++i) names.emplace_back(("member" + std::to_string(i)).c_str());
  auto member = [](const RValue& object, const std::string& name) {
    const RValue* slot = KKObjectBase_FindVarRefByName(object.obj, name.c_str());
    return slot ? slot->real : -1000.0;
  };
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kNames; ++i) {
      const RValue& next = names[(i + 1) % kNames];
      RValue object = Call("@@NewObject@@", {names[i], RValue(double(i)), next, RValue(double(-i))});
      EXPECT_EQ(member(object, names[i].Text()), i);
      EXPECT_EQ(member(object, next.Text()), -i);
      EXPECT_EQ(MemberMap_Count(object.obj->variables), 2);
    }
  }
  RValue fresh = Call("@@NewObject@@", {RValue("member3"), RValue(5.0)});
  EXPECT_EQ(member(fresh, "member3"), 5);
}

// A name given twice in one literal is one member holding the later value,
// wherever the two stand: among the first names, after them, or across.
TEST_F(ExceptionsTest, StructLiteralsKeepOneMemberForARepeatedName) {
  struct Case {
    int names;     // distinct names member0 ... passed in order
    int repeated;  // the name passed again after them
  };
  for (const Case c :
       {Case{1, 0}, Case{2, 0}, Case{2, 1}, Case{16, 3}, Case{16, 15}, Case{20, 2}, Case{20, 18}}) {
    SCOPED_TRACE(testing::Message() << c.names << " names, member" << c.repeated << " again");
    std::vector<RValue> args;
    for (int i = 0; i < c.names; ++i) {
      args.emplace_back(("member" + std::to_string(i)).c_str());
      args.emplace_back(double(i));
    }
    args.emplace_back(("member" + std::to_string(c.repeated)).c_str());
    args.emplace_back(-1.0);
    RValue object = Call("@@NewObject@@", args);
    EXPECT_EQ(MemberMap_Count(object.obj->variables), c.names);
    for (int i = 0; i < c.names; ++i) {
      const RValue* slot = KKObjectBase_FindVarRefByName(object.obj, ("member" + std::to_string(i)).c_str());
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(slot->real, i == c.repeated ? -1.0 : double(i));
    }
  }
}

}  // namespace
