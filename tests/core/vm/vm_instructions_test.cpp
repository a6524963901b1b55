// The instruction set: variables by scope, operators on the typed stack, the
// with statement, the break family and the older opcode numbering.
#include <cmath>
#include <functional>

#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/object_protocol.h"
#include "shell/writer/code/older_opcodes.h"
#include "vm_env.h"

namespace {

using datafile::CmpKind;
using datafile::kRefNoIndex;
using datafile::kRefScopeIsOperand;

// ---- variables ---------------------------------------------------------------

TEST_F(VMTest, VariablesOfEveryPlainScopeRoundTrip) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
  a.PushI(2).Conv(VmType::I, VmType::V).PopVar(vmscope::kSelf, "hp");
  a.PushI(3).Conv(VmType::I, VmType::V).PopVar(vmscope::kGlobal, "score");
  a.PushI(4).Conv(VmType::I, VmType::V).PopVar(vmscope::kOther, "hp");
  a.PushLocal("x").PushVar(vmscope::kLocal, "x").PushVar(vmscope::kSelf, "hp").PushGlobal("score");
  a.PushVar(vmscope::kGlobal, "score")
      .PushVar(vmscope::kOther, "hp")
      .Call("vm_record", 6)
      .Popz(VmType::V)
      .Exit();
  VMProgram program({Main(a)});
  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase* other = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  program.Run("main", self, {}, other);
  // Arguments lie first at the lowest address: the last pushed is the first.
  EXPECT_EQ(VM_TestLog().numbers, (std::vector<double>{4, 3, 3, 2, 1, 1}));
}

TEST_F(VMTest, ReadingAVariableNeverSetNamesItAndItsScope) {
  Asm local;
  local.PushLocal("never").Ret(VmType::V);
  Asm field;
  field.PushVar(vmscope::kSelf, "missing").Ret(VmType::V);
  Asm global;
  global.PushGlobal("nowhere").Ret(VmType::V);
  VMProgram program({{"local", local.Finish()}, {"field", field.Finish()}, {"global", global.Finish()}});
  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  // The test programs' local slots are named as the runtime names that id.
  const char* name = Code_Variable_GetName(0);
  EXPECT_EQ(ErrorOf([&] { program.Run("local", self); }), std::string("local variable ") +
                                                              (name ? name : "<unknown variable>") +
                                                              "(0) not set before reading it.");
  const int32_t id = Code_Variable_FindSlot("missing");
  EXPECT_EQ(ErrorOf([&] { program.Run("field", self); }),
            "Variable self.missing(" + std::to_string(id) + ", -2147483648) not set before reading it.");
  EXPECT_EQ(ErrorOf([&] { program.Run("global", self); }),
            "global variable name 'nowhere' index (" + std::to_string(Code_Variable_FindSlot("nowhere")) +
                ") not set before reading it.");
}

TEST_F(VMTest, PopStoresLongsAsRealsOrInt64ByTheFirstType) {
  Asm a;
  a.PushL(7).PopVarRef(vmscope::kSelf, kRefScopeIsOperand | kRefNoIndex, "real", -1, VmType::I, VmType::L);
  a.PushL(8).PopVarRef(vmscope::kSelf, kRefScopeIsOperand | kRefNoIndex, "long", -1, VmType::V, VmType::L);
  a.Exit();
  VMProgram program({Main(a)});
  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  program.Run("main", self);
  const RValue* real = KKObjectBase_FindVarRefByName(self, "real");
  const RValue* big = KKObjectBase_FindVarRefByName(self, "long");
  ASSERT_TRUE(real && big);
  EXPECT_EQ(real->Kind(), VALUE_REAL);
  EXPECT_EQ(real->real, 7.0);
  EXPECT_EQ(big->Kind(), VALUE_INT64);
  EXPECT_EQ(big->i64, 8);
}

TEST_F(VMTest, IndexedStoresAndReadsGrowAndReadLocalArrays) {
  Asm a;
  for (int i = 0; i < 4; ++i) {
    a.PushI(static_cast<int16_t>(10 * i)).Conv(VmType::I, VmType::V).PushI(static_cast<int16_t>(i));
    a.PopVarRef(vmscope::kLocal, kRefScopeIsOperand, "arr", vmscope::kLocal, VmType::V, VmType::V);
  }
  a.PushI(2).PushVarRef(vmscope::kLocal, kRefScopeIsOperand, "arr", vmscope::kLocal).Ret(VmType::V);
  VMProgram program({Main(a)});
  EXPECT_DOUBLE_EQ(Number(program.Run("main")), 20.0);
}

