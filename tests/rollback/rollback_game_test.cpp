// The rollback game in a real room: the builtins' errors, the input bits,
// and whole sync-test and single-player runs driven through the frame
// cycle with a stand-in runner (its update runs the Step events, its room
// change switches the room number).
#include "rollback/rollback_game.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "event_env.h"
#include "input/gamepad.h"
#include "input/io_state.h"
#include "io/files/file_system.h"
#include "rollback/session/sync_test_backend.h"
#include "tests/support/console_capture.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/rooms/room.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kPlayerObject = 0;

RValue Real(double d) {
  return RValue(d);
}
RValue Bool(bool b) {
  RValue v;
  RValue_ConstructFromBool(&v, b);
  return v;
}

RValue NewStruct(std::initializer_list<std::pair<const char*, RValue>> members) {
  RValue v;
  KKObjectBase* s = Struct_New(&v);
  for (const auto& [name, value] : members)
    KKObjectBase_AddValue(s, name, &value, RVALUE_FLAG_ALL_ATTRIBUTES);
  return v;
}

RValue RealArray(std::initializer_list<double> items) {
  RValue v;
  RValueArray* a = RValue_NewArray(&v, static_cast<int32_t>(items.size()));
  int32_t k = 0;
  for (double d : items) RValue_AssignReal(&a->items[k++], d);
  return v;
}

double Member(const RValue& s, const char* name) {
  RValue* m = KKObjectBase_FindVarRefByName(s.obj, name);
  return m ? RValue_AsReal(m) : -12345;
}

// The runner as the frame cycle sees it.
struct FakeRunner {
  static inline int32_t updates = 0, draws = 0, collects = 0;
  static void Update() {
    ++updates;
    Perform_Event_All(EV_STEP, EV_STEP_NORMAL);
  }
  static void Draw() { ++draws; }
  static void Collect() { ++collects; }
  static bool RoomChange() {
    RunnerGlobals& g = Runner_Globals();
    if (g.Run_PendingRoom >= 0) g.currentRoom = g.Run_PendingRoom;
    g.Run_PendingRoom = ROOM_PENDING_NONE;
    return false;
  }
  static void Install() {
    updates = draws = collects = 0;
    RollbackFrameStages& h = Rollback_FrameStages();
    h = RollbackFrameStages{};
    h.update = Update;
    h.drawStage = Draw;
    h.collectStage = Collect;
    h.processRoomChange = RoomChange;
  }
};

class RollbackGame : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    static const bool registered = (Rollback_RegisterBuiltins(), true);
    (void)registered;
    // The world registers the variables' places; rollback fills them.
    Variable_BuiltIn_Init();
    Rollback_RegisterVariables();
    datafile::ObjectDef player = Obj("obj_player");
    player.managed = true;
    AddEvent(player, EV_STEP, EV_STEP_NORMAL, 1);
    AddEvent(player, EV_OTHER, 77, 1);
    AddEvent(player, EV_OTHER, 78, 1);
    datafile::ObjectDef plain = Obj("obj_plain");
    AddEvent(plain, EV_OTHER, 77, 1);
    Load({player, plain});
    room_->room->CreateLayer(0, "Instances");
    FakeRunner::Install();
    Fresh();
  }
  void TearDown() override {
    Fresh();
    g_RollbackGameActive = false;
    Rollback_FrameStages() = RollbackFrameStages{};
    EventTest::TearDown();
  }
  static void Fresh() {
    if (Rollback_State().session) Rollback_Reset();
    Rollback_SetEventParam(nullptr);
    Rollback_State() = RollbackState{};
    Rollback_Inputs() = RollbackInputs{};
  }
  void Step(int frames = 1) {
    for (int k = 0; k < frames; ++k) Rollback_Step();
  }
  RValue Variable(const char* name) {
    RValue out;
    Variable_BuiltIn_Get(nullptr, Variable_BuiltIn_Find(name), 0, &out);
    return out;
  }
};

