// Delivery of the pending asynchronous requests: a request in progress gets
// a progress event and stays; a finished one is unlinked, its completion
// callback builds the result, the event runs, and the request is freed.
// async_load names the event's map only while the event runs.
#include "world/events/async_requests.h"

#include "ds/collections/ds_map.h"
#include "io/buffers/buffer_table.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/sprite_changes.h"

namespace {

constexpr int32_t kStateProgress = 3;
constexpr int32_t kStateFinished = 7;
constexpr int32_t kFirstAsyncEvent = 60;

void DestroyMap(int32_t map) {
  if (map >= 0) DsMap_Destroy(map);
}

int32_t MapOfFields(const std::vector<AsyncField>& fields) {
  int32_t map = DsMap_Create();
  for (const AsyncField& f : fields) {
    if (f.isText) {
      DsMap_AddString(map, f.key.c_str(), f.text.c_str());
    } else {
      DsMap_AddReal(map, f.key.c_str(), f.real);
    }
  }
  return map;
}

void Progress(HTTP_REQ_CONTEXT* r) {
  if (!r->onComplete) return;
  int32_t map = DsMap_Create();
  DsMap_AddReal(map, "id", r->id);
  DsMap_AddReal(map, "status", 1);
  DsMap_AddString(map, "url", r->url ? r->url : "");
  DsMap_AddReal(map, "contentLength", r->contentLength);
  DsMap_AddReal(map, "sizeDownloaded", r->sizeDownloaded);
  Event_AsyncLoad() = map;
  Run_AsyncEvent(EV_OTHER_ASYNC_HTTP);
  DestroyMap(map);
  Event_AsyncLoad() = -1;
}

// The map is destroyed, the buffer deleted and the request freed also when
// the event's script error leaves the stage.
struct FinishedRequest {
  HTTP_REQ_CONTEXT* request;
  ~FinishedRequest() {
    DestroyMap(Event_AsyncLoad());
    Event_AsyncLoad() = -1;
    DestroyMap(request->map);
    if (request->buffer >= 0) Buffer_Delete(request->buffer);
    if (request->onCleanup) request->onCleanup(request);
    delete request;
  }
};

void Finish(HTTP_REQ_CONTEXT* r) {
  Async_UnlinkRequest(r);
  Event_AsyncLoad() = -1;
  FinishedRequest owned{r};
  if (!r->onComplete) return;
  int32_t number = r->onComplete(r, r->userData, &Event_AsyncLoad());
  // A downloaded sprite's instances see its new box in the event.
  Instance_ApplySpriteChanges();
  if (Event_AsyncLoad() < 0 && !r->fields.empty()) Event_AsyncLoad() = MapOfFields(r->fields);
  if (number >= kFirstAsyncEvent) Run_AsyncEvent(number);
}

}  // namespace

// After a finished request the walk starts again from the head, since the
// event may have added or finished others.
void Async_DispatchRequests() {
  for (HTTP_REQ_CONTEXT* r = Async_FirstRequest(); r;) {
    HTTP_REQ_CONTEXT* next = r->next;
    if (r->enabled) {
      if (r->onPoll) r->onPoll(r);
      if (r->state == kStateProgress) {
        Progress(r);
      } else if (r->state == kStateFinished) {
        Finish(r);
        r = Async_FirstRequest();
        continue;
      }
    }
    r = next;
  }
}
