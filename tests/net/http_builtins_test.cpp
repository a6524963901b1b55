// The HTTP builtins against a server on the loopback interface: each
// request answers with one event 62 whose map the event reads.
#include "net/http_builtins.h"

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "file_env.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/files/io_builtins.h"
#include "local_http_server.h"
#include "net/http_client.h"
#include "tests/core/error_env.h"
#include "world/events/event_stages.h"

namespace {

constexpr int32_t kHttpEvent = 62;

using Seen = std::map<std::string, std::string>;

class HttpBuiltins : public FileTree<EventTest> {
 protected:
  void SetUp() override {
    FileTree<EventTest>::SetUp();
    errors_ = new ErrorEnv();
    if (Code_Function_FindBuiltin("http_get") < 0) {
      IO_RegisterBuiltins();
      Http_RegisterBuiltins();
    }
    server_.Route("/text", {"X-Test: one\r\nX-Test: two\r\n", "hello"});
    server_.Route("/empty", {"", ""});
    datafile::ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, kHttpEvent, 1);
    Load({a});
    room_->Add(0);
    // Progress events (no "result") are counted apart from the completions.
    On(0, EV_OTHER, kHttpEvent, [this](CInstance*) {
      Seen s = Snapshot(Event_AsyncLoad());
      if (s.count("result")) {
        seen_.push_back(s);
      } else {
        ++progress_;
      }
    });
  }
  void TearDown() override {
    Http_Shutdown();
    Http_Limits() = HttpLimits{};
    Run_AsyncEvents();
    Buffer_FreeAll();
    DS_FreeAll();
    delete errors_;
    FileTree<EventTest>::TearDown();
  }

  // Every key of the map as text, and the response headers' X-Test.
  static Seen Snapshot(int32_t index) {
    Seen out;
    CDS_Map* map = DsMap_Get(index);
    if (!map) return out;
    map->ForEach([&out](const DsMapEntry* e) {
      char* text = RValue_ToText(&e->value);
      out[e->key.Text()] = text;
      String_Free(text);
      return true;
    });
    if (auto it = out.find("response_headers"); it != out.end()) {
      if (CDS_Map* headers = DsMap_Get(std::atoi(it->second.c_str()))) {
        RValue key("X-Test");
        if (DsMapEntry* e = headers->Find(&key)) out["X-Test"] = e->value.Text();
      }
    }
    return out;
  }
  // Runs asynchronous stages until n events came (or ten seconds passed).
  void WaitFor(size_t n, int seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (seen_.size() < n && std::chrono::steady_clock::now() < end) {
      Run_AsyncEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(seen_.size(), n);
  }
  double Num(const char* name, std::initializer_list<RValue> args) { return Call(name, args).real; }
  static std::string Id(double id) {
    char text[32];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(id));
    return text;
  }

  LocalHttpServer server_;
  std::vector<Seen> seen_;
  int32_t progress_ = 0;
  ErrorEnv* errors_ = nullptr;
};

TEST_F(HttpBuiltins, TextResultsAndUrlCheck) {
  for (const char* bad : {"ftp://127.0.0.1/x", "HTTP://127.0.0.1/x", "127.0.0.1/x", ""})
    EXPECT_EQ(Num("http_get", {RValue(bad)}), -1) << bad;
  EXPECT_EQ(Async_PendingRequestCount(), 0);
  const double first = Num("http_get", {RValue(server_.Url("/text").c_str())});
  const double second = Num("http_get", {RValue(server_.Url("/empty").c_str())});
  EXPECT_EQ(second, first + 1);
  WaitFor(2);
  std::map<std::string, Seen> byId;
  for (const Seen& s : seen_) byId[s.at("id")] = s;
  const Seen& text = byId[Id(first)];
  EXPECT_EQ(text.at("result"), "hello");
  EXPECT_EQ(text.at("url"), server_.Url("/text"));
  EXPECT_EQ(text.at("http_status"), "200");
  EXPECT_EQ(text.at("status"), "0");
  EXPECT_EQ(text.at("X-Test"), "one");  // the first of two equal header names
  const Seen& empty = byId[Id(second)];
  EXPECT_EQ(empty.at("result"), "");
  EXPECT_EQ(empty.at("status"), "-1");
}

