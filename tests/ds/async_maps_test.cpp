// Asynchronous results reach scripts as real maps: a request's completion
// builds its map, the event reads it through async_load, and the map is
// gone after the event.
#include <string>
#include <vector>

#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "event_env.h"
#include "io/buffers/buffer_table.h"
#include "world/events/event_stages.h"

namespace {

using datafile::ObjectDef;

constexpr int32_t kFileEvent = 72;
constexpr int32_t kProgressEvent = 62;

class AsyncMaps : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, kFileEvent, 1);
    AddEvent(a, EV_OTHER, kProgressEvent, 1);
    Load({a});
    room_->Add(0);
    On(0, EV_OTHER, kFileEvent, [this](CInstance*) {
      int32_t index = Event_AsyncLoad();
      indices_.push_back(index);
      CDS_Map* map = DsMap_Get(index);
      RValue key("status");
      DsMapEntry* e = map ? map->Find(&key) : nullptr;
      statuses_.push_back(e ? e->value.Text() : "<none>");
    });
  }
  void TearDown() override {
    DS_FreeAll();
    EventTest::TearDown();
  }
  std::vector<int32_t> indices_;
  std::vector<std::string> statuses_;
};

TEST_F(AsyncMaps, CompletionMapIsReadThroughAsyncLoadAndDestroyedAfter) {
  auto* request = new HTTP_REQ_CONTEXT;
  request->state = 7;
  request->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t* asyncLoad) {
    *asyncLoad =
        DsMap_CreateWithValues(2, "id", 3.0, static_cast<const char*>(nullptr), "status", 0.0, "loaded");
    return kFileEvent;
  };
  Async_AddRequest(request);
  // Queued results fire in the order they were posted.
  Async_QueueEvent(DsMap_CreateWithValues(1, "status", 0.0, "first"), kFileEvent);
  Buffer_InitLocks();
  int32_t buffer = Buffer_Create(16, 1, 1);
  ASSERT_NE(Buffer_Get(buffer), nullptr);
  Async_QueueEventWithBuffer(DsMap_CreateWithValues(1, "status", 0.0, "second"), buffer, kFileEvent);
  Run_AsyncEvents();
  EXPECT_EQ(Buffer_Get(buffer), nullptr);  // gone with its event
  EXPECT_EQ(statuses_, (std::vector<std::string>{"loaded", "first", "second"}));
  for (int32_t index : indices_) EXPECT_EQ(DsMap_Get(index), nullptr);
  EXPECT_EQ(Event_AsyncLoad(), -1);
  EXPECT_EQ(Async_PendingRequestCount(), 0);
}

TEST_F(AsyncMaps, ProgressEventsGetARealMap) {
  static std::vector<std::string>* urls = nullptr;
  std::vector<std::string> seen;
  urls = &seen;
  On(0, EV_OTHER, kProgressEvent, [](CInstance*) {
    CDS_Map* map = DsMap_Get(Event_AsyncLoad());
    RValue key("url");
    DsMapEntry* e = map ? map->Find(&key) : nullptr;
    urls->push_back(e ? e->value.Text() : "<none>");
  });
  auto* request = new HTTP_REQ_CONTEXT;
  request->state = 3;
  request->url = "http://example.invalid/p";
  request->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 0; };
  Async_AddRequest(request);
  Run_AsyncEvents();
  request->state = 7;
  request->onComplete = nullptr;
  Run_AsyncEvents();
  EXPECT_EQ(seen, (std::vector<std::string>{"http://example.invalid/p"}));
  EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), 0);
  urls = nullptr;
}

}  // namespace