TEST_F(VMTest, NestedArraysThroughPushacPopafAndPushaf) {
  Asm a;
  a.PushI(0).Conv(VmType::I, VmType::V).PushI(0);
  a.PopVarRef(vmscope::kLocal, kRefScopeIsOperand, "grid", vmscope::kLocal, VmType::V, VmType::V);
  a.PushD(5).Conv(VmType::D, VmType::V);  // the value
  a.PushVar(vmscope::kLocal, "grid").PushI(1).PushAC().PushI(2).PopAF();
  a.PushVar(vmscope::kLocal, "grid").PushI(1).PushAF().PushI(2).PushAF().Ret(VmType::V);
  VMProgram program({Main(a)});
  EXPECT_DOUBLE_EQ(Number(program.Run("main")), 5.0);
}

// The typed results fold into one int (left - right on top, then *, then -),
// so that every order gives its own number.
TEST_F(VMTest, DupCopiesAndSwapsTypedEntries) {
  Asm copies;  // dup.i with count 1 duplicates the top two ints: 1 2 1 2
  copies.PushI(1).PushI(2).Dup(VmType::I, 1);
  copies.Sub(VmType::I, VmType::I).Mul(VmType::I, VmType::I).Sub(VmType::I, VmType::I).Ret(VmType::I);
  Asm values;  // dup.v counts the copy: the string survives both releases
  values.PushS("kept").Conv(VmType::S, VmType::V).Dup(VmType::V).Popz(VmType::V).Ret(VmType::V);
  Asm swap;  // 1 2 3 with the top one moved below the two under it: 3 1 2
  swap.PushI(1).PushI(2).PushI(3).Dup(VmType::I, 0x8000 | (2 << 11) | 1);
  swap.Sub(VmType::I, VmType::I).Mul(VmType::I, VmType::I).Ret(VmType::I);
  Asm popSwap;  // pop with first type .e exchanges the top two .v values
  popSwap.PushD(1).Conv(VmType::D, VmType::V).PushD(2).Conv(VmType::D, VmType::V).Word(0x055F0004);
  popSwap.Sub(VmType::V, VmType::V).Ret(VmType::V);
  VMProgram program({{"copies", copies.Finish()},
                     {"values", values.Finish()},
                     {"swap", swap.Finish()},
                     {"pop_swap", popSwap.Finish()}});
  EXPECT_EQ(program.Run("copies").i32, 3);  // 1 - (2 * (1 - 2))
  EXPECT_STREQ(program.Run("values").Text(), "kept");
  EXPECT_EQ(program.Run("swap").i32, -3);                  // 3 * (1 - 2)
  EXPECT_DOUBLE_EQ(Number(program.Run("pop_swap")), 1.0);  // 2 - 1
}

// A large dup grows the stack for its copies; one that asks for more than
// the frame holds (damaged code) is an error, not a read past the frame.
TEST_F(VMTest, DupIsBoundedByTheFrameAndGrowsTheStack) {
  constexpr int kCount = 7000;  // 28000 bytes of ints: copies reach past a 32 KB block
  Asm large;
  for (int i = 0; i < kCount; ++i) large.PushI(i + 1);
  large.Dup(VmType::I, kCount - 1).Ret(VmType::I);
  Asm damaged;
  damaged.PushI(1).Dup(VmType::I, 100).Ret(VmType::I);
  Asm damagedSwap;
  damagedSwap.PushI(1).Dup(VmType::I, 0x8000 | (15 << 11) | 40).Ret(VmType::I);
  Asm damagedValue;  // the plain one-value form, with no value in the frame
  damagedValue.Dup(VmType::V).Ret(VmType::V);
  VMProgram program({{"large", large.Finish()},
                     {"damaged", damaged.Finish()},
                     {"swap", damagedSwap.Finish()},
                     {"value", damagedValue.Finish()}});
  EXPECT_EQ(program.Run("large").i32, kCount);
  EXPECT_EQ(ErrorOf([&] { program.Run("damaged"); }), "DoDup :: stack underflow, 404 bytes asked for");
  EXPECT_EQ(ErrorOf([&] { program.Run("swap"); }), "DoDup :: stack underflow, 220 bytes asked for");
  EXPECT_EQ(ErrorOf([&] { program.Run("value"); }), "DoDup :: stack underflow, 16 bytes asked for");
}

