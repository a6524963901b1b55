// The debugger's breakpoint table, the checks on what the debugger sends,
// the break instruction, and the debugger's counters.
#include "core/vm/frames/vm_breakpoints.h"

#include <memory>
#include <stdexcept>
#include <thread>

#include "core/code/variable_names.h"
#include "core/errors/debug_counters.h"
#include "core/memory/thread.h"
#include "core/values/conversions.h"
#include "core/vm/exec/vm_program_check.h"
#include "core/vm/frames/vm_debug_hooks.h"
#include "vm_env.h"

namespace {

// A loaded buffer of plain one-word instructions (popz.v).
class BreakpointTableTest : public VMTest {
 protected:
  static constexpr int32_t kWords = 300;
  void SetUp() override {
    VMTest::SetUp();
    VM_Init();
    for (int32_t i = 0; i < kWords; ++i) words_[i] = 0x9E050000u + static_cast<uint32_t>(i);
    buffer_ = std::make_unique<VMBuffer>(reinterpret_cast<const uint8_t*>(words_), kWords * 4, 0, 0);
  }
  void TearDown() override {
    Debug_ClearAllBreakpoints();
    buffer_.reset();
    VMTest::TearDown();
  }
  uint32_t* At(int32_t i) { return &words_[i]; }

  uint32_t words_[kWords];
  std::unique_ptr<VMBuffer> buffer_;
};

std::vector<uint8_t> Program(Asm& a) {
  return a.Finish().bytes;
}

TEST_F(BreakpointTableTest, InitFreesEveryEntryAndRestartsTheCounter) {
  Debug_SetBreakpoint(At(0), 0, nullptr);
  VM_DebugInstructionCounter() = 77;
  VM_Init();
  for (int32_t i = 0; i < kBreakpointCount; ++i) {
    const BreakpointEntry e = Debug_GetBreakpoint(i);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(e.location), uintptr_t{0xFFFFFFFF});
    EXPECT_EQ(e.savedWord, 0u);
  }
  EXPECT_EQ(VM_DebugInstructionCounter(), 0u);
}

TEST_F(BreakpointTableTest, SettingTwiceKeepsTheFirstCondition) {
  Asm one, two;
  one.PushD(1).Conv(VmType::D, VmType::V).Exit();
  two.PushD(2).Popz(VmType::D).PushD(3).Conv(VmType::D, VmType::V).Exit();
  auto first = Program(one), second = Program(two);
  EXPECT_TRUE(Debug_SetBreakpoint(At(3), static_cast<uint32_t>(first.size()), first.data()));
  EXPECT_FALSE(Debug_SetBreakpoint(At(3), static_cast<uint32_t>(second.size()), second.data()));
  EXPECT_EQ(Debug_BreakpointsUsed(), 1);
  const BreakpointEntry e = Debug_GetBreakpoint(0);
  EXPECT_EQ(e.conditionLength, first.size());
  EXPECT_EQ(std::vector<uint8_t>(e.condition, e.condition + e.conditionLength), first);
}

TEST_F(BreakpointTableTest, AtMost255AreSetAndAFreedEntryIsTakenLowestFirst) {
  for (int32_t i = 0; i < kBreakpointUsable; ++i) ASSERT_TRUE(Debug_SetBreakpoint(At(i), 0, nullptr));
  EXPECT_FALSE(Debug_SetBreakpoint(At(255), 0, nullptr));
  EXPECT_EQ(Debug_BreakpointsUsed(), 255);
  EXPECT_EQ(Debug_GetBreakpoint(255).location, kBreakpointFree);
  Debug_ClearBreakpoint(At(40));
  Debug_ClearBreakpoint(At(10));
  EXPECT_TRUE(Debug_SetBreakpoint(At(256), 0, nullptr));
  EXPECT_EQ(Debug_GetBreakpoint(10).location, At(256));
  EXPECT_TRUE(Debug_SetBreakpoint(At(257), 0, nullptr));
  EXPECT_EQ(Debug_GetBreakpoint(40).location, At(257));
}

