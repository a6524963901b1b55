// Loading model files one after another without stalling the game. Every
// read goes into the one buffer _PMFAsyncBuffer, so one read runs at a time
// and the others wait in _PMFAsyncQueue, oldest first. The game's
// asynchronous save/load event calls pmf_async_update, which fills the
// waiting model and starts the next read.
//
// _PMFAsyncHandle is the id of the running read, below 0 while none runs;
// _PMFAsyncModel the entry [path, model] started last; _PMFAsyncText the
// last line printed here.
#include <string>

#include "core/code/builtin_variables.h"
#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/model/model_scripts.h"
#include "game/model/old_model_scripts.h"

TQL_STRING(kQuote, "\"");
TQL_STRING(kId, "id");
TQL_STRING(kStatus, "status");

TQL_BUILTIN(buffer_load_async);
TQL_BUILTIN(ds_map_find_value);
TQL_BUILTIN(ds_queue_dequeue);
TQL_BUILTIN(ds_queue_empty);
TQL_BUILTIN(ds_queue_enqueue);
TQL_BUILTIN(show_debug_message);
TQL_GLOBAL(pmf_model);
TQL_GLOBAL(_PMFAsyncQueue);
TQL_GLOBAL(_PMFAsyncBuffer);
TQL_GLOBAL(_PMFAsyncHandle);
TQL_GLOBAL(_PMFAsyncModel);
TQL_GLOBAL(_PMFAsyncText);

using tql::Arg;

namespace {

// The line goes to _PMFAsyncText and to the debug output.
void Say(const std::string& text) {
  const RValue line(text.c_str());
  tql::SetGlobal(global__PMFAsyncText, line);
  tql::CallBuiltin(builtin_show_debug_message, {line});
}

std::string Quoted(const RValue& name) {
  RValue text;
  RValue_ConstructUndefined(&text);
  // The runtime's joining, and its error for a name that is no string.
  RValue_Add(&text, &kQuote.value(), &name);
  return std::string(text.Kind() == VALUE_STRING && text.Text() ? text.Text() : "\"") + "\"";
}

// async_load of the event that is running, or undefined outside one.
RValue AsyncLoad(CInstance* self) {
  RValue out;
  RValue_ConstructUndefined(&out);
  const int32_t id = Variable_BuiltIn_Find("async_load");
  if (id < 0) {
    tql::ReportUnknownName("builtin variable", "async_load", "event not read");
    return out;
  }
  Variable_BuiltIn_Get(self, id, kNoArrayIndex, &out);
  return out;
}

}  // namespace

// (path): a new empty model, filled when its file has been read.
TQL_SCRIPT(tql_Script_pmf_model_load_async) {
  ScriptFrame frame("tql_Script_pmf_model_load_async");
  const RValue model = tql::New(global_pmf_model);
  const RValue entry = tql::NewArray({Arg(argc, args, 0), model});
  if (tql::Less(tql::Real(tql::Global(global__PMFAsyncHandle)), 0)) {
    tql::CallScript(tql_Script__pmf_async_start, {entry});
  } else {
    tql::CallBuiltin(builtin_ds_queue_enqueue, {tql::Global(global__PMFAsyncQueue), entry});
    Say("PMF Async Loading: Enqueued model " + Quoted(tql::Element(entry, 0)));
  }
  tql::AssignValue(result, model);
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_model_load_async);

// (entry): starts the read of [path, model]; false when the runtime refused
// it, the entry then dropped with its model left empty.
TQL_SCRIPT(tql_Script__pmf_async_start) {
  ScriptFrame frame("tql_Script__pmf_async_start");
  const RValue& entry = Arg(argc, args, 0);
  const RValue path = tql::Element(entry, 0);
  tql::SetGlobal(global__PMFAsyncHandle,
                 tql::CallBuiltin(builtin_buffer_load_async,
                                  {tql::Global(global__PMFAsyncBuffer), path, RValue(0), RValue(-1)}));
  if (tql::Less(tql::Real(tql::Global(global__PMFAsyncHandle)), 0)) {
    Say("ERROR: Failed to load " + Quoted(path));
    tql::AssignValue(result, RValue(false));
    return result;
  }
  tql::SetGlobal(global__PMFAsyncModel, entry);
  Say("PMF Async Loading: Started loading model " + Quoted(path));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script__pmf_async_start);

// (): undefined for an event that is not the running read; otherwise the
// waiting model is filled (or left empty when the file could not be read),
// and the result is true when no entry waits, false when the next read was
// started. A next entry that the runtime refuses is dropped with its line
// and the one behind it is tried, so the queue never stalls.
TQL_SCRIPT(tql_Script_pmf_async_update) {
  ScriptFrame frame("tql_Script_pmf_async_update");
  RValue_AssignUndefined(&result);
  const RValue load = AsyncLoad(self);
  if (load.Kind() == VALUE_UNDEFINED) return result;
  const RValue id = tql::CallBuiltin(builtin_ds_map_find_value, {load, kId});
  const RValue handle = tql::Global(global__PMFAsyncHandle);
  if (!RValue_Equal(&id, &handle)) return result;
  const RValue entry = tql::Global(global__PMFAsyncModel);
  const RValue status = tql::CallBuiltin(builtin_ds_map_find_value, {load, kStatus});
  const RValue no(false);
  if (RValue_Equal(&status, &no)) {
    Say("PMF Async Loading: Load failed! " + Quoted(tql::Element(entry, 0)));
  } else {
    Say("PMF Async Loading: Successfully loaded file " + Quoted(tql::Element(entry, 0)));
    tql::CallScript(tql_Script_pmf_model_load_from_buffer,
                    {tql::Global(global__PMFAsyncBuffer), tql::Element(entry, 0), tql::Element(entry, 1)});
  }
  // The next entry starts; one that the runtime refuses keeps its failure
  // line and empty model, and the one behind it is tried.
  const RValue queue = tql::Global(global__PMFAsyncQueue);
  while (!tql::Truthy(tql::CallBuiltin(builtin_ds_queue_empty, {queue}))) {
    const RValue next = tql::CallBuiltin(builtin_ds_queue_dequeue, {queue});
    if (tql::CallScript(tql_Script__pmf_async_start, {next}).Kind() != VALUE_BOOL) {
      tql::AssignValue(result, RValue(false));
      return result;
    }
  }
  Say("PMF Async Loading: Loading finished");
  tql::SetGlobal(global__PMFAsyncHandle, -1);
  tql::AssignValue(result, RValue(true));
  return result;
}
TQL_REGISTER_CODE(tql_Script_pmf_async_update);