// ---- operators ---------------------------------------------------------------

struct OperatorCase {
  const char* what;
  std::function<void(Asm&)> build;  // leaves one value for ret.v
  double expected;
};

Asm& Real(Asm& a, double v) {
  return a.PushD(v).Conv(VmType::D, VmType::V);
}

TEST_F(VMTest, TypedOperatorsFollowTheirPairRules) {
  const OperatorCase cases[] = {
      {"div.i.i truncates",
       [](Asm& a) { a.PushI(7).PushI(2).Div(VmType::I, VmType::I).Conv(VmType::I, VmType::V); }, 3},
      {"rem.d.d",
       [](Asm& a) { a.PushD(7.9).PushD(2.5).Binary(0x0A, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       3},
      {"mod.d.d",
       [](Asm& a) { a.PushD(7.5).PushD(2).Binary(0x0B, VmType::D, VmType::D).Conv(VmType::D, VmType::V); },
       1.5},
      {"sub.i.v", [](Asm& a) { Real(a, 10).PushI(4).Sub(VmType::I, VmType::V); }, 6},
      {"add.v.v real and numeric string",
       [](Asm& a) { Real(a, 1.5).PushS("2.7").Conv(VmType::S, VmType::V).Add(VmType::V, VmType::V); }, 3.5},
      {"and.b.b",
       [](Asm& a) {
         a.PushB(true).PushB(false).Binary(0x0E, VmType::B, VmType::B).Conv(VmType::B, VmType::V);
       },
       0},
      {"shl.i.i",
       [](Asm& a) { a.PushI(3).PushI(4).Binary(0x13, VmType::I, VmType::I).Conv(VmType::I, VmType::V); }, 48},
      {"conv.v.i truncates",
       [](Asm& a) { Real(a, -3.7).Conv(VmType::V, VmType::I).Conv(VmType::I, VmType::V); }, -3},
      {"neg.d", [](Asm& a) { a.PushD(2.5).Neg(VmType::D).Conv(VmType::D, VmType::V); }, -2.5},
      {"== with epsilon",
       [](Asm& a) {
         a.PushD(0.1)
             .PushD(0.2)
             .Add(VmType::D, VmType::D)
             .PushD(0.3)
             .Cmp(CmpKind::Equal, VmType::D, VmType::D)
             .Conv(VmType::B, VmType::V);
       },
       1},
      {"NaN == NaN",
       [](Asm& a) {
         a.PushD(NAN).PushD(NAN).Cmp(CmpKind::Equal, VmType::D, VmType::D).Conv(VmType::B, VmType::V);
       },
       0},
      {"NaN > NaN",
       [](Asm& a) {
         a.PushD(NAN).PushD(NAN).Cmp(CmpKind::Greater, VmType::D, VmType::D).Conv(VmType::B, VmType::V);
       },
       1},
      {"undefined == 0",
       [](Asm& a) {
         a.Call("vm_record", 0);
         Real(a, 0).Cmp(CmpKind::Equal, VmType::V, VmType::V).Conv(VmType::B, VmType::V);
       },
       0},
      {"undefined != 0",
       [](Asm& a) {
         a.Call("vm_record", 0);
         Real(a, 0).Cmp(CmpKind::NotEqual, VmType::V, VmType::V).Conv(VmType::B, VmType::V);
       },
       1},
  };
  for (const OperatorCase& c : cases) {
    SCOPED_TRACE(c.what);
    Asm a;
    c.build(a);
    a.Ret(VmType::V);
    VMProgram program({Main(a)});
    RValue result = program.Run("main");
    EXPECT_TRUE(result.Kind() == VALUE_REAL || result.Kind() == VALUE_BOOL);  // conv.b.v gives a bool
    EXPECT_DOUBLE_EQ(result.real, c.expected);
  }
}

TEST_F(VMTest, OperatorResultsTakeTheSlotOfTheirDeclaredPair) {
  Asm ints;  // add.i.i leaves 4 bytes: a marker below it stays where it was
  Real(ints, 9).PushI(1).PushI(2).Add(VmType::I, VmType::I).Popz(VmType::I).Ret(VmType::V);
  VMProgram program({{"ints", ints.Finish()}});
  EXPECT_DOUBLE_EQ(Number(program.Run("ints")), 9.0);

  Asm int32s;  // two int32 values give a 16-byte int32 value
  int32s.PushI(2).Ret(VmType::I);
  Asm add;
  add.Call("two", 0).Call("two", 0).Add(VmType::V, VmType::V).Ret(VmType::V);
  VMProgram adding({{"two", int32s.Finish()}, {"add", add.Finish()}});
  RValue four = adding.Run("add");
  EXPECT_EQ(four.Kind(), VALUE_INT32);
  EXPECT_EQ(four.i32, 4);
}

TEST_F(VMTest, StringsConcatenateAndRepeat) {
  Asm concat;
  concat.PushS("ab").PushS("cd").Add(VmType::S, VmType::S).Conv(VmType::S, VmType::V).Ret(VmType::V);
  Asm repeat;
  Real(repeat, 3).PushS("xy").Conv(VmType::S, VmType::V).Mul(VmType::V, VmType::V).Ret(VmType::V);
  VMProgram program({{"concat", concat.Finish()}, {"repeat", repeat.Finish()}});
  EXPECT_STREQ(program.Run("concat").Text(), "abcd");
  EXPECT_STREQ(program.Run("repeat").Text(), "xyxyxy");
}

TEST_F(VMTest, StringsGrowInALoopHeldByALocal) {
  Asm a;
  auto loop = a.NewLabel(), done = a.NewLabel();
  a.PushS("").Conv(VmType::S, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushI(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.Bind(loop);
  a.PushLocal("i").PushInt(20000).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
  a.PushLocal("s").PushS("x").Add(VmType::S, VmType::V).PopVar(vmscope::kLocal, "s");
  a.PushLocal("i").PushI(1).Add(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
  a.B(loop);
  a.Bind(done);
  a.PushLocal("s").Ret(VmType::V);
  VMProgram program({Main(a)});
  for (int run = 0; run < 3; ++run)
    EXPECT_EQ(std::string(program.Run("main").Text()), std::string(20000, 'x'));
}

TEST_F(VMTest, OperatorErrorsUseTheirTexts) {
  Asm stringPlusReal;
  stringPlusReal.PushS("2").Conv(VmType::S, VmType::V);
  Real(stringPlusReal, 3).Add(VmType::V, VmType::V).Ret(VmType::V);
  Asm remByHalf;
  remByHalf.PushD(7).PushD(0.5).Binary(0x0A, VmType::D, VmType::D).Ret(VmType::D);
  Asm divByZero;
  divByZero.PushI(7).PushI(0).Div(VmType::I, VmType::I).Ret(VmType::I);
  VMProgram program(
      {{"spr", stringPlusReal.Finish()}, {"rem", remByHalf.Finish()}, {"div", divByZero.Finish()}});
  EXPECT_EQ(ErrorOf([&] { program.Run("spr"); }), "DoAdd :: Execution Error");
  EXPECT_EQ(ErrorOf([&] { program.Run("rem"); }), "DoRem :: Divide by zero");
  EXPECT_EQ(ErrorOf([&] { program.Run("div"); }), "DoDiv :: Divide by zero");
}

// ---- with ----------------------------------------------------------------------

class VMWithTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    for (auto*& o : objects_) o = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Instances() = {};
    // The instance model as the world fills it (its own walks are tested
    // with the world).
    InstanceModelHooks& hooks = Instance_ModelHooks();
    hooks.objectExists = [](int32_t index) {
      return index >= 0 && static_cast<size_t>(index) < Instances().size();
    };
    hooks.objectInstances = [](int32_t index, std::vector<KKObjectBase*>* out) {
      const auto& of = Instances()[static_cast<size_t>(index)];
      out->insert(out->end(), of.begin(), of.end());
    };
    hooks.findInstance = [](int32_t id) -> KKObjectBase* {
      return id == 100001 ? Instances()[3].front() : nullptr;
    };
  }
  void TearDown() override {
    Instance_ModelHooks() = {};
    VMTest::TearDown();
  }
  static std::vector<std::vector<KKObjectBase*>>& Instances() {
    static std::vector<std::vector<KKObjectBase*>> instances;
    return instances;
  }

  // with (target) vm_record_self(); then record self once more after the loop.
  std::vector<KKObjectBase*> Visit(int32_t target, KKObjectBase* self) {
    Asm a;
    auto body = a.NewLabel(), end = a.NewLabel();
    a.PushInt(target).PushEnv(end);
    a.Bind(body);
    a.Call("vm_record_self", 0).Popz(VmType::V);
    a.Bind(end);
    a.PopEnv(body).Call("vm_record_self", 0).Popz(VmType::V).Exit();
    VMProgram program({Main(a)});
    VM_TestLog().selves.clear();
    program.Run("main", self);
    return VM_TestLog().selves;
  }

  KKObjectBase* objects_[5];
};

TEST_F(VMWithTest, VisitsTargetsInTheirOrderAndRestoresSelf) {
  KKObjectBase *a = objects_[0], *b = objects_[1], *c = objects_[2], *me = objects_[4];
  Instances() = {{a, b}, {a, b, c}, {}, {c}, {a, b, a, c}};
  EXPECT_EQ(Visit(0, me), (std::vector<KKObjectBase*>{a, b, me}));     // two: in list order
  EXPECT_EQ(Visit(1, me), (std::vector<KKObjectBase*>{c, b, a, me}));  // three: the last first
  EXPECT_EQ(Visit(2, me), (std::vector<KKObjectBase*>{me}));           // none: the body never runs
  EXPECT_EQ(Visit(100001, me), (std::vector<KKObjectBase*>{c, me}));   // an instance id
  EXPECT_EQ(Visit(100002, me), (std::vector<KKObjectBase*>{me}));      // a destroyed instance
  EXPECT_EQ(Visit(4, me), (std::vector<KKObjectBase*>{c, b, a, me}));  // each instance once
  EXPECT_EQ(Visit(-1, me), (std::vector<KKObjectBase*>{me, me}));
  EXPECT_EQ(Visit(-4, me), (std::vector<KKObjectBase*>{me}));
}

TEST_F(VMWithTest, AContainerThatIsANumberReadsTheMemberOfItsInstance) {
  KKObjectBase* a = objects_[0];
  RValue hp;
  RValue_AssignReal(&hp, 5);
  RValue_CopyAssign(a->GetOwnVarRef(Code_Variable_FindAllocSlot("hp")), &hp);
  Instances() = {{a}, {}};
  // A string key of a failed read stays on the stack the error leaves.
  auto read = [](double container, const char* key) {
    Asm code;
    if (key) {
      code.PushS(key).Conv(VmType::S, VmType::V);
    } else {
      Real(code, 0);
    }
    Real(code, container)
        .PushVarRef(vmscope::kContainer, kRefScopeIsOperand | kRefNoIndex, "hp", vmscope::kContainer);
    code.Ret(VmType::V);
    VMProgram program({Main(code)});
    RValue result;
    std::string error = ErrorOf([&] { result = program.Run("main"); });
    return error.empty() ? VM_Describe(result) : error;
  };
  EXPECT_EQ(read(0, "hp"), "real 5.000000");
  EXPECT_EQ(read(0, "mp"), "kind " + std::to_string(VALUE_UNDEFINED));
  EXPECT_EQ(read(1, nullptr), "Unable to get object for index 1\n");
}

TEST_F(VMTest, AContainerThatIsAnArrayObjectReadsItsElementByTheKey) {
  RValue array;
  KKObjectBase* elements = JSArray_Elements(JSArray_Create(&array, 2));
  RValue_AssignReal(&elements->slots[1], 8);
  auto read = [&](double key) {
    Asm code;
    Real(code, key);
    code.Word(0xC005FFF3).Word(0xA0000000u);  // argument 0
    code.PushVarRef(vmscope::kContainer, kRefScopeIsOperand | kRefNoIndex, "x", vmscope::kContainer);
    code.Ret(VmType::V);
    VMProgram program({{"main", code.Finish(), 0, 1}});
    return VM_Describe(program.Run("main", nullptr, {array}));
  };
  EXPECT_EQ(read(1), "real 8.000000");
  EXPECT_EQ(read(5), "kind " + std::to_string(VALUE_UNDEFINED));
}

TEST_F(VMWithTest, BreakLeavesTheLoopAndRestoresSelfAndOther) {
  KKObjectBase *a = objects_[0], *b = objects_[1], *c = objects_[2], *me = objects_[4];
  Instances() = {{a, b, c}};
  Asm w;
  auto body = w.NewLabel(), end = w.NewLabel(), out = w.NewLabel();
  w.PushInt(0).PushEnv(end);
  w.Bind(body);
  w.Call("vm_record_self", 0).Popz(VmType::V).PopEnvBreak().B(out);
  w.Bind(end);
  w.PopEnv(body);
  w.Bind(out);
  w.Call("vm_record_self", 0).Popz(VmType::V).Exit();
  VMProgram program({Main(w)});
  program.Run("main", me);
  EXPECT_EQ(VM_TestLog().selves, (std::vector<KKObjectBase*>{c, me}));
}

TEST_F(VMWithTest, GlobalAndLocalAreNoWithTargets) {
  Asm global;
  auto end = global.NewLabel();
  global.PushInt(vmscope::kGlobal).PushEnv(end).Bind(end);
  global.PopEnv(end).Exit();
  VMProgram program({Main(global)});
  EXPECT_EQ(ErrorOf([&] { program.Run("main"); }), "Cannot use global in with statement");
}

// ---- break family ----------------------------------------------------------------

TEST_F(VMTest, ChkindexAcceptsIndexesBelow32000) {
  auto check = [](int32_t index) {
    Asm a;
    a.PushInt(index).ChkIndex().Popz(VmType::I).Exit();
    VMProgram program({Main(a)});
    return ErrorOf([&] { program.Run("main"); });
  };
  EXPECT_EQ(check(0), "");
  EXPECT_EQ(check(31999), "");
  EXPECT_EQ(check(32000), "Array index must be < 32000");
  EXPECT_EQ(check(-1), "Array index must be positive");
}

TEST_F(VMTest, IsnullishPushrefAndUnknownBreakKinds) {
  Asm nullish;
  nullish.Call("vm_record", 0).IsNullish().Ret(VmType::B);
  Asm notNullish;
  Real(notNullish, 0).IsNullish().Ret(VmType::B);
  Asm ref;
  ref.PushAssetRef(1, 7).Ret(VmType::V);
  Asm unknown;
  unknown.Break(-50).Exit();
  VMProgram program({{"nullish", nullish.Finish()},
                     {"not_nullish", notNullish.Finish()},
                     {"ref", ref.Finish()},
                     {"unknown", unknown.Finish()}});
  EXPECT_EQ(program.Run("nullish").real, 1.0);
  EXPECT_EQ(program.Run("not_nullish").real, 0.0);
  RValue r = program.Run("ref");
  EXPECT_EQ(r.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint64_t>(r.i64), (uint64_t{REF_SPRITE} << 32) | 7);
  EXPECT_EQ(ErrorOf([&] { program.Run("unknown"); }), "Unhandled break instruction 0000ffce");
}

// ---- older opcode numbering ---------------------------------------------------------

TEST_F(VMTest, OlderLayoutCodeRunsAfterTheOpcodeRewrite) {
  // sum of 0 .. 9 with a loop, a comparison and locals (three: a variable
  // chunk of fewer than 32 bytes is not resolved by the loader).
  auto build = [] {
    Asm a;
    auto top = a.NewLabel(), done = a.NewLabel();
    a.PushInt(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "total");
    a.PushInt(0).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "i");
    a.PushInt(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "step");
    a.Bind(top);
    a.PushVar(vmscope::kLocal, "i").PushInt(10).Cmp(CmpKind::Less, VmType::I, VmType::V).Bf(done);
    a.PushVar(vmscope::kLocal, "total").PushVar(vmscope::kLocal, "i").Add(VmType::V, VmType::V);
    a.PopVar(vmscope::kLocal, "total");
    a.PushVar(vmscope::kLocal, "i").PushVar(vmscope::kLocal, "step").Add(VmType::V, VmType::V);
    a.PopVar(vmscope::kLocal, "i");
    a.B(top);
    a.Bind(done);
    a.PushVar(vmscope::kLocal, "total").Ret(VmType::V);
    return a;
  };
  for (uint8_t version : {14, 17}) {
    SCOPED_TRACE(static_cast<int>(version));
    Asm a = build();
    VMProgram program({Main(a)}, version);
    EXPECT_DOUBLE_EQ(Number(program.Run("main")), 45.0);
  }
}

TEST_F(VMTest, TheOpcodeRewriteInvertsTheOlderNumbering) {
  Asm a;
  a.PushInt(1).PushD(2.5).Mul(VmType::D, VmType::D).Binary(0x10, VmType::I, VmType::I).Neg(VmType::I);
  for (int kind = 1; kind <= 6; ++kind) a.Cmp(static_cast<CmpKind>(kind), VmType::V, VmType::I);
  a.Call("vm_sum", 1).CallMethod(2).Ret().Exit().ChkIndex();
  datafile::CodeBlob blob = a.Finish();
  std::vector<uint8_t> code = blob.bytes;
  datafile::TranslateToOlderOpcodes(code);
  ASSERT_NE(code, blob.bytes);
  VM_RewriteOlderOpcodes(code.data(), static_cast<int32_t>(code.size()));
  EXPECT_EQ(code, blob.bytes);
}

}  // namespace

namespace {

// Builtin variables through the registry: push.b, scope -6 stores and the
// argument variables of scope -15.
double g_speed = 2.5;

bool GetSpeed(CInstance*, int32_t, RValue* out) {
  RValue_ConstructFromReal(out, g_speed);
  return true;
}

bool SetSpeed(CInstance*, int32_t, RValue* value) {
  g_speed = value->real;
  return true;
}

bool GetNothing(CInstance*, int32_t, RValue* out) {
  RValue_ConstructUndefined(out);
  return true;
}

class VMBuiltinVariableTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    g_speed = 2.5;  // the write test leaves 4 behind
    Instance_ModelHooks().registerGlobalVariables = [] {
      Variable_BuiltIn_Register("vm_speed", GetSpeed, SetSpeed);
      Variable_BuiltIn_Register("argument", GetNothing, nullptr);
      Variable_BuiltIn_Register("argument0", GetNothing, nullptr);
      Variable_BuiltIn_Register("argument1", GetNothing, nullptr);
    };
    Variable_BuiltIn_Init();
  }
  void TearDown() override {
    Variable_BuiltIn_Free();
    Instance_ModelHooks() = {};
    VMTest::TearDown();
  }
  static uint32_t Id(const char* name) { return static_cast<uint32_t>(Variable_BuiltIn_Find(name)); }
};

