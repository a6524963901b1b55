#include "core/code/code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code/variable_names.h"
#include "core/gc/keep_alive.h"
#include "core/memory/memory_manager.h"
#include "core/objects/method_value.h"
#include "core/vm/frames/vm_breakpoints.h"
#include "core/vm/frames/vm_debug_info.h"
#include "game_data_env.h"
#include "object_env.h"
#include "tests/support/console_capture.h"

namespace {

CInstance* g_eventSelf = nullptr;
CInstance* g_eventOther = nullptr;
int g_scriptCalls = 0;

RValue& tql_Script_code_test_answer(CInstance*, CInstance*, RValue& result, int, RValue**) {
  ++g_scriptCalls;
  RValue_AssignReal(&result, 42);
  return result;
}
TQL_REGISTER_CODE(tql_Script_code_test_answer);

RValue& tql_Object_obj_code_test_Create_0(CInstance* self, CInstance* other, RValue& result, int, RValue**) {
  g_eventSelf = self;
  g_eventOther = other;
  RValue_AssignReal(&result, 1);  // events have no result: this must not reach the caller
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_code_test_Create_0);

CompiledCodeRef g_answerRef{"tql_Script_code_test_answer"};
TQL_REGISTER_FUNCTION(g_answerRef);

class CodeTest : public ObjectTest {
 protected:
  void SetUp() override {
    ObjectTest::SetUp();
    datafile::DataWriter w;
    auto entries = CodeEntries(
        {"tql_Object_obj_code_test_Create_0", "tql_Script_code_test_missing", "tql_Script_code_test_answer"});
    datafile::WriteCODE(w, entries, 15);
    image_ = w.Finish();
    std::span<const uint8_t> code = ChunkBody(image_, "CODE");
    ASSERT_TRUE(Code_ReadCodeEntries(code.data(), code.size(), image_.data(), image_.size(), 15, &entries_));
    std::vector<const char*> names;
    for (const CodeEntryInfo& e : entries_) names.push_back(e.name);
    Code_InitCompiledDescriptor(&descriptor_);
    missing_ = Code_LinkCodeEntries(names);
  }
  void TearDown() override {
    Code_SetCompiledMode(true);
    Code_SetCodeEntries({});
    Code_OldExec() = false;
    Code_FreeCompiledDescriptor();
  }