TEST_F(RollbackGame, BuiltinErrorTexts) {
  struct Case {
    std::function<void()> call;
    const char* text;
  };
  const Case cases[] = {
      {[&] { Call("rollback_create_game", {Real(5)}); },
       "rollback_create_game, number of players set to 5 but must be in the range 1 to 4."},
      {[&] { Call("rollback_create_game", {Real(0)}); },
       "rollback_create_game, number of players set to 0 but must be in the range 1 to 4."},
      {[&] { Call("rollback_get_input", {Real(0)}); },
       "Do not read player input before the game has started. Call to rollback_get_input()."},
      {[&] { Call("rollback_get_info", {Real(0)}); },
       "Do not read player info before the game has started. Call to rollback_get_info()."},
      {[&] { Call("rollback_define_input", {NewStruct({})}); }, "Empty input definition."},
      {[&] {
         Call("rollback_define_input", {NewStruct({{"a", Real(65)}, {"b", Real(65)}})});
       },
       "Input definition contains constant 65 twice which is not allowed."},
      {[&] {
         Call("rollback_define_input", {NewStruct({{"jump", RValue("x")}})});
       },
       "Input definition with label jump is not a real value or array of reals."},
      {[&] {
         RValue list = RealArray({1});
         RValue_SetString(&list.array->items[0], "k");
         Call("rollback_define_input", {NewStruct({{"keys", list}})});
       },
       "Input definition with label keys is not a real value or array of reals."},
      {[&] {
         // Eight room-coordinate pairs: 8 x 32 = 256 bits.
         Call("rollback_define_input", {NewStruct({{"m", RealArray({40960, 40961, 40960 + 0, 40961})}})});
       },
       "Input definition contains constant 40960 twice which is not allowed."},
      {[&] {
         Call("rollback_define_mock_input", {Real(1), NewStruct({})});
       },
       "Empty mock input definition for player_id 1."},
      {[&] {
         Call("rollback_define_mock_input", {Real(1), NewStruct({{"a", RValue("s")}})});
       },
       "Mock definition contains non-real value."},
      {[&] { Call("rollback_set_player_prefs", {Real(1)}); },
       "rollback_use_player_prefs must be called before rollback_set_player_prefs."},
      {[&] { Call("rollback_get_player_prefs", {}); },
       "rollback_use_player_prefs must be called before rollback_get_player_prefs."},
      {[&] {
         Call("rollback_create_game", {Real(2), Bool(false)});
       },
       "Multiplayer rollback is only supported in the lumarix target."},
  };
  for (const Case& c : cases) {
    Fresh();
    EXPECT_EQ(ErrorOf(c.call), c.text);
  }
}

TEST_F(RollbackGame, DefinitionsAreHeldToThirtyBytes) {
  // 7 room-coordinate values (224 bits) and a 32nd bit's worth more.
  RValue codes = RealArray({40960, 40961});
  RValue more = RealArray({40962, 40963});  // 2 x 14 bits
  EXPECT_EQ(ErrorOf([&] {
              Call("rollback_define_input",
                   {NewStruct({{"a", codes},
                               {"b", RealArray({1, 2, 3, 4, 5})},
                               {"c", more},
                               {"d", RealArray({32785, 32786, 32787, 32788})},
                               {"e", RealArray({32775, 32776})},
                               {"f", RealArray({10,  11,  12,  13,  14,  15,  16,  17, 18, 19, 20, 21, 22, 23,
                                                24,  25,  26,  27,  28,  29,  30,  31, 33, 34, 35, 36, 41, 42,
                                                43,  44,  45,  46,  47,  48,  49,  50, 51, 52, 53, 54, 55, 56,
                                                57,  58,  59,  60,  61,  62,  63,  64, 66, 67, 68, 69, 70, 71,
                                                72,  73,  74,  75,  76,  77,  78,  79, 80, 81, 82, 83, 84, 85,
                                                86,  87,  88,  89,  90,  91,  92,  93, 94, 95, 96, 97, 98, 99,
                                                100, 101, 102, 103, 104, 105, 106, 107})}})});
            }),
            "Input definition needs 241 bits, more than the 240 allowed.");
}

TEST_F(RollbackGame, DefaultInputsPackSpaceFirstAndZLast) {
  Rollback_SetDefaultInputs();
  RollbackInputs& in = Rollback_Inputs();
  ASSERT_EQ(in.inputBytes, 2);
  ASSERT_EQ(in.definitions.size(), 12u);
  EXPECT_EQ(in.definitions.front().label, "space");
  EXPECT_EQ(in.definitions.back().label, "z");
  IO_State().keyDown[32] = 1;
  IO_State().keyDown[90] = 1;
  int32_t bytes = 0;
  const uint8_t* packed = Rollback_PackLocalInput(&bytes);
  EXPECT_EQ(bytes, 2);
  EXPECT_EQ(packed[0], 0x01);  // space: bit 0
  EXPECT_EQ(packed[1], 0x08);  // z: bit 11
  IO_State().keyDown[32] = 0;
  IO_State().keyDown[90] = 0;
}

