// The demo's test object (the test variant places one in each room): counts
// steps across both rooms, presses space, saves the screen in room 0 and in
// room 1 (room0.png and room1.png in the game's save folder), and ends the
// game.

#include "game/common/script_face.h"

TQL_BUILTIN(keyboard_key_press);
TQL_BUILTIN(screen_save);
TQL_BUILTIN(game_end);

namespace {

int g_steps = 0;

void Save(const char* name) {
  tql::CallBuiltin(builtin_screen_save, {RValue(name)});
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_demo_test_Step_0) {
  ++g_steps;
  if (g_steps == 4) tql::CallBuiltin(builtin_keyboard_key_press, {RValue(32.0)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Step_0);

// Drawn last (its layer is the nearest), so the saved screen holds the room.
TQL_SCRIPT(tql_Object_obj_demo_test_Draw_0) {
  if (g_steps == 3) Save("room0.png");
  if (g_steps == 9) {
    Save("room1.png");
    tql::CallBuiltin(builtin_game_end, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Draw_0);
