#pragma once
// The runner's HTTP client over libcurl. Each request is an asynchronous
// request record carried out on a worker thread of its own, at most eight at
// a time; later ones wait in the request list until a thread is free. The
// asynchronous stage looks at each record once per frame (its poll, on the
// main thread): it starts waiting requests, reports progress once the
// response headers are in, and when the worker has ended joins it and marks
// the record finished, so that the caller's completion builds the result.
//
// A worker touches only its own record's worker-side fields; the main
// thread reads them only after joining it, except the progress counters,
// which are atomic.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/events/async_queue.h"

struct HttpRequest;

enum class HttpKind : uint8_t { Get, PostText, General };

// What a server may make a request hold. A body past its bound, announced
// or received, ends the transfer as failed; so does a transfer that moves
// fewer than stallBytesPerSecond for stallSeconds (waiting for the answer
// included), so that servers that hang or trickle give their worker back.
struct HttpLimits {
  int64_t bodyBytes = int64_t{256} << 20;
  long stallBytesPerSecond = 100;
  long stallSeconds = 60;
};
HttpLimits& Http_Limits();

// Starts a request's worker thread. std::thread's own by default; it throws
// std::system_error when the system has no thread to give (the tests put in
// one that always does).
using HttpWorkerStart = std::thread (*)(void (*work)(HttpRequest*), HttpRequest* request);
HttpWorkerStart& Http_WorkerStart();

// The response headers as a worker collects them from the raw header lines
// the server sent.
struct HttpResponseHeaders {
  std::vector<std::pair<std::string, std::string>> fields;  // in order, the first of a name kept
  int64_t contentLength = -1;                               // announced; -1 when none
  bool complete = false;                                    // the empty line came
};
// One raw line, its line end included or not. A status line starts a new
// response (a redirect's fields are dropped); a line without ": " is not
// a field.
void HttpHeaders_AddLine(HttpResponseHeaders* headers, const char* bytes, size_t length);

struct HttpRequest : HTTP_REQ_CONTEXT {
  ~HttpRequest() override;

  HttpKind kind = HttpKind::Get;
  std::string urlText;  // url points here
  std::string method;   // General only
  std::string headers;  // General only: "name: value\r\n" lines
  std::string body;
  bool noCookies = false;

  // The response, complete once the record is finished. `failed`: the
  // transfer did not end normally (no answer, cut short, past a bound), so
  // whatever came is not the whole response.
  std::vector<uint8_t> data;
  bool failed = false;
  int64_t bodyLimit = 0;  // set at the start from the limits, or by the caller
  int32_t httpStatus = 200;
  int32_t headersMap = -1;  // ds_map of the response headers, made at the finish; freed with the record
  std::string errorText;    // "operation: message\n" of a failure

  // Worker side.
  std::thread worker;
  std::atomic<bool> started{false}, headersIn{false}, done{false}, abandon{false};
  std::atomic<int64_t> announced{-1}, receivedCount{0};
  HttpResponseHeaders response;
};

using HttpCompletion = int32_t (*)(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);
using HttpCleanup = void (*)(HTTP_REQ_CONTEXT* request);

// Each starts a request and returns its id (the id the request was made
// with, which the scripts match with the event's "id"). A body limit below
// 0 is the limits' own; a lower one holds for this request (a download to
// a disk with less room).
int32_t Http_Get(const char* url, HttpCompletion completion, HttpCleanup cleanup, void* userData,
                 int64_t bodyLimit = -1);
int32_t Http_PostString(const char* url, const char* body, HttpCompletion completion, HttpCleanup cleanup,
                        void* userData);
// bodySize < 0: the body is a text and its length is taken.
int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                     HttpCompletion completion, HttpCleanup cleanup, void* userData, int32_t bodySize,
                     bool noCookies);

// Once switched on, a failed request's error is printed on the debug
// console ("HttpError:%s\n") when its worker is reaped.
bool& Http_ErrorPrinting();
// Workers running now.
int32_t Http_RunningThreads();
// Stops and joins every worker (shutdown); their records stay in the list.
void Http_Shutdown();
