// The time-source builtins and call_later. Lookup failures and refused
// operations are not errors: they print their line on the debug console and
// change nothing.
#include <cmath>
#include <limits>
#include <memory>
#include <new>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "world/run/time_source.h"

namespace {

void SayMissing(int32_t id) {
  DebugConsole->Output("Error: Index %d does not correspond to an existing time source\n", id);
}

void SayNotCreated() {
  DebugConsole->Output("Error: Failed to create the time source\n");
}

CTimeSource* FindOrSay(int32_t id) {
  CTimeSource* found = TimeSource_Find(id);
  if (!found) SayMissing(id);
  return found;
}

CConfigurableTimeSource* Configurable(CTimeSource* node) {
  return node && !node->IsRoot() ? static_cast<CConfigurableTimeSource*>(node) : nullptr;
}

// The stateful nodes: the game root and configurable sources.
CStatefulTimeSource* Stateful(CTimeSource* node) {
  return node && node->type != TS_TYPE_ROOT ? static_cast<CStatefulTimeSource*>(node) : nullptr;
}

constexpr const char* kStatelessRefusal =
    "Error: Cannot change the state of a stateless built-in time source\n";
constexpr const char* kDestroyRefusal = "Error: Cannot destroy a built-in time source\n";
constexpr const char* kResetRefusal = "Error: Cannot reset a built-in time source\n";

// The configurable source argument 0 names; a root prints the refusal.
CConfigurableTimeSource* FindConfigurable(RValue* args, const char* refusal) {
  CTimeSource* node = FindOrSay(Arg_GetInt32(args, 0));
  if (!node) return nullptr;
  CConfigurableTimeSource* source = Configurable(node);
  if (!source) DebugConsole->Output("%s", refusal);
  return source;
}

CStatefulTimeSource* FindStateful(RValue* args) {
  CTimeSource* node = FindOrSay(Arg_GetInt32(args, 0));
  if (!node) return nullptr;
  CStatefulTimeSource* stateful = Stateful(node);
  if (!stateful) DebugConsole->Output("%s", kStatelessRefusal);
  return stateful;
}

// A source whose callback runs is only marked; the tick deletes it.
void DestroySource(CConfigurableTimeSource* source) {
  if (source->executing)
    source->MarkDestroyed(false);
  else
    source->GetParent()->DestroyChild(source);
}

// A getter's answer: -1 reads as undefined.
void ResultReal(RValue& result, double value) {
  if (value == -1)
    RValue_AssignUndefined(&result);
  else
    RValue_AssignReal(&result, value);
}

// Period, units, callback, [arguments], [repetitions], [expiry] from
// argument `first` on; argc already checked to be first + 3 .. first + 6.
TimeSourceConfig ReadConfig(int argc, RValue* args, int first) {
  TimeSourceConfig c;
  c.period = Arg_GetReal(args, first);
  c.units = Arg_GetInt32(args, first + 1);
  c.callback = &args[first + 2];
  if (argc > first + 3) c.callbackArgs = &args[first + 3];
  if (argc > first + 4) c.repetitions = Arg_GetInt64(args, first + 4);
  if (argc > first + 5) c.expiryType = Arg_GetInt32(args, first + 5);
  return c;
}

// ---- Creation and configuration ----

void TimeSource_Create(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 4 || argc > 7) {
    Error_Report("time_source_create: 4-7 arguments are required");
    return;
  }
  int32_t parentId = Arg_GetInt32(args, 0);
  CTimeSource* parent = FindOrSay(parentId);
  if (!parent) return;
  TimeSourceConfig config = ReadConfig(argc, args, 1);
  std::unique_ptr<CConfigurableTimeSource> source(new (std::nothrow)
                                                      CConfigurableTimeSource(parent, TS_TYPE_CONFIGURABLE));
  if (!source) {
    SayNotCreated();
    return;
  }
  if (!source->Configure(config)) return;
  RValue_AssignReal(&result, source->id);
  parent->AddChild(source.release());
}

void F_TimeSourceReconfigure(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 4 || argc > 7) {
    Error_Report("time_source_reconfigure: 4-7 arguments are required");
    return;
  }
  if (CConfigurableTimeSource* source = FindConfigurable(args, kResetRefusal))
    source->Configure(ReadConfig(argc, args, 1));
}

