#pragma once
// The pending asynchronous requests that the asynchronous stage delivers:
// the network layer's request threads add and update them under
// "HttpMutex"; the stage walks them with that lock held.
#include <cstdint>

// One request. The network layer owns its texts and user data and frees
// them in its cleanup callback; the stage deletes the record itself.
struct HTTP_REQ_CONTEXT {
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

// Step 4 of the asynchronous stage; the caller holds both locks.
void Async_DispatchRequests();
