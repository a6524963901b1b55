#pragma once
// The runner's game-wide state that builtins and builtin global variables
// read and write (room change request, score, lives, health, captions, exit
// code, clock), and the registration of the builtin global variables.
#include <cstdint>
#include <ctime>

#include "core/time/timing.h"
#include "core/values/value.h"

struct KKObjectBase;

// Pending room values: -1 nothing; a room index switches rooms at the end of
// the frame.
constexpr int32_t ROOM_PENDING_NONE = -1;
constexpr int32_t ROOM_PENDING_END_GAME = -100;
constexpr int32_t ROOM_PENDING_RESTART = -200;
constexpr int32_t ROOM_PENDING_ABORT = -400;

// The game clock's rate: fixed when set, else measured from the last frame.
// A fixed rate ticks the same step every frame; rate 0 follows real time.
struct GameClock {
  double fixedFps = 0;
  int64_t lastFrameMicroseconds = 0;  // the last tick's delta
  int64_t timeBase = 0;               // the last tick's time
  int64_t frames = 0;
  int64_t elapsed = 0;  // grows while not paused
  bool paused = false;
};
double GameClock_GetFPS(const GameClock* clock);
// Rate, then as GameClock_Reset.
void GameClock_SetFPS(GameClock* clock, double rate);
void GameClock_Tick(GameClock* clock);
void GameClock_Reset(GameClock* clock);

struct RunnerGlobals {
  int32_t Run_PendingRoom = ROOM_PENDING_NONE;
  int32_t currentRoom = 0;
  int32_t transitionKind = 0;
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100;
  bool showScore = true;
  bool showLives = false;
  bool showHealth = false;
  bool scoreDisplayChanged = false;
  RValue captionScore;  // strings; set up by Runner_InitGlobals
  RValue captionLives;
  RValue captionHealth;
  int32_t cursorSprite = -1;
  int32_t cursorFrame = 0;  // the cursor sprite's frame, one further each drawn frame
  int32_t fps = 0;
  float fpsReal = 0;
  int32_t gameId = 0;
  const char* displayName = "";
  const char* projectName = "";
  uint32_t generalInfo = 0;  // bit 0: debugger disabled
  int32_t headerVersion = 2;
  int32_t majorVersion = 2;
  GameClock clock;
  int64_t deltaTime = 0;
  int64_t frameNumber = 0;
  int32_t exitCode = 0;
  bool gameEnding = false;
  // Code indices of the game-end scripts; the count becomes -1 once run.
  const int32_t* endScripts = nullptr;
  int32_t endScriptCount = 0;
  bool rollbackStarted = false;
  int32_t rollbackLock = 0;  // non-zero: managed objects may not change
  const char* rollbackReason = "No error";
  // What rooms read of a rollback session, which the rollback module keeps:
  // one is made, and whether its start event went out; and once a game is
  // made or joined, dead instances are kept back to the confirmed frame.
  bool rollbackSessionMade = false;
  bool rollbackStartSent = false;
  bool rollbackRoomsFollow = false;
  int64_t rollbackConfirmedFrame = -1;
};
RunnerGlobals& Runner_Globals();
// Back to the start values (game start and restart).
void Runner_InitGlobals();

// The id of the n-th instance of the running room's active list, or -4.
int32_t Instance_IdAt(int32_t n);

// The builtin global variables, in their registration order.
void Variable_BuiltIn_RegisterGlobals();

// Registration groups, in order (the group function calls them). The
// variables of the modules above the world (the system's, rollback's and the
// wallpaper's names) are registered at their places read-only, reading -1,
// so every later index holds; those modules give them their accessors after
// the registry is made (Variable_BuiltIn_Replace).
void GlobalVariables_RegisterArguments();
void GlobalVariables_RegisterRoom();
void GlobalVariables_RegisterState();
void GlobalVariables_RegisterPlaceholders(const char* const* names);
extern const char* const kSystemNames[];
extern const char* const kRollbackNames[];
extern const char* const kWallpaperNames[];
// The working directory, set once from the game data file's path.
void WorkingDirectory_Init(const char* gameDataPath);
const char* WorkingDirectory_Get();
// A string of text with a separator appended unless it ends with one.
void RValue_SetDirectoryString(RValue* out, const char* text);
