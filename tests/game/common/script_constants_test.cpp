// Script string constants: their records as start-up leaves them, uses
// that take a reference and allocate nothing, separate records for the same
// text, and the release at exit before the runner's own globals.
#include "game/common/script_constants.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "core/values/value.h"
#include "game/common/script_face.h"

// Two code units that both use "save.ini", as two object events would.
namespace first_unit {
TQL_STRING(kSave, "save.ini");
}
namespace second_unit {
TQL_STRING(kSave, "save.ini");
}
TQL_STRING(kEmpty, "");
TQL_STRING(kAccented, "Perch\xC3\xA9");  // "Perché": the é is two bytes

namespace {

// Stands in for one of the runner's own globals: built at the runner's
// priority, so destroyed after every constant. In the child process below
// it holds a constant's text at exit and checks, while it goes, that the
// constants have already let go.
struct RunnerGlobalStandIn {
  RValue held;
  ~RunnerGlobalStandIn() {
    if (held.Kind() != VALUE_STRING) return;
    if (tql::StringConstant::First() != nullptr || held.str->refCount != 1) {
      std::fprintf(stderr, "failed: a constant was still alive when a runner global went away\n");
      std::fflush(stderr);
      _exit(3);
    }
  }
};
[[gnu::init_priority(200)]] RunnerGlobalStandIn g_standIn;

// Every constant of the program as a fresh process has it: one reference,
// the constant flag, the byte length, the literal's own bytes.
bool AllAsBuilt(std::string* why) {
  int count = 0;
  for (const tql::StringConstant* c = tql::StringConstant::First(); c; c = c->Next(), ++count) {
    const RValue& v = c->value();
    if (v.Kind() != VALUE_STRING || v.flags != 0 || !v.str) {
      *why = "not a string value";
      return false;
    }
    const CountedString& s = *v.str;
    if (s.refCount != 1 || !s.IsConstant() || s.ByteLength() != static_cast<int32_t>(std::strlen(s.text))) {
      *why = std::string("record of \"") + s.text + "\": count " + std::to_string(s.refCount) + ", length " +
             std::to_string(s.ByteLength());
      return false;
    }
  }
  if (count < 4) *why = "fewer constants than this file declares";
  return count >= 4;
}

bool g_allocationFailed = false;
void NoteFailedAllocation(const char*, int) {
  g_allocationFailed = true;
}

TEST(ScriptConstantsTest, RecordsPointAtTheLiteralAndCountBytes) {
  EXPECT_EQ(kEmpty.value().str->ByteLength(), 0);
  EXPECT_TRUE(kEmpty.value().str->IsConstant());
  EXPECT_EQ(kEmpty.value().str->text[0], '\0');
  EXPECT_EQ(kAccented.value().str->ByteLength(), 7);  // six letters, the last of two bytes
  EXPECT_STREQ(kAccented.value().Text(), "Perch\xC3\xA9");
  // The same text in two units: two records, each with its own count.
  EXPECT_NE(first_unit::kSave.value().str, second_unit::kSave.value().str);
  EXPECT_NE(first_unit::kSave.text(), nullptr);
  {
    RValue copy = first_unit::kSave;
    EXPECT_EQ(copy.str, first_unit::kSave.value().str);
    EXPECT_EQ(first_unit::kSave.value().str->refCount, second_unit::kSave.value().str->refCount + 1);
    EXPECT_TRUE(tql::Equals(copy, second_unit::kSave));  // compared by text
  }
  EXPECT_EQ(first_unit::kSave.value().str->refCount, second_unit::kSave.value().str->refCount);
}

TEST(ScriptConstantsTest, UsesTakeAReferenceAndAllocateNothing) {
  RValue local;
  RValue slots[3];
  const int32_t before = kAccented.value().str->refCount;
  MemoryManager_OutOfMemoryHandler saved = MemoryManager_SetOutOfMemoryHandler(NoteFailedAllocation);
  g_allocationFailed = false;
  MemoryManager_FailNextAllocation(0);  // the first allocation from here on fails
  local = kAccented;
  for (RValue& slot : slots) slot = kAccented;
  const bool same = tql::Equals(local, kAccented) && !tql::Equals(local, kEmpty);
  MemoryManager_FailNextAllocation(-1);
  MemoryManager_SetOutOfMemoryHandler(saved);
  EXPECT_FALSE(g_allocationFailed);
  EXPECT_TRUE(same);
  EXPECT_EQ(kAccented.value().str->refCount, before + 4);
  EXPECT_EQ(local.str->text, kAccented.text());  // the text is shared, not copied
}

// In a fresh process: every constant stands as built; then a runner-level
// holder keeps one past the end, and the process exits clean (the
// sanitizers check the records and the text at exit).
TEST(ScriptConstantsDeathTest, FreshProcessAndCleanExit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        std::string why;
        if (!AllAsBuilt(&why)) {
          std::fprintf(stderr, "failed: %s\n", why.c_str());
          std::exit(2);
        }
        g_standIn.held = second_unit::kSave;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
