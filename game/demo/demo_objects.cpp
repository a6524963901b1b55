// The demo's objects: a blinking ball that crosses room 0 and two labels that draw
// their room's text and go to the other room when space is pressed.
#include <cstdlib>

#include "game/common/script_face.h"
#include "world/instance.h"

TQL_BUILTIN(draw_self);
TQL_BUILTIN(draw_text);
TQL_BUILTIN(draw_set_colour);
TQL_BUILTIN(draw_set_font);
TQL_BUILTIN(keyboard_check_pressed);
TQL_BUILTIN(room_goto);
TQL_BUILTIN(game_end);

namespace {

constexpr double kSpace = 32;
constexpr float kBallSpeed = 4, kRoomWidth = 800;
// The ball's two frames change every 15 steps: two blinks a second at the
// room's 60 steps. A frame a step would flicker at 30 Hz, which is hard on
// the eyes and a risk for photosensitive players (keep it to 3 or fewer).
// The sprite plays 30 frames a second, half a frame a step at image speed 1.
constexpr float kBallImageSpeed = 2.0f / 15.0f;

// With KK_DEMO_STEPS set (smoke runs of the content build's file) the demo
// ends itself after that many steps; without it, it runs until closed.
void EndAfterStepLimit() {
  static long steps = 0;
  static const char* limit = std::getenv("KK_DEMO_STEPS");
  if (limit != nullptr && ++steps >= std::atol(limit)) tql::CallBuiltin(builtin_game_end, {});
}

void LabelStep(double target) {
  if (tql::Truthy(tql::CallBuiltin(builtin_keyboard_check_pressed, {RValue(kSpace)})))
    tql::CallBuiltin(builtin_room_goto, {RValue(target)});
}

void LabelDraw(const char* text) {
  tql::CallBuiltin(builtin_draw_set_font, {RValue(0.0)});           // fnt_demo
  tql::CallBuiltin(builtin_draw_set_colour, {RValue(16777215.0)});  // white
  tql::CallBuiltin(builtin_draw_text, {RValue(32.0), RValue(32.0), RValue(text)});
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_demo_ball_Create_0) {
  self->image_speed = kBallImageSpeed;
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_ball_Create_0);

TQL_SCRIPT(tql_Object_obj_demo_ball_Step_0) {
  self->x += kBallSpeed;
  if (self->x > kRoomWidth + 16) self->x = -16;
  EndAfterStepLimit();
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_ball_Step_0);

TQL_SCRIPT(tql_Object_obj_demo_ball_Draw_0) {
  tql::CallBuiltin(builtin_draw_self, {}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_ball_Draw_0);

TQL_SCRIPT(tql_Object_obj_demo_label0_Step_0) {
  LabelStep(1);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_label0_Step_0);

TQL_SCRIPT(tql_Object_obj_demo_label0_Draw_0) {
  LabelDraw("Room 0: space goes to room 1");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_label0_Draw_0);

TQL_SCRIPT(tql_Object_obj_demo_label1_Step_0) {
  LabelStep(0);
  EndAfterStepLimit();
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_label1_Step_0);

TQL_SCRIPT(tql_Object_obj_demo_label1_Draw_0) {
  LabelDraw("Room 1: space goes back to room 0");
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_demo_label1_Draw_0);