  std::vector<uint8_t> image_;
  std::vector<CodeEntryInfo> entries_;
  CompiledCodeDescriptor descriptor_;
  int32_t missing_ = 0;
};

TEST_F(CodeTest, CodeEntriesOfTheDataFileFindTheirCompiledFunctions) {
  ASSERT_EQ(entries_.size(), 3u);
  EXPECT_STREQ(entries_[2].name, "tql_Script_code_test_answer");
  EXPECT_EQ(entries_[2].length, 8);
  EXPECT_EQ(entries_[2].byteCode[0], 1);
  EXPECT_EQ(entries_[2].localsCount, 3);
  EXPECT_EQ(missing_, 1);
  EXPECT_EQ(descriptor_.scriptCount, 3u);
  EXPECT_EQ(descriptor_.stackTraceHead, &g_StackTraceHead);
  EXPECT_EQ(Code_CompiledEntry(0)->function, tql_Object_obj_code_test_Create_0);
  EXPECT_EQ(Code_CompiledEntry(1)->function, nullptr);
  EXPECT_EQ(Code_CompiledEntry(2)->function, tql_Script_code_test_answer);
  EXPECT_EQ(Code_CompiledEntry(3), nullptr);
  EXPECT_EQ(Code_CompiledEntry(-1), nullptr);

  // The ref names no builtin and no script of this data: a load error names it.
  std::string lines;
  {
    ConsoleCapture capture(DebugConsole);
    Code_ResolveCompiledNames();
    lines = capture.Text();
  }
  EXPECT_EQ(g_answerRef.id, -1);  // no script table entry names it yet
  EXPECT_NE(lines.find("Load error: the compiled code calls tql_Script_code_test_answer, which is neither a "
                       "builtin nor a script\n"),
            std::string::npos)
      << lines;
}

TEST_F(CodeTest, CodeObjectsRunTheirCompiledFunction) {
  CCode script(2, 0);
  EXPECT_STREQ(script.name, "tql_Script_code_test_answer");
  EXPECT_EQ(script.isScriptFunction, 1);
  EXPECT_EQ(script.kind, 1);
  RValue result;
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &script, &result, 0));
  EXPECT_EQ(result.real, 42);

  CCode event(static_cast<int32_t>(0x80000000u), 0);  // bit 31 is not part of the index
  EXPECT_EQ(event.index, 0);
  EXPECT_EQ(event.isScriptFunction, 0);
  KKObjectBase a(0, VALUE_UNSET), b(0, VALUE_UNSET);
  RValue untouched;
  EXPECT_TRUE(Code_ExecuteChecked(AsInstance(&a), AsInstance(&b), &event, &untouched, 0));
  EXPECT_EQ(g_eventSelf, AsInstance(&a));
  EXPECT_EQ(g_eventOther, AsInstance(&b));
  EXPECT_TRUE(untouched.IsUnset());

  // A code index outside the table, or one without a compiled function,
  // runs nothing.
  CCode beyond(500, 0);
  CCode missing(1, 0);
  EXPECT_EQ(beyond.entry, nullptr);
  EXPECT_EQ(ErrorOf([&] { Code_Execute(nullptr, nullptr, &beyond, &result, 0); }), "");
  EXPECT_EQ(ErrorOf([&] { Code_Execute(nullptr, nullptr, &missing, &result, 0); }), "");

  int calls = g_scriptCalls;
  Code_OldExec() = true;
  EXPECT_TRUE(Code_Execute(nullptr, nullptr, &script, &result, 0));
  EXPECT_EQ(g_scriptCalls, calls);
}

TEST_F(CodeTest, CodeListCountsLiveObjects) {
  int32_t before = Code_ListCount();
  {
    CCode first(0, 0);
    CCode second(2, 0);
    EXPECT_EQ(Code_ListHead(), &second);
    EXPECT_EQ(second.next, &first);
    EXPECT_EQ(Code_ListCount(), before + 2);
  }
  EXPECT_EQ(Code_ListCount(), before);
}

TEST_F(CodeTest, RegistryIndicesStayValidAndNoCodeIsAnIndexToo) {
  int32_t first = Code_Register(2, 0);
  int32_t none = Code_Register(-1, 0);
  EXPECT_GE(first, 0);
  EXPECT_EQ(none, first + 1);
  EXPECT_EQ(Code_GetByIndex(none), nullptr);
  CCode* code = Code_GetByIndex(first);
  ASSERT_NE(code, nullptr);
  for (int i = 0; i < 40; ++i) Code_Register(0, 0);  // several growths
  EXPECT_EQ(Code_GetByIndex(first), code);
  EXPECT_EQ(Code_GetByIndex(Code_RegistryCount()), nullptr);
  EXPECT_EQ(Code_GetByIndex(-1), nullptr);

  // A registry that cannot grow says so with -1: 0 is a valid index.
  while (Code_RegistryCount() < Code_RegistryCapacity()) Code_Register(-1, 0);
  int32_t count = Code_RegistryCount();
  auto quiet = MemoryManager_SetOutOfMemoryHandler([](const char*, int) {});
  MemoryManager_FailNextAllocation(0);
  EXPECT_EQ(Code_Register(-1, 0), -1);
  MemoryManager_FailNextAllocation(-1);
  MemoryManager_SetOutOfMemoryHandler(quiet);
  EXPECT_EQ(Code_RegistryCount(), count);
  EXPECT_EQ(Code_GetByIndex(first), code);
}

