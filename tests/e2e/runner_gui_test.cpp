// The GUI pass after the application surface: the surface is drawn opaque,
// and what the GUI events draw afterwards blends again (a half-transparent
// rectangle over the room's black shows half its colour, not all of it).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "runner_game_parts.h"
#include "runner_process.h"
#include "saved_screen.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"
#include "shell/writer/container/list_chunks.h"
#include "shell/writer/scene/object_chunk.h"
#include "shell/writer/scene/room_chunk.h"

namespace {

namespace vmscope = datafile::vmscope;
using datafile::Asm;
using datafile::CmpKind;
using datafile::VmType;

constexpr uint8_t kVersion = 17;
constexpr int32_t kDraw = 8, kGui = 64, kGuiEnd = 75;

Asm& Real(Asm& a, double v) {
  return a.PushD(v).Conv(VmType::D, VmType::V);
}

// Draw GUI: a white rectangle at alpha 0.5 over (0, 0)-(31, 31). Draw GUI
// End of the third frame: the screen is saved and the game ends.
std::vector<uint8_t> GuiGame() {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "gui_blend";
  header.version = kVersion;
  header.room_order = {0};
  datafile::WriteGEN8(w, header);
  Asm gui;
  Real(gui, 16777215).Call("draw_set_colour", 1).Popz(VmType::V);
  Real(gui, 0.5).Call("draw_set_alpha", 1).Popz(VmType::V);
  gui.PushB(false).Conv(VmType::B, VmType::V);
  Runner_Int(gui, 31);
  Runner_Int(gui, 31);
  Runner_Int(gui, 0);
  Runner_Int(gui, 0).Call("draw_rectangle", 5).Popz(VmType::V);
  Real(gui, 1).Call("draw_set_alpha", 1).Popz(VmType::V).Exit();
  Asm end;
  const Asm::Label notYet = end.NewLabel();
  end.PushVar(vmscope::kSelf, "n");
  Runner_Int(end, 1).Add(VmType::V, VmType::V).PopVar(vmscope::kSelf, "n");
  end.PushVar(vmscope::kSelf, "n");
  Runner_Int(end, 3).Cmp(CmpKind::Equal, VmType::V, VmType::V).Bf(notYet);
  end.PushS("gui.png").Conv(VmType::S, VmType::V).Call("screen_save", 1).Popz(VmType::V);
  end.Call("game_end", 0).Popz(VmType::V);
  end.Bind(notYet);
  end.Exit();
  Asm create;
  Runner_Int(create, 0).PopVar(vmscope::kSelf, "n").Exit();
  const std::vector<datafile::CodeEntryDef> code = {{"bc_Object_painter_Create_0", create.Finish()},
                                                    {"bc_Object_painter_Draw_64", gui.Finish()},
                                                    {"bc_Object_painter_Draw_75", end.Finish()}};
  Runner_WriteCode(w, code, kVersion);
  datafile::ObjectDef painter;
  painter.name = "painter";
  painter.visible = true;
  painter.events.resize(kDraw + 1);
  painter.events[0] = {{0, 0}};
  painter.events[kDraw] = {{kGui, 1}, {kGuiEnd, 2}};
  datafile::WriteOBJT(w, std::vector<std::optional<datafile::ObjectDef>>{painter}, kVersion);
  datafile::RoomDef room;
  room.name = "rm_gui";
  room.colour = 0x000000;
  room.instances = {{0, 0, 0, 100001}};
  datafile::WriteROOM(w, std::vector<std::optional<datafile::RoomDef>>{room}, kVersion);
  w.StringTable();
  return w.Finish();
}

TEST(RunnerGui, TheGuiBlendsAfterTheApplicationSurface) {
  std::string home;
  const RunnerRun run = Runner_RunWithHome(GuiGame(), &home);
  ASSERT_EQ(run.status, 0) << run.output;
  SavedScreen screen;
  ASSERT_TRUE(SavedScreen_Read(Runner_FindFile(home, "gui.png"), &screen)) << run.output;
  EXPECT_NEAR(static_cast<int>(screen.At(16, 16) >> 16), 128, 3);  // half of white over black
  EXPECT_EQ(screen.At(48, 48), 0u);                                // the room's black
}

}  // namespace
