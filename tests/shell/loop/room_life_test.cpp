// Room changes and the game's life on real running rooms: the event order at
// run start, at a switch, at restart and at game end; persistent instances
// and persistent rooms; the update pass's stop on a room change; the draw
// stage with draw events off; the freeze option; the image animation.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "core/memory/memory_trace.h"
#include "debug/debugger_link.h"
#include "event_env.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/input_recorder.h"
#include "input/io_state.h"
#include "platform/gpu/device.h"
#include "platform/paths.h"
#include "shell/data/game_header.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/runner.h"
#include "world/instance_ids.h"
#include "world/rooms/room_draw.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kA = 0, kP = 1;  // a plain object, a persistent one
constexpr int32_t kAnimationEnd = 7;

std::string Name(const EventRun& r) {
  static const std::vector<std::pair<std::pair<int32_t, int32_t>, const char*>> names = {
      {{EV_PRECREATE, 0}, "precreate"},
      {{EV_CREATE, 0}, "create"},
      {{EV_OTHER, EV_OTHER_GAME_START}, "gamestart"},
      {{EV_OTHER, EV_OTHER_ROOM_START}, "roomstart"},
      {{EV_OTHER, EV_OTHER_ROOM_END}, "roomend"},
      {{EV_OTHER, EV_OTHER_GAME_END}, "gameend"},
      {{EV_CLEANUP, 0}, "cleanup"},
      {{EV_STEP, EV_STEP_BEGIN}, "beginstep"},
      {{EV_STEP, EV_STEP_NORMAL}, "step"},
      {{EV_STEP, EV_STEP_END}, "endstep"},
      {{EV_OTHER, kAnimationEnd}, "animationend"}};
  for (const auto& [key, name] : names)
    if (key.first == r.type && key.second == r.number) return name;
  return "?";
}

// The renderer on the no-op back end: the draw stage draws the room, with
// nothing to show.
class NoopRenderer {
 public:
  NoopRenderer() {
    GR_D3D_SetBackend(gpu::Backend::kNoop);
    EXPECT_TRUE(GR_D3D_Init(nullptr, 32, 32, 0));
  }
  ~NoopRenderer() {
    GR_D3D_Finish();
    GR_D3D_SetBackend(gpu::Backend::kOpenGL);
    g_Display = DisplayState{};
  }
  NoopRenderer(const NoopRenderer&) = delete;
  NoopRenderer& operator=(const NoopRenderer&) = delete;
};

class RoomLifeTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    room_->SetRunning(false);
    Runner_Globals().majorVersion = 2;
    datafile::ObjectDef a = Obj("a"), p = Obj("p");
    p.persistent = true;
    for (datafile::ObjectDef* o : {&a, &p}) {
      for (int32_t n : {0}) {
        AddEvent(*o, EV_PRECREATE, n, 0);
        AddEvent(*o, EV_CREATE, n, 0);
        AddEvent(*o, EV_CLEANUP, n, 0);
      }
      for (int32_t n : {EV_STEP_NORMAL, EV_STEP_BEGIN, EV_STEP_END}) AddEvent(*o, EV_STEP, n, 0);
      for (int32_t n :
           {EV_OTHER_GAME_START, EV_OTHER_GAME_END, EV_OTHER_ROOM_START, EV_OTHER_ROOM_END, kAnimationEnd})
        AddEvent(*o, EV_OTHER, n, 0);
    }
    Load({a, p});
    Runner_Running() = true;
  }

  void TearDown() override {
    Run_GameEnd();
    Run_FreePersistentInstances();
    Run_DrawEventsEnabled() = true;
    Run_FreezeWhenInactive() = false;
    EventTest::TearDown();
  }

  int32_t Record(int32_t room, int32_t object) { return Room_Get(room)->AddInstanceRecord(8, 8, object); }

  // The log as "event id" texts, and emptied.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    for (const EventRun& r : Log()) out.push_back(Name(r) + " " + std::to_string(r.instanceId));
    Log().clear();
    return out;
  }

  static std::vector<int32_t> ActiveIds() {
    std::vector<int32_t> ids;
    for (CInstance* i = Room_GetCurrent()->active.head; i; i = i->roomNext) ids.push_back(i->id);
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  void Goto(int32_t room) {
    Runner_Globals().Run_PendingRoom = room;
    EXPECT_FALSE(Run_ProcessRoomChange());
  }
};

