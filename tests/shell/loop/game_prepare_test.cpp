// Game preparation: the game's draw colour, the window cursor by the
// show-cursor option, and texture filtering by the interpolation flag.
#include <gtest/gtest.h>

#include "gfx/display/display.h"
#include "gfx/pipeline/draw_state.h"
#include "platform/window.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/runner.h"
#include "shell/window/main_window.h"
#include "world/variables/global_variables.h"

namespace {

struct PrepareCase {
  const char* name;
  int32_t majorVersion;
  bool showCursor;
  uint32_t headerFlags;
  uint32_t wantColour;
  int32_t wantCursor;
  bool wantFiltering;
};

TEST(GamePrepare, SetsTheDrawColourCursorAndFiltering) {
  const PrepareCase cases[] = {
      {"new game, cursor, interpolating", 2, true, kDisplayInterpolate, 0x123456, 0, true},
      {"new game, no cursor", 2, false, 0, 0x123456, -1, false},
      {"older game keeps the default colour", 1, true, 0, 0xFFFFFF, 0, false},
  };
  for (const PrepareCase& c : cases) {
    SCOPED_TRACE(c.name);
    GR_Draw_SetColour(0xFFFFFF);
    Game_Header() = GameHeader{};
    Game_Header().majorVersion = c.majorVersion;
    Game_Header().infoFlags = c.headerFlags;
    Game_Options() = GameOptions{};
    Game_Options().hasDrawColour = true;
    Game_Options().drawColour = 0x123456;
    if (c.showCursor) Game_Options().flags |= uint64_t{1} << OPTION_SHOW_CURSOR;
    Runner_Globals().lives = 3;
    Game_Prepare();
    EXPECT_EQ(GR_Draw_GetColour() & 0xFFFFFF, c.wantColour);
    EXPECT_EQ(Main_Window().cursorConstant, c.wantCursor);
    EXPECT_EQ(GR_D3D_GetTextureFiltering(), c.wantFiltering);
    EXPECT_EQ(Runner_Globals().lives, -1);
  }
  Game_Header() = GameHeader{};
  Game_Options() = GameOptions{};
}

}  // namespace