// ---- Destruction ----

void DestroyTree(CTimeSource* node) {
  if (node->FindExecuting()) {
    node->MarkDestroyed(true);
    return;
  }
  node->GetParent()->DestroyChild(node);
}

void F_TimeSourceDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  int32_t id = Arg_GetInt32(args, 0);
  bool tree = argc > 1 && Arg_GetBool(args, 1);
  CTimeSource* node = FindOrSay(id);
  if (!node) return;
  if (tree) {
    DestroyTree(node);
    return;
  }
  CConfigurableTimeSource* source = Configurable(node);
  if (!source) {
    DebugConsole->Output("%s", kDestroyRefusal);
    return;
  }
  if (!source->children.empty()) {
    DebugConsole->Output(
        "Error: Cannot destroy the time source (index %d) until its children have been destroyed\n", id);
    return;
  }
  DestroySource(source);
}

// ---- State changes ----

void F_TimeSourceStart(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CStatefulTimeSource* stateful = FindStateful(args)) stateful->Start();
}

void SwapState(CTimeSource* node, int32_t from, int32_t to) {
  for (CConfigurableTimeSource* child : node->children) {
    if (child->state == from) child->state = to;
    SwapState(child, from, to);
  }
}

void PauseOrResume(RValue* args, int32_t from, int32_t to) {
  CStatefulTimeSource* stateful = FindStateful(args);
  if (!stateful) return;
  if (stateful->state == from) stateful->state = to;
  SwapState(stateful, from, to);
}

void F_TimeSourcePause(RValue&, CInstance*, CInstance*, int, RValue* args) {
  PauseOrResume(args, TS_STATE_ACTIVE, TS_STATE_PAUSED);
}

void F_TimeSourceResume(RValue&, CInstance*, CInstance*, int, RValue* args) {
  PauseOrResume(args, TS_STATE_PAUSED, TS_STATE_ACTIVE);
}

void Stop(CConfigurableTimeSource* source) {
  if (source->state != TS_STATE_INITIAL && source->repetitionsRemaining != 0) {
    source->state = TS_STATE_STOPPED;
    source->elapsed = 0;
  }
  for (CConfigurableTimeSource* child : source->children) Stop(child);
}

void F_TimeSourceStop(RValue&, CInstance*, CInstance*, int, RValue* args) {
  if (CConfigurableTimeSource* source = FindConfigurable(args, "Error: Cannot stop a built-in time source\n"))
    Stop(source);
}

void F_TimeSourceReset(RValue&, CInstance*, CInstance*, int, RValue* args) {
  CConfigurableTimeSource* source = FindConfigurable(args, kResetRefusal);
  if (!source) return;
  source->state = TS_STATE_INITIAL;
  source->SetDescendantStates(TS_STATE_INITIAL);
  source->repetitionsRemaining = source->repetitions;
  source->elapsed = 0;
  source->repetitionsCompleted = 0;
}

// ---- Getters ----

// The getters answer -1 (undefined) for a missing id and for a root.
template <double (*Read)(CConfigurableTimeSource*)>
void F_TimeSourceGetter(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CConfigurableTimeSource* source = Configurable(FindOrSay(Arg_GetInt32(args, 0)));
  ResultReal(result, source ? Read(source) : -1);
}

double InUnits(const CConfigurableTimeSource* s, int64_t ticks) {
  return s->units == TS_UNITS_SECONDS ? static_cast<double>(ticks) / 1000000.0 : static_cast<double>(ticks);
}

double ReadPeriod(CConfigurableTimeSource* s) {
  return InUnits(s, s->period);
}
double ReadCompleted(CConfigurableTimeSource* s) {
  return static_cast<double>(s->repetitionsCompleted);
}
double ReadRemaining(CConfigurableTimeSource* s) {
  return static_cast<double>(s->repetitionsRemaining);
}
double ReadUnits(CConfigurableTimeSource* s) {
  return s->units;
}
double ReadTimeRemaining(CConfigurableTimeSource* s) {
  return InUnits(s, std::max<int64_t>(s->period - s->elapsed, 0));
}
double ReadParent(CConfigurableTimeSource* s) {
  return s->parent->id;
}