TEST_F(HttpBuiltins, PostAndRequestSendTheirBodiesAndHeaders) {
  Num("http_post_string", {RValue(server_.Url("/echo").c_str()), RValue("a=1&b=2")});
  WaitFor(1);
  const std::string posted = seen_[0].at("result");
  EXPECT_EQ(posted.compare(0, 11, "POST /echo "), 0);
  EXPECT_NE(posted.find("Content-Type: application/x-www-form-urlencoded\r\n"), std::string::npos);
  EXPECT_NE(posted.find("User-Agent: Tessera HTTP\r\n"), std::string::npos);
  EXPECT_EQ(posted.substr(posted.size() - 7), "a=1&b=2");

  // A header map's Content-Length cuts a buffer body, in any case of the key.
  for (const char* key : {"Content-Length", "content-length"}) {
    const int32_t map = DsMap_Create();
    DsMap_AddString(map, key, "5");
    DsMap_AddString(map, "X-Mine", "yes");
    const int32_t body = Buffer_Create(10, buffer_fixed, 1);
    Buffer_WriteBytes(body, reinterpret_cast<const uint8_t*>("0123456789"), 10);
    seen_.clear();
    Num("http_request", {RValue(server_.Url("/echo").c_str()), RValue("PUT"), RValue(map), RValue(body)});
    WaitFor(1);
    const std::string sent = seen_[0].at("result");
    EXPECT_EQ(sent.compare(0, 10, "PUT /echo "), 0) << key;
    EXPECT_NE(sent.find(std::string(key) + ": 5\r\n"), std::string::npos) << sent;
    EXPECT_NE(sent.find("X-Mine: yes\r\n"), std::string::npos);
    EXPECT_EQ(sent.substr(sent.size() - 6), "\n01234") << key;
  }
}

TEST_F(HttpBuiltins, HeaderTextFromAMap) {
  int32_t length = -1;
  bool cookie = false;
  EXPECT_EQ(Http_BuildHeaderText(12345, &length, &cookie), "");
  const int32_t map = DsMap_Create();
  DsMap_AddString(map, "cookie", "k=v");
  DsMap_AddReal(map, "Content-Length", 7);
  length = 20;
  const std::string text = Http_BuildHeaderText(map, &length, &cookie);
  EXPECT_TRUE(cookie);
  EXPECT_EQ(length, 7);
  EXPECT_NE(text.find("cookie: k=v\r\n"), std::string::npos);
  EXPECT_NE(text.find("Content-Length: 7\r\n"), std::string::npos);
}

TEST(HttpHeaders, LinesBecomeFieldsFirstOfANameKept) {
  HttpResponseHeaders h;
  for (const char* line : {"HTTP/1.1 301 Moved\r\n", "Location: /b\r\n", "\r\n", "HTTP/1.1 200 OK\r\n",
                           "Content-Length: 12\r\n", "Status-less line\r\n", "A: 1\r\n", "A: 2\r\n"}) {
    HttpHeaders_AddLine(&h, line, std::strlen(line));
  }
  EXPECT_FALSE(h.complete);
  HttpHeaders_AddLine(&h, "\r\n", 2);
  EXPECT_TRUE(h.complete);
  EXPECT_EQ(h.contentLength, 12);
  using Fields = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(h.fields, (Fields{{"Content-Length", "12"}, {"A", "1"}}));
}

TEST_F(HttpBuiltins, ResponseIntoAnEmptyBuffer) {
  const int32_t target = Buffer_Create(2, buffer_grow, 1);
  const double id =
      Num("http_request", {RValue(server_.Url("/text").c_str()), RValue("GET"), RValue(-1), RValue(target)});
  EXPECT_GE(id, 0);
  EXPECT_EQ(Buffer_Get(target)->asyncRefCount, 1);
  WaitFor(1);
  const Seen& s = seen_[0];
  EXPECT_EQ(s.at("id"), Id(id));
  EXPECT_EQ(s.at("contentLength"), "5");
  EXPECT_EQ(s.at("sizeDownloaded"), "5");
  EXPECT_EQ(s.at("result"), "5");  // the position after the copy
  EXPECT_EQ(s.at("status"), "0");
  IBuffer* b = Buffer_Get(target);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b->data), 5), "hello");
  EXPECT_EQ(b->asyncRefCount, 0);
}