TEST_F(BreakpointTableTest, SavedWordIsTheWordAtTheLocationWhenSet) {
  words_[5] = 0x12345678;
  Debug_SetBreakpoint(At(5), 0, nullptr);
  EXPECT_EQ(Debug_GetBreakpoint(0).savedWord, 0x12345678u);
}

TEST_F(BreakpointTableTest, ApplyAndRestoreSwapBreakWordsButSkipFreeEntries) {
  const uint32_t original = words_[7];
  Debug_SetBreakpoint(At(7), 0, nullptr);
  Debug_ApplyBreakpoints();
  EXPECT_EQ(words_[7], kBreakWord);
  EXPECT_EQ(words_[8], 0x9E050008u);
  Debug_RestoreBreakpoints();
  EXPECT_EQ(words_[7], original);
  Debug_BreakpointsSuspended() = true;
  Debug_ApplyBreakpoints();
  Debug_BreakpointsSuspended() = false;
  EXPECT_EQ(words_[7], original);
}

// A clear that arrives while the break words are in place (the polling
// thread) must not leave a break word without an entry behind.
TEST_F(BreakpointTableTest, ClearingWritesTheSavedWordBack) {
  const uint32_t a = words_[1], b = words_[2];
  Debug_SetBreakpoint(At(1), 0, nullptr);
  Debug_SetBreakpoint(At(2), 0, nullptr);
  Debug_ApplyBreakpoints();
  Debug_ClearBreakpoint(At(1));
  EXPECT_EQ(words_[1], a);
  EXPECT_EQ(words_[2], kBreakWord);
  Debug_ClearAllBreakpoints();
  EXPECT_EQ(words_[2], b);
  EXPECT_EQ(Debug_BreakpointsUsed(), 0);
  Debug_ClearBreakpoint(At(9));  // never set: nothing changes
  EXPECT_EQ(words_[9], 0x9E050009u);
}

TEST_F(BreakpointTableTest, LocationsOutsideInstructionStartsOfLoadedCodeAreIgnored) {
  // push.d carries 8 bytes of extra data: words 1 and 2 of this code.
  Asm a;
  a.PushD(1.5).Popz(VmType::D).Exit();
  std::vector<uint8_t> bytes = Program(a);
  VMBuffer code(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
  auto* words = reinterpret_cast<uint32_t*>(bytes.data());
  uint32_t stray = 0x9E050000;
  uint32_t* const rejected[] = {
      nullptr,
      kBreakpointFree,
      &stray,                                                    // no byte code there
      reinterpret_cast<uint32_t*>(bytes.data() + 2),             // not 4-aligned
      words + 1,                                                 // extra data
      words + 2,                                                 // extra data
      reinterpret_cast<uint32_t*>(bytes.data() + bytes.size()),  // the end
      reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(At(kWords - 1)) + 4),
  };
  for (uint32_t* location : rejected) EXPECT_FALSE(Debug_SetBreakpoint(location, 0, nullptr)) << location;
  EXPECT_EQ(Debug_BreakpointsUsed(), 0);
  EXPECT_TRUE(Debug_SetBreakpoint(words + 3, 0, nullptr));  // popz
  EXPECT_TRUE(Debug_SetBreakpoint(words + 0, 0, nullptr));  // push.d
}

TEST_F(BreakpointTableTest, ABufferGoingAwayDropsItsBreakpoints) {
  auto other = std::make_unique<std::vector<uint32_t>>(4, 0x9E050000u);
  auto buffer = std::make_unique<VMBuffer>(reinterpret_cast<const uint8_t*>(other->data()), 16, 0, 0);
  ASSERT_TRUE(Debug_SetBreakpoint(other->data() + 2, 0, nullptr));
  Debug_SetBreakpoint(At(0), 0, nullptr);
  buffer.reset();
  EXPECT_EQ(Debug_BreakpointsUsed(), 1);
  EXPECT_EQ(Debug_GetBreakpoint(0).location, kBreakpointFree);
  EXPECT_FALSE(Debug_SetBreakpoint(other->data() + 2, 0, nullptr));
}

