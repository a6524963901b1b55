// The demo's test object (the test variant places one in each room): counts
// steps across both rooms, presses space, saves the screen in room 0 and in
// room 1 (room0.png and room1.png in the game's save folder), and ends the
// game.

#include "core/errors/console.h"
#include "game/common/script_face.h"
#include "world/instance.h"

TQL_BUILTIN(keyboard_key_press);
TQL_BUILTIN(keyboard_key_release);
TQL_BUILTIN(screen_save);
TQL_BUILTIN(game_end);

namespace {

int g_steps = 0;

void Save(const char* name) {
  tql::CallBuiltin(builtin_screen_save, {RValue(name)});
}

}  // namespace

// Marks for the event-order check, on the console the script trace uses.
TQL_SCRIPT(tql_Object_obj_demo_test_Create_0) {
  DebugConsole->Output("demo_test: create %d\n", self->id);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Create_0);

TQL_SCRIPT(tql_Object_obj_demo_test_Other_4) {
  DebugConsole->Output("demo_test: room start\n");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Other_4);

TQL_SCRIPT(tql_Object_obj_demo_test_Other_5) {
  DebugConsole->Output("demo_test: room end\n");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Other_5);

TQL_SCRIPT(tql_Object_obj_demo_test_Keyboard_32) {
  DebugConsole->Output("demo_test: keyboard space\n");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Keyboard_32);

TQL_SCRIPT(tql_Object_obj_demo_test_KeyPress_32) {
  DebugConsole->Output("demo_test: key press space\n");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_KeyPress_32);

TQL_SCRIPT(tql_Object_obj_demo_test_KeyRelease_32) {
  DebugConsole->Output("demo_test: key release space\n");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_KeyRelease_32);

TQL_SCRIPT(tql_Object_obj_demo_test_Step_0) {
  ++g_steps;
  DebugConsole->Output("demo_test: step %d\n", g_steps);
  if (g_steps == 4) tql::CallBuiltin(builtin_keyboard_key_press, {RValue(32.0)});
  if (g_steps == 7) tql::CallBuiltin(builtin_keyboard_key_release, {RValue(32.0)});
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Step_0);

// Drawn last (its layer is the nearest), so the saved screen holds the room.
TQL_SCRIPT(tql_Object_obj_demo_test_Draw_0) {
  DebugConsole->Output("demo_test: draw %d\n", g_steps);
  if (g_steps == 3) Save("room0.png");
  if (g_steps == 9) {
    Save("room1.png");
    tql::CallBuiltin(builtin_game_end, {});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_test_Draw_0);
