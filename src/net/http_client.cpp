#include "net/http_client.h"

#include <curl/curl.h>
#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <system_error>

#include "core/errors/console.h"
#include "core/memory/mutex.h"
#include "ds/collections/ds_map.h"

namespace {

constexpr int32_t kMaxThreads = 8;
constexpr int32_t kStateStarted = 1;
constexpr int32_t kStateProgress = 3;
constexpr int32_t kStateSending = 5;
constexpr int32_t kStateFinished = 7;
constexpr int32_t kStateWaitingPost = 8;
constexpr int32_t kStateWaitingGet = 9;
constexpr int32_t kStateWaitingGeneral = 10;
constexpr size_t kInitialBuffer = 131072;
constexpr long kConnectTimeoutSeconds = 30;
constexpr char kUserAgent[] = "Tessera HTTP";

std::atomic<int32_t> g_running{0};

// Every record whose worker may still run, for the shutdown (main thread).
std::vector<HttpRequest*>& Running() {
  static std::vector<HttpRequest*> running;
  return running;
}

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A body past the request's bound ends the transfer (a count other than
// the one given makes the transfer fail) before it is held.
bool PastBound(HttpRequest* r, int64_t bytes) {
  if (bytes <= r->bodyLimit) return false;
  r->errorText = "InternetReadFile: the response is larger than " + std::to_string(r->bodyLimit) + " bytes\n";
  return true;
}

// Room for `needed` bytes of body: doubling, as a vector grows, but never
// past the bound, which ends the transfer anyway; a body near its bound
// would otherwise hold twice the bound for the copy.
void MakeRoom(HttpRequest* r, size_t needed) {
  std::vector<uint8_t>& d = r->data;
  if (d.capacity() >= needed) return;
  const size_t bound = static_cast<size_t>(std::max<int64_t>(r->bodyLimit, 0));
  d.reserve(std::min(std::max(needed, d.capacity() * 2), std::max(needed, bound)));
}

size_t OnBody(char* bytes, size_t size, size_t count, void* user) {
  auto* r = static_cast<HttpRequest*>(user);
  const size_t n = size * count;
  if (PastBound(r, static_cast<int64_t>(r->data.size() + n))) return 0;
  MakeRoom(r, r->data.size() + n);
  r->data.insert(r->data.end(), bytes, bytes + n);
  r->receivedCount.store(static_cast<int64_t>(r->data.size()));
  return n;
}

size_t OnHeader(char* bytes, size_t size, size_t count, void* user) {
  auto* r = static_cast<HttpRequest*>(user);
  const size_t n = size * count;
  HttpHeaders_AddLine(&r->response, bytes, n);
  if (PastBound(r, r->response.contentLength)) return 0;
  r->announced.store(r->response.contentLength);
  if (r->response.complete) r->headersIn.store(true);
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<HttpRequest*>(user)->abandon.load() ? 1 : 0;
}

curl_slist* HeaderList(const HttpRequest* r) {
  curl_slist* list = nullptr;
  if (r->kind == HttpKind::PostText)
    list = curl_slist_append(list, "Content-Type: application/x-www-form-urlencoded");
  size_t from = 0;
  while (r->kind == HttpKind::General && from < r->headers.size()) {
    size_t end = r->headers.find("\r\n", from);
    if (end == std::string::npos) end = r->headers.size();
    if (end > from) list = curl_slist_append(list, r->headers.substr(from, end - from).c_str());
    from = end + 2;
  }
  // No waiting for "100 Continue" before a body.
  return curl_slist_append(list, "Expect:");
}

void SetMethod(CURL* easy, const HttpRequest* r) {
  const bool hasBody = r->kind == HttpKind::PostText || !r->body.empty();
  if (hasBody) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r->body.size()));
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, r->body.data());
  } else {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }
  if (r->kind == HttpKind::General && !r->method.empty() && !(r->method == "GET" && !hasBody) &&
      !(r->method == "POST" && hasBody)) {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, r->method.c_str());
    if (r->method == "HEAD") curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  }
}

void Work(HttpRequest* r) {
  CURL* easy = curl_easy_init();
  if (!easy) {
    r->failed = true;
    r->errorText = "HttpOpenRequest: no transfer handle\n";
    r->done.store(true);
    return;
  }
  MakeRoom(r, kInitialBuffer);
  curl_slist* headers = HeaderList(r);
  curl_easy_setopt(easy, CURLOPT_URL, r->urlText.c_str());
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, Http_Limits().stallBytesPerSecond);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, Http_Limits().stallSeconds);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  // Only the web's own schemes, also after a redirect.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, r);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, r);
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, r);
  SetMethod(easy, r);
  const CURLcode result = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  // A status that came before a failure is still the server's.
  if (result == CURLE_OK || status != 0) r->httpStatus = static_cast<int32_t>(status);
  if (result != CURLE_OK) {
    r->failed = true;
    if (r->errorText.empty())
      r->errorText = std::string("HttpSendRequest: ") + curl_easy_strerror(result) + "\n";
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(easy);
  r->done.store(true);
}

std::thread StartStdThread(void (*work)(HttpRequest*), HttpRequest* r) {
  return std::thread(work, r);
}

void Http_StartThread(HttpRequest* r) {
  r->state = r->kind == HttpKind::General && r->method != "GET" && r->method != "POST" ? kStateStarted
                                                                                       : kStateSending;
  r->started.store(true);
  try {
    r->worker = Http_WorkerStart()(Work, r);
  } catch (const std::system_error& e) {
    // No thread to run it: the request is dropped without an event, its
    // record freed by the next asynchronous stage, which owns the list.
    if (Http_ErrorPrinting()) DebugConsole->Output("HttpError:Create Http Thread: %s\n", e.what());
    r->onComplete = nullptr;
    r->onPoll = nullptr;
    r->state = kStateFinished;
    return;
  }
  ++g_running;
  Running().push_back(r);
}

