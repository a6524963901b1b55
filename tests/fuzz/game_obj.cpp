// Any text as an OBJ file, read by the game's own reader model_load with a
// director in place. Bad numbers, missing parts and indices that name no
// element end in the runtime's errors; the error path leaves its text file
// open and its lists alive, as the script does, so the harness closes the
// slot and frees the lists and buffers before the next input.
#include <cstdint>

#include "draw/graphics/vertex_buffer.h"
#include "ds/collections/ds_registry.h"
#include "fuzz_game_folder.h"
#include "game/director_stand_in.h"
#include "game/startup/startup_scripts.h"
#include "game_fuzz_env.h"
#include "gfx/pipeline/vertex_format.h"

TQL_BUILTIN(file_text_close);
namespace {

bool Init() {
  fuzzgame::Folder();
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  fuzzgame::Init();
  director_stand_in::Place();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size > (1u << 20)) return 0;
  fuzzgame::WriteFile("models/fuzz.obj", data, size);
  fuzzgame::Run(tql_Script_model_load, {RValue("models\\fuzz.obj")});
  for (int slot = 1; slot < 32; ++slot) tql::CallBuiltin(builtin_file_text_close, {RValue(slot)});
  DS_FreeAll();
  VertexBuffer_FreeAll();
  return 0;
}