// The entry's bytes are no byte code, so nothing runs them here: the run of
// a byte-code object through Code_Execute is the interpreter's own test
// (CodeExecuteRunsByteCodeCodeObjects).
TEST_F(CodeTest, ByteCodeModeMakesBuffersForTheInterpreter) {
  Code_SetCompiledMode(false);
  Code_SetCodeEntries(entries_);
  CCode code(2, 0);
  EXPECT_STREQ(code.name, "tql_Script_code_test_answer");
  EXPECT_EQ(code.Function(), nullptr);
  ASSERT_NE(code.byteCode, nullptr);
  EXPECT_EQ(code.byteCode->size, 8);
  EXPECT_EQ(code.argumentCount, 2);
  EXPECT_EQ(code.localsCount, 3);
  EXPECT_EQ(code.flags, 1u);
  ASSERT_NE(code.vm.buffer, nullptr);
  EXPECT_EQ(code.vm.buffer, code.byteCode);

  CCode beyond(3, 0);
  EXPECT_EQ(beyond.name, nullptr);
  EXPECT_EQ(beyond.byteCode, nullptr);
}

// With debug data a byte-code object gets its position table and source
// text (the block: a count of words, the table's words, then the text). The
// table is no code: no breakpoint can be set in it. A block off a word
// boundary is not used.
TEST_F(CodeTest, ByteCodeModeTakesThePositionTableAndSourceTextOfItsDebugData) {
  // Static: the line maps are kept by the text's address for the whole run.
  alignas(4) static uint8_t block[4 + 16 + 8] = {};
  const uint32_t words = 4;
  const int32_t records[4] = {0, 0, 4, 6};  // offset 0: position 0; offset 4: position 6
  std::memcpy(block, &words, 4);
  std::memcpy(block + 4, records, 16);
  std::memcpy(block + 20, "a=1\nb=2", 8);
  Code_SetCompiledMode(false);
  std::vector<CodeEntryInfo> entries = entries_;
  entries[2].debugInfo = block;
  Code_SetCodeEntries(entries);
  {
    CCode code(2, 0);
    ASSERT_NE(code.vm.debugInfo, nullptr);
    EXPECT_EQ(code.vm.debugInfo->size, 16);
    EXPECT_STREQ(code.vm.sourceText, "a=1\nb=2");
    EXPECT_EQ(Code_GetSourceLine(Code_FindDebugEntry(code.vm.debugInfo, 0), code.vm.sourceText), 1);
    EXPECT_EQ(Code_GetSourceLine(Code_FindDebugEntry(code.vm.debugInfo, 4), code.vm.sourceText), 2);
    EXPECT_FALSE(Debug_SetBreakpoint(reinterpret_cast<uint32_t*>(block + 4), 0, nullptr));
  }
  entries[2].debugInfo = block + 1;
  Code_SetCodeEntries(entries);
  CCode odd(2, 0);
  EXPECT_EQ(odd.vm.debugInfo, nullptr);
  EXPECT_EQ(odd.vm.sourceText, nullptr);
}

TEST_F(CodeTest, DamagedCodeChunksAreRefused) {
  std::vector<uint8_t> body(ChunkBody(image_, "CODE").begin(), ChunkBody(image_, "CODE").end());
  std::vector<CodeEntryInfo> out;
  std::vector<uint8_t> huge = body;
  huge[3] = 0x40;  // a count far beyond the chunk
  EXPECT_FALSE(Code_ReadCodeEntries(huge.data(), huge.size(), image_.data(), image_.size(), 15, &out));
  EXPECT_FALSE(Code_ReadCodeEntries(body.data(), 2, image_.data(), image_.size(), 15, &out));
  std::vector<uint8_t> cut(image_.begin(), image_.end() - 60);
  std::span<const uint8_t> inCut = ChunkBody(image_, "CODE");
  EXPECT_FALSE(Code_ReadCodeEntries(inCut.data(), inCut.size(), cut.data(), cut.size(), 15, &out));
}