TEST_F(BreakpointTableTest, AConditionIsFreedOnceNoEntryRefersToIt) {
  Asm a;
  a.PushD(1).Conv(VmType::D, VmType::V).Exit();
  auto bytes = Program(a);
  Debug_SetBreakpoint(At(4), static_cast<uint32_t>(bytes.size()), bytes.data());
  std::weak_ptr<const std::vector<uint8_t>> held = Debug_GetBreakpoint(0).program;
  EXPECT_FALSE(held.expired());
  Debug_ClearBreakpoint(At(4));
  EXPECT_TRUE(held.expired());
  Debug_SetBreakpoint(At(4), static_cast<uint32_t>(bytes.size()), bytes.data());
  held = Debug_GetBreakpoint(0).program;
  Debug_ClearAllBreakpoints();
  EXPECT_TRUE(held.expired());
}

// The polling thread may set and clear while the main thread walks the
// table: no entry is lost or doubled.
TEST_F(BreakpointTableTest, SettingAndClearingFromTwoThreadsKeepsTheTableWhole) {
  auto churn = [this](int32_t first) {
    for (int32_t round = 0; round < 200; ++round) {
      for (int32_t i = first; i < first + 50; ++i) Debug_SetBreakpoint(At(i), 0, nullptr);
      Debug_ApplyBreakpoints();
      Debug_RestoreBreakpoints();
      for (int32_t i = first; i < first + 50; i += 2) Debug_ClearBreakpoint(At(i));
    }
  };
  std::thread polling(churn, 100);
  churn(0);
  polling.join();
  EXPECT_EQ(Debug_BreakpointsUsed(), 50);
  Debug_RestoreBreakpoints();  // the other thread may have applied last
  for (int32_t i = 0; i < 150; ++i) EXPECT_EQ(words_[i], 0x9E050000u + static_cast<uint32_t>(i)) << i;
}

// The polling thread may clear while the main thread runs the code: the
// word under the breakpoint changes only when the main thread applies it.
TEST_F(BreakpointTableTest, WordsChangeOnlyOnTheMainThread) {
  Thread_MarkMainThread();
  Debug_SetBreakpoint(At(3), 0, nullptr);
  Debug_SetBreakpoint(At(5), 0, nullptr);
  Debug_ApplyBreakpoints();
  std::thread polling([this] {
    Debug_ClearBreakpoint(At(3));
    Debug_FlushBreakpointWords();  // does nothing off the main thread
  });
  polling.join();
  EXPECT_EQ(Debug_BreakpointsUsed(), 1);
  EXPECT_EQ(words_[3], kBreakWord) << "written by the polling thread";
  Debug_FlushBreakpointWords();
  EXPECT_EQ(words_[3], 0x9E050003u);
  EXPECT_EQ(words_[5], kBreakWord);
  // Queued writes into code that goes away are dropped with it.
  std::thread([] { Debug_ClearAllBreakpoints(); }).join();
  buffer_.reset();
  words_[5] = 1;
  Debug_FlushBreakpointWords();
  EXPECT_EQ(words_[5], 1u);
}

// ---- programs from the debugger ---------------------------------------------

// A variable that exists, so that a program naming it passes the name check.
uint32_t CheckedVariable() {
  return static_cast<uint32_t>(Code_Variable_FindAllocSlot("checked_program_variable"));
}

// A test whose two paths each push one double and meet again.
Asm& TwoPathsPushingOneDouble(Asm& a) {
  auto other = a.NewLabel(), end = a.NewLabel();
  a.PushB(true).Bf(other).PushD(1).B(end);
  a.Bind(other);
  a.PushD(2);
  a.Bind(end);
  return a;
}

