// The rollback frame cycle: the process-wide state, the creation of a
// session, the step that replaces the runner's step-and-draw pass, the
// advance of one simulated frame, the start event and the reset.
#include <cstdio>
#include <cstring>

#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/values/conversions.h"
#include "io/files/file_system.h"
#include "rollback/rollback_game.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

namespace {

constexpr int32_t kEventStart = 77;

// Says once per hook that it is missing.
template <typename F, typename... A>
void Call(F hook, const char* what, bool* said, A... args) {
  if (hook) {
    hook(args...);
  } else if (!*said) {
    *said = true;
    DebugConsole->Output("Rollback: no runner %s yet, it is skipped\n", what);
  }
}

#define STAGE(name)                                  \
  do {                                               \
    static bool said = false;                        \
    Call(Rollback_FrameStages().name, #name, &said); \
  } while (0)

// The managed objects stay read-only while it lives.
class ManagedGuard {
 public:
  explicit ManagedGuard(const char* reason) {
    ++g_RollbackManagedLock;
    std::snprintf(g_RollbackLockReason, sizeof g_RollbackLockReason, "%s", reason);
    Runner_Globals().rollbackReason = reason;
  }
  ~ManagedGuard() {
    if (--g_RollbackManagedLock <= 0) {
      g_RollbackManagedLock = 0;
      std::snprintf(g_RollbackLockReason, sizeof g_RollbackLockReason, "No error");
      Runner_Globals().rollbackReason = "No error";
    }
  }
  ManagedGuard(const ManagedGuard&) = delete;
  ManagedGuard& operator=(const ManagedGuard&) = delete;
};

// The simulation draws from its own random state; the game's ordinary one
// is parked meanwhile. A script error that leaves the step unwinds through
// the scope, so the ordinary state and the seed come back either way.
class SimulationRandom {
 public:
  SimulationRandom() {
    RollbackState& s = Rollback_State();
    Random_SaveState(&parked_);
    Random_RestoreState(&s.rollbackRandom);
    Random_SeedReadOnly() = true;
    s.outsideRandom = &parked_;
  }
  ~SimulationRandom() {
    RollbackState& s = Rollback_State();
    Random_SeedReadOnly() = false;
    Random_SaveState(&s.rollbackRandom);
    Random_RestoreState(&parked_);
    if (s.outsideRandom == &parked_) s.outsideRandom = nullptr;
  }
  SimulationRandom(const SimulationRandom&) = delete;
  SimulationRandom& operator=(const SimulationRandom&) = delete;

 private:
  RandomState parked_{};
};

void Notify(const char*) {
  // The notification hook shows nothing in this runner.
}

void ManagedModeOn() {
  RollbackState& s = Rollback_State();
  g_RollbackGameActive = true;
  Collision_ExcludeManagedInstances();
  s.sessionCreated = true;
  Random_SeedReadOnly() = true;
}

// What the rooms read of the session (the runner's globals): whether one is
// made and whether its start event went out. Called after each change.
void TellRooms() {
  const RollbackState& s = Rollback_State();
  RunnerGlobals& g = Runner_Globals();
  g.rollbackSessionMade = s.session != nullptr;
  g.rollbackStartSent = s.startEventSent;
}

void StartSyncTest() {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Starting in local synctest mode, all events will fire twice.\n");
  if (s.displayEvents) Notify("Starting in local synctest mode, all events will fire twice.");
  s.session = new RollbackSession();
  s.session->StartSyncTest(Rollback_Listener(), s.numPlayers, Rollback_Inputs().inputBytes, s.manualStart,
                           s.usePlayerPrefs);
  s.session->SetRandomInput(s.randomInput);
  TellRooms();
  s.stepTakesOver = true;
  Runner_Globals().rollbackStarted = true;
  s.localPlayerId = 0;
  for (int32_t i = 0; i < s.numPlayers; ++i) {
    Rollback_AddPlayer(i, i != 0);
    int32_t handle = 0;
    s.session->AddPlayer({i == 0 ? 0 : 1, i + 1}, &handle);
    if (s.usePlayerPrefs && s.localPrefs.valid &&
        s.session->SetPlayerPrefs(s.localPrefs.data, s.localPrefs.size, i) != SESSION_OK)
      Error_Report("rollback_create_game failed to set the default player preferences.");
  }
}

void StartSinglePlayer() {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Starting in single player mode.\n");
  if (s.displayEvents) Notify("Starting in single player mode.");
  s.session = new RollbackSession();
  s.session->StartSinglePlayer(Rollback_Listener(), s.manualStart, s.usePlayerPrefs);
  TellRooms();
  s.stepTakesOver = true;
  s.localPlayerId = 0;
  Rollback_AddPlayer(0, false);
  int32_t handle = 0;
  s.session->AddPlayer({0, 1}, &handle);
  if (s.usePlayerPrefs && s.localPrefs.valid &&
      s.session->SetLocalPrefs(s.localPrefs.data, s.localPrefs.size) != SESSION_OK)
    Error_Report("rollback_create_game failed to set the default player preferences.");
}

bool RoomChangePending() {
  return Runner_Globals().Run_PendingRoom != ROOM_PENDING_NONE;
}

// The running game's part of a step: the first start event, the player
// objects, then the local input and one advance.
void SimulateFrame() {
  RollbackState& s = Rollback_State();
  if (!s.startEventSent) {
    s.startEventSent = true;
    TellRooms();
    Rollback_SendStartEvent(true, s.lateJoin);
    if (RoomChangePending()) return;
  }
  if (s.needPlayerObjects) {
    s.needPlayerObjects = false;
    Rollback_ScanManagedInstances();
    if (!s.lateJoin) Rollback_CreatePlayerObjects();
  }
  if (s.localPlayerId == -1) {
    Rollback_AdvanceFrame();
    return;
  }
  int32_t bytes = 0;
  const uint8_t* input = Rollback_PackLocalInput(&bytes);
  if (s.session && s.session->AddLocalInput(s.localPlayerId, input, bytes) == SESSION_OK)
    Rollback_AdvanceFrame();
}

}  // namespace

RollbackState& Rollback_State() {
  static RollbackState state;
  return state;
}

RollbackFrameStages& Rollback_FrameStages() {
  static RollbackFrameStages stages;
  return stages;
}

bool Rollback_StepTakesOver() {
  return Rollback_State().stepTakesOver;
}

std::string Rollback_GetLaunchParameter(const char* key) {
  const size_t keyLength = std::strlen(key);
  const int32_t count = Parameter_GetCount();
  for (int32_t k = 1; k < count; ++k) {
    const char* arg = Parameter_GetString(k);
    if (!arg || std::strlen(arg) < keyLength || std::strncmp(arg, key, keyLength) != 0) continue;
    const char* equals = std::strchr(arg, '=');
    if (equals) return equals + 1;
  }
  return {};
}

void Rollback_CreateGame(CInstance* self, int32_t argc, const RValue* args) {
  RollbackState& s = Rollback_State();
  // Rooms keep dead instances back to the confirmed frame once a game is
  // made or joined.
  Runner_Globals().rollbackRoomsFollow = true;
  ManagedModeOn();
  if (self && !(self->instanceFlags & INSTANCE_MANAGED))
    DebugConsole->Output("Warning: Function rollback_create_game is called from an unmanaged instance.\n");
  std::string api = Rollback_GetLaunchParameter("api_env");
  if (!api.empty()) s.apiEnvironment = api;
  std::string frontend = Rollback_GetLaunchParameter("frontend_env");
  if (!frontend.empty()) s.frontendEnvironment = frontend;
  s.numPlayers = argc > 0 ? RValue_AsInt32(&args[0]) : 0;
  if (s.numPlayers < 1 || s.numPlayers > 4)
    Error_Report("rollback_create_game, number of players set to %d but must be in the range 1 to 4.",
                 s.numPlayers);
  if (argc < 2 || RValue_AsBool(&args[1]))
    s.sessionType = ROLLBACK_SYNC_TEST;
  else
    s.sessionType = s.numPlayers == 1 ? ROLLBACK_SINGLE_PLAYER : ROLLBACK_MULTIPLAYER;
  Rollback_SetDefaultInputs();
  // A second creation replaces the running session rather than leaking it.
  delete s.session;
  s.session = nullptr;
  TellRooms();
  if (s.sessionType == ROLLBACK_SYNC_TEST)
    StartSyncTest();
  else if (s.sessionType == ROLLBACK_SINGLE_PLAYER)
    StartSinglePlayer();
  else
    Error_Report("Multiplayer rollback is only supported in the lumarix target.");
}

bool Rollback_JoinGame() {
  Runner_Globals().rollbackRoomsFollow = true;
  ManagedModeOn();
  DebugConsole->Output("Warning: You can only join multiplayer games in the lumarix target.\n");
  return false;
}

void Rollback_LeaveGame() {
  g_RollbackGameActive = false;
  Collision_IncludeManagedInstances();
  Rollback_RequestReset();
}

void Rollback_RequestReset() {
  RollbackState& s = Rollback_State();
  s.resetRequested = true;
  s.gameRunning = false;
}

void Rollback_SendStartEvent(bool firstStart, bool lateJoin) {
  RollbackState& s = Rollback_State();
  RValue value;
  KKObjectBase* param = Rollback_NewEventStruct(&value);
  KKObjectBase_AddInt(param, "num_players", s.numPlayers, RVALUE_FLAG_ALL_ATTRIBUTES);
  KKObjectBase_AddInt(param, "player_id", s.localPlayerId, RVALUE_FLAG_ALL_ATTRIBUTES);
  param->AddBool("first_start", firstStart, RVALUE_FLAG_ALL_ATTRIBUTES);
  param->AddBool("late_join", lateJoin, RVALUE_FLAG_ALL_ATTRIBUTES);
  s.eventId = 0;
  Rollback_SetEventParam(param);
  Perform_Event_All(EV_OTHER, kEventStart);
}

void Rollback_Reset() {
  RollbackState& s = Rollback_State();
  DebugConsole->Output("Resetting the game state\n");
  delete s.session;
  s.session = nullptr;
  s.needPlayerObjects = true;
  s.startEventSent = s.sessionCreated = s.resetRequested = s.serverAssigned = false;
  s.gameRunning = s.lateJoin = s.usePlayerPrefs = false;
  s.numPlayers = 0;
  s.localPlayerId = -1;
  s.sessionType = ROLLBACK_NO_SESSION;
  s.currentFrame = 0;
  s.eventId = 0;
  Rollback_SetEventParam(nullptr);
  s.playerInstances.clear();
  s.players.clear();
  s.playerPrefs.clear();
  s.localPrefs = PrefsRecord{};
  Runner_Globals().rollbackConfirmedFrame = -1;
  TellRooms();
  s.stepTakesOver = false;
  Runner_Globals().rollbackStarted = false;
  Rollback_FreeInputBuffers();
}

void Rollback_Step() {
  RollbackState& s = Rollback_State();
  if (s.resetRequested) {
    Rollback_Reset();
    return;
  }
  if (!s.session) return;
  {
    SimulationRandom random;
    STAGE(beginStep);
    s.session->Poll();
    if (s.timeSyncDeadline > 0) {
      if (Timing_Time() < s.timeSyncDeadline) {
        STAGE(collectStage);
        return;
      }
      s.timeSyncDeadline = 0;
    }
    STAGE(ioStage);
    if (!s.gameRunning) {
      ManagedGuard guard("Managed object can't be changed before the game has started");
      STAGE(update);
    } else {
      SimulateFrame();
    }
  }
  {
    ManagedGuard guard("Managed object can't be changed during the draw event");
    s.outsideRandom = nullptr;
    STAGE(drawStage);
  }
  SimulationRandom random;
  STAGE(collectStage);
}

bool Rollback_AdvanceFrame() {
  RollbackState& s = Rollback_State();
  if (!s.session) return false;
  RollbackInputs& in = Rollback_Inputs();
  int32_t flags = 0;
  if (s.session->SynchronizeInput(in.syncedInputs.data(), static_cast<int32_t>(in.syncedInputs.size()),
                                  &flags) != SESSION_OK)
    return false;
  Rollback_CommitInputs();
  STAGE(update);
  if (s.resetRequested) return false;
  if (s.rerunRequested) {
    DebugConsole->Output("sync_on_frame called from user, so rerun frame: %d.\n",
                         static_cast<int32_t>(s.currentFrame));
    s.rerunRequested = false;
    Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
    return false;
  }
  if (RoomChangePending()) {
    const int32_t room = Runner_Globals().Run_PendingRoom;
    if (s.session->MarkSyncFrame(1) != SESSION_OK) {
      DebugConsole->Output("Failed sync_on_frame: %ld, skip changing rooms to %d and rerun the frame.\n",
                           static_cast<long>(s.currentFrame), room);
      Runner_Globals().Run_PendingRoom = ROOM_PENDING_NONE;
      return false;
    }
    DebugConsole->Output("Success sync_on_frame: %ld, change room to %d.\n",
                         static_cast<long>(s.currentFrame), room);
  }
  s.currentFrame += 1;
  Runner_Globals().frameNumber = s.currentFrame;
  Runner_Globals().rollbackConfirmedFrame = s.session->GetConfirmedFrame();
  if (RoomChangePending()) {
    bool ended = false;
    if (Rollback_FrameStages().processRoomChange) ended = Rollback_FrameStages().processRoomChange();
    if (ended || !s.session) return false;
    Rollback_ScanManagedInstances();
    Rollback_CreatePlayerObjects();
    Rollback_SendStartEvent(false, false);
  }
  s.session->AdvanceFrame();
  return true;
}

// Compiled in a batch with other files: the macros end here.
#undef STAGE
