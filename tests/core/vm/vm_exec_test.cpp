// The interpreter loop: runs, calls and returns, stack growth, shared
// dispatch tables, tracing, errors crossing the loop and the overflow guards.
#include <gmock/gmock.h>
#include <unistd.h>

#include <memory>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/script.h"
#include "core/code/script_interface.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "vm_env.h"

namespace {

// push.v of argument slot s of the current frame (no variable record).
Asm& PushArg(Asm& a, uint16_t slot) {
  return a.Word(0xC005FFF3).Word(0xA0000000u | slot);
}

// sum(n) = n + sum(n - 1), sum(0) = 0, with the stack size recorded at the
// bottom; declared above 1, every call pads its argument with undefined ones.
VMProgram::Entry RecursiveSum(uint16_t declared = 1) {
  Asm a;
  auto recurse = a.NewLabel();
  PushArg(a, 0).PushI(0).Cmp(datafile::CmpKind::LessEqual, VmType::I, VmType::V).Bf(recurse);
  a.Call("vm_stack_size", 0).Popz(VmType::V).PushD(0).Conv(VmType::D, VmType::V).Ret(VmType::V);
  a.Bind(recurse);
  PushArg(a, 0);
  PushArg(a, 0).PushI(1).Sub(VmType::I, VmType::V).Call("sum", 1);
  a.Add(VmType::V, VmType::V).Ret(VmType::V);
  return {"sum", a.Finish(), 0, declared};
}

TEST_F(VMTest, ReturnsTheValueOnTopAndTypedReturnsAsWholeValues) {
  Asm a;
  a.PushI(2).PushI(3).Add(VmType::I, VmType::I).Ret(VmType::I);
  Asm b;
  b.PushD(1.5).PushI(2).Conv(VmType::I, VmType::D).Add(VmType::D, VmType::D).Ret(VmType::D);
  VMProgram program({{"ints", a.Finish()}, {"reals", b.Finish()}});
  RValue ints = program.Run("ints");
  EXPECT_EQ(ints.Kind(), VALUE_INT32);
  EXPECT_EQ(ints.i32, 5);
  EXPECT_DOUBLE_EQ(Number(program.Run("reals")), 3.5);
}

TEST_F(VMTest, ABuiltinCallLeavesExactlyOneValueWhereItsArgumentsWere) {
  Asm a;
  // A marker below the arguments must be on top again once the result is popped.
  a.PushD(7.5).Conv(VmType::D, VmType::V);
  a.PushI(3)
      .Conv(VmType::I, VmType::V)
      .PushI(2)
      .Conv(VmType::I, VmType::V)
      .PushI(1)
      .Conv(VmType::I, VmType::V);
  a.Call("vm_sum", 3).Call("vm_record", 1).Popz(VmType::V).Ret(VmType::V);
  // The general call form (no specialised handler) behaves the same.
  Asm b;
  b.PushD(7.5).Conv(VmType::D, VmType::V).PushI(4).Conv(VmType::I, VmType::V);
  b.PushI(10)
      .Conv(VmType::I, VmType::V)
      .Call("vm_minus", 2)
      .Call("vm_record", 1)
      .Popz(VmType::V)
      .Ret(VmType::V);
  VMProgram program({{"main", a.Finish()}, {"minus", b.Finish()}});
  EXPECT_DOUBLE_EQ(Number(program.Run("main")), 7.5);
  EXPECT_DOUBLE_EQ(Number(program.Run("minus")), 7.5);
  EXPECT_EQ(VM_TestLog().numbers, (std::vector<double>{6, 6}));
}

TEST_F(VMTest, CalledScriptsReturnRealZeroPastTheirEndAndUndefinedOnExit) {
  Asm runsOff;
  runsOff.PushI(1).Popz(VmType::I);
  Asm exits;
  exits.Exit();
  Asm main;
  main.Call("runs_off", 0).Call("exits", 0).Call("vm_record", 0).Popz(VmType::V);
  main.Popz(VmType::V).Ret(VmType::V);  // the undefined of exits, then runs_off's value
  Asm undefinedOnTop;
  undefinedOnTop.Call("exits", 0).Ret(VmType::V);
  VMProgram program({{"runs_off", runsOff.Finish()},
                     {"exits", exits.Finish()},
                     {"main", main.Finish()},
                     {"undefined_on_top", undefinedOnTop.Finish()}});
  RValue zero = program.Run("main");
  EXPECT_EQ(zero.Kind(), VALUE_REAL);
  EXPECT_EQ(zero.real, 0.0);
  EXPECT_EQ(program.Run("undefined_on_top").Kind(), VALUE_UNDEFINED);
}

// The runner's own path: the CODE chunk read by the code-entry reader, code
// objects made from it, and Code_Execute handing them to the interpreter.
TEST_F(VMTest, CodeExecuteRunsByteCodeCodeObjects) {
  Asm a;
  a.PushI(6).PushI(7).Mul(VmType::I, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
  VMProgram program({{"tql_Script_answer", a.Finish(), 0, 0}});
  std::vector<CodeEntryInfo> entries;
  auto& image = program.Image();
  ASSERT_TRUE(Code_ReadCodeEntries(image.data() + program.CodeChunk(), program.CodeChunkSize(), image.data(),
                                   image.size(), 17, &entries));
  Code_SetCompiledMode(false);
  Code_SetCodeEntries(entries);
  {
    CCode code(0, 0);
    RValue result;
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result, 0));
    EXPECT_DOUBLE_EQ(Number(result), 42.0);
  }
}