TEST_F(BreakpointTableTest, ProgramsAreCheckedBeforeTheyAreStoredOrRun) {
  struct Case {
    const char* what;
    std::function<void(Asm&)> build;
    bool ok;
  };
  const Case cases[] = {
      {"constant", [](Asm& a) { a.PushD(1).Conv(VmType::D, VmType::V).Exit(); }, true},
      {"branch to the end",
       [](Asm& a) {
         auto end = a.NewLabel();
         a.PushB(true).Bt(end).PushD(1).Popz(VmType::D);
         a.Bind(end);
       },
       true},
      {"unknown builtin", [](Asm& a) { a.Word(0xD9020000u | 1).Word(0xFFFFFFFBu).Exit(); }, false},
      {"unknown script", [](Asm& a) { a.Word(0xD9020000u).Word(100000 + 4000).Exit(); }, false},
      {"game string", [](Asm& a) { a.Word(0xC0060000u).Word(0x7FFFFFF).Exit(); }, false},
      {"debugger string", [](Asm& a) { a.Word(0xC0070000u).Word(3).Exit(); }, false},
      {"variable id", [](Asm& a) { a.Word(0xC0050000u | 0xFFFF).Word(0x20000000u | 0x7FFFFF0).Exit(); },
       false},
      {"builtin variable", [](Asm& a) { a.PushBuiltin(9999).Exit(); }, false},
      {"branch past the end", [](Asm& a) { a.Word(0xB6000000u | 5).Exit(); }, false},
      {"branch before the start", [](Asm& a) { a.Exit().Word(0xB6000000u | 0x7FFFFE); }, false},
      {"branch into extra data", [](Asm& a) { a.Word(0xB6000000u | 2).PushD(1).Exit(); }, false},
      {"extra data cut off", [](Asm& a) { a.Exit().Word(0xC0000000u); }, false},
      // Pushes of a constant or a local without their extra-data bit: the
      // handler would read the next words (or past the end) as its data.
      {"push without extra data", [](Asm& a) { a.Word(0x00000000u).Exit(); }, false},
      {"local push without extra data", [](Asm& a) { a.Word(0x01000000u).Exit(); }, false},
      {"breakpoint in a program", [](Asm& a) { a.Break(0).Exit(); }, false},
      // Stack depth: what each shape leaves, and reads below the frame.
      {"copies within the frame",
       [](Asm& a) { a.PushD(1).Dup(VmType::D).Add(VmType::D, VmType::D).Conv(VmType::D, VmType::V).Ret(); },
       true},
      {"swap within the frame",
       [](Asm& a) {
         a.PushI(1)
             .PushI(2)
             .Dup(VmType::I, 0x8000 | 1 | (1 << 11))
             .Popz(VmType::I)
             .Conv(VmType::I, VmType::V)
             .Ret();
       },
       true},
      {"paths that meet", [](Asm& a) { TwoPathsPushingOneDouble(a).Conv(VmType::D, VmType::V).Ret(); }, true},
      {"loop back",
       [](Asm& a) {
         auto top = a.NewLabel();
         a.Bind(top);
         a.PushD(1).Popz(VmType::D).PushB(false).Bt(top).PushD(2).Conv(VmType::D, VmType::V).Ret();
       },
       true},
      {"copies past the frame", [](Asm& a) { a.PushD(1).Dup(VmType::D, 5).Exit(); }, false},
      {"largest count on one value", [](Asm& a) { a.PushD(1).Dup(VmType::V, 0x7FFF).Exit(); }, false},
      {"pop of an empty stack", [](Asm& a) { a.Popz(VmType::V).Exit(); }, false},
      {"test of an empty stack",
       [](Asm& a) {
         auto end = a.NewLabel();
         a.Bt(end);
         a.Bind(end);
       },
       false},
      {"return of nothing", [](Asm& a) { a.Ret(); }, false},
      {"arithmetic on one value", [](Asm& a) { a.PushD(1).Add(VmType::D, VmType::D).Exit(); }, false},
      {"pops past what both paths left",
       [](Asm& a) { TwoPathsPushingOneDouble(a).Popz(VmType::D).Popz(VmType::D).Exit(); }, false},
      {"absurd depth",
       [](Asm& a) {
         a.PushD(1).Conv(VmType::D, VmType::V);
         for (int k = 0; k <= 15; ++k) a.Dup(VmType::V, static_cast<uint16_t>((1 << k) - 1));
         a.Dup(VmType::V).Exit();
       },
       false},
      // Kinds: each instruction reads entries of the kinds its type codes
      // name, and the result is one whole value.
      {"a number popped as a string", [](Asm& a) { a.PushD(1).Popz(VmType::S).Exit(); }, false},
      {"two numbers returned as a value", [](Asm& a) { a.PushD(1).PushD(2).Ret(VmType::V); }, false},
      {"a number left as the result", [](Asm& a) { a.PushD(1).Exit(); }, false},
      {"a value left under the result",
       [](Asm& a) { a.PushD(1).Conv(VmType::D, VmType::V).PushD(2).Conv(VmType::D, VmType::V).Ret(); },
       false},
      {"numbers taken as a value",
       [](Asm& a) { a.PushD(1).PushD(2).Conv(VmType::V, VmType::S).Popz(VmType::S).Exit(); }, false},
      {"paths that meet with other kinds",
       [](Asm& a) {
         auto other = a.NewLabel(), end = a.NewLabel();
         a.PushB(true).Bf(other).PushD(1).B(end);
         a.Bind(other);
         a.PushI(1).PushI(2).Popz(VmType::I).PushI(3);
         a.Bind(end);
         a.Popz(VmType::D).Exit();
       },
       false},
      {"a container read with nothing under it",
       [](Asm& a) { a.Word(0xC0050000u | 0xFFF6u).Word(0xA0000000u | CheckedVariable()).Ret(); }, false},
      {"a stack-target read with a number under it",
       [](Asm& a) {
         a.PushD(1).PushD(2).Word(0xC0050000u | 0xFFF7u).Word(0xA0000000u | CheckedVariable()).Ret();
       },
       false},
      {"a scope taken from the stack",
       [](Asm& a) { a.PushI(-1).Word(0xC0050000u).Word(0x80000000u | CheckedVariable()).Ret(); }, false},
      {"a global push without room for its data", [](Asm& a) { a.Word(0xC2090000u).Ret(); }, false},
      // A local push marked as having extra data of a type that has none:
      // refused even where no path reaches it, as the last word of the code.
      {"a local push of a type without data", [](Asm& a) { a.Word(0x4108FFFFu).Exit(); }, false},
      {"an unreachable local push of a type without data", [](Asm& a) { a.Exit().Word(0x4108FFFFu); }, false},
      {"a branch without its branch form", [](Asm& a) { a.Word(0x16000002u).Exit(); }, false},
      {"a store",
       [](Asm& a) {
         a.PushD(1)
             .Conv(VmType::D, VmType::V)
             .Word(0x45550000u | 0xFFFFu)
             .Word(0xA0000000u | CheckedVariable());
       },
       false},
      {"a method-value call",
       [](Asm& a) {
         a.PushD(1).Conv(VmType::D, VmType::V).PushD(2).Conv(VmType::D, VmType::V).CallMethod(0).Ret();
       },
       false},
      {"a negation of a debugger string", [](Asm& a) { a.Word(0xC0070000u).Word(0).Neg(VmType::V).Ret(); },
       false},
      {"sound arithmetic, comparison and copies",
       [](Asm& a) {
         a.PushI(2)
             .PushD(1.5)
             .Mul(VmType::D, VmType::I)
             .Dup(VmType::D)
             .Cmp(datafile::CmpKind::Less, VmType::D, VmType::D);
         a.Conv(VmType::B, VmType::V).Ret();
       },
       true},
  };
  for (const Case& c : cases) {
    Asm a;
    c.build(a);
    auto bytes = Program(a);
    char why[128] = "";
    EXPECT_EQ(VM_CheckProgram(bytes.data(), static_cast<int32_t>(bytes.size()), why, sizeof(why)), c.ok)
        << c.what << ": " << why;
    EXPECT_EQ(Debug_SetBreakpoint(At(0), static_cast<uint32_t>(bytes.size()), bytes.data()), c.ok) << c.what;
    Debug_ClearAllBreakpoints();
    VMBuffer program(bytes.data(), static_cast<int32_t>(bytes.size()), 0, 0);
    RValue result;
    EXPECT_EQ(VM_EvaluateProgram(&program, nullptr, nullptr, &result), c.ok) << c.what;
  }
  const uint8_t odd[6] = {0, 0, 0x9D, 0, 0, 0};
  EXPECT_FALSE(VM_CheckProgram(odd, 6));
  EXPECT_FALSE(Debug_SetBreakpoint(At(0), 6, odd));
}

