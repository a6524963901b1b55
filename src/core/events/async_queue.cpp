#include "core/events/async_queue.h"

#include "core/memory/mutex.h"

namespace {

constexpr int32_t kStateFinished = 7;

// The requests not yet dispatched, oldest first.
HTTP_REQ_CONTEXT* HttpRequest_List = nullptr;
HTTP_REQ_CONTEXT* g_tail = nullptr;  // the last request: a new one goes on without a walk
int32_t g_nextId = 0;

// A queued event's result is its own map and number.
int32_t QueuedComplete(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  *asyncLoad = request->map;
  request->map = -1;  // async_load owns it now
  return request->eventNumber;
}

HTTP_REQ_CONTEXT* NewQueuedEvent(int32_t eventNumber) {
  auto* request = new HTTP_REQ_CONTEXT();
  request->onComplete = QueuedComplete;
  request->eventNumber = eventNumber;
  request->url = nullptr;
  request->id = Async_NextRequestId();
  request->state = kStateFinished;
  return request;
}

}  // namespace

Mutex* Async_HttpMutex() {
  static Mutex* mutex = new Mutex("HttpMutex");
  return mutex;
}

int32_t Async_NextRequestId() {
  ScopedLock lock(Async_HttpMutex());
  return g_nextId++;
}

int32_t* Async_RequestIdCounter() {
  return &g_nextId;
}

void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber) {
  HTTP_REQ_CONTEXT* request = NewQueuedEvent(eventNumber);
  request->map = map;
  request->buffer = buffer;
  Async_AddRequest(request);
}

void Async_QueueEvent(int32_t map, int32_t eventNumber) {
  Async_QueueEventWithBuffer(map, -1, eventNumber);
}

void Async_QueueFields(std::vector<AsyncField> fields, int32_t eventNumber) {
  HTTP_REQ_CONTEXT* request = NewQueuedEvent(eventNumber);
  request->fields = std::move(fields);
  Async_AddRequest(request);
}

AsyncField AsyncField_Real(const char* key, double value) {
  AsyncField f;
  f.key = key;
  f.real = value;
  return f;
}

AsyncField AsyncField_Text(const char* key, const char* text) {
  AsyncField f;
  f.key = key;
  f.isText = true;
  f.text = text ? text : "";
  return f;
}

void Async_AddRequest(HTTP_REQ_CONTEXT* request) {
  ScopedLock lock(Async_HttpMutex());
  request->next = nullptr;
  if (g_tail) {
    g_tail->next = request;
  } else {
    HttpRequest_List = request;
  }
  g_tail = request;
}

int32_t Async_PendingRequestCount() {
  ScopedLock lock(Async_HttpMutex());
  int32_t n = 0;
  for (HTTP_REQ_CONTEXT* r = HttpRequest_List; r; r = r->next) ++n;
  return n;
}

HTTP_REQ_CONTEXT* Async_FirstRequest() {
  return HttpRequest_List;
}

void Async_UnlinkRequest(HTTP_REQ_CONTEXT* r) {
  HTTP_REQ_CONTEXT* previous = nullptr;
  for (HTTP_REQ_CONTEXT** link = &HttpRequest_List; *link; previous = *link, link = &(*link)->next) {
    if (*link != r) continue;
    *link = r->next;
    if (g_tail == r) g_tail = previous;
    return;
  }
}