// A builtin that reads self's "counter" through the variable layer.
void ReadCounter(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  Variable_GetFromObject(AsObject(self), Code_Variable_FindAllocSlot("counter"), kNoArrayIndex, &result,
                         false, false);
}

// A variable read on an object without a prototype falls back to the static
// object of the code that runs: the interpreter lends its innermost context
// to the variable layer.
TEST_F(VMTest, AReadWithoutAPrototypeFallsBackToTheRunningCodesStaticObject) {
  VM_AddTestBuiltin("vm_read_counter", ReadCounter, 0);
  Asm a;
  a.PushI(7).Conv(VmType::I, VmType::V).PopVar(vmscope::kStatic, "counter");
  a.Call("vm_read_counter", 0).Ret(VmType::V);
  VMProgram program({Main(a)});
  KKObjectBase* bare = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  bare->prototype = nullptr;
  GCRootGuard guard(bare);
  EXPECT_DOUBLE_EQ(Number(program.Run("main", bare)), 7.0);
  // Outside byte code there is no running code to fall back to.
  RValue outside;
  EXPECT_EQ(VM_ContextStaticObject(), nullptr);
  ReadCounter(outside, AsInstance(bare), nullptr, 0, nullptr);
  EXPECT_NE(outside.Kind(), VALUE_REAL);
}

TEST_F(VMTest, ExitAtTheOutermostLevelEndsTheRunWithoutAResult) {
  Asm a;
  a.Exit().Call("vm_fail", 0);
  VMProgram program({Main(a)});
  EXPECT_EQ(program.Run("main").Kind(), VALUE_UNDEFINED);
}

TEST_F(VMTest, DeepRecursionGrowsTheStackBlockAndKeepsEveryFrame) {
  Asm main;
  main.PushInt(1500).Conv(VmType::I, VmType::V).Call("sum", 1).Ret(VmType::V);
  VMProgram program({{"main", main.Finish()}, RecursiveSum()});
  EXPECT_DOUBLE_EQ(Number(program.Run("main")), 1500.0 * 1501 / 2);
  const int32_t grown = VM_TestLog().maxStackSize;
  EXPECT_GT(grown, kVMStackBlockSize);
  EXPECT_EQ((grown - kVMStackBlockSize) % kVMStackGrowth, 0);
}

// With the stack pointer moved by one value at a time before the recursion
// (past a frame record's size in all), some call of each run meets the
// block's limit at another distance, and every one still grows it and keeps
// every frame, with calls that pass every declared argument and with calls
// that pad theirs.
TEST_F(VMTest, DeepRecursionFromEveryStackOffsetGrowsTheBlockAtTheCall) {
  for (int32_t pushed = 0; pushed <= static_cast<int32_t>(sizeof(VMFrameRecord) / 16) + 1; ++pushed) {
    for (const uint16_t declared : {1, 3}) {
      Asm main;
      for (int32_t i = 0; i < pushed; ++i) main.PushInt(i).Conv(VmType::I, VmType::V);
      main.PushInt(1500).Conv(VmType::I, VmType::V).Call("sum", 1).Ret(VmType::V);
      VMProgram program({{"main", main.Finish()}, RecursiveSum(declared)});
      EXPECT_DOUBLE_EQ(Number(program.Run("main")), 1500.0 * 1501 / 2) << pushed << " " << declared;
      EXPECT_EQ(VM_GetState().totalDepth, 0);
    }
  }
}

TEST_F(VMTest, MissingArgumentsAreUndefinedAndTheCallerGetsItsArgumentsBack) {
  Asm a;
  PushArg(a, 1).Call("vm_record_self", 0).Popz(VmType::V).Ret(VmType::V);
  VMProgram program({Main(a, /*declared*/ 2)});
  EXPECT_EQ(program.Run("main", nullptr, {RValue(4.0)}).Kind(), VALUE_UNDEFINED);

  // The code stores into its first argument; the caller's slot sees the value.
  std::vector<RValue> args = {RValue(1.0)};
  RValue result;
  Asm store;
  store.PushD(9).Conv(VmType::D, VmType::V);
  store.Word(0x4555FFF3).Word(0xA0000000u).Exit();  // pop.v.v into argument slot 0
  VMProgram storing({{"store", store.Finish()}});
  VM_Execute(storing.Code("store"), nullptr, nullptr, &result, nullptr, 1, args.data());
  EXPECT_DOUBLE_EQ(Number(args[0]), 9.0);
}

TEST_F(VMTest, CodeObjectsSharingABlockShareOneSetOfDispatchTables) {
  Asm a;
  a.PushI(5).Conv(VmType::I, VmType::V).Ret(VmType::V);
  const uint32_t childStart = a.Offset();
  a.PushI(7).Conv(VmType::I, VmType::V).Ret(VmType::V);
  VMProgram program({{"parent", a.Finish()}, {"child", {}, 0, 0, 0, childStart}});
  EXPECT_DOUBLE_EQ(Number(program.Run("child")), 7.0);
  EXPECT_DOUBLE_EQ(Number(program.Run("parent")), 5.0);
  VMBuffer* parent = program.Code("parent")->buffer;
  VMBuffer* child = program.Code("child")->buffer;
  EXPECT_NE(parent, child);
  ASSERT_NE(parent->handlers, nullptr);
  EXPECT_EQ(parent->handlers, child->handlers);
  EXPECT_EQ(parent->instructionIndex, child->instructionIndex);
}