// ---- the break instruction ----------------------------------------------------

int g_Halts = 0;
void CountHalt(VMExecContext*) {
  ++g_Halts;
}

class BreakInstructionTest : public VMTest {
 protected:
  void SetUp() override {
    VMTest::SetUp();
    VM_Init();
    g_Halts = 0;
    VM_DebugHooks().breakpointHalt = CountHalt;
  }
  void TearDown() override {
    Debug_ClearAllBreakpoints();
    VM_DebugHooks().breakpointHalt = nullptr;
    VMTest::TearDown();
  }
  // 2 + 3 with a breakpoint on the add; the condition program (if any)
  // leaves its value on top.
  double RunWithBreakOnAdd(const std::vector<uint8_t>& condition) {
    Asm a;
    a.PushD(2).PushD(3);
    const uint32_t at = a.Offset();
    a.Add(VmType::D, VmType::D).Conv(VmType::D, VmType::V).Ret(VmType::V);
    VMProgram program({Main(a)});
    auto* location =
        reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(program.Code("main")->buffer->code + at));
    EXPECT_TRUE(Debug_SetBreakpoint(location, static_cast<uint32_t>(condition.size()),
                                    condition.empty() ? nullptr : condition.data()));
    Debug_ApplyBreakpoints();
    const double result = Number(program.Run("main"));
    EXPECT_EQ(*location, kBreakWord);  // applied again after the instruction ran
    Debug_ClearAllBreakpoints();
    return result;
  }
  static std::vector<uint8_t> Condition(double value) {
    Asm c;
    c.PushD(value).Conv(VmType::D, VmType::V).Ret(VmType::V);
    return c.Finish().bytes;
  }
};