TEST_F(RollbackGame, WideValuesRoundTripMostSignificantBitFirst) {
  struct Case {
    int32_t code;
    uint32_t value;
    int32_t width;
  };
  for (const Case& c : {Case{32785, 0, 9}, Case{32785, 500, 9}, Case{32775, 125, 8}, Case{40962, 16000, 14},
                        Case{40960, 0xFFFFFFF6u, 32}}) {
    EXPECT_EQ(Rollback_InputWidth(c.code), c.width);
    uint8_t bits[8] = {};
    int32_t cursor = 3;
    Rollback_WriteInputBits(bits, c.value, c.width, &cursor);
    EXPECT_EQ(cursor, 3 + c.width);
    cursor = 3;
    EXPECT_EQ(Rollback_ReadInputBits(bits, c.width, &cursor), c.value) << c.code;
  }
  uint8_t bits[2] = {};
  int32_t cursor = 0;
  Rollback_WriteInputBits(bits, 0b100000001, 9, &cursor);
  EXPECT_EQ(bits[0], 0x01);  // the top bit lands first, in bit 0
  EXPECT_EQ(bits[1], 0x01);
}

// Reads what the local devices packed back through a one-player session.
class InputRead : public RollbackGame {
 protected:
  RValue Read(const RValue& definition) {
    Call("rollback_define_input", {definition});
    Call("rollback_use_random_input", {Bool(false)});
    Call("rollback_create_game", {Real(1)});
    Step();  // running
    return Call("rollback_get_input", {Real(0)});
  }
};

TEST_F(InputRead, OneLabelFedByTwoCodesTakesTheFirstNonZero) {
  IO_State().keyDown[65] = 1;
  RValue input = Read(NewStruct({{"left", RealArray({37, 65})}}));
  IO_State().keyDown[65] = 0;
  EXPECT_EQ(Member(input, "left"), 1);
  EXPECT_EQ(Member(input, "left_pressed"), 1);
  EXPECT_EQ(Member(input, "left_released"), 0);
}

