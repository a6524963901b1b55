#pragma once
// Game data that lists every compiled script of game/, loaded the way the
// runner loads a data file: the code table linked by name, the scripts
// table, the compiled names resolved, and the global scripts in start-up
// order (the formats first, the math and model files after, then every
// other global script). Used by the game tests and the game benchmarks, so
// it needs nothing of the test framework.
#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/code.h"
#include "core/code_descriptor.h"
#include "core/exceptions.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "draw/graphics_builtins.h"
#include "draw/vertex_buffer.h"
#include "draw/vertex_format.h"
#include "ds/ds_builtins.h"
#include "ds/math_module.h"
#include "io/io_builtins.h"
#include "shell/misc_builtins.h"
#include "shell/writer/code_chunks.h"
#include "shell/writer/data_writer.h"
#include "shell/writer/script_chunk.h"

struct LoadedGameCode {
  std::vector<uint8_t> image;
  std::vector<CodeEntryInfo> entries;
  CompiledCodeDescriptor descriptor;
};

// The builtins the game's scripts call, registered once per process.
inline void GameCode_RegisterBuiltins() {
  if (Code_Function_FindBuiltin("sqrt") >= 0) return;
  InternalBuiltins_Register();
  Script_RegisterBuiltins();
  Function_Math_Init();
  IO_RegisterBuiltins();
  Ds_RegisterBuiltins();
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  Graphics_RegisterBuiltins();
  DebugBuiltins_Register();
}

// False when the written data does not load.
inline bool GameCode_Load(LoadedGameCode* out) {
  if (!Code_Variable_TablesExist()) Code_Variable_Init(0, 0);
  Code_InitCompiledDescriptor(&out->descriptor);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < out->descriptor.scriptCount; ++i)
    names.push_back(out->descriptor.scriptTable[i].name);
  std::vector<datafile::CodeEntryDef> entries;
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  std::vector<int32_t> globals;
  for (size_t i = 0; i < names.size(); ++i) {
    datafile::CodeEntryDef e;
    e.name = names[i];
    e.code.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    entries.push_back(e);
    scripts.push_back(datafile::ScriptDef{names[i], static_cast<int32_t>(i)});
  }
  auto add = [&](size_t i) {
    if (std::find(globals.begin(), globals.end(), static_cast<int32_t>(i)) == globals.end())
      globals.push_back(static_cast<int32_t>(i));
  };
  for (const char* global :
       {"tql_GlobalScript_0", "tql_GlobalScript__mbuff_init", "tql_GlobalScript_pmf_system",
        "tql_GlobalScript_quaternions", "tql_GlobalScript_matrices", "tql_GlobalScript_dual_quaternions",
        "tql_GlobalScript_vectors", "tql_GlobalScript_mat4_ortho_LH_MO", "tql_GlobalScript_Utility"}) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == global) add(i);
  }
  // Then every other global script (the binders of one-function files).
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i].rfind("tql_GlobalScript_", 0) == 0) add(i);
  datafile::DataWriter w;
  datafile::WriteCODE(w, entries, 15);
  datafile::WriteSCPT(w, scripts);
  out->image = w.Finish();
  auto body = [&](const char* tag) -> std::span<const uint8_t> {
    const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(out->image, tag);
    if (!chunk) return {};
    return {out->image.data() + chunk->data, chunk->size};
  };
  const std::span<const uint8_t> code = body("CODE");
  if (!Code_ReadCodeEntries(code.data(), code.size(), out->image.data(), out->image.size(), 15,
                            &out->entries))
    return false;
  std::vector<const char*> linked;
  for (const CodeEntryInfo& e : out->entries) linked.push_back(e.name);
  Code_LinkCodeEntries(linked);
  const std::span<const uint8_t> scpt = body("SCPT");
  if (!Script_Load(scpt.data(), scpt.size(), out->image.data(), out->image.size())) return false;
  Code_ResolveCompiledNames();
  Script_SetGlobalScripts(globals);
  return true;
}