// The tables outlive the buffer that built them while another holds them.
TEST_F(VMTest, SharedDispatchTablesOutliveTheBufferThatBuiltThem) {
  Asm a;
  a.PushI(5).Conv(VmType::I, VmType::V).Ret(VmType::V);
  const uint32_t childStart = a.Offset();
  a.PushI(7).Conv(VmType::I, VmType::V).Ret(VmType::V);
  VMProgram program({{"parent", a.Finish()}, {"child", {}, 0, 0, 0, childStart}});
  EXPECT_DOUBLE_EQ(Number(program.Run("parent")), 5.0);  // the parent builds them
  EXPECT_DOUBLE_EQ(Number(program.Run("child")), 7.0);
  ASSERT_EQ(program.Code("parent")->buffer->handlers, program.Code("child")->buffer->handlers);
  program.FreeCode("parent");
  EXPECT_DOUBLE_EQ(Number(program.Run("child")), 7.0);
  // A buffer over the same code made after the builder went shares the survivor's.
  VMBuffer again(program.Code("child")->buffer->code, program.Code("child")->buffer->size, 0, 0);
  VMBuffer::PrepareDispatch(&again);
  EXPECT_EQ(again.handlers, program.Code("child")->buffer->handlers);
}

// A buffer longer than the one whose tables the cache holds for the same code
// would read past their end: it makes tables of its own.
TEST_F(VMTest, BuffersOfAnotherSizeOverTheSameCodeMakeTheirOwnTables) {
  Asm a;
  a.PushI(5).Conv(VmType::I, VmType::V).Ret(VmType::V);
  const uint32_t end = a.Offset();
  a.PushI(7).Conv(VmType::I, VmType::V).Ret(VmType::V);
  const std::vector<uint8_t> bytes = a.Finish().bytes;
  for (bool shortFirst : {true, false}) {
    SCOPED_TRACE(shortFirst);
    auto shorter = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(end), 0, 0);
    auto longer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
    VMBuffer::PrepareDispatch(shortFirst ? shorter.get() : longer.get());
    VMBuffer::PrepareDispatch(shortFirst ? longer.get() : shorter.get());
    EXPECT_NE(shorter->handlers, longer->handlers);
    EXPECT_EQ(shorter->instructionIndex[end / 4], 3);  // the end slots: the instruction counts
    EXPECT_EQ(longer->instructionIndex[bytes.size() / 4], 6);
    (shortFirst ? shorter : longer).reset();
    VMCode code;
    code.name = "longer_or_shorter";
    code.buffer = longer ? longer.get() : shorter.get();
    RValue result;
    VM_Execute(&code, nullptr, nullptr, &result, nullptr, 0, nullptr);
    EXPECT_DOUBLE_EQ(Number(result), 5.0);
  }
}

TEST_F(VMTest, DispatchPicksSpecialisedHandlersForTheHotPatterns) {
  Asm a;
  a.PushI(1).Conv(VmType::I, VmType::V);                                  // 0, 4: conv.i.v
  a.PopVar(vmscope::kLocal, "x", VmType::V);                              // 8: pop local
  a.Call("vm_sum", 0).Call("main", 0).Conv(VmType::I, VmType::D).Exit();  // 16, 24, 32, 36
  VMProgram program({Main(a)});
  VMBuffer* buffer = program.Code("main")->buffer;
  VMBuffer::PrepareDispatch(buffer);
  EXPECT_EQ(buffer->handlers[1], VM_SelectHandler(0x07520000, nullptr));
  EXPECT_NE(buffer->handlers[1], VM_NumberedHandler(7));
  EXPECT_NE(buffer->handlers[2], VM_NumberedHandler(5));
  EXPECT_NE(buffer->handlers[3], VM_NumberedHandler(25));
  EXPECT_NE(buffer->handlers[4], VM_NumberedHandler(25));
  EXPECT_NE(buffer->handlers[3], buffer->handlers[4]);
  EXPECT_EQ(buffer->handlers[5], VM_NumberedHandler(7));
  EXPECT_EQ(buffer->instructionIndex[3], -1);  // the extra word of the pop
  EXPECT_EQ(buffer->instructionIndex[buffer->size / 4], 7);
}

TEST_F(VMTest, TraceWritesEveryRunAndEveryScriptCall) {
  Asm callee;
  callee.Exit();
  Asm main;
  main.Call("callee", 0).Popz(VmType::V).Exit();
  VMProgram program({{"callee", callee.Finish()}, {"main", main.Finish()}});
  TErrStreamConsole capture;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &capture;
  VM_SetTrace(true);
  program.Run("main");
  VM_SetTrace(false);
  DebugConsole = saved;
  EXPECT_STREQ(capture.Text(), "script = main\nscript call = callee\n");
}

// A call whose start an earlier run found valid takes the plain path, whose
// one compare folds the trace in: turning the trace on between runs still
// writes the call, and turning it off stops it again.
TEST_F(VMTest, TraceTurnedOnBetweenRunsWritesTheCallsOfTheNextRun) {
  Asm callee;
  callee.Exit();
  Asm main;
  main.Call("callee", 0).Popz(VmType::V).Call("callee", 0).Popz(VmType::V).Exit();
  VMProgram program({{"callee", callee.Finish()}, {"main", main.Finish()}});
  TErrStreamConsole capture;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &capture;
  program.Run("main");
  VM_SetTrace(true);
  program.Run("main");
  VM_SetTrace(false);
  program.Run("main");
  DebugConsole = saved;
  EXPECT_STREQ(capture.Text(), "script = main\nscript call = callee\nscript call = callee\n");
}

