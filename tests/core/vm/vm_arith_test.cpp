// The typed operators: result types and slots by declared pair, the integer
// and real rules of each operator, string operands, conversions and the
// comparison kinds, with their exact error texts.
#include "core/vm/instructions/vm_arith.h"

#include <cmath>
#include <functional>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "vm_env.h"

namespace {

using datafile::CmpKind;

constexpr uint8_t kMul = 0x08, kDiv = 0x09, kRem = 0x0A, kMod = 0x0B, kAdd = 0x0C, kSub = 0x0D, kAnd = 0x0E,
                  kOr = 0x0F, kXor = 0x10, kShl = 0x13, kShr = 0x14;

void ReturnUndefined(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_ConstructUndefined(&result);
}
void ReturnNull(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_ConstructUndefined(&result);
  result.kind = VALUE_NULL;
}
void ReturnUnset(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_ConstructUnset(&result);
}
// A struct with hp whose prototype has speed.
void ReturnStruct(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue one(1.0);
  KKObjectBase* proto = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue_CopyAssign(proto->GetOwnVarRef(Code_Variable_FindAllocSlot("speed")), &one);
  KKObjectBase* object = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue_CopyAssign(object->GetOwnVarRef(Code_Variable_FindAllocSlot("hp")), &one);
  object->prototype = proto;
  RValue_SetObject(&result, object);
}
void ReturnArray(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_NewArray(&result, 2);
}

class VMArithTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    VM_AddTestBuiltin("vm_undefined", ReturnUndefined, 0);
    VM_AddTestBuiltin("vm_array", ReturnArray, 0);
    VM_AddTestBuiltin("vm_null", ReturnNull, 0);
    VM_AddTestBuiltin("vm_unset", ReturnUnset, 0);
    VM_AddTestBuiltin("vm_struct", ReturnStruct, 0);
  }
  // Runs the code, which leaves one whole value for ret.v.
  RValue Eval(const std::function<void(Asm&)>& build) {
    Asm a;
    build(a);
    a.Ret(VmType::V);
    VMProgram program({Main(a)});
    return program.Run("main");
  }
  std::string Fails(const std::function<void(Asm&)>& build) {
    return ErrorOf([&] { Eval(build); });
  }
};

Asm& Real(Asm& a, double v) {
  return a.PushD(v).Conv(VmType::D, VmType::V);
}
struct Case {
  const char* what;
  std::function<void(Asm&)> build;
  uint32_t kind;
  double value;
};