TEST_F(InputRead, OutOfRangePlayerAndPlayerIdLookup) {
  Call("rollback_create_game", {Real(2)});
  Step();
  EXPECT_EQ(ErrorOf([&] { Call("rollback_get_input", {Real(2)}); }), "Input player_id 2 is out of range.");
  EXPECT_EQ(ErrorOf([&] { Call("rollback_get_input", {Real(-1)}); }), "Input player_id -1 is out of range.");
  CInstance* plain = room_->Add(1);
  EXPECT_EQ(ErrorOf([&] { Call("rollback_get_input", {}, plain); }),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_input().");
  EXPECT_EQ(ErrorOf([&] { Call("rollback_get_info", {}, plain); }),
            "Could not find player_id on this instance, you need to pass it in to rollback_get_info().");
  EXPECT_EQ(ErrorOf([&] { Call("rollback_get_info", {Real(2)}); }), "Info player_id 2 is out of range.");
  EXPECT_EQ(ErrorOf([&] {
              Call("rollback_define_input", {NewStruct({{"a", Real(65)}})});
            }),
            "rollback_define_input must be called before rollback_create_game and rollback_join_game.");
  EXPECT_EQ(ErrorOf([&] { Call("rollback_use_manual_start", {}); }),
            "rollback_use_manual_start must be called before rollback_create_game and rollback_join_game.");
  RValue info = Call("rollback_get_info", {Real(1)});
  RValue* type = KKObjectBase_FindVarRefByName(info.obj, "player_type");
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(std::string(type->Text()), "Guest");
}

TEST_F(RollbackGame, DefinePlayerAfterCreationOnlyWithTheSameObject) {
  Call("rollback_define_player", {Real(kPlayerObject)});
  Call("rollback_create_game", {Real(1), Bool(false)});
  EXPECT_EQ(ErrorOf([&] { Call("rollback_define_player", {Real(kPlayerObject)}); }), "");
  EXPECT_EQ(ErrorOf([&] { Call("rollback_define_player", {Real(1)}); }),
            "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
}

TEST_F(RollbackGame, CreateGameStartsTheSessionsWithTheirPlayers) {
  ConsoleCapture console(DebugConsole);
  Call("rollback_create_game", {Real(3)});
  RollbackState& s = Rollback_State();
  EXPECT_EQ(s.sessionType, ROLLBACK_SYNC_TEST);
  EXPECT_TRUE(g_RollbackGameActive);
  EXPECT_TRUE(Runner_Globals().rollbackStarted);
  ASSERT_EQ(s.players.size(), 3u);
  EXPECT_EQ(s.players[0].name, "player 0");
  EXPECT_FALSE(s.players[0].guest);
  EXPECT_TRUE(s.players[1].guest);
  EXPECT_TRUE(s.players[2].guest);
  EXPECT_NE(s.players[1].avatarSprite, s.players[2].avatarSprite);
  EXPECT_NE(console.Text().find("Starting in local synctest mode, all events will fire twice.\n"),
            std::string::npos);
  Fresh();
  Runner_Globals().rollbackStarted = false;
  Call("rollback_create_game", {Real(1), Bool(false)});
  EXPECT_EQ(Rollback_State().sessionType, ROLLBACK_SINGLE_PLAYER);
  EXPECT_FALSE(Runner_Globals().rollbackStarted);
  EXPECT_NE(console.Text().find("Starting in single player mode.\n"), std::string::npos);
}

TEST_F(RollbackGame, ConfirmedFrameIsMinusOneThenZero) {
  EXPECT_EQ(Variable("rollback_confirmed_frame").i64, -1);
  Call("rollback_create_game", {Real(1), Bool(false)});
  EXPECT_EQ(Variable("rollback_confirmed_frame").i64, -1);
  Step();
  EXPECT_EQ(Variable("rollback_confirmed_frame").i64, 0);
  EXPECT_EQ(Variable("rollback_current_frame").i64, 1);
  EXPECT_TRUE(Variable("rollback_game_running").Kind() == VALUE_BOOL);
}

// What the rooms read of the session: a managed instance is refused while a
// session waits for its start event, and once a game is made dead instances
// are kept back to the frame the session confirmed.
TEST_F(RollbackGame, RoomsFollowTheSession) {
  const std::string refused =
      "Unable to create managed object during draw or destroy event and before the rollback start event.";
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kPlayerObject)});
            }),
            "");
  Call("rollback_create_game", {Real(1), Bool(false)});
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kPlayerObject)});
            }).rfind(refused, 0),
            0u);
  CInstance* plain = room_->Add(1);
  Step();  // the start event goes out
  EXPECT_EQ(ErrorOf([&] {
              Call("instance_create_depth", {Real(0), Real(0), Real(0), Real(kPlayerObject)});
            }),
            "");
  // A deferred destruction of this frame waits for the session to confirm it.
  plain->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  plain->deferredDestroyFrame = Runner_Globals().frameNumber;
  ++g_InstancesDeferred;
  const int32_t id = plain->id;
  Runner_Globals().rollbackConfirmedFrame = plain->deferredDestroyFrame;
  room_->room->RemoveDeadInstances(false);
  EXPECT_NE(Instance_Find(id), nullptr);
  Runner_Globals().rollbackConfirmedFrame = plain->deferredDestroyFrame + 1;
  room_->room->RemoveDeadInstances(false);
  EXPECT_FALSE(Instance_Find(id) && !Instance_Find(id)->Has(INSTANCE_DELETED));
}

// A sync test of two players with a managed player object whose Step reads
// its input.
class SyncRun : public RollbackGame {
 protected:
  void SetUp() override {
    RollbackGame::SetUp();
    On(kPlayerObject, EV_STEP, EV_STEP_NORMAL, [this](CInstance* self) {
      RValue input = Call("rollback_get_input", {}, self);
      if (readsClock) {
        RValue t(static_cast<double>(Timing_Time() + ++ticks));
        RValue_CopyAssign(KKObjectBase_GetVarRefByName(self, "seen"), &t);
      }
      ++steps;
    });
    // The first start event comes before the player objects exist.
    room_->Add(1);
    On(1, EV_OTHER, 77, [this](CInstance*) {
      RValue param = Variable("rollback_event_param");
      starts.push_back(RValue_AsBool(KKObjectBase_FindVarRefByName(param.obj, "first_start")));
    });
    Call("rollback_define_player", {Real(kPlayerObject)});
  }
  bool readsClock = false;
  int64_t ticks = 0;
  int32_t steps = 0;
  std::vector<bool> starts;
};

