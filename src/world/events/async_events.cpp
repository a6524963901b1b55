// The asynchronous stage: queued method calls, then the pending requests of
// the network layer, with "HttpMutex" and then "DsMutex" held throughout,
// because request threads add and update requests and ds structures under
// those locks. Both are recursive, so the events run here may use ds
// structures and start requests.
#include <memory>

#include "core/code/script_interface.h"
#include "core/memory/mutex.h"
#include "core/objects/object_base.h"
#include "ds/collections/ds_registry.h"
#include "world/events/async_requests.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"

namespace {

struct QueuedCall {
  QueuedCall* next;
  RValue method;
  RValue argument;  // both released by their destructors
};

QueuedCall* g_queueHead = nullptr;
QueuedCall* g_queueTail = nullptr;
int32_t g_asyncLoad = -1;

// Calls and frees every queued record, oldest first, with the global object
// as self and other.
void RunQueuedCalls() {
  while (QueuedCall* call = g_queueHead) {
    g_queueHead = call->next;
    if (!g_queueHead) g_queueTail = nullptr;
    std::unique_ptr<QueuedCall> owned(call);  // freed also when the call throws
    CInstance* global = AsInstance(Object_GlobalObject());
    RValue result;
    RValue* args[1] = {&call->argument};
    Method_Call(global, global, result, 1, call->method, args);
  }
}

}  // namespace

int32_t& Event_AsyncLoad() {
  return g_asyncLoad;
}

void QueueMethodCall(const RValue* method, const RValue* argument) {
  auto* call = new QueuedCall{nullptr, {}, {}};
  RValue_CopyConstruct(&call->method, method);
  if (argument)
    RValue_CopyConstruct(&call->argument, argument);
  else
    RValue_ConstructFromReal(&call->argument, 0);
  (g_queueTail ? g_queueTail->next : g_queueHead) = call;
  g_queueTail = call;
}

void Run_AsyncEvents() {
  ScopedLock http(Async_HttpMutex());
  ScopedLock ds(DsMutex_Get());
  RunQueuedCalls();
  Async_DispatchRequests();
}
