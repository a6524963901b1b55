#pragma once
// The rollback game: one process-wide RollbackState, the frame cycle that
// replaces the runner's step while a session exists, the listener that
// turns the session library's calls into engine work, the players' input
// bits, the players and their objects, and the builtins.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/values/value.h"
#include "ds/language/random.h"
#include "rollback/session/rollback_session.h"
#include "rollback/session/session_listener.h"

class CInstance;
struct CLayer;

constexpr int32_t kRollbackPrefsBytes = 800;
// The session carries at most 30 bytes of one player's input.
constexpr int32_t kRollbackInputBits = 240;

enum RollbackSessionType : int32_t {
  ROLLBACK_SINGLE_PLAYER = 0,
  ROLLBACK_SYNC_TEST = 1,
  ROLLBACK_MULTIPLAYER = 2,
  ROLLBACK_NO_SESSION = 3,
};

struct PrefsRecord {
  int32_t size = 0;
  uint8_t valid = 0;
  uint8_t data[kRollbackPrefsBytes] = {};
};

struct PlayerRecord {
  std::string name;
  std::string avatarUrl;
  int32_t avatarSprite = -1;
  std::string status;
  bool guest = false;
  std::string userId;
};

struct RollbackState {
  RollbackSession* session = nullptr;
  bool stepTakesOver = false;
  int32_t sessionType = ROLLBACK_NO_SESSION;
  int32_t numPlayers = 0;
  int32_t localPlayerId = 0;
  int64_t currentFrame = 0;
  int64_t eventId = 0;
  KKObjectBase* eventParam = nullptr;  // kept alive in the object container
  bool needPlayerObjects = true;
  bool startEventSent = false;
  bool sessionCreated = false;
  bool resetRequested = false;
  bool serverAssigned = false;
  bool gameRunning = false;
  bool lateJoin = false;
  int32_t frameDelay = 0;
  int32_t extraLatency = 0;
  int32_t playerObject = -1;
  std::string playerLayerName;
  bool displayEvents = true;
  bool randomInput = true;
  bool manualStart = false;
  bool useLateJoin = false;
  bool usePlayerPrefs = false;
  bool rerunRequested = false;
  PrefsRecord localPrefs;
  std::map<int32_t, int32_t> playerInstances;
  std::map<int32_t, PlayerRecord> players;
  std::map<int32_t, PrefsRecord> playerPrefs;
  RandomState rollbackRandom{};
  RandomState* outsideRandom = nullptr;
  int64_t timeSyncDeadline = 0;
  std::string apiEnvironment;
  std::string frontendEnvironment;
};
RollbackState& Rollback_State();
// Replaces the event parameter, keeping the new one alive.
void Rollback_SetEventParam(KKObjectBase* param);

// The frame's stages as the rollback cycle drives them, which are the
// runner's frame loop's (the shell, above this module): the shell fills them
// at start-up. The cycle runs them in its own order, and the session runs
// the update again for each frame it replays, from inside the cycle, so the
// shell cannot make these calls itself. An unset one is skipped with a line
// on the debug console.
struct RollbackFrameStages {
  void (*beginStep)() = nullptr;
  void (*ioStage)() = nullptr;
  void (*update)() = nullptr;
  void (*drawStage)() = nullptr;
  void (*collectStage)() = nullptr;
  bool (*processRoomChange)() = nullptr;  // true: the game ended
  void (*switchRoom)(int32_t room) = nullptr;
};
RollbackFrameStages& Rollback_FrameStages();

// ---- The frame cycle ----
// Whether the rollback cycle takes over the runner's step: once a session
// is made, until the reset. The frame loop then runs Rollback_Step instead
// of its own step.
bool Rollback_StepTakesOver();
void Rollback_Step();
bool Rollback_AdvanceFrame();
void Rollback_CreateGame(CInstance* self, int32_t argc, const RValue* args);
bool Rollback_JoinGame();
void Rollback_LeaveGame();
void Rollback_RequestReset();
void Rollback_SendStartEvent(bool firstStart, bool lateJoin);
// The reset a requested one performs at the next step.
void Rollback_Reset();
KKObjectBase* Rollback_NewEventStruct(RValue* out);
// The value of a "key=value" command-line argument (prefix match, first wins).
std::string Rollback_GetLaunchParameter(const char* key);

// ---- The listener ----
namespace Rollback {
class TQSessionListener : public SessionListener {
 public:
  bool SaveGameState(uint8_t** data, int32_t* length, int32_t** instances, int32_t* instancesLength) override;
  bool CompressState(const uint8_t* data, int32_t length, uint8_t** out, int32_t* outLength) override;
  bool LoadGameState(const uint8_t* data, int32_t length, const int32_t* instances,
                     int32_t instancesLength) override;
  bool DecompressState(const uint8_t* data, int32_t length, uint8_t** out, int32_t* outLength) override;
  bool LogGameState(const char* fileName, const uint8_t* data, int32_t length) override;
  bool DiffStates(const uint8_t* data1, int32_t length1, const uint8_t* data2, int32_t length2) override;
  void* AllocateBuffer(int32_t size) override;
  void FreeBuffer(void* memory) override;
  bool AdvanceFrame() override;
  bool OnEvent(const SessionEvent& event) override;
  bool IsReadyToStart() override;
};
}  // namespace Rollback
Rollback::TQSessionListener* Rollback_Listener();
void Rollback_StateSummary(const uint8_t* data, int32_t length);

// ---- Input ----
struct InputDefinition {
  std::string label;
  int32_t code = 0;
};
struct RollbackInputs {
  std::vector<InputDefinition> definitions;
  int32_t inputBytes = 0;
  std::vector<std::vector<uint8_t>> currentInputs, previousInputs;
  std::vector<uint8_t> localInput, syncedInputs, lastInputs;
  int32_t inputPlayers = 0;
  std::unordered_map<int32_t, std::vector<InputDefinition>> mockInputs;
};
RollbackInputs& Rollback_Inputs();
int32_t Rollback_InputWidth(int32_t code);
uint32_t Rollback_ReadInputBits(const uint8_t* record, int32_t width, int32_t* cursor);
void Rollback_WriteInputBits(uint8_t* record, uint32_t value, int32_t width, int32_t* cursor);
void Rollback_DefineInput(KKObjectBase* definition);
void Rollback_DefineMockInput(int32_t playerId, KKObjectBase* definition);
void Rollback_SetDefaultInputs();
void Rollback_AllocInputBuffers(int32_t players);
void Rollback_FreeInputBuffers();
const uint8_t* Rollback_PackLocalInput(int32_t* bytes);
void Rollback_CommitInputs();
void Rollback_GetInput(RValue* out, int32_t playerId, bool syncTest);

// ---- Players ----
void Rollback_AddPlayer(int32_t id, bool guest);
void Rollback_GetPlayerInfo(RValue* out, int32_t id);
void Rollback_SetPlayerStatus(int32_t id, const char* status);
void Rollback_ScanManagedInstances();
void Rollback_CreatePlayerObjects();
void Rollback_CreatePlayerObject(CLayer* layer, int32_t id);
CLayer* Rollback_PlayerLayer();
// False, with the record unchanged, when the value needs more than 800 bytes
// (*needed then holds the size) or cannot be written.
bool Rollback_SerializePrefs(const RValue* value, PrefsRecord* out, int32_t* needed);
void Rollback_DeserializePrefs(const PrefsRecord& record, RValue* out);

// ---- Builtins ----
void Rollback_RegisterBuiltins();
// The rollback_ variables at the places the world registered for them.
void Rollback_RegisterVariables();
