#pragma once
// The runner's game-wide state that builtins and builtin global variables
// read and write (room change request, score, lives, health, captions, exit
// code, clock), and the registration of the builtin global variables.
#include <cstdint>

#include "core/value.h"

// Pending room values: -1 nothing; a room index switches rooms at the end of
// the frame.
constexpr int32_t ROOM_PENDING_NONE = -1;
constexpr int32_t ROOM_PENDING_END_GAME = -100;
constexpr int32_t ROOM_PENDING_RESTART = -200;
constexpr int32_t ROOM_PENDING_LOAD_GAME = -300;
constexpr int32_t ROOM_PENDING_ABORT = -400;

// The game clock's rate: fixed when set, else measured from the last frame.
struct GameClock {
  double fixedFps = 0;
  int64_t lastFrameMicroseconds = 0;
  int64_t timeBase = 0;
  int64_t frames = 0;
};
double GameClock_GetFPS(const GameClock* clock);
void GameClock_SetFPS(GameClock* clock, double rate);

struct RunnerGlobals {
  int32_t pendingRoom = ROOM_PENDING_NONE;
  int32_t currentRoom = 0;
  int32_t transitionKind = 0;
  int32_t score = 0;
  int32_t lives = -1;
  double health = 100;
  bool showScore = true;
  bool showLives = false;
  bool showHealth = false;
  bool scoreDisplayChanged = false;
  RValue captionScore;  // strings; set up by Runner_ResetGlobals
  RValue captionLives;
  RValue captionHealth;
  int32_t cursorSprite = -1;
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
  bool noDirectInput = false;       // "-nodirectinput"
  bool debuggerRestarting = false;  // game_end does nothing meanwhile
  bool debuggerGameMessages = false;
};
RunnerGlobals& Runner_Globals();
// Back to the start values (game start and restart).
void Runner_ResetGlobals();

// The builtin global variables, in their registration order.
void Variable_BuiltIn_RegisterGlobals();
// The working directory, set once from the game data file's path.
void WorkingDirectory_Init(const char* gameDataPath);
const char* WorkingDirectory_Get();
// A string of text with a separator appended unless it ends with one.
void RValue_SetDirectoryString(RValue* out, const char* text);
