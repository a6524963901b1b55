// Saved games on real running rooms: the header's layout, a save and load
// round trip through a buffer, persistent rooms that are not current, empty
// room slots, queued loads and their warnings, and saves that are cut short.
#include "shell/saves/saved_game.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/gc/collector.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "event_env.h"
#include "input/io_state.h"
#include "io/buffers/buffer_table.h"
#include "io/files/save_area.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/runner.h"
#include "tests/support/console_capture.h"
#include "world/instance_ids.h"
#include "world/rooms/room.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kA = 0;

class SavedGameTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    room_->SetRunning(false);
    Runner_Globals().majorVersion = 2;
    Load({Obj("a")});
    Runner_Running() = true;
    char dir[] = "/tmp/kk_saves_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    roots_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = folder_ + "/";
    savedGlobal_ = Object_GlobalObject();
    RValue_SetObject(&global_, GC_AllocObject(4, VALUE_UNSET, OBJECT_KIND_STRUCT));
    Object_GlobalObject() = RValue_GetObject(&global_);
  }
  void TearDown() override {
    Game_ProcessPendingLoad();
    SavedGame_Forget();
    for (int32_t b : buffers_) Buffer_Delete(b);
    Run_GameEnd();
    Run_FreePersistentInstances();
    std::remove((folder_ + "/one.sav").c_str());
    std::remove((folder_ + "/two.sav").c_str());
    std::remove(folder_.c_str());
    LoadSave_Roots() = roots_;
    Object_GlobalObject() = savedGlobal_;
    RValue_Free(&global_);
    EventTest::TearDown();
  }
  int32_t Record(int32_t room) { return Room_Get(room)->AddInstanceRecord(8, 8, kA); }
  int32_t NewBuffer() {
    int32_t b = Buffer_Create(1024, buffer_grow, 1);
    buffers_.push_back(b);
    return b;
  }
  void Goto(int32_t room) {
    Runner_Globals().Run_PendingRoom = room;
    Run_ProcessRoomChange();
  }
  std::string folder_;
  LoadSaveRoots roots_;
  std::vector<int32_t> buffers_;
  KKObjectBase* savedGlobal_ = nullptr;
  RValue global_;
};

