// Preparing the game after its data has loaded.
#include "audio/audio.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/draw_state.h"
#include "gfx/pipeline/render_state.h"
#include "sequence/sequence_load.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/runner.h"
#include "shell/window/main_window.h"
#include "world/object.h"
#include "world/timelines/timeline.h"
#include "world/variables/global_variables.h"

namespace {

bool Refuse(const char* text) {
  ShowMessageBox(text);
  return false;
}

}  // namespace

void Game_Prepare() {
  const GameHeader& h = Game_Header();
  RunnerGlobals& g = Runner_Globals();
  const GameOptions& options = Game_Options();
  if (h.NewFormatGame()) {
    if (options.hasDrawColour) GR_Draw_SetColour(options.drawColour);
    if (h.hasGameSpeed) GameClock_SetFPS(&g.clock, h.gameSpeed);
  }
  g.lives = -1;
  g.score = 0;
  g.frameNumber = 0;
  g.transitionKind = 0;
  g.cursorSprite = -1;
  Window_ApplyDefaultCursor();
  GR_D3D_SetTextureFiltering((h.infoFlags & kDisplayInterpolate) != 0);
}

bool PrepareGame() {
  OutputConsole->Output("Audio_Init()\n");
  // Stepped playback mixes by hand, a frame's samples a frame, on the
  // playback clock; with sound off the buses are still made.
  const RunnerOptions& o = Runner_Options();
  Audio_Init(!o.audio ? AudioOutput::Off : o.steppedPlayback ? AudioOutput::Manual : AudioOutput::Device);
  OutputConsole->Output("Game_Prepare()\n");
  Game_Prepare();
  OutputConsole->Output("Script_Prepare() \n");
  if (!Script_Prepare()) return Refuse("Failed to compile the scripts.");
  OutputConsole->Output("TimeLine_Prepare() \n");
  if (!TimeLine_Prepare()) return Refuse("Failed to compile the actions in the time lines.");
  OutputConsole->Output("Object_Prepare() \n");
  if (!Object_Prepare()) return Refuse("Failed to compile the actions in the objects.");
  OutputConsole->Output("Room_Prepare() \n");
  if (!Sequence_Prepare()) return Refuse("Failed to prepare Sequences");
  Audio_Prepare();
  // Entry 0 of the state stack now holds the game-start states, which each
  // game (re)start pops back to.
  g_RenderStateManager.PushStates();
  OutputConsole->Output("Finished PrepareGame() \n");
  return true;
}
