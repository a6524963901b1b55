// The assorted group: events on request, alarms, the collector controls,
// game speed, the calendar helper, and the registration of the whole group.
#include "shell/builtins/misc_builtins.h"

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "core/gc/collector.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "core/vm/exec/vm_exec.h"
#include "draw/graphics/window_builtins.h"
#include "platform/clipboard.h"
#include "shell/data/game_header.h"
#include "shell/extensions/extensions.h"
#include "shell/extensions/native_functions.h"
#include "shell/loop/command_line.h"
#include "shell/window/gif_writer.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/variables/global_variables.h"

namespace {

// ---- Events ----

void F_EventInherited(RValue&, CInstance* self, CInstance* other, int, RValue*) {
  Event_Inherited(self, other);
}

void F_EventPerform(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  if (self) Perform_Event(self, other, Arg_GetInt32(args, 0), Arg_GetInt32(args, 1));
}

void F_EventPerformAsync(RValue&, CInstance*, CInstance*, int, RValue* args) {
  Async_QueueEvent(Arg_GetInt32(args, 1), Arg_GetInt32(args, 0));
}

void F_EventUser(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  if (self) Perform_Event(self, other, EV_OTHER, EV_OTHER_USER0 + Arg_GetInt32(args, 0));
}

void F_EventPerformObject(RValue&, CInstance* self, CInstance* other, int, RValue* args) {
  int32_t object = args[0].Kind() == VALUE_REF ? args[0].i32 : Arg_GetInt32(args, 0);
  PerformEvent(self, other, object, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2));
}

// ---- Alarms ----

// A self that is not an instance has no alarms: reads give -1, writes
// change nothing.
CInstance* AlarmOwner(CInstance* self, int32_t index) {
  if (!self || AsObject(self)->objectKind != OBJECT_KIND_INSTANCE) return nullptr;
  return index >= 0 && index < kAlarmCount ? self : nullptr;
}

void F_AlarmGet(RValue& result, CInstance* self, CInstance*, int, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  CInstance* owner = AlarmOwner(self, index);
  RValue_AssignReal(&result, owner ? owner->GetAlarm(index) : -1);
}

void F_AlarmSet(RValue&, CInstance* self, CInstance*, int, RValue* args) {
  int32_t index = Arg_GetInt32(args, 0);
  int32_t value = Arg_GetInt32(args, 1);
  if (CInstance* owner = AlarmOwner(self, index)) owner->SetAlarm(index, value);
}

// ---- The collector ----

void F_GcCollect(RValue&, CInstance*, CInstance*, int, RValue*) {
  GC_RequestCollection();
}

void F_GcEnable(RValue&, CInstance*, CInstance*, int, RValue* args) {
  GC_SetEnabled(Arg_GetBool(args, 0));
}

void F_GcIsEnabled(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, GC_IsEnabled() ? 1 : 0);
}

void F_GcTargetFrameTime(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int64_t budget = Arg_GetInt64(args, 0);
  GC_SetBudget(budget < 0 ? 0 : budget);
}

void F_GcGetTargetFrameTime(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_Release(&result);
  RValue_ConstructFromInt64(&result, GC_GetBudget());
}

// The last collected generation's figures count only when the last step
// made a collection.
void F_GcGetStats(RValue& result, CInstance*, CInstance*, int, RValue*) {
  int32_t counts[kGCGenerationCount];
  GC_CountByGeneration(counts);
  GCStats stats = GC_GetStats();
  bool collected =
      GC_StepCompleted() && stats.generationCollected >= 0 && stats.generationCollected < kGCGenerationCount;
  KKObjectBase* out = Struct_New(&result);
  KKObjectBase_InitAsStruct(out);
  constexpr uint32_t kAll = RVALUE_FLAG_ALL_ATTRIBUTES;
  out->AddReal("objects_touched", collected ? stats.objectsTouched : 0, kAll);
  out->AddReal("objects_collected", collected ? stats.objectsCollected : 0, kAll);
  out->AddReal("traversal_time", collected ? static_cast<double>(stats.traversalTime) : 0, kAll);
  out->AddReal("collection_time", stats.collectionTime, kAll);
  out->AddReal("gc_frame", stats.gcFrame, kAll);
  out->AddReal("generation_collected", stats.generationCollected, kAll);
  out->AddReal("num_generations", kGCGenerationCount, kAll);
  RValue perGeneration;
  RValueArray* a = RValue_NewArray(&perGeneration, kGCGenerationCount);
  for (int32_t g = 0; g < kGCGenerationCount; ++g) RValue_ConstructFromReal(&a->items[g], counts[g]);
  KKObjectBase_AddValue(out, "num_objects_in_generation", &perGeneration, kAll);
}

