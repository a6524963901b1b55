// The runner's game-wide state, the game clock's rate, the working
// directory, and the stand-in registrations of names other subsystems add
// to the global group.
#include <cmath>
#include <cstring>

#include "core/code/builtin_variables.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "world/variables/global_variables.h"

namespace {

RunnerGlobals g_runner;
char* g_workingDirectory = nullptr;

bool GetMinusOne(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromReal(out, -1);
  return true;
}

bool GetZero(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromReal(out, 0);
  return true;
}

}  // namespace

const char* const kSystemNames[] = {"os_type",       "os_device",      "os_version", "os_browser",
                                    "browser_width", "browser_height", nullptr};
const char* const kRollbackNames[] = {"rollback_current_frame",
                                      "rollback_confirmed_frame",
                                      "rollback_event_id",
                                      "rollback_event_param",
                                      "rollback_game_running",
                                      "rollback_api_server",
                                      nullptr};
const char* const kWallpaperNames[] = {"wallpaper_config", nullptr};

// os_type shares the zero getter of transition_steps.
void GlobalVariables_RegisterPlaceholders(const char* const* names) {
  for (; *names; ++names)
    Variable_BuiltIn_Register(*names, std::strcmp(*names, "os_type") == 0 ? GetZero : GetMinusOne, nullptr);
}

RunnerGlobals& Runner_Globals() {
  return g_runner;
}

void Runner_InitGlobals() {
  RunnerGlobals& g = g_runner;
  g.Run_PendingRoom = ROOM_PENDING_NONE;
  g.transitionKind = 0;
  g.score = 0;
  g.lives = -1;
  g.health = 100;
  g.showScore = true;
  g.showLives = g.showHealth = g.scoreDisplayChanged = false;
  RValue_Free(&g.captionScore);
  RValue_Free(&g.captionLives);
  RValue_Free(&g.captionHealth);
  RValue_SetString(&g.captionScore, "Score: '");
  RValue_SetString(&g.captionLives, "Lives: ");
  RValue_SetString(&g.captionHealth, "Health: ");
  g.cursorSprite = -1;
  g.cursorFrame = 0;
  g.gameId = 0;
  g.gameEnding = false;
}

double GameClock_GetFPS(const GameClock* clock) {
  if (clock->fixedFps > 0) return clock->fixedFps;
  if (clock->lastFrameMicroseconds > 0) return 1000000.0 / static_cast<double>(clock->lastFrameMicroseconds);
  return 30;
}

void GameClock_SetFPS(GameClock* clock, double rate) {
  clock->fixedFps = rate;
  GameClock_Reset(clock);
}

void GameClock_Reset(GameClock* clock) {
  clock->elapsed = 0;
  clock->frames = 0;
  clock->timeBase = clock->fixedFps > 0 ? Timing_Time() : 0;
  clock->lastFrameMicroseconds = 0;
  clock->paused = false;
}

void GameClock_Tick(GameClock* clock) {
  int64_t now = clock->fixedFps > 0 ? clock->timeBase + static_cast<int64_t>(1000000.0 / clock->fixedFps)
                                    : Timing_Time();
  int64_t delta = now - clock->timeBase;
  clock->lastFrameMicroseconds = delta;
  clock->timeBase = now;
  ++clock->frames;
  if (!clock->paused) clock->elapsed += delta;
}

// The first call decides; later calls (another game file) keep it.
void WorkingDirectory_Init(const char* gameDataPath) {
  if (g_workingDirectory || !gameDataPath) return;
  const char* cut = std::strrchr(gameDataPath, '/');
  if (!cut) cut = std::strrchr(gameDataPath, '\\');
  size_t length = cut ? static_cast<size_t>(cut - gameDataPath) + 1 : 0;
  g_workingDirectory = static_cast<char*>(KK_MALLOC(length + 1));
  std::memcpy(g_workingDirectory, gameDataPath, length);
  g_workingDirectory[length] = '\0';
  if (length == 0) return;
  const char* rule = "#########################################################################\n";
  StartupConsole->Output("%s", rule);
  StartupConsole->Output("####!!!!$$$$$$ pwd - %s\n", g_workingDirectory);
  StartupConsole->Output("%s", rule);
}

const char* WorkingDirectory_Get() {
  return g_workingDirectory ? g_workingDirectory : "";
}

// Directory texts end with the platform's separator. An empty text names
// the current directory ("./"): a bare separator would name the root.
void RValue_SetDirectoryString(RValue* out, const char* text) {
  size_t length = std::strlen(text);
  if (length == 0) {
    RValue_SetString(out, "./");
    return;
  }
  if (text[length - 1] == '/' || text[length - 1] == '\\') {
    RValue_SetString(out, text);
    return;
  }
  char* joined = static_cast<char*>(KK_MALLOC(length + 2));
  std::memcpy(joined, text, length);
  joined[length] = '/';
  joined[length + 1] = '\0';
  RValue_SetString(out, joined);
  KK_FREE(joined);
}
