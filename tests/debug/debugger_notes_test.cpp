// The debugger's notes from the modules below it: saves and loads (category
// 2), surfaces and texture flushes (category 4) reach the status packet's
// queue (the surfaces' through the hooks the debugger fills), only for games
// whose header leaves the debugger on.
#include "core/errors/debugger_notes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "debug/debugger_link.h"
#include "draw/builtin_call.h"
#include "draw/graphics/graphics3d.h"
#include "draw/graphics/surface.h"
#include "gfx_fixture.h"
#include "io/buffers/buffer_table.h"
#include "shell/saves/saved_game.h"
#include "world/run/game_builtins.h"
#include "world/variables/global_variables.h"

namespace {

using gfxtest::GfxTest;

using builtincall::Call;

class DebuggerNotesTest : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    Start();
    if (Code_Function_FindBuiltin("surface_create") < 0) Surface_InitFunctions();
    if (Code_Function_FindBuiltin("draw_texture_flush") < 0) Flush_RegisterBuiltins();

    Debug_InstallHooks();
    Runner_Globals().majorVersion = 2;
    Debug_TakeMessages(nullptr);
  }
  void TearDown() override {
    Debug_TakeMessages(nullptr);
    SavedGame_Forget();
    Buffer_FreeAll();
    GR_Surface_FreeAll();
    DebuggerNotes_SetWanted(false);
    Runner_Globals().generalInfo = 0;
    GfxTest::TearDown();
  }
};

TEST_F(DebuggerNotesTest, SavesLoadsSurfacesAndFlushesAreQueuedUnlessTheHeaderTurnsTheDebuggerOff) {
  struct Note {
    int category;
    std::string text;
  };
  struct Case {
    const char* what;
    std::function<std::vector<Note>()> act;  // does it; the notes it should give
  };
  const Case cases[] = {
      {"game_save_buffer",
       [] {
         const int32_t b = Buffer_Create(64, 1, 1);
         EXPECT_TRUE(Game_SaveBuffer(b));
         return std::vector<Note>{{2, "Save game"}};
       }},
      {"game_load_buffer",
       [] {
         const int32_t b = Buffer_Create(64, 1, 1);
         EXPECT_TRUE(Game_LoadBuffer(b));
         SavedGame_Forget();
         return std::vector<Note>{{2, "Load game"}};
       }},
      {"game_restart",
       [] {
         Game_Restart();
         Runner_Globals().Run_PendingRoom = -1;
         return std::vector<Note>{{2, "Game restarted"}};
       }},
      {"surface_create, _resize and _free",
       [] {
         const int id = static_cast<int>(Call("surface_create", {RValue(4.0), RValue(3.0)}).real);
         EXPECT_GE(id, 0);
         EXPECT_EQ(Call("surface_resize", {RValue(id), RValue(8.0), RValue(6.0)}).real, 1.0);
         Call("surface_free", {RValue(id)});
         const auto withId = [id](std::string text) {
           text.append(" (id ").append(std::to_string(id)).append(")");
           return text;
         };
         return std::vector<Note>{{4, withId("Create 4x3 surface")},
                                  {4, withId("Resize surface to 8x6")},
                                  {4, withId("Free surface")}};
       }},
      {"draw_texture_flush",
       [] {
         Call("draw_texture_flush", {});
         return std::vector<Note>{{4, "Flushed all textures"}};
       }},
  };
  for (const uint32_t disabled : {0u, 1u}) {
    Runner_Globals().generalInfo = disabled;
    // As the header's reading gives it to the modules below the debugger.
    DebuggerNotes_SetWanted(disabled == 0);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (disabled ? ", debugger off" : ""));
      const std::vector<Note> expected = c.act();
      const std::vector<DebugMessage> queued = Debug_TakeMessages(nullptr);
      if (disabled) {
        EXPECT_TRUE(queued.empty());
        continue;
      }
      ASSERT_EQ(queued.size(), expected.size());
      for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(queued[i].category, expected[i].category);
        EXPECT_EQ(queued[i].text, expected[i].text);
      }
    }
  }
}

}  // namespace
