// The builtin global variables: registration, arguments, room settings,
// lives and health, input texts and the running room's instances.
#include "world/variables/global_variables.h"

#include <cmath>
#include <cstring>

#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/errors/console.h"
#include "core/objects/array.h"
#include "event_env.h"
#include "input/io_state.h"

namespace {

using datafile::ObjectDef;

class GlobalVariables : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    Variable_BuiltIn_Init();
  }
  void TearDown() override {
    Script_CurrentArguments() = ScriptArgumentBlock{};
    EventTest::TearDown();
  }

  static const BuiltinVariableEntry* Entry(const char* name) {
    int32_t index = Variable_BuiltIn_Find(name);
    EXPECT_GE(index, 0) << name;
    return Variable_BuiltIn_Entry(index);
  }
  static RValue Get(const char* name, int32_t index = kNoArrayIndex) {
    RValue out;
    EXPECT_TRUE(Entry(name)->getter(nullptr, index, &out)) << name;
    return out;
  }
  static bool Set(const char* name, const RValue& value, int32_t index = kNoArrayIndex) {
    RValue copy = value;
    return Entry(name)->setter(nullptr, index, &copy);
  }
  std::string SetError(const char* name, const RValue& value, int32_t index = kNoArrayIndex) {
    return ErrorOf([&] { Set(name, value, index); });
  }
};

TEST_F(GlobalVariables, GroupFillsTheRegistryInItsOrder) {
  EXPECT_EQ(Variable_BuiltIn_FirstGlobal(), 90);
  EXPECT_EQ(Variable_BuiltIn_Count(), 222);
  const char* order[] = {"argument_relative", "argument", "argument0"};
  for (int32_t k = 0; k < 3; ++k) EXPECT_STREQ(Variable_BuiltIn_GetName(90 + k), order[k]);
  EXPECT_STREQ(Variable_BuiltIn_GetName(90 + 2 + 16), "argument_count");
  EXPECT_STREQ(Variable_BuiltIn_GetName(220), "rollback_api_server");
  EXPECT_STREQ(Variable_BuiltIn_GetName(221), "wallpaper_config");
  EXPECT_EQ(Get("os_type").real, 0);
  for (const char* readOnly :
       {"argument_count", "room_first", "instance_count", "fps", "event_type", "os_type"})
    EXPECT_EQ(Entry(readOnly)->setter, nullptr) << readOnly;
}

TEST_F(GlobalVariables, ArgumentsReadWithinTheCountAndRefuseWritesBeyondIt) {
  RValue args[2] = {RValue(10.0), RValue(20.0)};
  Script_CurrentArguments() = {args, 2};
  EXPECT_EQ(Get("argument", 1).real, 20);
  EXPECT_EQ(ErrorOf([] {
              RValue out;
              Entry("argument")->getter(nullptr, 2, &out);
            }),
            "illegal access of argument, argument is not provided to script");
  EXPECT_TRUE(Get("argument2").IsUndefined());  // the named form reads undefined
  EXPECT_EQ(Get("argument1").real, 20);
  EXPECT_EQ(Get("argument_count").real, 2);
  // argument at an index outside 0..15 writes argument 0.
  EXPECT_TRUE(Set("argument", RValue(5.0), 20));
  EXPECT_EQ(args[0].real, 5);
  EXPECT_TRUE(Set("argument1", RValue(7.0)));
  EXPECT_EQ(args[1].real, 7);
  // Slots the caller did not pass are never written.
  EXPECT_EQ(SetError("argument5", RValue(1.0)),
            "illegal access of argument, argument is not provided to script");
  EXPECT_EQ(SetError("argument", RValue(1.0), 3),
            "illegal access of argument, argument is not provided to script");
  Script_CurrentArguments() = {nullptr, 0};
  EXPECT_EQ(SetError("argument", RValue(1.0), 20),
            "illegal access of argument, argument is not provided to script");
}

TEST_F(GlobalVariables, RoomSpeedRefusesValuesRoundingToZeroOrLess) {
  EXPECT_EQ(SetError("room_speed", RValue(0.4)), "Trying to set the room speed to a value <= 0.");
  EXPECT_EQ(SetError("room_speed", RValue(-3.0)), "Trying to set the room speed to a value <= 0.");
  // Header version above 1: the game clock takes the unrounded rate.
  EXPECT_TRUE(Set("room_speed", RValue(0.6)));
  EXPECT_DOUBLE_EQ(Get("room_speed").real, 0.6);
  // Version 1: the room's speed field, truncated; the read still gives the clock.
  Runner_Globals().headerVersion = 1;
  room_->settings.speed = 30;
  EXPECT_TRUE(Set("room_speed", RValue(0.6)));
  EXPECT_EQ(room_->settings.speed, 0);
  EXPECT_DOUBLE_EQ(Get("room_speed").real, 0.6);
}

TEST_F(GlobalVariables, LivesAndHealthFireTheirEventsOnceWhenCrossingZero) {
  ObjectDef a = Obj("a");
  AddEvent(a, EV_OTHER, EV_OTHER_NO_MORE_LIVES, 1);
  AddEvent(a, EV_OTHER, EV_OTHER_NO_MORE_HEALTH, 2);
  Load({a});
  room_->Add(0);
  Set("lives", RValue(3.0));
  Set("lives", RValue(0.4));  // rounds to 0
  Set("lives", RValue(-1.0));
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_NO_MORE_LIVES).size(), 1u);
  EXPECT_EQ(Get("lives").real, -1);
  Set("health", RValue(0.5));
  EXPECT_EQ(Get("health").real, 0.5);  // unrounded
  EXPECT_TRUE(IdsOf(EV_OTHER, EV_OTHER_NO_MORE_HEALTH).empty());
  Set("health", RValue(0.0));
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_NO_MORE_HEALTH).size(), 1u);
}