TEST_F(SyncRun, StartEventsPlayerObjectsAndNoDesync) {
  ConsoleCapture console(DebugConsole);
  testing::internal::CaptureStderr();
  Call("rollback_create_game", {Real(2)});
  Step(4);
  ASSERT_EQ(starts.size(), 1u);
  EXPECT_TRUE(starts[0]);
  RollbackState& s = Rollback_State();
  ASSERT_EQ(s.playerInstances.size(), 2u);
  CInstance* local = Instance_Find(s.playerInstances[0]);
  CInstance* guest = Instance_Find(s.playerInstances[1]);
  ASSERT_NE(local, nullptr);
  ASSERT_NE(guest, nullptr);
  EXPECT_TRUE(RValue_AsBool(KKObjectBase_FindVarRefByName(local, "player_local")));
  EXPECT_FALSE(RValue_AsBool(KKObjectBase_FindVarRefByName(guest, "player_local")));
  EXPECT_EQ(RValue_AsReal(KKObjectBase_FindVarRefByName(guest, "player_id")), 1);
  EXPECT_EQ(s.currentFrame, 4);
  EXPECT_GT(steps, 2 * 4);  // re-simulated frames run the Step again

  starts.clear();
  Runner_Globals().Run_PendingRoom = 1;
  Step();
  EXPECT_EQ(Runner_Globals().currentRoom, 1);
  EXPECT_NE(console.Text().find("Success sync_on_frame: 4, change room to 1.\n"), std::string::npos);
  ASSERT_FALSE(starts.empty());
  EXPECT_FALSE(starts.back());
  Step(2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("does not match"), std::string::npos) << err;
  EXPECT_EQ(static_cast<SyncTestBackend*>(s.session->backend)->Desyncs(), 0);
}

TEST_F(SyncRun, AStepReadingTheClockIsReportedAndTheRunGoesOn) {
  readsClock = true;
  ConsoleCapture console(DebugConsole);
  testing::internal::CaptureStderr();
  Call("rollback_create_game", {Real(1)});
  Step(4);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Checksum for frame "), std::string::npos) << err;
  EXPECT_NE(console.Text().find("** state summary **"), std::string::npos);
  EXPECT_NE(console.Text().find("--------------------------\n"), std::string::npos);
  EXPECT_EQ(Rollback_State().currentFrame, 4);
}

TEST_F(RollbackGame, BeforeRunningTheUpdateRunsGuardedAndLeaveResets) {
  Call("rollback_use_manual_start", {});
  Call("rollback_create_game", {Real(1), Bool(false)});
  Step(2);
  EXPECT_FALSE(Rollback_State().gameRunning);
  EXPECT_EQ(FakeRunner::updates, 2);
  EXPECT_EQ(FakeRunner::draws, 2);
  Call("rollback_start_game", {});
  Step();
  EXPECT_TRUE(Rollback_State().gameRunning);
  Call("rollback_leave_game", {});
  const int32_t draws = FakeRunner::draws;
  Step();  // the reset: nothing updated or drawn
  EXPECT_EQ(FakeRunner::draws, draws);
  EXPECT_EQ(Rollback_State().session, nullptr);
  EXPECT_EQ(Rollback_State().sessionType, ROLLBACK_NO_SESSION);
  EXPECT_EQ(Rollback_State().localPlayerId, -1);
  EXPECT_TRUE(Rollback_State().manualStart);  // kept
  EXPECT_FALSE(Rollback_Inputs().definitions.empty());
}

TEST_F(RollbackGame, PrefsRoundTripAndTooLargeKeepsTheOld) {
  Call("rollback_use_player_prefs", {Real(42)});
  RollbackState& s = Rollback_State();
  ASSERT_TRUE(s.localPrefs.valid);
  RValue back;
  Rollback_DeserializePrefs(s.localPrefs, &back);
  EXPECT_EQ(RValue_AsReal(&back), 42);
  std::string big(900, 'p');
  const PrefsRecord before = s.localPrefs;
  EXPECT_EQ(ErrorOf([&] { Call("rollback_set_player_prefs", {RValue(big.c_str())}); }),
            "rollback_set_player_prefs: player preferences need 905 bytes, more than the 800 allowed.");
  EXPECT_EQ(s.localPrefs.size, before.size);
}