TEST_F(SavedGameTest, HeaderStartsWithTheMarkAndTheGameIdUnpadded) {
  Record(0);
  Run_BeginGame();
  Runner_Globals().gameId = 77;
  Runner_Globals().score = 5;
  Game_Save("one.sav");
  FILE* f = std::fopen((folder_ + "/one.sav").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  int32_t words[6] = {};
  EXPECT_EQ(std::fread(words, 4, 6, f), 6u);
  std::fclose(f);
  EXPECT_EQ(words[0], 852);
  EXPECT_EQ(words[1], 77);
  EXPECT_EQ(words[2], 0);  // the current room
  EXPECT_EQ(words[5], 5);  // the score
}

TEST_F(SavedGameTest, BufferRoundTripRestoresStateFromTheBufferStart) {
  int32_t a = Record(0);
  Run_BeginGame();
  Runner_Globals().score = 42;
  int32_t b = NewBuffer();
  ASSERT_TRUE(Game_SaveBuffer(b));
  ASSERT_GT(Buffer_Get(b)->position, 0);  // left at its end
  Runner_Globals().score = 1;
  Room_GetCurrent()->DeleteInstance(Instance_Find(a), true);
  EXPECT_EQ(Instance_Find(a), nullptr);
  ASSERT_TRUE(Game_LoadBuffer(b));
  EXPECT_EQ(Runner_Globals().score, 1);  // only queued
  std::string e = ErrorOf([] { Game_ProcessPendingLoad(); });
  EXPECT_EQ(e, "");
  EXPECT_EQ(Runner_Globals().score, 42);
  CInstance* back = Instance_Find(a);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(Room_GetCurrent()->active.head, back);
  EXPECT_EQ(back->x, 8);
  // The caller keeps its buffer.
  EXPECT_NE(Buffer_Get(b), nullptr);
}

TEST_F(SavedGameTest, PersistentRoomsAndEmptySlotsComeBackAsSaved) {
  Room_Get(0)->settings.persistent = true;
  int32_t a = Record(0);
  Record(1);
  Run_BeginGame();
  Goto(1);
  ASSERT_EQ(Runner_Globals().currentRoom, 1);
  ASSERT_NE(Room_RunningCopies()[0], nullptr);
  int32_t b = NewBuffer();
  Game_SaveBuffer(b);
  ASSERT_TRUE(Game_LoadBuffer(b));
  Game_ProcessPendingLoad();
  CRoom* kept = Room_RunningCopies()[0];
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(kept->active.count, 1);
  EXPECT_EQ(kept->active.head->id, a);
  EXPECT_EQ(Instance_Find(a), nullptr);
  EXPECT_EQ(Room_GetCurrent(), Room_RunningCopies()[1]);

  // A slot empty at saving is empty after loading, whatever it held since.
  Room_Get(0)->settings.persistent = false;
  Run_GameEnd();
  Run_FreePersistentInstances();
  Run_BeginGame();
  ASSERT_EQ(Room_RunningCopies()[1], nullptr);
  int32_t c = NewBuffer();
  Game_SaveBuffer(c);
  Goto(1);
  Room_GetCurrent()->settings.persistent = true;
  Goto(0);
  ASSERT_NE(Room_RunningCopies()[1], nullptr);
  Game_LoadBuffer(c);
  Game_ProcessPendingLoad();
  EXPECT_EQ(Room_RunningCopies()[1], nullptr);
  EXPECT_EQ(Runner_Globals().currentRoom, 0);
}

TEST_F(SavedGameTest, ASaveWithoutItsKeySectionFailsAfterTheRooms) {
  int32_t a = Record(0);
  Run_BeginGame();
  int32_t b = NewBuffer();
  Game_SaveBuffer(b);
  IBuffer* buffer = Buffer_Get(b);
  int32_t keys = 8 + 44 * IO_State().virtualKeyCount;
  buffer->Resize(buffer->position - keys);
  Room_GetCurrent()->DeleteInstance(Instance_Find(a), true);
  Runner_Globals().score = 9;
  ConsoleCapture out(DebugConsole);
  Game_LoadBuffer(b);
  Game_ProcessPendingLoad();
  EXPECT_NE(Instance_Find(a), nullptr);  // the rooms were replaced
  EXPECT_EQ(Runner_Globals().score, 0);
  ASSERT_FALSE(out.pieces.empty());
  EXPECT_NE(out.pieces.back().find("virtual keys"), std::string::npos) << out.pieces.back();
}

TEST_F(SavedGameTest, AQueuedFileLoadBlocksTheNextRequests) {
  Record(0);
  Run_BeginGame();
  Runner_Globals().score = 3;
  Game_Save("one.sav");
  Runner_Globals().score = 4;
  Game_Save("two.sav");
  ConsoleCapture out(DebugConsole);
  Game_Load("one.sav");
  Game_Load("two.sav");
  ASSERT_FALSE(out.pieces.empty());
  EXPECT_EQ(out.pieces.back(), "WARNING: Load game being ignored due to load game already queued\n");
  int32_t b = NewBuffer();
  EXPECT_FALSE(Game_LoadBuffer(b));
  Game_Load("missing.sav");
  EXPECT_EQ(out.pieces.back(), "WARNING: Game load failed, missing.sav not found\n");
  Game_Load(nullptr);
  EXPECT_EQ(out.pieces.back(), "WARNING: Game load failed, null filename passed\n");
  int32_t highest = 0, length = 0;
  int32_t live = Buffer_GetStats(&highest, &length);
  Game_ProcessPendingLoad();
  EXPECT_EQ(Runner_Globals().score, 3);
  // The file's buffer is gone and the next load may queue.
  EXPECT_EQ(Buffer_GetStats(&highest, &length), live - 1);
  EXPECT_TRUE(Game_LoadBuffer(b));
  EXPECT_FALSE(Game_LoadBuffer(12345));
  EXPECT_EQ(out.pieces.back(), "WARNING: No buffer available for 12345\n");
}

TEST_F(SavedGameTest, DamagedSavesFailWithoutHarm) {
  Record(0);
  Record(0);
  Run_BeginGame();
  int32_t b = NewBuffer();
  Game_SaveBuffer(b);
  IBuffer* buffer = Buffer_Get(b);
  std::vector<uint8_t> whole(buffer->data, buffer->data + buffer->position);
  ConsoleCapture out(DebugConsole);
  for (size_t cut = 0; cut < whole.size(); cut += 37) {
    int32_t c = NewBuffer();
    Buffer_WriteBytes(c, whole.data(), static_cast<int32_t>(cut));
    Buffer_Get(c)->Resize(static_cast<int32_t>(cut));
    Game_LoadBuffer(c);
    EXPECT_NO_THROW(ErrorOf([] { Game_ProcessPendingLoad(); })) << cut;
  }
  // Words set to huge or negative counts, one at a time.
  for (size_t at = 0; at + 4 <= whole.size(); at += 4 * 11) {
    for (int32_t value : {0x7FFFFFFF, -1}) {
      std::vector<uint8_t> bad = whole;
      std::memcpy(bad.data() + at, &value, 4);
      int32_t c = NewBuffer();
      Buffer_WriteBytes(c, bad.data(), static_cast<int32_t>(bad.size()));
      Game_LoadBuffer(c);
      ErrorOf([] { Game_ProcessPendingLoad(); });
    }
  }
  // A whole save still loads afterwards.
  Game_LoadBuffer(b);
  Game_ProcessPendingLoad();
  EXPECT_EQ(Room_GetCurrent()->active.count, 2);
}

}  // namespace