void F_TimeSourceGetState(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CStatefulTimeSource* source = Stateful(FindOrSay(Arg_GetInt32(args, 0)));
  ResultReal(result, source ? source->state : -1);
}

void F_TimeSourceGetChildren(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  CTimeSource* node = FindOrSay(Arg_GetInt32(args, 0));
  if (!node) {
    RValue_AssignUndefined(&result);
    return;
  }
  RValue_Release(&result);
  RValueArray* ids = RValue_NewArray(&result, static_cast<int32_t>(node->children.size()));
  for (int32_t i = 0; i < ids->length; ++i) RValue_ConstructFromReal(&ids->items[i], node->children[i]->id);
}

void F_TimeSourceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignBool(&result, TimeSource_Find(Arg_GetInt32(args, 0)) != nullptr);
}

// One computation serves both directions: 60 / x.
void F_TimeSecondsToBpm(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  double x = Arg_GetReal(args, 0);
  RValue_AssignReal(&result, x > 0 ? 60.0 / x : std::numeric_limits<double>::infinity());
}

// ---- call_later ----

void F_CallLater(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  TimeSourceConfig config;
  config.period = argc > 0 ? Arg_GetReal(args, 0) : 0;
  config.units = argc > 1 ? Arg_GetInt32(args, 1) : 0;
  config.callback = argc > 2 ? &args[2] : &RValue_Undefined;
  config.repetitions = argc > 3 && Arg_GetBool(args, 3) ? -1 : 1;
  CTimeSource* root = TimeSource_CallRoot();
  std::unique_ptr<CSelfDestructingTimeSource> source(new (std::nothrow) CSelfDestructingTimeSource(root));
  if (!source) {
    SayNotCreated();
    return;
  }
  if (!source->Configure(config)) return;
  source->state = TS_STATE_ACTIVE;
  RValue_AssignReal(&result, source->id);
  root->AddChild(source.release());
}

void F_CallCancel(RValue&, CInstance*, CInstance*, int, RValue* args) {
  int32_t id = Arg_GetInt32(args, 0);
  CTimeSource* node = TimeSource_CallRoot()->FindById(id, false);
  if (!node) {
    SayMissing(id);
    return;
  }
  if (CConfigurableTimeSource* source = Configurable(node))
    DestroySource(source);
  else
    DebugConsole->Output("%s", kDestroyRefusal);
}

}  // namespace

void TimeSource_RegisterBuiltins() {
  Code_Function_Add("time_source_create", TimeSource_Create, -1);
  Code_Function_Add("time_source_destroy", F_TimeSourceDestroy, -1);
  Code_Function_Add("time_source_start", F_TimeSourceStart, 1);
  Code_Function_Add("time_source_stop", F_TimeSourceStop, 1);
  Code_Function_Add("time_source_pause", F_TimeSourcePause, 1);
  Code_Function_Add("time_source_resume", F_TimeSourceResume, 1);
  Code_Function_Add("time_source_reset", F_TimeSourceReset, 1);
  Code_Function_Add("time_source_reconfigure", F_TimeSourceReconfigure, -1);
  Code_Function_Add("time_source_get_period", F_TimeSourceGetter<ReadPeriod>, 1);
  Code_Function_Add("time_source_get_reps_completed", F_TimeSourceGetter<ReadCompleted>, 1);
  Code_Function_Add("time_source_get_reps_remaining", F_TimeSourceGetter<ReadRemaining>, 1);
  Code_Function_Add("time_source_get_units", F_TimeSourceGetter<ReadUnits>, 1);
  Code_Function_Add("time_source_get_time_remaining", F_TimeSourceGetter<ReadTimeRemaining>, 1);
  Code_Function_Add("time_source_get_state", F_TimeSourceGetState, 1);
  Code_Function_Add("time_source_get_parent", F_TimeSourceGetter<ReadParent>, 1);
  Code_Function_Add("time_source_get_children", F_TimeSourceGetChildren, 1);
  Code_Function_Add("time_source_exists", F_TimeSourceExists, 1);
  Code_Function_Add("time_seconds_to_bpm", F_TimeSecondsToBpm, 1);
  Code_Function_Add("time_bpm_to_seconds", F_TimeSecondsToBpm, 1);
  Code_Function_Add("call_later", F_CallLater, -1);
  Code_Function_Add("call_cancel", F_CallCancel, 1);
}
