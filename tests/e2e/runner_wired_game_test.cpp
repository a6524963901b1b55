// The game run as byte code through the runner a person starts: its
// director's first draw reads the application surface, which the
// post-processing filter samples by its texel size; the start builds the
// collision pairs once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "byte_code_game.h"
#include "runner_game_parts.h"
#include "runner_process.h"
#include "shell/writer/code/bytecode_asm.h"

namespace {

using datafile::Asm;
using datafile::VmType;
namespace vmscope = datafile::vmscope;

// application_surface.<builtin>(...) on the stack.
Asm& OfApplicationSurface(Asm& a, const char* builtin) {
  return a.PushVar(vmscope::kBuiltin, "application_surface").Call(builtin, 1);
}

// Says whether the application surface exists, its size, and its texture's
// texel size times the game's 960 x 720; then ends the game.
datafile::CodeBlob DirectorDraw() {
  Asm a;
  Runner_Say(a, "application surface");
  for (const char* query : {"surface_exists", "surface_get_width", "surface_get_height"})
    OfApplicationSurface(a, query).Call("show_debug_message", 1).Popz(VmType::V);
  const std::pair<const char*, int16_t> texels[] = {{"texture_get_texel_width", 960},
                                                    {"texture_get_texel_height", 720}};
  for (const auto& [texel, size] : texels) {
    Runner_Int(a, size);
    OfApplicationSurface(a, "surface_get_texture").Call(texel, 1).Mul(VmType::V, VmType::V);
    a.Call("show_debug_message", 1).Popz(VmType::V);
  }
  a.Call("game_end", 0).Popz(VmType::V);
  a.Exit();
  return a.Finish();
}

TEST(RunnerWiredGame, TheFiltersTexelIsOneApplicationSurfacePixel) {
  std::vector<uint8_t> image;
  std::string error;
  ASSERT_TRUE(Runner_BuildByteCodeGame({{"tql_Object_obj_camera_Draw_0", DirectorDraw()}}, &image, &error))
      << error;
  const RunnerRun run = Runner_Run({"-game", Runner_WriteFile("data.win", image)});
  EXPECT_EQ(run.status, 0) << run.output;
  std::string missing;
  EXPECT_TRUE(InOrder(run.output, {"application surface\n1\n960\n720\n1.00\n1.00\n"}, &missing))
      << missing << "\n"
      << run.output;
  // The game's start builds its collision pairs once.
  const size_t pairs = run.output.find("CreateColPairs");
  ASSERT_NE(pairs, std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("CreateColPairs", pairs + 1), std::string::npos) << run.output;
}

}  // namespace