// ---- Game speed: unit 0 frames per second, 1 microseconds per frame ----

void F_GameGetSpeed(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const GameClock& clock = Runner_Globals().clock;
  int32_t unit = Arg_GetInt32(args, 0);
  if (clock.fixedFps <= 0) {
    RValue_AssignReal(&result, 0);
    return;
  }
  double fps = GameClock_GetFPS(&clock);
  RValue_AssignReal(&result, unit == 0 ? fps : 1000000.0 / fps);
}

void F_GameSetSpeed(RValue&, CInstance*, CInstance*, int, RValue* args) {
  double value = Arg_GetReal(args, 0);
  int32_t unit = Arg_GetInt32(args, 1);
  if (value < 0) {
    Error_Report("game_set_speed() - game time can't run backwards");
    return;
  }
  GameClock* clock = &Runner_Globals().clock;
  if (value == 0)
    GameClock_SetFPS(clock, 0);
  else if (unit == 0)
    GameClock_SetFPS(clock, value);
  else if (unit == 1)
    GameClock_SetFPS(clock, 1000000.0 / value);
}

void RegisterEventBuiltins() {
  Code_Function_Add("event_inherited", F_EventInherited, 0);
  Code_Function_Add("event_perform", F_EventPerform, 2);
  Code_Function_Add("event_perform_async", F_EventPerformAsync, 2);
  Code_Function_Add("event_user", F_EventUser, 1);
  Code_Function_Add("event_perform_object", F_EventPerformObject, 3);
}

void RegisterCollectorBuiltins() {
  Code_Function_Add("gc_collect", F_GcCollect, 0);
  Code_Function_Add("gc_enable", F_GcEnable, 1);
  Code_Function_Add("gc_is_enabled", F_GcIsEnabled, 0);
  Code_Function_Add("gc_get_stats", F_GcGetStats, 0);
  Code_Function_Add("gc_target_frame_time", F_GcTargetFrameTime, 1);
  Code_Function_Add("gc_get_target_frame_time", F_GcGetTargetFrameTime, 1);
}

void F_ClipboardHasText(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, platform::Clipboard_HasText() ? 1 : 0);
}
void F_ClipboardGetText(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetString(&result, platform::Clipboard_GetText().c_str());
}
void F_ClipboardSetText(RValue&, CInstance*, CInstance*, int, RValue* args) {
  platform::Clipboard_SetText(Arg_GetString(args, 0));
}

}  // namespace

int64_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second) {
  if (year < 0) return 0;
  static const int32_t kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
  int64_t days = 0;
  for (int32_t m = 1; m < month && m <= 12; ++m) days += kMonthDays[m - 1] + (m == 2 && leap ? 1 : 0);
  return days * 86400 + int64_t{day - 1} * 86400 + int64_t{hour} * 3600 + int64_t{minute} * 60 + second;
}

void Misc_RegisterBuiltins() {
  const RunnerGlobals& g = Runner_Globals();
  RegisterEventBuiltins();
  if (!Runner_Options().steam && !Game_Header().steam) DLL_RegisterBuiltins();
  Code_Function_Add("window_handle", F_WindowHandle, 0);
  Code_Function_Add("window_device", F_WindowDevice, 0);
  DebugBuiltins_Register();
  VM_RegisterBuiltins();  // debug_get_callstack
  if (g.majorVersion >= 2) Gif_RegisterBuiltins();
  Code_Function_Add("alarm_set", F_AlarmSet, 2);
  Code_Function_Add("alarm_get", F_AlarmGet, 1);
  VariableBuiltins_Register();
  if (g.majorVersion >= 2) RegisterCollectorBuiltins();
  Code_Function_Add("clipboard_has_text", F_ClipboardHasText, 0);
  Code_Function_Add("clipboard_set_text", F_ClipboardSetText, 1);
  Code_Function_Add("clipboard_get_text", F_ClipboardGetText, 0);
  Date_RegisterBuiltins();
  Code_Function_Add("game_set_speed", F_GameSetSpeed, 2);
  Code_Function_Add("game_get_speed", F_GameGetSpeed, 2);
  Extension_RegisterBuiltins();
}