using Texts = std::vector<std::string>;

TEST_F(RoomLifeTest, RunStartPerformsCreationThenGameStartThenRoomStart) {
  int32_t a1 = Record(0, kA), a2 = Record(0, kA);
  Run_BeginGame();
  std::string s1 = std::to_string(a1), s2 = std::to_string(a2);
  Texts log = Take();
  ASSERT_EQ(log.size(), 8u) << ::testing::PrintToString(log);
  EXPECT_EQ(Texts(log.begin(), log.begin() + 4),
            (Texts{"precreate " + s1, "create " + s1, "precreate " + s2, "create " + s2}));
  for (size_t k = 4; k < 6; ++k) EXPECT_EQ(log[k].rfind("gamestart", 0), 0u) << log[k];
  for (size_t k = 6; k < 8; ++k) EXPECT_EQ(log[k].rfind("roomstart", 0), 0u) << log[k];
  EXPECT_EQ(Runner_Globals().currentRoom, 0);
}

TEST_F(RoomLifeTest, SwitchEndsTheRoomThenStartsTheNextWithoutGameStart) {
  int32_t a = Record(0, kA), b = Record(1, kA);
  Run_BeginGame();
  Take();
  Goto(1);
  std::string sa = std::to_string(a), sb = std::to_string(b);
  // The room that ends is destroyed: its instances get Clean Up.
  EXPECT_EQ(Take(),
            (Texts{"roomend " + sa, "cleanup " + sa, "precreate " + sb, "create " + sb, "roomstart " + sb}));
  EXPECT_EQ(Runner_Globals().currentRoom, 1);
  EXPECT_EQ(Instance_Find(a), nullptr);
}

TEST_F(RoomLifeTest, ARoomChangeAskedForInRoomEndIsDropped) {
  Record(0, kA);
  Run_BeginGame();
  On(kA, EV_OTHER, EV_OTHER_ROOM_END, [](CInstance*) { Runner_Globals().Run_PendingRoom = 2; });
  Goto(1);
  EXPECT_EQ(Runner_Globals().currentRoom, 1);
  EXPECT_EQ(Runner_Globals().Run_PendingRoom, ROOM_PENDING_NONE);
}

TEST_F(RoomLifeTest, RoomGotoInTheFirstRoomsCreateStartsTheTargetBeforeAnyFrame) {
  int32_t a = Record(0, kA), b = Record(1, kA);
  On(kA, EV_CREATE, 0, [a](CInstance* self) {
    if (self->id == a) Runner_Globals().Run_PendingRoom = 1;
  });
  Run_BeginGame();
  std::string sa = std::to_string(a), sb = std::to_string(b);
  // No Game Start and no Room Start in the first room; its Room End runs.
  EXPECT_EQ(Take(), (Texts{"precreate " + sa, "create " + sa, "roomend " + sa, "cleanup " + sa,
                           "precreate " + sb, "create " + sb, "roomstart " + sb}));
  EXPECT_EQ(Runner_Globals().currentRoom, 1);
}