TEST_F(GlobalVariables, RoomValuesWithAndWithoutARoom) {
  room_->settings.width = 320;
  Set("room_width", RValue(100.5));  // halves to even
  EXPECT_EQ(room_->settings.width, 100);
  Set("room_caption", RValue("Cellar"));
  EXPECT_STREQ(Get("room_caption").Text(), "Cellar");
  EXPECT_EQ(Get("instance_count").real, 0);
  room_->SetRunning(false);
  EXPECT_EQ(Get("room_width").real, -1);
  EXPECT_EQ(Get("room_persistent").real, -1);
  EXPECT_STREQ(Get("room_caption").Text(), "");
  EXPECT_EQ(Get("instance_count").real, -1);
  EXPECT_TRUE(Set("room_width", RValue(5.0)));  // nothing, and succeeds
}

TEST_F(GlobalVariables, InstanceIdWalksTheActiveList) {
  Load({Obj("a")});
  CInstance* first = room_->Add(0);
  CInstance* second = room_->Add(0);
  EXPECT_EQ(Get("instance_id", 0).real, first->id);
  EXPECT_EQ(Get("instance_id", 1).real, second->id);
  EXPECT_EQ(Get("instance_id", 2).real, -4);
  EXPECT_EQ(Get("instance_id").real, -4);  // no index
  EXPECT_EQ(Get("instance_count").real, 2);
}

TEST_F(GlobalVariables, TransitionKindStaysZeroAndLogs) {
  std::string logged;
  static std::string* sink = nullptr;
  sink = &logged;
  Console_SetOutputCallback([](const char* text) { *sink += text; });
  Set("transition_kind", RValue(5.0));
  Console_SetOutputCallback(nullptr);
  EXPECT_EQ(Get("transition_kind").real, 0);
  EXPECT_NE(logged.find("BUG: Room transitions don't function well"), std::string::npos);
  EXPECT_TRUE(Set("transition_steps", RValue(9.0)));
  EXPECT_EQ(Get("transition_steps").real, 0);
}

// The input variables read and write the input module's frame state.
TEST_F(GlobalVariables, InputSettersPassRoundedValuesAndFirstBytes) {
  IOState& io = IO_State();
  io.currentKey = 7;
  Set("keyboard_key", RValue(300.0));  // no key has that code
  EXPECT_EQ(Get("keyboard_key").real, 7);
  Set("keyboard_key", RValue(65.4));
  EXPECT_EQ(io.currentKey, 65);
  Set("keyboard_lastchar", RValue("\xC3\xA9t\xC3\xA9"));  // only the first byte, sign-extended
  EXPECT_EQ(io.lastChar, static_cast<signed char>('\xC3'));
  io.lastChar = 0xE9;
  EXPECT_STREQ(Get("keyboard_lastchar").Text(), "\xC3\xA9");
  io.lastChar = 0;
  EXPECT_STREQ(Get("keyboard_lastchar").Text(), "");
  io.lastChar = 5;
  Set("keyboard_lastchar", RValue(""));  // the empty string's first byte is its terminator
  EXPECT_EQ(io.lastChar, 0);
  Set("mouse_button", RValue(2.0));
  EXPECT_EQ(Get("mouse_button").real, 2);
  Set("keyboard_string", RValue("h\xC3\xA9"));
  EXPECT_STREQ(Get("keyboard_string").Text(), "h\xC3\xA9");
  IO_Clear();
}

TEST_F(GlobalVariables, ConstantsAndDirectories) {
  RValue nan = Get("NaN");
  EXPECT_EQ(nan.i64, 0x7FF8000000000000LL);
  EXPECT_TRUE(std::isinf(Get("infinity").real));
  EXPECT_EQ(Get("pointer_invalid").i64, -1);
  EXPECT_TRUE(Get("undefined").IsUndefined());
  std::string temp = Get("temp_directory").Text();
  EXPECT_EQ(temp.back(), '/');
  std::string program = Get("program_directory").Text();
  EXPECT_EQ(program.back(), '/');
  RValue dir;
  RValue_SetDirectoryString(&dir, "games/one");
  EXPECT_STREQ(dir.Text(), "games/one/");
  RValue_SetDirectoryString(&dir, "");
  EXPECT_STREQ(dir.Text(), "./");  // the current directory, never the root
}

TEST_F(GlobalVariables, CaptionsAndErrorLastKeepStrings) {
  EXPECT_STREQ(Get("caption_score").Text(), "Score: '");
  Set("caption_lives", RValue("Hearts: "));
  Set("caption_lives", RValue(3.0));  // not a string: kept
  EXPECT_STREQ(Get("caption_lives").Text(), "Hearts: ");
  Set("error_occurred", RValue(0.5));
  EXPECT_EQ(Get("error_occurred").real, 1);
  Set("error_last", RValue("bad"));
  EXPECT_STREQ(Get("error_last").Text(), "bad");
}

}  // namespace