TEST_F(VMTest, AnErrorWithoutAByteCodeTryLeavesTheRunAndReleasesItsFrames) {
  Asm inner;
  inner.PushS("held by the frame").Conv(VmType::S, VmType::V).PopVar(vmscope::kLocal, "held");
  inner.Call("vm_fail", 0).Ret(VmType::V);
  Asm main;
  main.PushS("argument").Conv(VmType::S, VmType::V).Call("inner", 1).Ret(VmType::V);
  VMProgram program({{"inner", inner.Finish(), 0, 1}, {"main", main.Finish()}});
  EXPECT_EQ(ErrorOf([&] { program.Run("main"); }), "failed on purpose");
  EXPECT_EQ(g_StackTraceHead, nullptr);
  // The interpreter runs again normally afterwards.
  Asm ok;
  ok.PushI(1).Ret(VmType::I);
  VMProgram again({{"ok", ok.Finish()}});
  EXPECT_EQ(again.Run("ok").i32, 1);
}

// try { inner() } catch (e) { return e }: the builtin's error, thrown two
// byte-code frames down, resumes at the catch with the value on top.
Asm TryCatch(int32_t catchAt) {
  Asm a;
  a.PushI(-1).Conv(VmType::I, VmType::V).PushInt(catchAt).Conv(VmType::I, VmType::V);
  a.Call("@@try_hook@@", 2).Popz(VmType::V);
  a.Call("inner", 0).Popz(VmType::V).PushI(1).Ret(VmType::I);
  const uint32_t here = a.Offset();
  if (catchAt >= 0 && here != static_cast<uint32_t>(catchAt)) return TryCatch(static_cast<int32_t>(here));
  a.Call("@@try_unhook@@", 0).Popz(VmType::V).Call("@@finish_catch@@", 0).Popz(VmType::V).Ret(VmType::V);
  return a;
}

TEST_F(VMTest, AByteCodeTryCatchesAnErrorRaisedFramesBelow) {
  Asm inner;
  inner.PushS("argument").Conv(VmType::S, VmType::V).PopVar(vmscope::kLocal, "held");
  inner.Call("vm_fail", 0).Ret(VmType::V);
  Asm main = TryCatch(0);
  VMProgram program({{"inner", inner.Finish()}, {"main", main.Finish()}});
  RValue caught = program.Run("main");
  KKObjectBase* error = RValue_GetObject(&caught);
  ASSERT_NE(error, nullptr);
  const RValue* message = KKObjectBase_FindVarRefByName(error, "message");
  ASSERT_NE(message, nullptr);
  EXPECT_STREQ(message->Text(), "failed on purpose");
  EXPECT_FALSE(Exception_State().unwinding);
}

// try { throw "bc" } finally { }: the finally block ends by passing the same
// value on, to the caller's catch.
Asm TryFinallyThrows() {
  for (int32_t finallyAt = 0;;) {
    Asm a;
    a.PushInt(finallyAt).Conv(VmType::I, VmType::V).PushI(-1).Conv(VmType::I, VmType::V);
    a.Call("@@try_hook@@", 2).Popz(VmType::V);
    a.PushS("bc").Conv(VmType::S, VmType::V).Call("@@throw@@", 1).Popz(VmType::V);
    a.PushI(0).Ret(VmType::I);
    if (a.Offset() != static_cast<uint32_t>(finallyAt)) {
      finallyAt = static_cast<int32_t>(a.Offset());
      continue;
    }
    a.Popz(VmType::V);  // the thrown value the finally block starts with
    a.Call("@@try_unhook@@", 0).Popz(VmType::V).Call("@@finish_finally@@", 0).Popz(VmType::V);
    a.PushI(2).Ret(VmType::I);
    return a;
  }
}

TEST_F(VMTest, AFinallyBlockPassesTheThrowOnToTheCallersCatch) {
  Asm main = TryCatch(0);
  VMProgram program({{"inner", TryFinallyThrows().Finish()}, {"main", main.Finish()}});
  RValue caught = program.Run("main");
  EXPECT_STREQ(caught.Text(), "bc");
  EXPECT_FALSE(Exception_State().exceptionPending);
  EXPECT_FALSE(Exception_State().unwinding);
}

void FailHolding(RValue&, CInstance*, CInstance*, int, RValue*) {
  Error_Report("failed on purpose");
}