TEST_F(HttpBuiltins, FileResultGoesIntoTheSaveAreaMakingItsFolders) {
  Num("http_get_file", {RValue(server_.Url("/text").c_str()), RValue("downloads\\new\\t.txt")});
  WaitFor(1);
  EXPECT_EQ(seen_[0].at("result"), save_ + "downloads/new/t.txt");
  EXPECT_EQ(seen_[0].at("status"), "0");
  std::ifstream in(save_ + "downloads/new/t.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "hello");
  // Outside the save area nothing is written and the status says so.
  seen_.clear();
  Num("http_get_file", {RValue(server_.Url("/text").c_str()), RValue((top_ + "/outside/t.txt").c_str())});
  WaitFor(1);
  EXPECT_EQ(seen_[0].at("status"), "-1");
  EXPECT_FALSE(fs::exists(top_ + "/outside/t.txt"));
}

TEST_F(HttpBuiltins, AtMostEightWorkersTheRestWait) {
  for (int i = 0; i < 9; ++i) Num("http_get", {RValue(server_.Url("/text").c_str())});
  EXPECT_EQ(Http_RunningThreads(), 8);
  WaitFor(9);
  for (const Seen& s : seen_) EXPECT_EQ(s.at("result"), "hello");
  EXPECT_EQ(Http_RunningThreads(), 0);
}

// A system out of threads: the request is reported and dropped, no event
// fires, nothing is left running, and later requests start as before.
TEST_F(HttpBuiltins, ARequestWithoutAThreadIsReportedAndDropped) {
  Clear();
  const HttpWorkerStart normal = Http_WorkerStart();
  Http_WorkerStart() = [](void (*)(HttpRequest*), HttpRequest*) -> std::thread {
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
  };
  Num("http_get", {RValue(server_.Url("/text").c_str())});
  Http_WorkerStart() = normal;
  EXPECT_NE(Shown().find("HttpError:Create Http Thread: "), std::string::npos);
  EXPECT_EQ(Http_RunningThreads(), 0);
  Run_AsyncEvents();
  EXPECT_TRUE(seen_.empty());
  EXPECT_EQ(Async_FirstRequest(), nullptr);
  Num("http_get", {RValue(server_.Url("/text").c_str())});
  WaitFor(1);
  EXPECT_EQ(seen_[0].at("result"), "hello");
}

TEST_F(HttpBuiltins, FailedConnectionStillCompletes) {
  Clear();
  Num("http_get", {RValue("http://127.0.0.1:1/nothing")});
  WaitFor(1);
  EXPECT_EQ(seen_[0].at("status"), "-1");
  EXPECT_NE(Shown().find("HttpError:HttpSendRequest: "), std::string::npos);
  EXPECT_EQ(Http_RunningThreads(), 0);
}

// Servers that never end, never answer, trickle or cut their answer short
// each end in a failed request (status -1) within the stall time, whatever
// the HTTP status said; the body held never passes the bound.
TEST_F(HttpBuiltins, MisbehavingServersEndInFailure) {
  using Mode = LocalHttpServer::Mode;
  Http_Limits().bodyBytes = 1 << 20;
  Http_Limits().stallBytesPerSecond = 1000;
  Http_Limits().stallSeconds = 1;
  server_.Route("/endless", {"", "", Mode::Endless});
  server_.Route("/huge", {"", "", Mode::Whole, int64_t{10} << 30});
  server_.Route("/hang", {"", "", Mode::Hanging});
  server_.Route("/trickle", {"", std::string(100, 't'), Mode::Trickling});
  server_.Route("/short", {"", "only ten b", Mode::Whole, 1000});
  const struct {
    const char* path;
    const char* error;  // part of the printed error
  } cases[] = {
      {"/endless", "larger than 1048576 bytes"},
      {"/huge", "larger than 1048576 bytes"},
      {"/hang", "HttpSendRequest: "},
      {"/trickle", "HttpSendRequest: "},
      {"/short", "HttpSendRequest: "},
  };
  for (const auto& c : cases) {
    seen_.clear();
    Clear();
    const auto start = std::chrono::steady_clock::now();
    Num("http_get", {RValue(server_.Url(c.path).c_str())});
    WaitFor(1);
    EXPECT_EQ(seen_[0].at("status"), "-1") << c.path;
    EXPECT_LE(seen_[0].at("result").size(), size_t{1} << 20) << c.path;
    EXPECT_NE(Shown().find(c.error), std::string::npos) << c.path << ": " << Shown();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(8)) << c.path;
  }
}