TEST_F(VMArithTest, ResultTypesFollowTheEffectivePair) {
  const Case cases[] = {
      {"add.i.i", [](Asm& a) { a.PushI(2).PushI(3).Add(VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       VALUE_REAL, 5},
      {"add.l.i is int64",
       [](Asm& a) { a.PushI(2).PushL(3).Add(VmType::L, VmType::I).Conv(VmType::L, VmType::V); }, VALUE_INT64,
       5},
      {"add.i.d is real", [](Asm& a) { a.PushD(0.5).PushI(3).Add(VmType::I, VmType::D); }, 0, 0},
      {"div.i.i truncates",
       [](Asm& a) { a.PushI(-7).PushI(2).Div(VmType::I, VmType::I).Conv(VmType::I, VmType::V); }, VALUE_REAL,
       -3},
      {"div.l.l", [](Asm& a) { a.PushL(7).PushL(2).Div(VmType::L, VmType::L).Conv(VmType::L, VmType::V); },
       VALUE_INT64, 3},
      {"div.d.d by zero",
       [](Asm& a) {
         Real(a, 1);
         a.PushD(0).Conv(VmType::D, VmType::V).Div(VmType::V, VmType::V);
       },
       VALUE_REAL, INFINITY},
      {"rem.d.d",
       [](Asm& a) { a.PushD(7.9).PushD(2.5).Binary(kRem, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       VALUE_REAL, 3},
      {"rem.d.i",
       [](Asm& a) { a.PushI(7).PushD(2.5).Binary(kRem, VmType::D, VmType::I).Conv(VmType::D, VmType::V); },
       VALUE_REAL, 3},
      {"rem.l.d",
       [](Asm& a) { a.PushD(-9.5).PushL(2).Binary(kRem, VmType::L, VmType::D).Conv(VmType::L, VmType::V); },
       VALUE_INT64, -4},
      {"mod.d.d keeps the dividend's sign",
       [](Asm& a) { a.PushD(-7.5).PushD(2).Binary(kMod, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       VALUE_REAL, -1.5},
      {"mod.i.i",
       [](Asm& a) { a.PushI(-7).PushI(3).Binary(kMod, VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       VALUE_REAL, -1},
      {"and.b.b",
       [](Asm& a) {
         a.PushB(true).PushB(true).Binary(kAnd, VmType::B, VmType::B).Conv(VmType::B, VmType::V);
       },
       VALUE_BOOL, 1},
      {"xor.b.b",
       [](Asm& a) {
         a.PushB(true).PushB(true).Binary(kXor, VmType::B, VmType::B).Conv(VmType::B, VmType::V);
       },
       VALUE_BOOL, 0},
      {"or.d.d truncates",
       [](Asm& a) { a.PushD(4.9).PushD(1.2).Binary(kOr, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       VALUE_REAL, 5},
      {"shl.i.i counts modulo 32",
       [](Asm& a) { a.PushI(1).PushI(33).Binary(kShl, VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       VALUE_REAL, 2},
      {"shl.l.l counts modulo 64",
       [](Asm& a) { a.PushL(1).PushL(65).Binary(kShl, VmType::L, VmType::L).Conv(VmType::L, VmType::V); },
       VALUE_INT64, 2},
      {"shr.i.i is arithmetic",
       [](Asm& a) { a.PushI(-8).PushI(1).Binary(kShr, VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       VALUE_REAL, -4},
      {"mul.v.v repeats a string",
       [](Asm& a) {
         Real(a, 3)
             .PushS("ab")
             .Conv(VmType::S, VmType::V)
             .Mul(VmType::V, VmType::V)
             .Conv(VmType::V, VmType::S)
             .Call("string_length", 1);
       },
       0, 0},
      {"sub of a numeric string",
       [](Asm& a) {
         a.PushS("5")
             .Conv(VmType::S, VmType::V)
             .PushD(2)
             .Conv(VmType::D, VmType::V)
             .Sub(VmType::V, VmType::V);
       },
       VALUE_REAL, 3},
      {"add.s.i parses 0b",
       [](Asm& a) {
         a.PushI(5).PushS("0b101").Binary(kAdd, VmType::S, VmType::I).Conv(VmType::I, VmType::V);
       },
       VALUE_REAL, 10},
  };
  for (const Case& c : cases) {
    if (c.kind == 0 && c.value == 0) continue;  // placeholders of slot tests below
    RValue v = Eval(c.build);
    EXPECT_EQ(v.Kind(), c.kind) << c.what;
    if (v.Kind() == VALUE_INT64) {
      EXPECT_EQ(static_cast<double>(v.i64), c.value) << c.what;
    } else {
      EXPECT_EQ(v.real, c.value) << c.what;
    }
  }
}

TEST_F(VMArithTest, AStringTimesACountRepeatsIt) {
  RValue v =
      Eval([](Asm& a) { Real(a, 3).PushS("ab").Conv(VmType::S, VmType::V).Mul(VmType::V, VmType::V); });
  ASSERT_EQ(v.Kind(), VALUE_STRING);
  EXPECT_STREQ(v.Text(), "ababab");
  RValue none =
      Eval([](Asm& a) { Real(a, -1).PushS("ab").Conv(VmType::S, VmType::V).Mul(VmType::V, VmType::V); });
  EXPECT_STREQ(none.Text(), "");
}

TEST_F(VMArithTest, WholeValueResultsTakeTheKindOfTheirType) {
  // neg of a bool keeps the kind; neg of a string gives a real value.
  RValue neg = Eval([](Asm& a) { a.PushB(true).Conv(VmType::B, VmType::V).Neg(VmType::V); });
  EXPECT_EQ(neg.Kind(), VALUE_BOOL);
  EXPECT_EQ(neg.real, -1.0);
  RValue negString = Eval([](Asm& a) { a.PushS("2.5").Neg(VmType::S); });
  EXPECT_EQ(negString.Kind(), VALUE_REAL);
  EXPECT_EQ(negString.real, -2.5);
}

TEST_F(VMArithTest, ResultSlotsComeFromTheDeclaredPair) {
  EXPECT_EQ(VM_ArithResultSlot(0x0C, 0x66), 8);
  EXPECT_EQ(VM_ArithResultSlot(0x0C, 0x26), 4);
  EXPECT_EQ(VM_ArithResultSlot(0x0D, 0x66), 0);
  EXPECT_EQ(VM_ArithResultSlot(0x0F, 0x45), 16);
  EXPECT_EQ(VM_ArithResultSlot(0x10, 0x45), 0);
  EXPECT_EQ(VM_ArithResultSlot(0x14, 0x35), 0);
  EXPECT_EQ(VM_ArithResultSlot(0x0B, 0x22), 4);
  // Script semantics always leave a whole value, whatever the declared pair.
  RValue v = Eval([](Asm& a) { a.PushD(1).PushD(2).Binary(kAdd, VmType::D, VmType::D, 1); });
  EXPECT_EQ(v.Kind(), VALUE_REAL);
  EXPECT_EQ(v.real, 3.0);
}

TEST_F(VMArithTest, OperatorErrorsUseTheirExactTexts) {
  struct ErrorCase {
    const char* what;
    std::function<void(Asm&)> build;
    const char* message;
  };
  const ErrorCase cases[] = {
      {"string + real",
       [](Asm& a) {
         a.PushS("2").Conv(VmType::S, VmType::V);
         Real(a, 3).Add(VmType::V, VmType::V);
       },
       "DoAdd :: Execution Error"},
      {"div.i.i by zero",
       [](Asm& a) { a.PushI(7).PushI(0).Div(VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       "DoDiv :: Divide by zero"},
      {"div.l.l by zero",
       [](Asm& a) { a.PushL(7).PushL(0).Div(VmType::L, VmType::L).Conv(VmType::L, VmType::V); },
       "DoDiv :: Divide by zero"},
      {"rem by a half",
       [](Asm& a) { a.PushD(7).PushD(0.5).Binary(kRem, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       "DoRem :: Divide by zero"},
      {"mod by almost nothing",
       [](Asm& a) { a.PushD(7).PushD(1e-11).Binary(kMod, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       "DoMod :: Divide by zero"},
      {"mod.i.i by zero",
       [](Asm& a) { a.PushI(7).PushI(0).Binary(kMod, VmType::I, VmType::I).Conv(VmType::I, VmType::V); },
       "DoMod :: Divide by zero"},
      {"sub of an array", [](Asm& a) { Real(a, 1).Call("vm_array", 0).Sub(VmType::V, VmType::V); },
       "DoSub :1: illegal array use"},
      {"add to undefined",
       [](Asm& a) {
         a.Call("vm_undefined", 0);
         Real(a, 1).Add(VmType::V, VmType::V);
       },
       "DoAdd :2: undefined value"},
      {"shl of undefined",
       [](Asm& a) { Real(a, 1).Call("vm_undefined", 0).Binary(kShl, VmType::V, VmType::V); },
       "DoShl :: undefined value"},
      {"mul of undefined", [](Asm& a) { Real(a, 1).Call("vm_undefined", 0).Mul(VmType::V, VmType::V); },
       "undefined value"},
      {"mul of null", [](Asm& a) { Real(a, 1).Call("vm_null", 0).Mul(VmType::V, VmType::V); },
       "Variable is malformed"},
      {"sub of a word",
       [](Asm& a) {
         a.PushS("abc").Conv(VmType::S, VmType::V);
         Real(a, 1).Sub(VmType::V, VmType::V);
       },
       "unable to convert string \"abc\" to float"},
      {"not of an array", [](Asm& a) { a.Call("vm_array", 0).Not(VmType::V); }, "DoNot :: illegal array use"},
      {"not of undefined", [](Asm& a) { a.Call("vm_undefined", 0).Not(VmType::V); },
       "DoNot :: Malformed variable"},
      {"neg of undefined", [](Asm& a) { a.Call("vm_undefined", 0).Neg(VmType::V); },
       "DoNeg :1: undefined value"},
      {"add of two bools",
       [](Asm& a) {
         a.PushB(true).PushB(true).Binary(kAdd, VmType::B, VmType::B).Conv(VmType::B, VmType::V);
       },
       "DoAdd :: Execution Error"},
      {"sub of two strings",
       [](Asm& a) { a.PushS("3").PushS("1").Binary(kSub, VmType::S, VmType::S).Conv(VmType::D, VmType::V); },
       "DoSub:: Execution Error"},
      {"xor of a float pair",
       [](Asm& a) { a.PushF(1).PushF(2).Binary(kXor, VmType::F, VmType::F).Conv(VmType::D, VmType::V); },
       "DoXor :: Execution Error"},
  };
  for (const ErrorCase& c : cases) EXPECT_EQ(Fails(c.build), c.message) << c.what;
}

TEST_F(VMArithTest, ScriptSemanticModes) {
  RValue joined = Eval([](Asm& a) {
    a.PushS("a").Conv(VmType::S, VmType::V);
    Real(a, 1).Binary(kAdd, VmType::V, VmType::V, 1);
  });
  EXPECT_STREQ(joined.Text(), "a1");
  RValue difference = Eval([](Asm& a) {
    a.PushS("5").Conv(VmType::S, VmType::V);
    Real(a, 1.5).Binary(kSub, VmType::V, VmType::V, 1);
  });
  EXPECT_EQ(difference.real, 3.5);
  RValue shifted = Eval([](Asm& a) { Real(a, 5.9).PushI(2).Binary(kShl, VmType::I, VmType::V, 1); });
  EXPECT_EQ(shifted.real, 20.0);
  RValue negated = Eval([](Asm& a) { Real(a, 2).Binary(0x11, VmType::V, VmType::D, 1); });
  EXPECT_EQ(negated.real, -2.0);
  RValue unchanged = Eval([](Asm& a) { Real(a, 2).Binary(0x11, VmType::V, VmType::D, 2); });
  EXPECT_EQ(unchanged.real, 2.0);
  RValue complement = Eval([](Asm& a) { Real(a, 5.7).Binary(0x12, VmType::V, VmType::D, 2); });
  EXPECT_EQ(complement.real, -6.0);
  RValue logical =
      Eval([](Asm& a) { Real(a, 0).Binary(0x12, VmType::V, VmType::D, 1).Conv(VmType::B, VmType::V); });
  EXPECT_EQ(logical.Kind(), VALUE_BOOL);
  EXPECT_EQ(logical.real, 1.0);

  // An uncaught ReferenceError reaches the test as the unhandled-exception report.
  auto referenceError = [](const std::string& text) {
    return "Unable to find a handler for exception ReferenceError: " + text + "\n\n";
  };
  struct UnsetCase {
    uint8_t opcode;
    uint8_t mode;
    bool unsetLeft;
    const char* message;
  };
  const UnsetCase cases[] = {
      {kAdd, 1, true, "could not find variable before '+' operator"},
      {kAdd, 2, false, "could not find variable after '+'"},
      {kMul, 1, false, "could not find lhs variable on multiply"},
      {kOr, 1, true, "could not find variable before '|'"},
      {kShr, 1, false, "could not find variable after '>>'"},
  };
  for (const UnsetCase& c : cases) {
    EXPECT_EQ(Fails([&](Asm& a) {
                if (c.unsetLeft) a.Call("vm_unset", 0);
                Real(a, 1);
                if (!c.unsetLeft) a.Call("vm_unset", 0);
                a.Binary(c.opcode, VmType::V, VmType::V, c.mode);
              }),
              referenceError(c.message));
  }
  EXPECT_EQ(Fails([](Asm& a) { a.Call("vm_unset", 0).Binary(0x11, VmType::V, VmType::D, 1); }),
            referenceError("could not find lhs variable in unary-"));
  EXPECT_EQ(Fails([](Asm& a) { a.Call("vm_unset", 0).Binary(0x12, VmType::V, VmType::D, 2); }),
            referenceError("could not find lhs variable in binary not"));
}

// ---- conversions ----------------------------------------------------------------

TEST_F(VMArithTest, ConversionsByTargetAndSource) {
  const Case cases[] = {
      {"i -> v is a real", [](Asm& a) { a.PushI(4).Conv(VmType::I, VmType::V); }, VALUE_REAL, 4},
      {"l -> v is int64", [](Asm& a) { a.PushL(4).Conv(VmType::L, VmType::V); }, VALUE_INT64, 4},
      {"f -> d truncates",
       [](Asm& a) { a.PushF(2.75f).Conv(VmType::F, VmType::D).Conv(VmType::D, VmType::V); }, VALUE_REAL, 2},
      {"d -> i truncates",
       [](Asm& a) { a.PushD(-2.75).Conv(VmType::D, VmType::I).Conv(VmType::I, VmType::V); }, VALUE_REAL, -2},
      {"d -> b above a half",
       [](Asm& a) { a.PushD(0.5).Conv(VmType::D, VmType::B).Conv(VmType::B, VmType::V); }, VALUE_BOOL, 0},
      {"s -> i reads 0b",
       [](Asm& a) { a.PushS("0b11").Conv(VmType::S, VmType::I).Conv(VmType::I, VmType::V); }, VALUE_REAL, 3},
      {"s -> b any case",
       [](Asm& a) { a.PushS("TRUE").Conv(VmType::S, VmType::B).Conv(VmType::B, VmType::V); }, VALUE_BOOL, 1},
      {"s -> b numeric", [](Asm& a) { a.PushS("0.7").Conv(VmType::S, VmType::B).Conv(VmType::B, VmType::V); },
       VALUE_BOOL, 1},
      {"undefined -> b",
       [](Asm& a) { a.Call("vm_undefined", 0).Conv(VmType::V, VmType::B).Conv(VmType::B, VmType::V); },
       VALUE_BOOL, 0},
  };
  for (const Case& c : cases) {
    RValue v = Eval(c.build);
    EXPECT_EQ(v.Kind(), c.kind) << c.what;
    EXPECT_EQ(v.Kind() == VALUE_INT64 ? static_cast<double>(v.i64) : v.real, c.value) << c.what;
  }
  RValue text = Eval([](Asm& a) { a.PushD(0.1).Conv(VmType::D, VmType::S).Conv(VmType::S, VmType::V); });
  EXPECT_STREQ(text.Text(), "0.1");
  // A whole value converts to its text form; a typed real by "%g".
  RValue whole = Eval([](Asm& a) { Real(a, 1234567).Conv(VmType::V, VmType::S).Conv(VmType::S, VmType::V); });
  EXPECT_STREQ(whole.Text(), "1234567");
  RValue typed = Eval([](Asm& a) { a.PushD(1234567).Conv(VmType::D, VmType::S).Conv(VmType::S, VmType::V); });
  EXPECT_STREQ(typed.Text(), "1.23457e+06");
  RValue word = Eval([](Asm& a) { a.PushB(false).Conv(VmType::B, VmType::S).Conv(VmType::S, VmType::V); });
  EXPECT_STREQ(word.Text(), "false");
  EXPECT_EQ(
      Fails([](Asm& a) { a.Call("vm_undefined", 0).Conv(VmType::V, VmType::D).Conv(VmType::D, VmType::V); }),
      "DoConv :1: illegal undefined/null use");
  EXPECT_EQ(
      Fails([](Asm& a) { a.Call("vm_array", 0).Conv(VmType::V, VmType::I).Conv(VmType::I, VmType::V); }),
      "DoConv :1: illegal array use");
  EXPECT_EQ(Fails([](Asm& a) { a.PushS("maybe").Conv(VmType::S, VmType::B).Conv(VmType::B, VmType::V); }),
            "unable to convert string \"maybe\" to bool");
}

// ---- comparison ------------------------------------------------------------------

TEST_F(VMArithTest, ComparisonsOfMixedTypes) {
  struct CmpCase {
    const char* what;
    std::function<void(Asm&)> build;
    bool expected;
  };
  auto cmp = [](Asm& a, CmpKind kind, VmType right, VmType left) {
    a.Cmp(kind, right, left).Conv(VmType::B, VmType::V);
  };
  const CmpCase cases[] = {
      {"i < l",
       [&](Asm& a) {
         a.PushI(1);
         a.PushL(2);
         cmp(a, CmpKind::Less, VmType::L, VmType::I);
       },
       true},
      {"infinities equal",
       [&](Asm& a) {
         a.PushD(INFINITY).PushD(INFINITY);
         cmp(a, CmpKind::Equal, VmType::D, VmType::D);
       },
       true},
      {"NaN != 1 is false",
       [&](Asm& a) {
         a.PushD(NAN).PushD(1);
         cmp(a, CmpKind::NotEqual, VmType::D, VmType::D);
       },
       false},
      {"NaN >= NaN",
       [&](Asm& a) {
         a.PushD(NAN).PushD(NAN);
         cmp(a, CmpKind::GreaterEqual, VmType::D, VmType::D);
       },
       true},
      {"\"a\" < \"b\"",
       [&](Asm& a) {
         a.PushS("a").PushS("b");
         cmp(a, CmpKind::Less, VmType::S, VmType::S);
       },
       true},
      {"\"\\xe9\" > \"z\" unsigned",
       [&](Asm& a) {
         a.PushS("\xe9").PushS("z");
         cmp(a, CmpKind::Greater, VmType::S, VmType::S);
       },
       true},
      {"2 == \"2.0\"",
       [&](Asm& a) {
         a.PushD(2).PushS("2.0");
         cmp(a, CmpKind::Equal, VmType::S, VmType::D);
       },
       true},
      {"true == \"true\" by the boolean reader",
       [&](Asm& a) {
         a.PushB(true).PushS("TRUE");
         cmp(a, CmpKind::Equal, VmType::S, VmType::B);
       },
       true},
      {"\"false\" < true",
       [&](Asm& a) {
         a.PushS("false").PushB(true);
         cmp(a, CmpKind::Less, VmType::B, VmType::S);
       },
       true},
      {"7 == \"7\" by the integer reader",
       [&](Asm& a) {
         a.PushI(7).PushS("7");
         cmp(a, CmpKind::Equal, VmType::S, VmType::I);
       },
       true},
      {"2 == \"x\" is false",
       [&](Asm& a) {
         a.PushD(2).PushS("x");
         cmp(a, CmpKind::Equal, VmType::S, VmType::D);
       },
       false},
      {"2 != \"x\"",
       [&](Asm& a) {
         a.PushD(2).PushS("x");
         cmp(a, CmpKind::NotEqual, VmType::S, VmType::D);
       },
       true},
      {"undefined == undefined",
       [&](Asm& a) {
         a.Call("vm_undefined", 0).Call("vm_undefined", 0);
         cmp(a, CmpKind::Equal, VmType::V, VmType::V);
       },
       true},
      {"undefined < 1 is false",
       [&](Asm& a) {
         a.Call("vm_undefined", 0);
         Real(a, 1);
         cmp(a, CmpKind::Less, VmType::V, VmType::V);
       },
       false},
      {"an array equals itself",
       [&](Asm& a) {
         a.Call("vm_array", 0).Dup(VmType::V);
         cmp(a, CmpKind::Equal, VmType::V, VmType::V);
       },
       true},
  };
  for (const CmpCase& c : cases) {
    RValue v = Eval(c.build);
    EXPECT_EQ(v.Kind(), VALUE_BOOL) << c.what;
    EXPECT_EQ(v.real, c.expected ? 1.0 : 0.0) << c.what;
  }
  EXPECT_EQ(Fails([&](Asm& a) {
              a.PushD(2).PushS("x");
              cmp(a, CmpKind::Less, VmType::S, VmType::D);
            }),
            "unable to convert string \"x\" to float");
  EXPECT_EQ(Fails([&](Asm& a) {
              a.Call("vm_array", 0);
              Real(a, 1);
              cmp(a, CmpKind::Less, VmType::V, VmType::V);
            }),
            "illegal array use");
}

}  // namespace
