// Outside room, intersect boundary, view events and the asynchronous stage.
#include <map>
#include <string>

#include "core/objects/method_value.h"
#include "core/values/conversions.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "event_env.h"
#include "support/unhandled_errors.h"
#include "world/events/async_requests.h"
#include "world/events/event_stages.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"
#include "world/variables/global_variables.h"

namespace {

using datafile::ObjectDef;

class OtherEvents : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, EV_OTHER_OUTSIDE, 1);
    AddEvent(a, EV_OTHER, EV_OTHER_BOUNDARY, 2);
    AddEvent(a, EV_OTHER, EV_OTHER_OUTSIDE_VIEW0, 3);
    AddEvent(a, EV_OTHER, EV_OTHER_BOUNDARY_VIEW0, 4);
    Load({a});
    TestSpriteInfo(0, SpriteInfo{1, 0, 0, 8, 8, 0, 0});
  }
  // An instance with a sprite whose box is given directly.
  CInstance* Boxed(float left, float top, float right, float bottom) {
    CInstance* i = room_->Add(0, left, top);
    i->sprite_index = 0;
    i->bbox_left = left;
    i->bbox_top = top;
    i->bbox_right = right;
    i->bbox_bottom = bottom;
    i->instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    return i;
  }
};

TEST_F(OtherEvents, OutsideRoomFiresOnceUntilTheInstanceReturns) {
  CInstance* i = room_->Add(0, 640, 10);  // x = room width is inside
  Run_OtherEvents();
  EXPECT_TRUE(IdsOf(EV_OTHER, EV_OTHER_OUTSIDE).empty());
  i->x = 640.5f;
  Run_OtherEvents();
  Run_OtherEvents();
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_OUTSIDE).size(), 1u);
  i->x = 10;
  Run_OtherEvents();
  i->x = -1;
  Run_OtherEvents();
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_OUTSIDE).size(), 2u);
}

TEST_F(OtherEvents, BoundaryFiresEveryFrameWhileTheBoxCrossesAnEdge) {
  CInstance* touching = Boxed(0, 10, 8, 18);
  CInstance* crossing = Boxed(-1, 10, 7, 18);
  Run_OtherEvents();
  Run_OtherEvents();
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_BOUNDARY), (std::vector<int32_t>{crossing->id, crossing->id}));
  (void)touching;
}

TEST_F(OtherEvents, LegacyViewsTreatTinyAndNegativeAnglesAsUnrotated) {
  Runner_Globals().majorVersion = 1;
  room_->display.viewsEnabled = true;
  RoomView& v = room_->display.views[0];
  v.visible = true;
  v.xview = 0;
  v.yview = 0;
  v.wview = 100;
  v.hview = 100;
  CInstance* inside = Boxed(10, 10, 20, 20);
  CInstance* edge = Boxed(95, 10, 105, 20);
  CInstance* outside = Boxed(200, 10, 210, 20);
  for (float angle : {0.00005f, -10.0f}) {
    Log().clear();
    v.angle = angle;
    Run_OtherEvents();
    EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_OUTSIDE_VIEW0), std::vector<int32_t>{outside->id}) << angle;
    EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_BOUNDARY_VIEW0), std::vector<int32_t>{edge->id}) << angle;
  }
  // Rotated by 45 degrees the view's corner regions lie outside it.
  Log().clear();
  v.angle = 45;
  CInstance* corner = Boxed(1, 1, 3, 3);
  Run_OtherEvents();
  auto outsideIds = IdsOf(EV_OTHER, EV_OTHER_OUTSIDE_VIEW0);
  EXPECT_NE(std::find(outsideIds.begin(), outsideIds.end(), corner->id), outsideIds.end());
  EXPECT_EQ(std::find(outsideIds.begin(), outsideIds.end(), inside->id), outsideIds.end());
}

TEST_F(OtherEvents, ViewsWithCamerasUseTheInverseViewProjection) {
  // A camera over x 0..200 and y 0..100: its inverse view-projection maps
  // clip space -1..1 onto that rectangle.
  CCamera* camera = Camera_Manager().CreateCamera();
  ASSERT_NE(camera, nullptr);
  camera->viewWidth = 200;
  camera->viewHeight = 100;
  camera->BuildOrthoView(100, 50);
  room_->display.viewsEnabled = true;
  room_->display.views[0].visible = true;
  room_->display.views[0].cameraId = camera->GetID();
  CInstance* in = room_->Add(0, 150, 50);
  CInstance* out = room_->Add(0, 250, 50);
  Run_OtherEvents();
  EXPECT_EQ(IdsOf(EV_OTHER, EV_OTHER_OUTSIDE_VIEW0), std::vector<int32_t>{out->id});
  (void)in;
  Camera_Manager().RemoveCamera(camera->GetID());
}

// Queued calls run oldest first in the asynchronous stage, with the global
// object as self, and the queue is empty afterwards.
std::vector<double>* g_calls = nullptr;
RValue& Record(CInstance*, CInstance*, RValue& result, int argc, RValue** args) {
  g_calls->push_back(argc > 0 ? args[0]->real : -1);
  return result;
}

TEST_F(OtherEvents, QueuedMethodCallsRunOldestFirstOnce) {
  std::vector<double> calls;
  g_calls = &calls;
  RValue method;
  Method_CreateValue(&method, Record, nullptr);
  RValue two(2.0);
  QueueMethodCall(&method, nullptr);
  QueueMethodCall(&method, &two);
  Run_AsyncEvents();
  Run_AsyncEvents();
  EXPECT_EQ(calls, (std::vector<double>{0, 2}));
  g_calls = nullptr;
}

