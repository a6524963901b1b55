#include "shell/window/graphics_links.h"

#include <cstring>

#include "draw/background.h"
#include "draw/builtin_font.h"
#include "draw/surface.h"
#include "draw/text.h"
#include "core/memory/memory_manager.h"
#include "gfx/batch.h"
#include "gfx/display_mode.h"
#include "gfx/display.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "draw/texture_quads.h"
#include "gfx/transform.h"
#include "draw/texture_table.h"
#include "gfx/window.h"
#include "input/io_state.h"
#include "world/collision/collision_hooks.h"
#include "world/instance_hooks.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"
#include "world/room_hooks.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/room_draw.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/window/main_window.h"
#include "shell/window/shared_block.h"

namespace {

// Newer data files draw with the built-in font, older ones with the legacy font.
CFontTQ* MakeDefaultFont() {
  return Game_Header().NewFormatGame() ? Font_MakeBuiltin() : Font_MakeLegacy();
}

bool BackgroundSize(int32_t index, float* width, float* height) {
  const CBackground* b = Background_Get(index);
  if (b == nullptr) return false;
  *width = static_cast<float>(b->GetWidth());
  *height = static_cast<float>(b->GetHeight());
  return true;
}

}  // namespace

void Graphics_InstallLinks() {
  // A draw with no instance self reports the draw depth.
  Instance_Hooks().runner.drawDepth = GR_GetDepth;
  // Alt+Enter goes through the same request as window_set_fullscreen.
  Window_Hooks().setFullscreen = GR_Window_SetFullscreen;

  RoomDisplay_Hooks().backgroundSize = BackgroundSize;
  GR_Text_SetDefaultFontMaker(MakeDefaultFont);
}
