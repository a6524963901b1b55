// Any bytes as a language file, read by translation_load: a file that does
// not decode becomes an empty map or a map of its text, never a crash or a
// hang; every map made is freed before the next input.
#include <cstdint>

#include "ds/collections/ds_registry.h"
#include "ds/formats/json.h"
#include "fuzz_game_folder.h"
#include "game/startup/startup_scripts.h"
#include "game_fuzz_env.h"

namespace {

bool Init() {
  fuzzgame::Folder();
  if (Code_Function_FindBuiltin("json_decode") < 0) Json_RegisterBuiltins();
  return fuzzgame::Init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = Init();
  (void)ready;
  if (size > (1u << 20)) return 0;
  fuzzgame::WriteFile("fuzz.lang", data, size);
  fuzzgame::Run(tql_Script_translation_load, {RValue("fuzz")});
  DS_FreeAll();
  return 0;
}