TEST_F(BreakInstructionTest, AnUnconditionalBreakpointHaltsAndTheInstructionRunsOnce) {
  EXPECT_EQ(RunWithBreakOnAdd({}), 5.0);
  EXPECT_EQ(g_Halts, 1);
}

TEST_F(BreakInstructionTest, AConditionHaltsOnlyAboveOneHalf) {
  EXPECT_EQ(RunWithBreakOnAdd(Condition(0.4)), 5.0);
  EXPECT_EQ(g_Halts, 0);
  EXPECT_EQ(RunWithBreakOnAdd(Condition(0.6)), 5.0);
  EXPECT_EQ(g_Halts, 1);
}

TEST_F(BreakInstructionTest, AConditionThatFailsHalts) {
  Asm c;
  c.PushI(1).PushI(0).Binary(0x09, VmType::I, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
  EXPECT_EQ(RunWithBreakOnAdd(c.Finish().bytes), 5.0);
  EXPECT_EQ(g_Halts, 1);
}

TEST_F(BreakInstructionTest, BreakWordsReturnWhenTheInstructionUnderOneFails) {
  Asm a;
  a.PushI(1).PushI(0);
  const uint32_t at = a.Offset();
  a.Div(VmType::I, VmType::I).Conv(VmType::I, VmType::V).Ret(VmType::V);
  VMProgram program({Main(a)});
  auto* location = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(program.Code("main")->buffer->code + at));
  ASSERT_TRUE(Debug_SetBreakpoint(location, 0, nullptr));
  Debug_ApplyBreakpoints();
  EXPECT_EQ(ErrorOf([&] { program.Run("main"); }), "DoDiv :: Divide by zero");
  EXPECT_EQ(g_Halts, 1);
  EXPECT_EQ(*location, kBreakWord);
}