TEST_F(RollbackGame, ListenerSaveAndLoadKeepFrameInputsAndRandom) {
  Call("rollback_create_game", {Real(1), Bool(false)});
  Step();
  RollbackState& s = Rollback_State();
  Rollback::TQSessionListener* l = Rollback_Listener();
  uint8_t* blob = nullptr;
  int32_t length = 0, *ids = nullptr, idsLength = 0;
  ASSERT_TRUE(l->SaveGameState(&blob, &length, &ids, &idsLength));
  const int64_t frame = s.currentFrame;
  const uint32_t draw = Random_Next32();
  s.currentFrame = 99;
  Rollback_Inputs().lastInputs.assign(Rollback_Inputs().lastInputs.size(), 0xAA);
  ASSERT_TRUE(l->LoadGameState(blob, length, ids, idsLength));
  EXPECT_EQ(s.currentFrame, frame);
  EXPECT_EQ(Random_Next32(), draw);
  EXPECT_NE(Rollback_Inputs().lastInputs[0], 0xAA);
  uint8_t* packed = nullptr;
  int32_t packedLength = 0;
  ASSERT_TRUE(l->CompressState(blob, length, &packed, &packedLength));
  uint8_t* unpacked = nullptr;
  int32_t unpackedLength = 0;
  ASSERT_TRUE(l->DecompressState(packed, packedLength, &unpacked, &unpackedLength));
  ASSERT_EQ(unpackedLength, length);
  EXPECT_EQ(std::memcmp(unpacked, blob, static_cast<size_t>(length)), 0);
  // A damaged blob is refused rather than read past.
  EXPECT_FALSE(l->DecompressState(blob, length, &unpacked, &unpackedLength) && unpackedLength > 1 << 20);
  for (void* p : {static_cast<void*>(blob), static_cast<void*>(ids), static_cast<void*>(packed),
                  static_cast<void*>(unpacked)})
    l->FreeBuffer(p);
}

TEST_F(RollbackGame, EventsReachTheGameExceptRunningAndTimeSync) {
  int32_t others = 0;
  On(kPlayerObject, EV_OTHER, 78, [&](CInstance*) { ++others; });
  room_->Add(kPlayerObject);
  ConsoleCapture console(DebugConsole);
  Rollback::TQSessionListener* l = Rollback_Listener();
  SessionEvent running;
  running.code = SESSION_RUNNING;
  l->OnEvent(running);
  SessionEvent sync;
  sync.code = SESSION_TIME_SYNC;
  sync.SetInt(0, 3000);  // 3000 x 1,000,000 does not fit in 32 bits
  l->OnEvent(sync);
  EXPECT_EQ(others, 0);
  EXPECT_GT(Rollback_State().timeSyncDeadline, Timing_Time() + 40 * 1000000LL);
  SessionEvent chat;
  chat.code = SESSION_CHAT;
  chat.SetInt(0, 1);
  chat.SetInt(1, -1);
  std::memcpy(chat.body + 8, "hi", 3);
  l->OnEvent(chat);
  chat.SetInt(1, 2);
  l->OnEvent(chat);
  EXPECT_EQ(others, 2);
  EXPECT_EQ(Variable("rollback_event_id").i64, SESSION_CHAT);
  EXPECT_NE(console.Text().find("Received chat message from player 1 to everyone: \"hi\".\n"),
            std::string::npos);
  EXPECT_NE(console.Text().find("Received chat message from player 1 to 2: \"hi\".\n"), std::string::npos);
}

TEST_F(RollbackGame, LogGameStateBreaksTheHexEvery32Bytes) {
  ConsoleCapture console(DebugConsole);
  std::vector<uint8_t> blob(33, 0xAB);
  EXPECT_FALSE(Rollback_Listener()->LogGameState("x", blob.data(), 33));
  const std::string text = console.Text();
  std::string line;
  for (int k = 0; k < 32; ++k) line += "ab ";
  EXPECT_NE(text.find(line + "\nab \n--------------------------\n"), std::string::npos) << text;
}

TEST_F(RollbackGame, LaunchParameterGivesTheApiServer) {
  EXPECT_EQ(std::string(Variable("rollback_api_server").Text()), "https://");
}

}  // namespace