// An error unwinding frames releases what each held on its own part of the
// stack: the temporaries under a call, of every size (reals, ints, typed
// strings, values), the thrown builtin's arguments, and in the catching
// frame those above the try, while a value below the try stays for the catch
// to use. Every copy of the test's string is counted: only the test's own
// is left. Both loops, thrown natively and by the throw builtin, caught by
// a byte-code try or by the host.
TEST_F(VMTest, AnUnwindingErrorReleasesWhatTheFramesHeldOnTheirStacks) {
  VM_AddTestBuiltin("vm_fail_holding", FailHolding, -1);
  // fails(s): a store to a local and a with loop over self (the walk of the
  // frame's code passes them), then 2.5, s, 3, 4, "typed", then a builtin
  // given s that throws.
  auto fails = [](const char* thrower) {
    Asm a;
    a.PushI(1).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
    auto body = a.NewLabel(), loop = a.NewLabel();
    a.PushI(-1).PushEnv(loop);
    a.Bind(body);
    a.PushI(2).Conv(VmType::I, VmType::V).PopVar(vmscope::kLocal, "x");
    a.Bind(loop);
    a.PopEnv(body);
    a.PushD(2.5);
    PushArg(a, 0);
    a.PushI(3).PushI(4).PushS("typed");
    PushArg(a, 0).Call(thrower, 1).Ret(VmType::V);
    return a;
  };
  // s, then fails(s) on top of it.
  auto host = [] {
    Asm a;
    PushArg(a, 0);
    PushArg(a, 0).Call("fails", 1).Ret(VmType::V);
    return a;
  };
  // s kept below a try; above it 1.5, s, then fails(s) (or the throwing
  // builtin itself); the catch drops the thrown value and returns the kept s.
  auto caught = [](bool sameFrame, const char* thrower) {
    for (int32_t catchAt = 0;;) {
      Asm a;
      PushArg(a, 0);
      a.PushI(-1).Conv(VmType::I, VmType::V).PushInt(catchAt).Conv(VmType::I, VmType::V);
      a.Call("@@try_hook@@", 2).Popz(VmType::V);
      a.PushD(1.5);
      PushArg(a, 0);
      PushArg(a, 0).Call(sameFrame ? thrower : "fails", 1).Popz(VmType::V).Popz(VmType::V).Popz(VmType::D);
      a.Ret(VmType::V);
      if (a.Offset() == static_cast<uint32_t>(catchAt)) {
        a.Call("@@try_unhook@@", 0).Popz(VmType::V).Call("@@finish_catch@@", 0).Popz(VmType::V);
        a.Popz(VmType::V).Ret(VmType::V);
        return a;
      }
      catchAt = static_cast<int32_t>(a.Offset());
    }
  };
  struct Case {
    const char* name;
    datafile::CodeBlob main;
    const char* thrower;
    bool caught;
  };
  std::vector<Case> cases;
  cases.push_back({"left to the host", host().Finish(), "vm_fail_holding", false});
  cases.push_back({"thrown to the host", host().Finish(), "@@throw@@", false});
  cases.push_back(
      {"caught frames above", caught(false, "vm_fail_holding").Finish(), "vm_fail_holding", true});
  cases.push_back({"thrown and caught frames above", caught(false, "@@throw@@").Finish(), "@@throw@@", true});
  cases.push_back(
      {"caught in the same frame", caught(true, "vm_fail_holding").Finish(), "vm_fail_holding", true});
  cases.push_back(
      {"thrown and caught in the same frame", caught(true, "@@throw@@").Finish(), "@@throw@@", true});
  for (bool numbered : {false, true}) {
    for (Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (numbered ? ", numbered loop" : ", plain loop"));
      VMProgram program({{"fails", fails(c.thrower).Finish(), 0, 1}, {"main", c.main, 0, 1}});
      RValue text("held by every frame");
      // The numbered handlers run while stepping is asked for (no debugger).
      struct Stepping {
        bool saved = VM_SteppingRequested();
        ~Stepping() { VM_SteppingRequested() = saved; }
      } stepping;
      VM_SteppingRequested() = numbered;
      if (c.caught) {
        RValue kept = program.Run("main", nullptr, {text});
        EXPECT_EQ(kept.Kind(), VALUE_STRING);
        EXPECT_FALSE(Exception_State().unwinding);
      } else {
        const std::string error = ErrorOf([&] { program.Run("main", nullptr, {text}); });
        EXPECT_EQ(error, std::string(c.thrower) == "@@throw@@" ? "" : "failed on purpose");
      }
      Exception_State().pendingException = RValue();  // the last exception's value, kept after it
      EXPECT_EQ(text.str->refCount, 1);
      EXPECT_EQ(VM_GetState().totalDepth, 0);
    }
  }
}

TEST_F(VMTest, DamagedByteCodeReportsInsteadOfRunningWild) {
  Asm truncated;
  truncated.PushI(1).Popz(VmType::I).Word(0xC0000000);  // push.d without its 8 bytes
  Asm wild;
  wild.Word(0xB6000100);  // b +256 words, far past the end
  Asm intoData;
  intoData.Word(0xB6000002).PushD(1.0).Exit();  // b into the push's extra data
  Asm bare;
  bare.PushI(1).Popz(VmType::I).Word(0x00000000);  // a push word without its extra-data bit
  VMProgram program({{"truncated", truncated.Finish()},
                     {"wild", wild.Finish()},
                     {"into_data", intoData.Finish()},
                     {"bare", bare.Finish()}});
  EXPECT_EQ(ErrorOf([&] { program.Run("truncated"); }), "Malformed instruction c0000000 at 8 in truncated");
  EXPECT_EQ(ErrorOf([&] { program.Run("wild"); }), "Branch target 1024 outside the code of wild");
  EXPECT_EQ(ErrorOf([&] { program.Run("into_data"); }), "Branch target 8 outside the code of into_data");
  EXPECT_EQ(ErrorOf([&] { program.Run("bare"); }), "Malformed instruction 00000000 at 8 in bare");
}

TEST_F(VMTest, RunawayRecursionIsStoppedByTheDepthGuard) {
  Asm a;
  a.Call("forever", 0).Ret(VmType::V);
  VMProgram program({{"forever", a.Finish()}});
  EXPECT_EQ(ErrorOf([&] { program.Run("forever"); }), "Stack overflow detected - forever");
}

