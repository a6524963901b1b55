// Delivery of the pending asynchronous requests: a request in progress gets
// a progress event and stays; a finished one is unlinked, its completion
// callback builds the result, the event runs, and the request is freed.
// async_load names the event's map only while the event runs.
#include "world/events/async_requests.h"

#include "core/errors/console.h"
#include "core/memory/mutex.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"

namespace {

constexpr int32_t kStateProgress = 3;
constexpr int32_t kStateFinished = 7;
constexpr int32_t kFirstAsyncEvent = 60;

HTTP_REQ_CONTEXT* g_head = nullptr;
HTTP_REQ_CONTEXT* g_tail = nullptr;  // the last request: a new one goes on without a walk
AsyncMapHooks g_maps;
AsyncBufferHooks g_buffers;
int32_t g_nextId = 0;

void DestroyMap(int32_t map) {
  if (map >= 0 && g_maps.destroy) g_maps.destroy(map);
}

void Progress(HTTP_REQ_CONTEXT* r) {
  if (!r->completion) return;
  int32_t map = g_maps.create ? g_maps.create() : -1;
  if (map >= 0) {
    g_maps.addReal(map, "id", r->id);
    g_maps.addReal(map, "status", 1);
    g_maps.addString(map, "url", r->url ? r->url : "");
    g_maps.addReal(map, "contentLength", r->contentLength);
    g_maps.addReal(map, "sizeDownloaded", r->sizeDownloaded);
  }
  Event_AsyncLoad() = map;
  Run_AsyncEvent(EV_OTHER_ASYNC_HTTP);
  DestroyMap(map);
  Event_AsyncLoad() = -1;
}

void Unlink(HTTP_REQ_CONTEXT* r) {
  HTTP_REQ_CONTEXT* previous = nullptr;
  for (HTTP_REQ_CONTEXT** link = &g_head; *link; previous = *link, link = &(*link)->next) {
    if (*link != r) continue;
    *link = r->next;
    if (g_tail == r) g_tail = previous;
    return;
  }
}

// The map is destroyed and the request freed also when the event's script
// error leaves the stage.
struct FinishedRequest {
  HTTP_REQ_CONTEXT* request;
  ~FinishedRequest() {
    DestroyMap(Event_AsyncLoad());
    Event_AsyncLoad() = -1;
    if (request->cleanup) request->cleanup(request);
    delete request;
  }
};

void Finish(HTTP_REQ_CONTEXT* r) {
  Unlink(r);
  Event_AsyncLoad() = -1;
  FinishedRequest owned{r};
  if (!r->completion) return;
  int32_t number = r->completion(r, r->userData, &Event_AsyncLoad());
  if (number >= kFirstAsyncEvent) Run_AsyncEvent(number);
}

}  // namespace

AsyncMapHooks& Async_MapHooks() {
  return g_maps;
}

AsyncBufferHooks& Async_BufferHooks() {
  return g_buffers;
}

int32_t Async_NextRequestId() {
  ScopedLock lock(Async_HttpMutex());
  return g_nextId++;
}

int32_t* Async_RequestIdCounter() {
  return &g_nextId;
}

int32_t AsyncEvent_Complete(HTTP_REQ_CONTEXT*, void* payload, int32_t* asyncLoad) {
  auto* p = static_cast<AsyncEventPayload*>(payload);
  *asyncLoad = p->map;
  return p->eventNumber;
}

void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request) {
  auto* p = static_cast<AsyncEventPayload*>(request->userData);
  if (!p) return;
  DestroyMap(p->map);
  if (p->buffer >= 0) {
    if (g_buffers.deleteBuffer) {
      g_buffers.deleteBuffer(p->buffer);
    } else {
      DebugConsole->Output("Async event: buffer %d not deleted (no buffer table)\n", p->buffer);
    }
  }
  delete p;
  request->userData = nullptr;
}

void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber) {
  auto* request = new HTTP_REQ_CONTEXT();
  request->userData = new AsyncEventPayload{map, eventNumber, buffer};
  request->completion = AsyncEvent_Complete;
  request->cleanup = AsyncEvent_Cleanup;
  request->url = nullptr;
  request->id = Async_NextRequestId();
  request->state = kStateFinished;
  Async_AddRequest(request);
}

void Async_QueueEvent(int32_t map, int32_t eventNumber) {
  Async_QueueEventWithBuffer(map, -1, eventNumber);
}

void Async_AddRequest(HTTP_REQ_CONTEXT* request) {
  ScopedLock lock(Async_HttpMutex());
  request->next = nullptr;
  if (g_tail) {
    g_tail->next = request;
  } else {
    g_head = request;
  }
  g_tail = request;
}

int32_t Async_PendingRequestCount() {
  ScopedLock lock(Async_HttpMutex());
  int32_t n = 0;
  for (HTTP_REQ_CONTEXT* r = g_head; r; r = r->next) ++n;
  return n;
}

// After a finished request the walk starts again from the head, since the
// event may have added or finished others.
void Async_DispatchRequests() {
  for (HTTP_REQ_CONTEXT* r = g_head; r;) {
    HTTP_REQ_CONTEXT* next = r->next;
    if (r->enabled) {
      if (r->preDispatch) r->preDispatch(r);
      if (r->state == kStateProgress) {
        Progress(r);
      } else if (r->state == kStateFinished) {
        Finish(r);
        r = g_head;
        continue;
      }
    }
    r = next;
  }
}