// Where a persistent instance lands: on the next room's layer of its layer's
// name, on a new layer of that name, or (automatic layer) on one of its depth.
TEST_F(RoomLifeTest, PersistentInstancesTravelByLayerName) {
  struct Case {
    const char* name;
    bool onNamedLayer;
    bool nextHasLayer;
  };
  for (const Case& c : {Case{"layer kept", true, true}, Case{"layer made anew", true, false},
                        Case{"automatic layer", false, false}}) {
    SCOPED_TRACE(c.name);
    for (int32_t r : {0, 1}) Room_Get(r)->ClearInstanceRecords();
    CLayer* top = Room_Get(0)->FindLayerByName("Top");
    if (!top) Room_Get(0)->CreateLayer(-50, "Top");
    CLayer* there = Room_Get(1)->FindLayerByName("Top");
    if (c.nextHasLayer && !there) Room_Get(1)->CreateLayer(-70, "Top");
    if (!c.nextHasLayer && there) Room_Get(1)->DestroyLayer(there->id);
    int32_t p = Record(0, kP);
    Run_BeginGame();
    CRoom* room = Room_GetCurrent();
    CInstance* i = Instance_Find(p);
    ASSERT_NE(i, nullptr);
    if (c.onNamedLayer) {
      room->RemoveInstanceFromLayer(i);
      room->AddInstanceToLayer(room->FindLayerByName("Top"), i);
    }
    float depth = i->depth;
    Take();
    Goto(1);
    EXPECT_EQ(Instance_Find(p), i);
    EXPECT_EQ(Take(), (Texts{"roomend " + std::to_string(p), "roomstart " + std::to_string(p)}));
    CLayer* landed = Room_GetCurrent()->FindLayerByID(i->layer);
    ASSERT_NE(landed, nullptr);
    if (c.onNamedLayer) {
      EXPECT_STREQ(landed->name, "Top");
      EXPECT_EQ(i->depth, c.nextHasLayer ? -70.0f : depth);
      EXPECT_EQ(landed->depth, static_cast<int32_t>(i->depth));
    } else {
      EXPECT_TRUE(landed->automatic);
      EXPECT_EQ(landed->depth, static_cast<int32_t>(depth));
    }
    Run_GameEnd();
    Run_FreePersistentInstances();
  }
}

TEST_F(RoomLifeTest, ReturningToAPersistentRoomKeepsItsInstancesAndRunsOnlyRoomStart) {
  Room_Get(0)->settings.persistent = true;
  int32_t a = Record(0, kA);
  Record(1, kA);
  Run_BeginGame();
  CInstance* kept = Instance_Find(a);
  Goto(1);
  EXPECT_EQ(Instance_Find(a), nullptr);
  Take();
  Goto(0);
  EXPECT_EQ(Instance_Find(a), kept);
  Texts log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "create " + std::to_string(a)), 0);
  EXPECT_EQ(log.back(), "roomstart " + std::to_string(a));
  EXPECT_EQ(ActiveIds(), std::vector<int32_t>{a});
}

TEST_F(RoomLifeTest, ACarriedInstanceBackInItsRoomSkipsItsRecord) {
  int32_t p = Record(0, kP);
  Run_BeginGame();
  Goto(1);
  Take();
  Goto(0);
  Texts log = Take();
  EXPECT_EQ(std::count(log.begin(), log.end(), "create " + std::to_string(p)), 0)
      << ::testing::PrintToString(log);
  EXPECT_EQ(ActiveIds(), std::vector<int32_t>{p});
}

// A carried instance whose id the returning persistent room still holds:
// the room's instance takes its state and the carried one is freed (the
// sanitizer's leak check sees it go).
TEST_F(RoomLifeTest, ARoomInstanceOfTheCarriedIdTakesItsStateAndTheCarriedOneIsFreed) {
  Room_Get(1)->settings.persistent = true;
  int32_t x = Record(1, kA);
  Record(0, kA);
  Runner_Globals().Run_PendingRoom = 1;
  Run_BeginGame();
  CInstance* own = Instance_Find(x);
  ASSERT_NE(own, nullptr);
  Goto(0);
  CInstance* p = Room_GetCurrent()->CreateInstance(40, 50, kP);
  p->UnregisterID();
  p->id = x;
  p->RegisterID();
  Goto(1);
  EXPECT_EQ(Instance_Find(x), own);
  EXPECT_EQ(own->object_index, kP);
  EXPECT_EQ(own->x, 40);
  std::vector<int32_t> ids = ActiveIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), x), 1);
  EXPECT_EQ(Run_PersistentCount(), 0);
}

// Room switches are told to the debugger's status packets, naming both
// rooms, only for games whose header leaves the debugger on; processing a
// restart tells nothing (the restart request told it already).
TEST_F(RoomLifeTest, SwitchesAreNotesForTheDebuggerAndRestartsAddNone) {
  const GameHeader saved = Game_Header();
  Game_Header().majorVersion = 2;
  Run_BeginGame();
  Debug_TakeMessages(nullptr);
  for (const uint8_t disabled : {uint8_t{1}, uint8_t{0}}) {
    Game_Header().debuggerDisabled = disabled;
    const std::string from = Room_GetName(Runner_Globals().currentRoom);
    Goto(1);
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_RESTART;
    EXPECT_FALSE(Run_ProcessRoomChange());
    const std::vector<DebugMessage> notes = Debug_TakeMessages(nullptr);
    if (disabled) {
      EXPECT_TRUE(notes.empty());
      continue;
    }
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].category, 2);
    std::string expected = "Room switch from ";
    expected.append(from).append(" to ").append(Room_GetName(1));
    EXPECT_EQ(notes[0].text, expected);
  }
  Game_Header() = saved;
}