void Forget(HttpRequest* r) {
  auto& running = Running();
  for (size_t i = 0; i < running.size(); ++i) {
    if (running[i] != r) continue;
    running[i] = running.back();
    running.pop_back();
    return;
  }
}

// The response headers become a map the completion hands to the script.
void MakeHeadersMap(HttpRequest* r) {
  r->headersMap = DsMap_Create();
  for (const auto& h : r->response.fields) DsMap_AddString(r->headersMap, h.first.c_str(), h.second.c_str());
}

// The request's poll, on the main thread with the request list's lock held.
void Poll(HTTP_REQ_CONTEXT* request) {
  auto* r = static_cast<HttpRequest*>(request);
  if (!r->started.load()) {
    if (g_running.load() < kMaxThreads) Http_StartThread(r);
    return;
  }
  if (r->done.load()) {
    if (r->worker.joinable()) r->worker.join();
    Forget(r);
    --g_running;
    if (!r->errorText.empty() && Http_ErrorPrinting())
      DebugConsole->Output("HttpError:%s\n", r->errorText.c_str());
    MakeHeadersMap(r);
    r->onPoll = nullptr;
    r->state = kStateFinished;
  } else if (r->headersIn.load()) {
    r->state = kStateProgress;
  }
  r->contentLength = static_cast<double>(r->announced.load());
  r->sizeDownloaded = static_cast<double>(r->receivedCount.load());
}

int32_t Launch(HttpRequest* r, const char* url, HttpCompletion completion, HttpCleanup cleanup,
               void* userData, int32_t waitingState, int64_t bodyLimit = -1) {
  GlobalInit();
  const int64_t own = Http_Limits().bodyBytes;
  r->bodyLimit = bodyLimit >= 0 && bodyLimit < own ? bodyLimit : own;
  r->urlText = url ? url : "";
  r->url = r->urlText.c_str();
  r->onComplete = completion;
  r->onCleanup = cleanup;
  r->userData = userData;
  r->onPoll = Poll;
  r->contentLength = -1;
  r->id = Async_NextRequestId();
  const int32_t id = r->id;
  {
    // Started here when a thread is free; the list's lock keeps the poll off
    // the record meanwhile.
    ScopedLock lock(Async_HttpMutex());
    if (g_running.load() < kMaxThreads) {
      Http_StartThread(r);
    } else {
      r->state = waitingState;
    }
    Async_AddRequest(r);
  }
  return id;
}

}  // namespace

void HttpHeaders_AddLine(HttpResponseHeaders* headers, const char* bytes, size_t length) {
  std::string line(bytes, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (line.compare(0, 5, "HTTP/") == 0) {
    *headers = HttpResponseHeaders{};
    return;
  }
  if (line.empty()) {
    headers->complete = true;
    return;
  }
  const size_t colon = line.find(": ");
  if (colon == std::string::npos) return;
  std::string key = line.substr(0, colon);
  for (const auto& field : headers->fields) {
    if (field.first == key) return;
  }
  if (strcasecmp(key.c_str(), "Content-Length") == 0) {
    char* end = nullptr;
    const long long value = std::strtoll(line.c_str() + colon + 2, &end, 10);
    if (end != line.c_str() + colon + 2 && value >= 0) headers->contentLength = value;
  }
  headers->fields.emplace_back(std::move(key), line.substr(colon + 2));
}

HttpRequest::~HttpRequest() {
  if (worker.joinable()) {
    abandon.store(true);
    worker.join();
  }
  if (headersMap >= 0) DsMap_DestroyIfExists(headersMap);
}

HttpLimits& Http_Limits() {
  static HttpLimits limits;
  return limits;
}

HttpWorkerStart& Http_WorkerStart() {
  static HttpWorkerStart start = StartStdThread;
  return start;
}

bool& Http_ErrorPrinting() {
  static bool printing = false;
  return printing;
}

int32_t Http_RunningThreads() {
  return g_running.load();
}

int32_t Http_Get(const char* url, HttpCompletion completion, HttpCleanup cleanup, void* userData,
                 int64_t bodyLimit) {
  auto* r = new HttpRequest();
  r->kind = HttpKind::Get;
  return Launch(r, url, completion, cleanup, userData, kStateWaitingGet, bodyLimit);
}

int32_t Http_PostString(const char* url, const char* body, HttpCompletion completion, HttpCleanup cleanup,
                        void* userData) {
  auto* r = new HttpRequest();
  r->kind = HttpKind::PostText;
  r->body = body ? body : "";
  return Launch(r, url, completion, cleanup, userData, kStateWaitingPost);
}

int32_t Http_Request(const char* url, const char* method, const char* headers, const void* body,
                     HttpCompletion completion, HttpCleanup cleanup, void* userData, int32_t bodySize,
                     bool noCookies) {
  auto* r = new HttpRequest();
  r->kind = HttpKind::General;
  r->method = method ? method : "GET";
  r->headers = headers ? headers : "";
  r->noCookies = noCookies;
  if (body) {
    const auto* bytes = static_cast<const char*>(body);
    r->body.assign(bytes, bodySize < 0 ? std::strlen(bytes) : static_cast<size_t>(bodySize));
  }
  return Launch(r, url, completion, cleanup, userData, kStateWaitingGeneral);
}

void Http_Shutdown() {
  ScopedLock lock(Async_HttpMutex());
  for (HttpRequest* r : Running()) r->abandon.store(true);
  for (HttpRequest* r : Running()) {
    if (r->worker.joinable()) r->worker.join();
  }
}