// Runaway recursion caught by a byte-code try frames above it: every frame
// the recursion made is popped (each one's string argument released, the
// one pushed for the refused call too, though it is on no frame's books),
// the depth counts are back at zero once the run ends, and the same calls
// then run to the full depth again.
TEST_F(VMTest, AStackOverflowCaughtByATryUnwindsEveryFrame) {
  struct Limit {
    int32_t saved = VM_GetState().maxTotalDepth;
    ~Limit() { VM_SetMaxTotalDepth(saved); }
  } limit;
  VM_SetMaxTotalDepth(600);
  Asm forever;
  forever.PushS("deeper").Conv(VmType::S, VmType::V).Call("forever", 1).Ret(VmType::V);
  Asm inner;
  inner.PushS("first").Conv(VmType::S, VmType::V).Call("forever", 1).Ret(VmType::V);
  Asm deep;
  deep.PushInt(590).Conv(VmType::I, VmType::V).Call("sum", 1).Ret(VmType::V);
  VMProgram program({{"forever", forever.Finish(), 0, 1},
                     {"inner", inner.Finish()},
                     {"main", TryCatch(0).Finish()},
                     {"deep", deep.Finish()},
                     RecursiveSum()});
  for (int round = 0; round < 2; ++round) {
    RValue caught = program.Run("main");
    KKObjectBase* error = RValue_GetObject(&caught);
    ASSERT_NE(error, nullptr);
    const RValue* message = KKObjectBase_FindVarRefByName(error, "message");
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->Text(), "Stack overflow detected - forever");
    EXPECT_EQ(VM_GetState().totalDepth, 0);
    EXPECT_DOUBLE_EQ(Number(program.Run("deep")), 590.0 * 591 / 2);
    EXPECT_EQ(VM_GetState().totalDepth, 0);
  }
}

// The argument of the call refused for its depth is released when the error
// leaves the run: every frame passed the one string on, and only the test's
// own value holds it afterwards.
TEST_F(VMTest, AStackOverflowLeavingTheRunReleasesTheRefusedCallsArgument) {
  struct Limit {
    int32_t saved = VM_GetState().maxTotalDepth;
    ~Limit() { VM_SetMaxTotalDepth(saved); }
  } limit;
  VM_SetMaxTotalDepth(50);
  Asm passOn;
  PushArg(passOn, 0).Call("pass_on", 1).Ret(VmType::V);
  VMProgram program({{"pass_on", passOn.Finish(), 0, 1}});
  RValue text("passed on");
  EXPECT_EQ(ErrorOf([&] { program.Run("pass_on", nullptr, {text}); }), "Stack overflow detected - pass_on");
  EXPECT_EQ(text.str->refCount, 1);
  EXPECT_EQ(VM_GetState().totalDepth, 0);
}

// A script whose byte code was freed after calls had entered it (and kept
// it for their records) is no script to call any more.
TEST_F(VMTest, ACallToCodeWhoseByteCodeWasFreedFindsNoScript) {
  Asm callee;
  callee.PushI(7).Conv(VmType::I, VmType::V).Ret(VmType::V);
  Asm main;
  main.PushS("argument").Conv(VmType::S, VmType::V).Call("callee", 1).Ret(VmType::V);
  VMProgram program({{"callee", callee.Finish(), 0, 1}, {"main", main.Finish()}});
  EXPECT_DOUBLE_EQ(Number(program.Run("main")), 7.0);
  program.FreeCode("callee");
  EXPECT_EQ(ErrorOf([&] { program.Run("main"); }), "call to non-existent script\n");
}

TEST_F(VMTest, DebugGetCallstackListsCompiledFramesAndTheBuiltin) {
  Asm all;
  all.Call("debug_get_callstack", 0).Ret(VmType::V);
  Asm one;
  one.PushI(1).Conv(VmType::I, VmType::V).Call("debug_get_callstack", 1).Ret(VmType::V);
  VMProgram program({{"all", all.Finish()}, {"one", one.Finish()}});
  ScriptFrame outer("outer");
  outer.Line(9);
  ScriptFrame middle("middle");
  middle.Line(0);
  ScriptFrame inner("inner");
  inner.Line(41);
  RValue stack = program.Run("all");
  ASSERT_EQ(stack.Kind(), VALUE_ARRAY);
  ASSERT_EQ(stack.array->length, 5);
  const char* expected[] = {"debug_get_callstack", "inner:42", "middle:1", "outer:10"};
  for (int i = 0; i < 4; ++i) EXPECT_STREQ(stack.array->items[i].Text(), expected[i]);
  EXPECT_EQ(stack.array->items[4].Kind(), VALUE_REAL);
  EXPECT_EQ(stack.array->items[4].real, 0.0);

  RValue first = program.Run("one");
  ASSERT_EQ(first.array->length, 2);
  EXPECT_STREQ(first.array->items[0].Text(), "debug_get_callstack");
}

// A builtin that recurses natively until the stack runs out (the limit is
// only a bound the compiler cannot see through).
volatile int g_nativeLimit = 1 << 30;
int DeepNative(int n) {
  volatile char pad[4096];
  pad[n % 4096] = static_cast<char>(n);
  if (n >= g_nativeLimit) return 0;
  return DeepNative(n + 1) + pad[n % 4096];
}

void RecurseNatively(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_ConstructFromReal(&result, DeepNative(0));
}

TEST_F(VMTest, ANativeStackOverflowEndsTheProcessWithTheMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  VM_AddTestBuiltin("vm_recurse_natively", RecurseNatively, 0);
  Asm a;
  a.Call("vm_recurse_natively", 0).Ret(VmType::V);
  VMProgram program({{"deep", a.Finish()}});
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        // A message box (on standard error without a display) is no work
        // for a signal handler: only the fixed text comes out.
        Error_Context().headless = false;
        program.Run("deep");
      },
      testing::ExitedWithCode(1),
      testing::AllOf(testing::HasSubstr("Stack Overflow detected!!! exiting..."),
                     testing::Not(testing::HasSubstr("Stack overflow..."))));
}

}  // namespace