// A body without end grows toward its bound and no further: the block it
// is kept in never holds more than the bound (doubling from 2 MiB would
// have made it 4 MiB for a bound of 3 MiB).
size_t g_heldCapacity = 0;
int32_t CompleteNotingTheBlock(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad) {
  g_heldCapacity = static_cast<HttpRequest*>(request)->data.capacity();
  return HttpComplete_Text(request, userData, asyncLoad);
}

TEST_F(HttpBuiltins, ABodyGrowsTowardItsBoundWithoutPassingIt) {
  const int64_t bound = (int64_t{3} << 20) + 5;
  Http_Limits().bodyBytes = bound;
  server_.Route("/endless", {"", "", LocalHttpServer::Mode::Endless});
  server_.Route("/under", {"", std::string(static_cast<size_t>(bound - 100), 'u')});
  for (const char* path : {"/endless", "/under"}) {
    SCOPED_TRACE(path);
    seen_.clear();
    g_heldCapacity = 0;
    Http_Get(server_.Url(path).c_str(), CompleteNotingTheBlock, nullptr, nullptr);
    WaitFor(1);
    EXPECT_EQ(seen_[0].at("status"), std::string(path) == "/under" ? "0" : "-1");
    EXPECT_GT(g_heldCapacity, size_t{2} << 20);
    EXPECT_LE(g_heldCapacity, static_cast<size_t>(bound));
  }
}

// Hanging servers give every worker back: nine requests to one that never
// answers all end, the ninth once a worker was freed.
TEST_F(HttpBuiltins, HangingServersDoNotHoldThePool) {
  Http_Limits().stallSeconds = 1;
  server_.Route("/hang", {"", "", LocalHttpServer::Mode::Hanging});
  for (int i = 0; i < 9; ++i) Num("http_get", {RValue(server_.Url("/hang").c_str())});
  EXPECT_EQ(Http_RunningThreads(), 8);
  WaitFor(9);
  for (const Seen& s : seen_) EXPECT_EQ(s.at("status"), "-1");
  EXPECT_EQ(Http_RunningThreads(), 0);
}

// A download cut short touches neither the file nor the buffer it was for.
TEST_F(HttpBuiltins, ACutShortDownloadWritesNothing) {
  server_.Route("/short", {"", "only ten b", LocalHttpServer::Mode::Whole, 1000});
  std::ofstream(save_ + "kept.txt") << "the old file";
  Num("http_get_file", {RValue(server_.Url("/short").c_str()), RValue("kept.txt")});
  const int32_t target = Buffer_Create(4, buffer_grow, 1);
  Num("http_request", {RValue(server_.Url("/short").c_str()), RValue("GET"), RValue(-1), RValue(target)});
  WaitFor(2);
  for (const Seen& s : seen_) EXPECT_EQ(s.at("status"), "-1");
  std::ifstream in(save_ + "kept.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the old file");
  EXPECT_EQ(Buffer_Get(target)->usedSize, 0);
  EXPECT_EQ(Buffer_Get(target)->asyncRefCount, 0);
}

// A file download may not outgrow the space left where it is to be written.
TEST_F(HttpBuiltins, AFileDownloadIsBoundByTheFreeSpace) {
  server_.Route("/big", {"", std::string(5000, 'b')});
  LoadSave_FreeSpaceOverride() = 4000;
  Clear();
  Num("http_get_file", {RValue(server_.Url("/big").c_str()), RValue("big.bin")});
  WaitFor(1);
  LoadSave_FreeSpaceOverride() = -1;
  EXPECT_EQ(seen_[0].at("status"), "-1");
  EXPECT_FALSE(fs::exists(save_ + "big.bin"));
  EXPECT_NE(Shown().find("larger than 4000 bytes"), std::string::npos) << Shown();
}

}  // namespace