namespace {

const char* const kArgs[] = {"runner", "-game", "api_env_old", "api_env=staging.example", "api_env=second"};

TEST_F(RollbackGame, LaunchParameterPrefixAndFirstWins) {
  const std::vector<std::string> saved = Parameter_Table();
  Parameter_Table().assign(std::begin(kArgs), std::end(kArgs));
  EXPECT_EQ(Rollback_GetLaunchParameter("api_env"), "staging.example");
  EXPECT_EQ(std::string(Variable("rollback_api_server").Text()), "https://staging.example");
  EXPECT_EQ(Rollback_GetLaunchParameter("frontend_env"), "");
  // The key matches as a prefix: "api" finds the first argument with '='.
  EXPECT_EQ(Rollback_GetLaunchParameter("api"), "staging.example");
  Call("rollback_create_game", {Real(1), Bool(false)});
  EXPECT_EQ(Rollback_State().apiEnvironment, "staging.example");
  Parameter_Table() = saved;
  EXPECT_EQ(std::string(Variable("rollback_api_server").Text()), "https://staging.example");
}

TEST_F(RollbackGame, TimeSyncRunsOnlyTheCollectStage) {
  Call("rollback_create_game", {Real(1), Bool(false)});
  Step();
  const int32_t updates = FakeRunner::updates, draws = FakeRunner::draws, collects = FakeRunner::collects;
  Rollback_State().timeSyncDeadline = Timing_Time() + 60 * 1000000LL;
  Step(2);
  EXPECT_EQ(FakeRunner::updates, updates);
  EXPECT_EQ(FakeRunner::draws, draws);
  EXPECT_EQ(FakeRunner::collects, collects + 2);
  Rollback_State().timeSyncDeadline = 1;  // passed
  Step();
  EXPECT_EQ(FakeRunner::updates, updates + 1);
  EXPECT_EQ(Rollback_State().timeSyncDeadline, 0);
}

TEST_F(RollbackGame, WithoutAPlayerObjectTheConsoleGivesTheHint) {
  ConsoleCapture console(DebugConsole);
  Call("rollback_create_game", {Real(2)});
  Step();
  EXPECT_NE(
      console.Text().find("If player objects are created manually, make sure they are managed or multiplayer "
                          "may not work correctly.\n"),
      std::string::npos);
  EXPECT_EQ(Rollback_State().playerInstances.at(0), -1);
}

TEST_F(RollbackGame, WithoutTheLayerPlayerObjectsRaise) {
  Call("rollback_define_player", {Real(kPlayerObject), RValue("Players")});
  Call("rollback_create_game", {Real(1)});
  EXPECT_EQ(
      ErrorOf([&] { Step(); }),
      "Could not get the layer to create players. You should pass layer name to the rollback_define_player "
      "function or create Instances layer.");
}

// A Step that raises leaves the step; the game's own random state and the
// seed lock come back all the same.
TEST_F(RollbackGame, AScriptErrorInTheStepRestoresTheRandomState) {
  On(kPlayerObject, EV_STEP, EV_STEP_NORMAL, [](CInstance*) { Error_Report("boom"); });
  Call("rollback_define_player", {Real(kPlayerObject)});
  Call("rollback_create_game", {Real(1), Bool(false)});
  Random_SetSeed(1234);
  RandomState before;
  Random_SaveState(&before);
  EXPECT_EQ(ErrorOf([&] { Step(); }), "boom");
  RandomState after;
  Random_SaveState(&after);
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  EXPECT_FALSE(Random_SeedReadOnly());
  EXPECT_EQ(g_RollbackManagedLock, 0);
  EXPECT_EQ(Rollback_State().outsideRandom, nullptr);
}

TEST_F(RollbackGame, DisconnectDestroysThePlayerObjectAndMarksTheRecord) {
  Call("rollback_define_player", {Real(kPlayerObject)});
  Call("rollback_create_game", {Real(2)});
  Step();
  const int32_t id = Rollback_State().playerInstances.at(1);
  ASSERT_NE(Instance_Find(id), nullptr);
  SessionEvent gone;
  gone.code = SESSION_DISCONNECTED;
  gone.SetInt(0, 1);
  Rollback_Listener()->OnEvent(gone);
  EXPECT_EQ(Rollback_State().playerInstances.count(1), 0u);
  EXPECT_EQ(Rollback_State().players.at(1).status, "DISCONNECTED");
  CInstance* left = Instance_Find(id);
  EXPECT_TRUE(left == nullptr || (left->instanceFlags & INSTANCE_GONE));
}

}  // namespace

