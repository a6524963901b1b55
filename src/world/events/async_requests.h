#pragma once
// The pending asynchronous requests that the asynchronous stage delivers:
// the network layer's request threads add and update them under
// "HttpMutex"; the stage walks them with that lock held.
#include <cstdint>

// One request. The network layer owns its texts and user data and frees
// them in its cleanup callback; the stage deletes the record itself, through
// the virtual destructor, so kinds of request may add fields of their own.
struct HTTP_REQ_CONTEXT {
  HTTP_REQ_CONTEXT() = default;
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;
  virtual ~HTTP_REQ_CONTEXT() = default;
  HTTP_REQ_CONTEXT* next = nullptr;
  uint8_t enabled = 1;
  int32_t state = 0;  // 3 in progress, 7 finished
  int32_t id = 0;
  const char* url = "";
  double contentLength = 0;
  double sizeDownloaded = 0;
  void* userData = nullptr;
  // Runs before the state is looked at.
  void (*preDispatch)(HTTP_REQ_CONTEXT* request) = nullptr;
  // Builds the result map, stores its index in *asyncLoad and returns the
  // event number to deliver (below 60: none).
  int32_t (*completion)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) = nullptr;
  void (*cleanup)(HTTP_REQ_CONTEXT* request) = nullptr;
};

// Appends a request (takes "HttpMutex").
void Async_AddRequest(HTTP_REQ_CONTEXT* request);
int32_t Async_PendingRequestCount();

// The ds_map operations the progress event needs; unset: no map is made
// and the event runs with async_load -1.
struct AsyncMapHooks {
  int32_t (*create)() = nullptr;
  void (*addReal)(int32_t map, const char* key, double value) = nullptr;
  void (*addString)(int32_t map, const char* key, const char* text) = nullptr;
  void (*destroy)(int32_t map) = nullptr;
};
AsyncMapHooks& Async_MapHooks();

// Deletes a buffer by index once the event that carried it has run; unset
// until the buffer table exists (the deletion is then reported on the debug
// console and skipped).
struct AsyncBufferHooks {
  void (*deleteBuffer)(int32_t buffer) = nullptr;
};
AsyncBufferHooks& Async_BufferHooks();

// Posts a finished result: at the next asynchronous stage the event number
// fires with async_load set to map, in the order the events were posted;
// the map is destroyed after the event (and the buffer deleted, for the
// second form). Takes "HttpMutex": a caller that built its map under
// "DsMutex" lets go of that lock first.
void Async_QueueEvent(int32_t map, int32_t eventNumber);
void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber);

// The user data of a queued event and its two callbacks.
struct AsyncEventPayload {
  int32_t map;
  int32_t eventNumber;
  int32_t buffer;  // -1: none
};
int32_t AsyncEvent_Complete(HTTP_REQ_CONTEXT* request, void* payload, int32_t* asyncLoad);
void AsyncEvent_Cleanup(HTTP_REQ_CONTEXT* request);

// The id of the next request (ids count every request from 0).
int32_t Async_NextRequestId();
// The counter itself, whose address the extension interface hands out.
int32_t* Async_RequestIdCounter();

// Step 4 of the asynchronous stage; the caller holds both locks.
void Async_DispatchRequests();
