// The clip section of a buffer: "PelrasAnimation", the name, the header
// numbers, then each keyframe's time and node dual quaternions (floats).
#include "game/clip/clip_values.h"

TQL_SCRIPT(tql_Script_anim_write_to_buffer) {
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_write_to_buffer);

TQL_SCRIPT(tql_Script_anim_read_from_buffer) {
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_anim_read_from_buffer);