// While the game still waits for the debugger to connect, the game's start
// leaves the rooms alone: no room starts and a pending end stays pending.
// Once a poll finds the game resumed the wait is over and the first room
// starts as ever.
TEST_F(RoomLifeTest, NoRoomStartsWhileTheGameWaitsForTheDebugger) {
  const int32_t a = Record(0, kA);
  ASSERT_TRUE(Debug_StartServer(0, "127.0.0.1", 0, false, true));
  struct Shutdown {
    ~Shutdown() { Debug_Shutdown(); }
  } shutdown;
  for (const int32_t pending : {ROOM_PENDING_NONE, ROOM_PENDING_RESTART, ROOM_PENDING_END_GAME, 1}) {
    SCOPED_TRACE(pending);
    Runner_Globals().Run_PendingRoom = pending;
    Run_BeginGame();
    EXPECT_EQ(Room_GetCurrent(), nullptr);
    EXPECT_EQ(Take(), Texts{});
    EXPECT_TRUE(Runner_Running());
    EXPECT_EQ(Runner_Globals().Run_PendingRoom, pending);
  }
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
  Debug_SetPaused(false);
  Debug_Update();
  Run_BeginGame();
  EXPECT_EQ(Runner_Globals().currentRoom, 0);
  const Texts log = Take();
  EXPECT_NE(std::find(log.begin(), log.end(), "create " + std::to_string(a)), log.end());
}

// A memory trace, while one is being written, marks every room switch.
TEST_F(RoomLifeTest, SwitchesAreMarkedInTheMemoryTrace) {
  const std::string path =
      platform::Platform_GetTempDirectory() + "kk_room_switch_trace_" + std::to_string(getpid()) + ".bin";
  std::filesystem::remove(path);
  Run_BeginGame();
  {
    MemoryTraceFile writer(path.c_str(), 0);
    MemoryManager_SetTraceWriter(&writer);
    Goto(1);
    MemoryManager_SetTraceWriter(nullptr);
  }
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string text = std::string("SwitchRoom to ") + Room_GetName(1);
  std::string record = "EVNT";
  for (int i = 0; i < 4; ++i) record += static_cast<char>((text.size() >> (8 * i)) & 0xFF);
  EXPECT_NE(bytes.find(record + text), std::string::npos);
  std::filesystem::remove(path);
}

TEST_F(RoomLifeTest, RestartRunsGameEndAndCleanUpThenGameStartWithoutTheCarriedInstances) {
  int32_t a = Record(0, kA), p = Record(0, kP);
  Run_BeginGame();
  Take();
  GR_Window_SetCursor(-1);
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_RESTART;
  EXPECT_FALSE(Run_ProcessRoomChange());
  EXPECT_TRUE(Runner_Running());
  // The game's end puts the window's cursor back to the default one.
  EXPECT_EQ(GR_Window_GetCursor(), 0);
  Texts log = Take();
  auto at = [&](const std::string& t) { return std::find(log.begin(), log.end(), t) - log.begin(); };
  std::string sa = std::to_string(a), sp = std::to_string(p);
  EXPECT_LT(at("roomend " + sa), at("gameend " + sa));
  EXPECT_LT(at("gameend " + sp), at("cleanup " + sp));
  EXPECT_LT(at("cleanup " + sp), at("create " + sp));
  EXPECT_LT(at("create " + sp), at("gamestart " + sp));
  EXPECT_EQ(Run_PersistentCount(), 0);
  // The restarted room made its instances anew; nothing came over.
  EXPECT_EQ(ActiveIds().size(), 2u);
}

TEST_F(RoomLifeTest, GameEndStopsTheLoopAndTheEndRunsRoomEndThenGameEnd) {
  int32_t a = Record(0, kA);
  Run_BeginGame();
  Take();
  Runner_Globals().Run_PendingRoom = ROOM_PENDING_END_GAME;
  EXPECT_TRUE(Run_ProcessRoomChange());
  EXPECT_FALSE(Runner_Running());
  Run_GameEnd();
  std::string sa = std::to_string(a);
  EXPECT_EQ(Take(), (Texts{"roomend " + sa, "gameend " + sa, "cleanup " + sa}));
  EXPECT_EQ(Room_GetCurrent(), nullptr);
}

