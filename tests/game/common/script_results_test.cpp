// A script's result taking an array: the array itself whatever the result
// held before, and a string it held let go exactly once.
#include "core/values/counted_string.h"
#include "game_env.h"

namespace {

using ScriptResultTest = GameTest;

TEST_F(ScriptResultTest, ArrayResultsReplaceWhatTheResultHeld) {
  RValue array;
  RValue_NewArray(&array, 3);
  RValue other;
  RValue_NewArray(&other, 2);
  CountedString* text = CountedString_Create("held");
  CountedString_AddRef(text);  // ours, to read the count after the result lets go
  struct Case {
    const char* name;
    RValue before;
  };
  RValue textValue;
  textValue.str = text;
  textValue.flags = 0;
  textValue.kind = VALUE_STRING;
  const Case cases[] = {
      {"undefined", RValue(RValue::EmptyKind{VALUE_UNDEFINED})},
      {"unset", RValue()},
      {"real", RValue(2.5)},
      {"the same array", array},
      {"another array", other},
      {"a string", textValue},
  };
  RValue_AssignUndefined(&textValue);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RValue result = c.before;
    const int32_t textCount = text->refCount;
    const bool heldText = result.Kind() == VALUE_STRING;
    tql::AssignValue(result, array);
    EXPECT_EQ(result.Kind(), VALUE_ARRAY);
    EXPECT_EQ(result.array, array.array);
    EXPECT_EQ(result.flags, array.flags);
    EXPECT_EQ(text->refCount, textCount - (heldText ? 1 : 0));
    // Assigned to itself the result keeps its array.
    tql::AssignValue(result, result);
    EXPECT_EQ(result.array, array.array);
  }
  CountedString_Release(text);
}

}  // namespace