// Code that already ran has its dispatch prepared: a break word applied
// afterwards still halts and still runs the instruction under it.
TEST_F(BreakInstructionTest, BreakWordsHaltCodeThatRanBefore) {
  Asm a;
  a.PushD(2).PushD(3);
  const uint32_t at = a.Offset();
  a.Add(VmType::D, VmType::D).Conv(VmType::D, VmType::V).Ret(VmType::V);
  VMProgram program({Main(a)});
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  auto* location = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(program.Code("main")->buffer->code + at));
  ASSERT_TRUE(Debug_SetBreakpoint(location, 0, nullptr));
  Debug_ApplyBreakpoints();
  EXPECT_TRUE(Debug_BreakWordsApplied());
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  EXPECT_EQ(g_Halts, 1);
  Debug_RestoreBreakpoints();
  EXPECT_FALSE(Debug_BreakWordsApplied());
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  EXPECT_EQ(g_Halts, 1);
}

// Code first run while break words stand in it is prepared from the words
// they replaced: a break word over a three-word push would otherwise cut
// the prepared instructions wrongly once the breakpoint has gone.
TEST_F(BreakInstructionTest, CodeFirstRunUnderABreakWordIsPreparedFromTheRealWords) {
  Asm a;
  a.PushD(2);
  const uint32_t at = a.Offset();
  a.PushD(3).Add(VmType::D, VmType::D).Conv(VmType::D, VmType::V).Ret(VmType::V);
  VMProgram program({Main(a)});
  auto* location = reinterpret_cast<uint32_t*>(const_cast<uint8_t*>(program.Code("main")->buffer->code + at));
  ASSERT_TRUE(Debug_SetBreakpoint(location, 0, nullptr));
  Debug_ApplyBreakpoints();
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  EXPECT_EQ(g_Halts, 1);
  Debug_ClearAllBreakpoints();
  ASSERT_FALSE(Debug_BreakWordsApplied());
  EXPECT_EQ(Number(program.Run("main")), 5.0);
  EXPECT_EQ(g_Halts, 1);
}

// ---- the profiler's scopes -------------------------------------------------------

std::vector<std::string>& ProfilerLog() {
  static std::vector<std::string> log;
  return log;
}

TEST(DebugCounters, AProfilerScopeClosesOnEveryExitWhileProfilingIsOn) {
  // The profiler's slots of the debugger table (the profiler itself is
  // tested with the debug module).
  const VMDebugHooks saved = VM_DebugHooks();
  VM_DebugHooks().profilerPush = [](int32_t kind, int32_t id) {
    ProfilerLog().push_back("push " + std::to_string(kind) + " " + std::to_string(id));
  };
  VM_DebugHooks().profilerPop = [] { ProfilerLog().push_back("pop"); };
  ProfilerLog().clear();
  Profiler_Enabled() = true;
  try {
    ProfilerScope scope(2, 7);
    throw std::runtime_error("left by an exception");
  } catch (const std::runtime_error&) {
  }
  {
    ProfilerScope scope(1, 1);
    Profiler_Enabled() = false;  // paused by a breakpoint meanwhile: nothing to close
  }
  { ProfilerScope scope(3, 3); }
  EXPECT_EQ(ProfilerLog(), (std::vector<std::string>{"push 2 7", "pop", "push 1 1"}));
  VM_DebugHooks() = saved;
}

}  // namespace