TEST_F(CodeTest, OlderLayoutKeepsTheByteCodeInTheEntry) {
  datafile::DataWriter w;
  std::vector<datafile::CodeEntryDef> entries(2);
  entries[0].name = "old_a";
  entries[1].name = "old_b";
  datafile::WriteCODE(w, entries, 14);
  std::vector<uint8_t> image = w.Finish();
  std::span<const uint8_t> body = ChunkBody(image, "CODE");
  std::vector<CodeEntryInfo> out;
  ASSERT_TRUE(Code_ReadCodeEntries(body.data(), body.size(), image.data(), image.size(), 14, &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_STREQ(out[1].name, "old_b");
  EXPECT_EQ(out[1].length, 0);
  EXPECT_EQ(out[1].byteCode, nullptr);
}

TEST_F(CodeTest, StaticObjectsAreKeptAlive) {
  KKObjectBase* object = Code_CreateStaticObject();
  EXPECT_STREQ(object->className, "[[Method]]");
  EXPECT_EQ(object->prototype, MethodPrototype_Get());
  EXPECT_TRUE(object->IsExtensible());
  EXPECT_TRUE(ObjectContainer_Contains(object));
}

TEST(CodeLocals, ReadFromTheFunctionChunk) {
  datafile::DataWriter w;
  const datafile::CodeLocalsDef locals[] = {{"cl_first", {"i", "total"}}, {"cl_second", {}}};
  datafile::WriteFUNC(w, {}, locals, 15);
  std::vector<uint8_t> image = w.Finish();
  std::span<const uint8_t> body = ChunkBody(image, "FUNC");
  ASSERT_TRUE(Code_Variable_LoadLocals(body.data() + 4, body.size() - 4, image.data(), image.size()));
  ASSERT_EQ(Code_Variable_LocalsCount(), 2);
  const CodeLocals* first = Code_Variable_Locals(0);
  EXPECT_STREQ(first->name, "cl_first");
  ASSERT_EQ(first->count, 2);
  EXPECT_STREQ(first->locals[1], "total");
  EXPECT_EQ(Code_Variable_Locals(1)->count, 0);

  // A local count beyond the chunk keeps the table as it was.
  std::vector<uint8_t> damaged(body.begin() + 4, body.end());
  damaged[4] = 0xFF;
  EXPECT_FALSE(Code_Variable_LoadLocals(damaged.data(), damaged.size(), image.data(), image.size()));
  EXPECT_EQ(Code_Variable_LocalsCount(), 2);
  Code_Variable_FreeLocals();
  EXPECT_EQ(Code_Variable_LocalsCount(), 0);
}

// Each allocation of the reader may fail: it refuses the chunk, keeps the
// table it had and leaks nothing (checked by the sanitizers).
TEST(CodeLocals, AFailedAllocationRefusesTheChunk) {
  datafile::DataWriter w;
  const datafile::CodeLocalsDef locals[] = {{"cl_first", {"i", "total"}}, {"cl_second", {"n"}}};
  datafile::WriteFUNC(w, {}, locals, 15);
  std::vector<uint8_t> image = w.Finish();
  std::span<const uint8_t> body = ChunkBody(image, "FUNC");
  auto previous = MemoryManager_SetOutOfMemoryHandler([](const char*, int) {});
  bool loaded = false;
  for (int skip = 0; !loaded && skip < 20; ++skip) {
    SCOPED_TRACE(skip);
    MemoryManager_FailNextAllocation(skip);
    loaded = Code_Variable_LoadLocals(body.data() + 4, body.size() - 4, image.data(), image.size());
    MemoryManager_FailNextAllocation(-1);
    EXPECT_EQ(Code_Variable_LocalsCount(), loaded ? 2 : 0);
  }
  MemoryManager_SetOutOfMemoryHandler(previous);
  EXPECT_TRUE(loaded);
  Code_Variable_FreeLocals();
}

}  // namespace