TEST_F(VMBuiltinVariableTest, BuiltinAndArgumentVariablesGoThroughTheRegistry) {
  Asm read;
  read.Word(0xC3020000).Word(Id("vm_speed")).Ret(VmType::V);
  Asm write;
  write.PushD(4).Conv(VmType::D, VmType::V).Word(0x4555FFFA).Word(0xA0000000u | Id("vm_speed")).Exit();
  Asm second;  // argument1
  second.Word(0xC005FFF1).Word(0xA0000000u | Id("argument1")).Ret(VmType::V);
  Asm indexed;  // argument[0]
  indexed.PushI(0).Word(0xC005FFF1).Word(0x20000000u | Id("argument")).Ret(VmType::V);
  VMProgram program({{"read", read.Finish()},
                     {"write", write.Finish()},
                     {"second", second.Finish()},
                     {"indexed", indexed.Finish()}});
  EXPECT_DOUBLE_EQ(Number(program.Run("read")), 2.5);
  program.Run("write");
  EXPECT_DOUBLE_EQ(g_speed, 4.0);
  EXPECT_DOUBLE_EQ(Number(program.Run("second", nullptr, {RValue(7.0), RValue(8.0)})), 8.0);
  EXPECT_DOUBLE_EQ(Number(program.Run("indexed", nullptr, {RValue(7.0), RValue(8.0)})), 7.0);
  EXPECT_EQ(program.Run("second", nullptr, {RValue(7.0)}).Kind(), VALUE_UNDEFINED);
}

}  // namespace