namespace {

// A debugger program: raw words, as the debugger sends them.
std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words)
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
  return bytes;
}

TEST_F(VMTest, DebuggerProgramsRunQuietlyInAContextOfTheirOwn) {
  VM_DebugHooks().programString = [](int32_t index) -> const char* {
    return index == 0 ? "watched" : nullptr;
  };
  // if (1 < 2) return the debugger's string 0 else return 0
  auto branching = Words({0x840F0001, 0x840F0002, 0x15220100, 0xB8000005, 0xC0070000, 0, 0x07560000,
                          0x9C050000, 0x840F0000, 0x9C020000});
  VMBuffer program(branching.data(), static_cast<int32_t>(branching.size()), 0, 0);
  RValue result;
  EXPECT_TRUE(VM_EvaluateProgram(&program, nullptr, nullptr, &result));
  EXPECT_STREQ(result.Text(), "watched");

  // Reading a variable that was never set stops the program without raising.
  const int32_t id = Code_Variable_FindAllocSlot("never_set_for_watch");
  auto unset = Words({0xC005FFFF, 0xA0000000u | static_cast<uint32_t>(id), 0x9C050000});
  VMBuffer failing(unset.data(), static_cast<int32_t>(unset.size()), 0, 0);
  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue nothing;
  EXPECT_EQ(ErrorOf([&] { EXPECT_FALSE(VM_EvaluateProgram(&failing, self, self, &nothing)); }), "");
  EXPECT_FALSE(Exception_State().quietErrors);

  // A program stopped with a string on its stack leaves nothing behind (the
  // leak checker sees the string otherwise): the debugger's string 0, then
  // a local that was never set, before or after the string became a value.
  for (uint32_t convert : {0u, 1u}) {
    auto stopped =
        convert
            ? Words({0xC0070000, 0, 0x07560000, 0xC1050000u | 0xFFF9u, 0xA0000005u, 0x9E050000, 0x9C050000})
            : Words({0xC0070000, 0, 0xC1050000u | 0xFFF9u, 0xA0000005u, 0x9E050000, 0x9C060000});
    VMBuffer program(stopped.data(), static_cast<int32_t>(stopped.size()), 0, 0);
    RValue none;
    EXPECT_FALSE(VM_EvaluateProgram(&program, self, self, &none)) << convert;
  }
  VM_DebugHooks().programString = nullptr;
}

// A program that branches to itself, alone or around a call, stops at its
// instruction budget and says so; the next program runs with a fresh budget.
TEST_F(VMTest, ADebuggerProgramThatNeverEndsStopsAtItsBudget) {
  TErrStreamConsole console;
  tagIConsole* saved = DebugConsole;
  DebugConsole = &console;
  auto selfLoop = Words({0xB6000000u});
  auto countingLoop = Words({0x840F0001, 0x9E020000, 0xB6000000u | 0x7FFFFE});
  for (auto* words : {&selfLoop, &countingLoop}) {
    VMBuffer program(words->data(), static_cast<int32_t>(words->size()), 0, 0);
    RValue result;
    EXPECT_FALSE(VM_EvaluateProgram(&program, nullptr, nullptr, &result));
  }
  DebugConsole = saved;
  EXPECT_THAT(console.Text(), testing::HasSubstr("ran past 1000000 instructions"));
  auto constant = Words({0x840F0007, 0x07520000, 0x9C050000});
  VMBuffer program(constant.data(), static_cast<int32_t>(constant.size()), 0, 0);
  RValue result;
  EXPECT_TRUE(VM_EvaluateProgram(&program, nullptr, nullptr, &result));
  EXPECT_EQ(result.real, 7);
}

}  // namespace

