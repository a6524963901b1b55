// The timeline_ builtins. Index arguments are numbers or timeline
// references, checked against the table's count (not its slots) unless the
// builtin reads them quietly; an empty slot makes a builtin do nothing or
// give its stated value.
#include "core/code/builtin_args.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "ds/language/method_builtins.h"
#include "world/timelines/timeline.h"

namespace {

int32_t IndexArg(const RValue* args, int32_t i, bool quiet = false) {
  return Arg_GetRefIndex(args, i, REF_TIMELINE, TimeLine_Count(), nullptr, quiet);
}

CTimeLine* TimelineArg(const RValue* args) {
  return TimeLine_Find(IndexArg(args, 0));
}

void F_TimelineAdd(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_ConstructRefTyped(&result, REF_TIMELINE, TimeLine_Add());
}

void F_TimelineDelete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, 1);
  const int32_t index = IndexArg(args, 0);
  if (!TimeLine_Exists(index)) {
    Error_Report("Trying to delete non-existing timeline.");
    return;
  }
  TimeLine_Delete(index);
}

void F_TimelineExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, TimeLine_Exists(IndexArg(args, 0, true)));
}

void F_TimelineGetName(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* name = TimeLine_GetName(IndexArg(args, 0, true));
  RValue_SetString(&result, name ? name : "");
}

void F_TimelineClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CTimeLine* t = TimelineArg(args)) t->Clear();
}

void F_TimelineSize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CTimeLine* t = TimelineArg(args);
  RValue_AssignReal(&result, t ? t->GetMomentCount() : -1);
}

void F_TimelineMaxMoment(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const CTimeLine* t = TimelineArg(args);
  RValue_AssignReal(&result, t ? t->GetMomentTime(t->GetMomentCount() - 1) : -1);
}

// A method value gives its function index; anything else is a number.
int32_t ScriptIdArg(const RValue* args, int32_t i) {
  if (const CScriptRef* method = Value_GetMethod(&args[i])) return Method_GetFunctionIndex(method);
  return Arg_GetInt32(args, i);
}

void F_TimelineMomentAddScript(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CTimeLine* t = TimelineArg(args);
  if (!t) return;
  const int32_t time = Arg_GetInt32(args, 1);
  const int32_t script = ScriptIdArg(args, 2);
  if (t->FindMoment(time) < 0)
    t->AddScriptMoment(time, script);
  else
    t->SetMomentScript(time, script);
}

void F_TimelineMomentClear(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CTimeLine* t = TimelineArg(args);
  const int32_t time = Arg_GetInt32(args, 1);
  if (t) t->DeleteMoment(time);
}

void F_TimelineMomentAdd(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

}  // namespace

void TimeLine_RegisterBuiltins() {
  Code_Function_Add("timeline_add", F_TimelineAdd, 0);
  Code_Function_Add("timeline_delete", F_TimelineDelete, 1);
  Code_Function_Add("timeline_exists", F_TimelineExists, 1);
  Code_Function_Add("timeline_get_name", F_TimelineGetName, 1);
  Code_Function_Add("timeline_clear", F_TimelineClear, 1);
  Code_Function_Add("timeline_size", F_TimelineSize, 1);
  Code_Function_Add("timeline_max_moment", F_TimelineMaxMoment, 1);
  Code_Function_Add("timeline_moment_add_script", F_TimelineMomentAddScript, 3);
  Code_Function_Add("timeline_moment_clear", F_TimelineMomentClear, 2);
  Code_Function_Add("timeline_moment_add", F_TimelineMomentAdd, 3);
}