TEST_F(OtherEvents, AsyncEventsSkipReservedNumbers) {
  ObjectDef a = Obj("a");
  for (int32_t n : {62, 65, 77, 80}) AddEvent(a, EV_OTHER, n, 1);
  Load({a});
  room_->Add(0);
  for (int32_t n : {59, 62, 65, 77, 80, 81}) Run_AsyncEvent(n);
  std::vector<int32_t> numbers;
  for (const EventRun& r : Log()) numbers.push_back(r.number);
  EXPECT_EQ(numbers, (std::vector<int32_t>{62, 80}));
}

}  // namespace

namespace {

RValue& Throwing(CInstance*, CInstance*, RValue& result, int, RValue**) {
  Error_Report("queued call failed");
  return result;
}

TEST_F(OtherEvents, ErrorsLeavingAStageGoToTheHandlerAndThePassGoesOn) {
  RValue method;
  Method_CreateValue(&method, Throwing, nullptr);
  QueueMethodCall(&method, nullptr);
  UnhandledErrors handled;
  room_->Add(0);
  Run_UpdatePass();
  EXPECT_EQ(handled.Count(), 1);
  Run_UpdatePass();  // the failed call was not kept
  EXPECT_EQ(handled.Count(), 1);
}

}  // namespace

namespace {

// A map's entries as texts (numbers as whole numbers).
std::map<std::string, std::string> Entries(int32_t index) {
  std::map<std::string, std::string> out;
  CDS_Map* map = DsMap_Get(index);
  for (DsMapEntry* e = map ? map->FindFirst() : nullptr; e; e = map->FindNext(&e->key)) {
    out[e->key.Text()] = e->value.Kind() == VALUE_STRING
                             ? std::string(e->value.Text())
                             : std::to_string(static_cast<int>(RValue_AsReal(&e->value)));
  }
  return out;
}

class AsyncRequests : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    ObjectDef a = Obj("a");
    AddEvent(a, EV_OTHER, 62, 1);
    AddEvent(a, EV_OTHER, 70, 1);
    Load({a});
    room_->Add(0);
    for (int32_t n : {62, 70})
      On(0, EV_OTHER, n, [this, n](CInstance*) {
        seen_.push_back(Event_AsyncLoad());
        if (Event_AsyncLoad() >= 0) snapshot_[n] = Entries(Event_AsyncLoad());
      });
  }
  void TearDown() override {
    DS_FreeAll();
    EventTest::TearDown();
  }
  std::map<int32_t, std::map<std::string, std::string>> snapshot_;  // by event number
  std::vector<int32_t> seen_;
};

TEST_F(AsyncRequests, ProgressKeepsTheRequestAndFinishedOnesAreFreed) {
  static int cleaned = 0;
  cleaned = 0;
  auto* progress = new HTTP_REQ_CONTEXT;
  progress->state = 3;
  progress->id = 4;
  progress->url = "http://example.invalid/a";
  progress->contentLength = 100;
  progress->sizeDownloaded = 40;
  progress->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t*) { return 0; };
  auto* quiet = new HTTP_REQ_CONTEXT;  // completes with a number below 60: no event
  quiet->state = 7;
  quiet->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t* asyncLoad) {
    *asyncLoad = DsMap_CreateWithValues(1, "result", 0.0, "x");
    return 12;
  };
  quiet->onCleanup = [](HTTP_REQ_CONTEXT*) { ++cleaned; };
  auto* done = new HTTP_REQ_CONTEXT;
  done->state = 7;
  done->onComplete = [](HTTP_REQ_CONTEXT*, void*, int32_t* asyncLoad) {
    *asyncLoad = DsMap_CreateWithValues(1, "result", 0.0, "ok");
    return 70;
  };
  done->onCleanup = [](HTTP_REQ_CONTEXT*) { ++cleaned; };
  auto* disabled = new HTTP_REQ_CONTEXT;
  disabled->enabled = 0;
  disabled->state = 7;
  for (HTTP_REQ_CONTEXT* r : {progress, quiet, done, disabled}) Async_AddRequest(r);
  Run_AsyncEvents();
  // The walk starts again from the head after each finished request, so
  // the request in progress reports before and after each of the two.
  EXPECT_EQ(IdsOf(EV_OTHER, 62).size(), 3u);
  EXPECT_EQ(IdsOf(EV_OTHER, 70).size(), 1u);
  EXPECT_EQ(snapshot_[70]["result"], "ok");
  EXPECT_EQ(snapshot_[62]["url"], "http://example.invalid/a");
  EXPECT_EQ(snapshot_[62]["sizeDownloaded"], "40");
  EXPECT_EQ(cleaned, 2);
  EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), 0);  // every map was destroyed, the quiet one's too
  EXPECT_EQ(Event_AsyncLoad(), -1);
  EXPECT_EQ(Async_PendingRequestCount(), 2);  // progress and disabled stay
  Run_AsyncEvents();
  EXPECT_EQ(IdsOf(EV_OTHER, 62).size(), 4u);
  // Finish the two left so that nothing outlives the test.
  progress->state = 7;
  progress->onComplete = nullptr;
  disabled->enabled = 1;
  Run_AsyncEvents();
  EXPECT_EQ(Async_PendingRequestCount(), 0);
}

}  // namespace