namespace {

// A first gamepad whose every axis reads `axis` and every button 0.5.
class PadInput : public InputRead {
 protected:
  void Pad(float axis) {
    Gamepad_SetCount(1);
    pad_ = new Gamepad();
    pad_->Init(20, 8);
    pad_->connected = true;
    for (int32_t k = 0; k < 8; ++k) pad_->axes[k] = axis;
    for (int32_t k = 0; k < 20; ++k) pad_->buttons[k] = 0.5f;
    Gamepad_Table()[0] = pad_;
  }
  void TearDown() override {
    if (pad_) {
      Gamepad_Table()[0] = nullptr;
      pad_->Free();
      delete pad_;
    }
    Gamepad_SetCount(0);
    InputRead::TearDown();
  }
  RValue Read() { return InputRead::Read(NewStruct({{"stick", Real(32785)}, {"trigger", Real(32775)}})); }
  Gamepad* pad_ = nullptr;
};

TEST_F(PadInput, WithoutAPadTheAxisReadsMinusOne) {
  RValue input = Read();
  EXPECT_FLOAT_EQ(Member(input, "stick"), -1);
  EXPECT_FLOAT_EQ(Member(input, "trigger"), 0);
  EXPECT_EQ(Rollback_Inputs().inputBytes, 3);  // 9 + 8 bits
}

TEST_F(PadInput, AxisAndTriggerComeBackFromTheirBits) {
  Pad(1.0f);
  RValue input = Read();
  EXPECT_FLOAT_EQ(Member(input, "stick"), 1);
  EXPECT_FLOAT_EQ(Member(input, "trigger"), 0.5);
}

}  // namespace

namespace {

// Preferences given before the game reach the player object once the
// manual start comes.
TEST_F(RollbackGame, PrefsTravelToThePlayerObject) {
  Call("rollback_define_player", {Real(kPlayerObject)});
  Call("rollback_use_manual_start", {});
  Call("rollback_use_player_prefs", {NewStruct({{"colour", RValue("red")}})});
  Call("rollback_create_game", {Real(1), Bool(false)});
  Step();
  EXPECT_FALSE(Rollback_State().gameRunning);
  RValue prefs = Call("rollback_get_player_prefs", {});
  ASSERT_EQ(prefs.Kind(), VALUE_OBJECT);
  EXPECT_EQ(std::string(KKObjectBase_FindVarRefByName(prefs.obj, "colour")->Text()), "red");
  Call("rollback_start_game", {});
  Step();
  ASSERT_TRUE(Rollback_State().gameRunning);
  EXPECT_EQ(ErrorOf([&] { Call("rollback_set_player_prefs", {Real(1)}); }),
            "rollback_set_player_prefs has to be called before rollback_start_game.");
  CInstance* player = Instance_Find(Rollback_State().playerInstances.at(0));
  ASSERT_NE(player, nullptr);
  RValue* own = KKObjectBase_FindVarRefByName(player, "player_prefs");
  ASSERT_NE(own, nullptr);
  ASSERT_EQ(own->Kind(), VALUE_OBJECT);
  EXPECT_EQ(std::string(KKObjectBase_FindVarRefByName(own->obj, "colour")->Text()), "red");
}

// A mock definition drives another player from the local keyboard in a
// sync test.
TEST_F(RollbackGame, MockInputDrivesAnotherPlayerInASyncTest) {
  Call("rollback_define_input", {NewStruct({{"fire", Real(70)}})});
  Call("rollback_define_mock_input", {Real(1), NewStruct({{"fire", Real(71)}})});
  Call("rollback_use_random_input", {Bool(false)});
  Call("rollback_display_events", {Bool(false)});
  EXPECT_FALSE(Rollback_State().displayEvents);
  Call("rollback_display_events", {});
  EXPECT_TRUE(Rollback_State().displayEvents);
  Call("rollback_create_game", {Real(2)});
  Step();
  IO_State().keyDown[71] = 1;
  RValue other = Call("rollback_get_input", {Real(1)});
  RValue local = Call("rollback_get_input", {Real(0)});
  IO_State().keyDown[71] = 0;
  EXPECT_EQ(Member(other, "fire"), 1);
  EXPECT_EQ(Member(local, "fire"), 0);
}

}  // namespace

namespace {

// Before the running event the update runs, but a managed object refuses
// writes with the guard's reason.
TEST_F(RollbackGame, ManagedObjectsAreReadOnlyBeforeTheGameRuns) {
  std::string error;
  On(kPlayerObject, EV_STEP, EV_STEP_NORMAL, [&](CInstance* self) {
    error = ErrorOf([&] {
      RValue v(1.0);
      self->SetVariable(Code_Variable_FindAllocSlot("hp"), kNoArrayIndex, &v);
    });
  });
  room_->Add(kPlayerObject);
  Call("rollback_use_manual_start", {});
  Call("rollback_create_game", {Real(1), Bool(false)});
  Step();
  EXPECT_EQ(
      error,
      "Writing to variable 'hp' in managed object 'obj_player' which is read-only. Managed object can't be "
      "changed before the game has started");
  EXPECT_EQ(g_RollbackManagedLock, 0);
}

}  // namespace
