// The interaction group as the start-up registers it: the dialogs first,
// then the keyboard and mouse, the gestures last in games of the newer
// format.
#include "shell/builtins/builtin_groups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "world/variables/global_variables.h"

namespace {

std::vector<std::string> NamesFrom(int32_t start) {
  std::vector<std::string> names;
  for (int32_t i = start; i < g_BuiltinCount; ++i) names.push_back(g_BuiltinFunctions[i].name);
  return names;
}

TEST(BuiltinGroups, TheInteractionGroupOpensWithTheDialogsAndClosesWithTheGesturesInNewerGames) {
  const std::vector<std::string> dialogs = {
      "show_message",         "show_question",     "show_message_async", "show_question_async",
      "show_error",           "show_info",         "load_info",          "highscore_clear",
      "highscore_add",        "highscore_value",   "highscore_name",     "draw_highscore",
      "get_integer",          "get_integer_async", "get_string",         "get_string_async",
      "get_login_async",      "get_open_filename", "get_save_filename",  "get_open_filename_ext",
      "get_save_filename_ext"};
  const int32_t major = Runner_Globals().majorVersion;
  struct Case {
    int32_t major;
    size_t keyboardAndMouse;  // the builtins between the dialogs and the gestures
    size_t gestures;
  };
  for (const Case& c : {Case{1, 21, 0}, Case{2, 25, 22}}) {
    SCOPED_TRACE(c.major);
    Runner_Globals().majorVersion = c.major;
    const int32_t start = g_BuiltinCount;
    BuiltinGroups_RegisterInteraction();
    std::vector<std::string> names = NamesFrom(start);
    ASSERT_EQ(names.size(), dialogs.size() + c.keyboardAndMouse + c.gestures);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + dialogs.size()), dialogs);
    EXPECT_EQ(names[dialogs.size()], "keyboard_get_numlock");
    EXPECT_EQ(names[dialogs.size() + c.keyboardAndMouse - 1], "browser_input_capture");
    if (c.gestures == 0) continue;
    EXPECT_EQ(names[names.size() - c.gestures], "gesture_drag_time");
    EXPECT_EQ(names.back(), "gesture_get_tap_count");
  }
  Runner_Globals().majorVersion = major;
}

}  // namespace