namespace {

TEST_F(VMTest, CodesDeclaringThousandsOfArgumentsGetRoomForThem) {
  Asm callee;
  PushArg(callee, 200).Ret(VmType::V);
  Asm caller;
  caller.PushD(5).Conv(VmType::D, VmType::V).Call("many", 1).Ret(VmType::V);
  VMProgram program({{"many", callee.Finish(), 0, 8000}, {"caller", caller.Finish()}});
  EXPECT_EQ(program.Run("many").Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(program.Run("caller").Kind(), VALUE_UNDEFINED);
}

}  // namespace

namespace {

// call.v of a byte-code method value: self is the target, the arguments are
// extended to the method's "length".
TEST_F(VMTest, MethodValuesOfByteCodeRunWithTheirTargetAsSelf) {
  Asm callee;
  callee.Call("vm_record_self", 0).Popz(VmType::V);
  PushArg(callee, 2).Ret(VmType::V);
  Asm caller;
  caller.PushD(1).Conv(VmType::D, VmType::V);  // the argument
  caller.PushVar(vmscope::kSelf, "target");    // the target value
  caller.PushVar(vmscope::kSelf, "fn").CallMethod(1).Ret(VmType::V);
  VMProgram program({{"callee", callee.Finish()}, {"caller", caller.Finish()}});

  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase* target = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  RValue fn;
  Method_CreateValue(&fn, nullptr, nullptr);
  auto* method = static_cast<CScriptRef*>(fn.obj);
  method->script = Script_Get(Script_FindIndex("callee"));
  method->AddReal("length", 3, 0);
  KKObjectBase_AddValue(self, "fn", &fn, 0);
  RValue targetValue;
  RValue_SetObject(&targetValue, target);
  KKObjectBase_AddValue(self, "target", &targetValue, 0);

  EXPECT_EQ(program.Run("caller", self).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(VM_TestLog().selves, (std::vector<KKObjectBase*>{target}));
  method->script = nullptr;
}

// A byte-code method called from compiled code with fewer arguments than it
// declares sees the missing ones as undefined: a short list and one longer
// than those kept on the stack.
TEST_F(VMTest, AByteCodeMethodSeesItsMissingArgumentsUndefined) {
  Asm first, third, last;
  PushArg(first, 0).Ret(VmType::V);
  PushArg(third, 2).Ret(VmType::V);
  PushArg(last, 39).Ret(VmType::V);
  VMProgram program({{"first", first.Finish()}, {"third", third.Finish()}, {"last", last.Finish()}});
  struct Case {
    const char* script;
    double length;
    uint32_t kind;
  } cases[] = {{"first", 3, VALUE_REAL}, {"third", 3, VALUE_UNDEFINED}, {"last", 40, VALUE_UNDEFINED}};
  for (const Case& c : cases) {
    RValue fn;
    Method_CreateValue(&fn, nullptr, nullptr);
    auto* method = static_cast<CScriptRef*>(fn.obj);
    method->script = Script_Get(Script_FindIndex(c.script));
    method->AddReal("length", c.length, 0);
    RValue args[1] = {RValue(1.0)};
    RValue result;
    Method_CallValues(nullptr, nullptr, &result, method, 1, args);
    EXPECT_EQ(result.Kind(), c.kind) << c.script;
    method->script = nullptr;
  }
}

}  // namespace

namespace {

// Strings on a debugger program's stack are released however it ends (the
// leak checker sees them otherwise): falling off its end, exit or return
// with its result, popped on the way, or thrown out of a builtin it called
// with a string below the call and another as its argument.
TEST_F(VMTest, ADebuggerProgramLeavesNoStringBehindHoweverItEnds) {
  VM_DebugHooks().programString = [](int32_t index) -> const char* {
    return index == 0 ? "watched" : nullptr;
  };
  int32_t throwId = -1;
  ASSERT_TRUE(Code_Function_Find("@@throw@@", &throwId));
  const auto thrower = static_cast<uint32_t>(throwId);
  const struct {
    std::vector<uint8_t> words;
    const char* result;  // null when the program fails
  } cases[] = {
      {Words({0xC0070000, 0, 0x07560000}), "watched"},
      {Words({0xC0070000, 0, 0x07560000, 0x9D000000}), "watched"},
      {Words({0xC0070000, 0, 0x9C060000}), "watched"},
      {Words({0xC0070000, 0, 0x9E060000}), ""},
      {Words({0xC0070000, 0, 0x07560000, 0xC0070000, 0, 0x07560000, 0x0C550000, 0x9C050000}),
       "watchedwatched"},
      {Words({0xC0070000, 0, 0xC0070000, 0, 0x07560000, 0xD9020001, thrower, 0x9E050000, 0x9E060000}),
       nullptr},
      {Words({0xC0070000, 0, 0x07560000, 0xC0070000, 0, 0x07560000, 0xD9020001, thrower, 0x0C550000,
              0x9C050000}),
       nullptr},
  };
  for (const auto& c : cases) {
    VMBuffer program(c.words.data(), static_cast<int32_t>(c.words.size()), 0, 0);
    RValue result;
    EXPECT_EQ(VM_EvaluateProgram(&program, nullptr, nullptr, &result), c.result != nullptr);
    if (c.result && *c.result) {
      EXPECT_STREQ(result.Text(), c.result);
    }
  }
  VM_DebugHooks().programString = nullptr;
}

}  // namespace

namespace {

std::vector<KKObjectBase*>& SeenPrototypes() {
  static std::vector<KKObjectBase*> seen;
  return seen;
}

void RecordPrototype(RValue& result, CInstance* self, CInstance*, int, RValue*) {
  KKObjectBase* object = AsObject(self);
  SeenPrototypes().push_back(object ? object->prototype : nullptr);
  RValue_ConstructUndefined(&result);
}

}  // namespace

// A constructor's call gives self the constructor's static object as its
// prototype for the call, a plain script it calls leaves that as it is, and
// the return gives self its prototype back.
TEST_F(VMTest, AConstructorCallLendsSelfItsStaticObjectUntilItReturns) {
  VM_AddTestBuiltin("vm_record_prototype", RecordPrototype, 0);
  Asm plain;
  plain.Call("vm_record_prototype", 0).Ret(VmType::V);
  Asm ctor;
  ctor.Call("vm_record_prototype", 0).Popz(VmType::V).Call("plain", 0).Popz(VmType::V);
  ctor.Call("vm_record_prototype", 0).Ret(VmType::V);
  Asm main;
  main.Call("ctor", 0).Popz(VmType::V).Call("vm_record_prototype", 0).Ret(VmType::V);
  VMProgram program({{"plain", plain.Finish()}, {"ctor", ctor.Finish()}, {"main", main.Finish()}});
  program.Code("ctor")->constructor = true;
  KKObjectBase* self = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase* own = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  for (KKObjectBase* before : {own, static_cast<KKObjectBase*>(nullptr)}) {
    self->prototype = before;
    SeenPrototypes().clear();
    program.Run("main", self);
    KKObjectBase* lent = VMCode_StaticObject(program.Code("ctor"));
    ASSERT_NE(lent, nullptr);
    EXPECT_THAT(SeenPrototypes(), ::testing::ElementsAre(lent, lent, lent, before));
    EXPECT_EQ(self->prototype, before);
  }
}
