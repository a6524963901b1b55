// Video does not play: the builtins exist so that games calling them run,
// and answer as when no video is open.
#include "audio/audio.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"

namespace {

void F_VideoOpen(RValue&, CInstance*, CInstance*, int, RValue* args) {
  DebugConsole->Output("video_open: video does not play here, %s is not opened\n", Arg_GetString(args, 0));
}

void F_Nothing(RValue&, CInstance*, CInstance*, int, RValue*) {}

void F_MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, -1);
}

void F_Zero(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, 0);
}

void F_False(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignBool(&result, false);
}

// The status and format of no video: closed, and no format.
constexpr int32_t kVideoClosed = 0;

void F_Status(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, kVideoClosed);
}

}  // namespace

void Video_Update() {}

void Video_RegisterBuiltins() {
  struct Entry {
    const char* name;
    void (*f)(RValue&, CInstance*, CInstance*, int, RValue*);
    int32_t argc;
  } const entries[] = {
      {"video_open", F_VideoOpen, 1},        {"video_close", F_Nothing, 0},
      {"video_draw", F_MinusOne, 0},         {"video_set_volume", F_Nothing, 1},
      {"video_pause", F_Nothing, 0},         {"video_resume", F_Nothing, 0},
      {"video_enable_loop", F_Nothing, 1},   {"video_seek_to", F_Nothing, 1},
      {"video_get_duration", F_MinusOne, 0}, {"video_get_position", F_MinusOne, 0},
      {"video_get_status", F_Status, 0},     {"video_get_format", F_MinusOne, 0},
      {"video_is_looping", F_False, 0},      {"video_get_volume", F_Zero, 0},
  };
  for (const Entry& e : entries) Code_Function_Add(e.name, e.f, e.argc);
}
