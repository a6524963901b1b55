#pragma once
// The one queue through which the servers (files, networking, audio, input,
// dialogs) hand the world their asynchronous results: request threads add and
// update records under "HttpMutex"; the world's asynchronous stage walks them
// with that lock held and runs the events.
#include <cstdint>
#include <string>
#include <vector>

class Mutex;

// One entry of async_load for a result posted by a module that cannot make
// the map itself (it stands below the data structures): the stage makes the
// map from these.
struct AsyncField {
  std::string key;
  bool isText = false;
  double real = 0;
  std::string text;
};

// One request. The module that posts it owns its texts and user data and
// frees them in its cleanup callback; the stage deletes the record itself,
// through the virtual destructor, so kinds of request may add fields of their
// own.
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
  void (*onPoll)(HTTP_REQ_CONTEXT* request) = nullptr;
  // Builds the result (a map whose index goes to *asyncLoad, or the fields
  // below) and returns the event number to deliver (below 60: none).
  int32_t (*onComplete)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) = nullptr;
  void (*onCleanup)(HTTP_REQ_CONTEXT* request) = nullptr;
  // A result as fields: the stage makes async_load's map of them when the
  // completion left no map.
  std::vector<AsyncField> fields;
  // A queued event's map and number, and a buffer that went with it: the
  // stage destroys the map and deletes the buffer once the event has run.
  int32_t map = -1;
  int32_t buffer = -1;
  int32_t eventNumber = -1;
};

// "HttpMutex", made on first use.
Mutex* Async_HttpMutex();

// Appends a request (takes "HttpMutex").
void Async_AddRequest(HTTP_REQ_CONTEXT* request);
int32_t Async_PendingRequestCount();

// Posts a finished result: at the next asynchronous stage the event number
// fires with async_load set to map, in the order the events were posted;
// the map is destroyed after the event (and the buffer deleted, for the
// second form). Takes "HttpMutex": a caller that built its map under
// "DsMutex" lets go of that lock first.
void Async_QueueEvent(int32_t map, int32_t eventNumber);
void Async_QueueEventWithBuffer(int32_t map, int32_t buffer, int32_t eventNumber);
// The same with async_load's entries as fields, for a module below the data
// structures.
void Async_QueueFields(std::vector<AsyncField> fields, int32_t eventNumber);
// A field of a number or of a text.
AsyncField AsyncField_Real(const char* key, double value);
AsyncField AsyncField_Text(const char* key, const char* text);

// The id of the next request (ids count every request from 0).
int32_t Async_NextRequestId();
// The counter itself, whose address the extension interface hands out.
int32_t* Async_RequestIdCounter();

// For the stage, which holds "HttpMutex": the oldest request, and a
// request taken off the queue.
HTTP_REQ_CONTEXT* Async_FirstRequest();
void Async_UnlinkRequest(HTTP_REQ_CONTEXT* request);