TEST_F(RoomLifeTest, AChangeInAStageEndsThePassWithoutDrawOrCollectorStep) {
  int32_t a = Record(0, kA);
  Run_BeginGame();
  Take();
  const int64_t drawn = Room_DrawnFrames();
  On(kA, EV_STEP, EV_STEP_BEGIN, [](CInstance*) { Runner_Globals().Run_PendingRoom = 1; });
  int32_t frames = Run_DrawnFrames();
  Run_StepAndDraw();
  EXPECT_EQ(Take(), Texts{"beginstep " + std::to_string(a)});
  EXPECT_EQ(Run_DrawnFrames(), frames);
  EXPECT_EQ(Room_DrawnFrames(), drawn);
}

TEST_F(RoomLifeTest, DrawEventsOffSkipTheRoomButNotTheScroll) {
  NoopRenderer renderer;
  Record(0, kA);
  Run_BeginGame();
  const int64_t drawn = Room_DrawnFrames();
  Room_GetCurrent()->display.backgrounds[0].hspeed = 3;
  for (bool on : {true, false}) {
    Run_DrawEventsEnabled() = on;
    int32_t frames = Run_DrawnFrames();
    float x = Room_GetCurrent()->display.backgrounds[0].x;
    Run_StepAndDraw();
    EXPECT_EQ(Room_DrawnFrames(), drawn + 1) << on;
    EXPECT_EQ(Run_DrawnFrames(), frames + 1);
    EXPECT_EQ(Room_GetCurrent()->display.backgrounds[0].x, x + 3);
  }
}

// The test has no window with the focus; a recording being played keeps the
// window active.
TEST_F(RoomLifeTest, TheFreezeOptionHoldsTheStepWhileAnotherWindowIsActive) {
  NoopRenderer renderer;
  int32_t a = Record(0, kA);
  Run_BeginGame();
  Take();
  ASSERT_FALSE(Input_WindowActive());
  Run_FreezeWhenInactive() = true;
  int32_t frames = Run_DrawnFrames();
  Run_StepAndDraw();
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Run_DrawnFrames(), frames);
  Recorder_ConfigureFile("played.rec", false, true);
  Run_StepAndDraw();
  Recorder_ConfigureFile(nullptr, false, false);
  EXPECT_EQ(Take(), (Texts{"beginstep " + std::to_string(a), "step " + std::to_string(a),
                           "endstep " + std::to_string(a)}));
}

// One step of the image animation with 4 images: passing either end wraps
// once and performs Animation End.
TEST_F(RoomLifeTest, ImageAnimationWrapsOnceInEachDirection) {
  TestSpriteInfo(3, SpriteInfo{4});
  int32_t a = Record(0, kA);
  Run_BeginGame();
  CInstance* i = Instance_Find(a);
  i->SetSpriteIndex(3);
  struct Case {
    float index, speed, expected;
    size_t events;
  };
  for (const Case& c :
       {Case{4.5f, 1, 1.5f, 1}, Case{-0.5f, 0, 3.5f, 1}, Case{1, 1, 2, 0}, Case{0.5f, -1, 3.5f, 1}}) {
    i->image_index = c.index;
    i->image_speed = c.speed;
    Take();
    i->AdvanceImageIndex();
    EXPECT_FLOAT_EQ(i->image_index, c.expected) << c.index << " " << c.speed;
    EXPECT_EQ(Take().size(), c.events) << c.index << " " << c.speed;
  }
  // Frames per second: the sprite's speed over the game clock's rate.
  SpriteInfo perSecond{4};
  perSecond.playbackSpeed = 30;
  perSecond.speedPerSecond = true;
  TestSpriteInfo(3, perSecond);
  GameClock_SetFPS(&Runner_Globals().clock, 60);
  i->image_index = 0;
  i->image_speed = 1;
  i->AdvanceImageIndex();
  EXPECT_FLOAT_EQ(i->image_index, 0.5f);
}

}  // namespace
