// The value layer over the real object model: text and saved forms of
// arrays and structs, and the write barrier of a value copy.
#include <gtest/gtest.h>

#include <string>

#include "core/buffers/value_buffer.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "error_env.h"

namespace {

class ObjectModelValues : public ::testing::Test {
 protected:
  static std::string TextOf(const RValue& v) {
    char* text = RValue_ToText(&v);
    std::string s = text;
    String_Free(text);
    return s;
  }

  static RValue NumberAndLetter() {
    RValue array;
    RValue_NewArray(&array, 2);
    RValue_AssignReal(RValue_ArrayElement(&array, 0), 1);
    RValue_SetString(RValue_ArrayElement(&array, 1), "a");
    return array;
  }
};

}  // namespace

TEST_F(ObjectModelValues, ArrayTextForms) {
  EXPECT_EQ(TextOf(NumberAndLetter()), "[ 1,\"a\" ]");
  RValue empty;
  RValue_NewArray(&empty, 0);
  EXPECT_EQ(TextOf(empty), "[  ]");
  RValue self;
  RValue_NewArray(&self, 1);
  *RValue_ArrayElement(&self, 0) = self;
  EXPECT_EQ(TextOf(self), "[ \"Warning: recursive array found\" ]");
}

TEST_F(ObjectModelValues, ArraySavedFormRoundTrips) {
  Buffer_Standard buffer(0, buffer_grow, 1);
  RValue array = NumberAndLetter();
  RValue_WriteToBuffer(&array, &buffer);
  buffer.Seek(0, 0);
  RValue back;
  RValue_ReadFromBuffer(&back, &buffer);
  ASSERT_EQ(back.Kind(), VALUE_ARRAY);
  EXPECT_NE(back.array, array.array);
  EXPECT_EQ(TextOf(back), "[ 1,\"a\" ]");
  EXPECT_EQ(RValue_ArrayElement(&back, 1)->flags, 0u);
}

TEST_F(ObjectModelValues, ThrownErrorStructPrintsItsMembers) {
  ErrorEnv env;
  try {
    Error_Report("boom");
    ADD_FAILURE();
  } catch (const KKTQLException& e) {
    EXPECT_STREQ(RValue_KindName(&e.value), "struct");
    std::string text = TextOf(e.value);
    EXPECT_NE(text.find("\"boom\""), std::string::npos) << text;
    EXPECT_NE(text.find("stacktrace"), std::string::npos) << text;
  }
}

namespace {
CInstance* g_seenSelf = nullptr;
RValue& RecordSelf(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  g_seenSelf = self;
  RValue_AssignReal(&result, 9);
  return result;
}
}  // namespace

TEST_F(ObjectModelValues, MethodCreatedForAStructCallsWithThatStruct) {
  ErrorEnv env;
  RValue structValue;
  RValue_NewStruct(&structValue);
  ASSERT_EQ(structValue.Kind(), VALUE_OBJECT);
  EXPECT_STREQ(RValue_KindName(&structValue), "struct");
  RValue method;
  Method_Create(&method, RecordSelf, structValue.obj);
  EXPECT_STREQ(RValue_KindName(&method), "method");
  RValue result;
  Method_Call(nullptr, nullptr, result, 0, method, nullptr);
  EXPECT_EQ(g_seenSelf, AsInstance(structValue.obj));
  EXPECT_EQ(result.real, 9.0);
  RValue unbound;
  Method_Create(&unbound, RecordSelf, nullptr);
  Method_Call(AsInstance(structValue.obj), nullptr, result, 0, unbound, nullptr);
  EXPECT_EQ(g_seenSelf, AsInstance(structValue.obj));
}
