#pragma once
// The game's compiled scripts made into a code table as the game data
// loader makes it: one code entry and script per registered function, the
// table linked by name, the names the code uses resolved, and the global
// scripts listed in the order given, every other one after them. Shared by the game tests and the fuzz
// targets of game readers, so it uses no test framework.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/code.h"
#include "core/code/code_descriptor.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/exceptions.h"
#include "draw/graphics/buffer_graphics.h"
#include "draw/graphics/graphics3d.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/sprites/sprite_builtins.h"
#include "draw/textures/texture_table.h"
#include "ds/collections/ds_builtins.h"
#include "ds/formats/json.h"
#include "ds/language/math_module.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "input/dialogs.h"
#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "io/files/io_builtins.h"
#include "shell/builtins/dialog_builtins.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/builtins/os_builtins.h"
#include "shell/data/asset_lookup.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "world/instance_draw.h"
#include "world/motion/path_draw.h"
#include "world/rooms/surface_targets.h"
#include "world/rooms/view_mapping.h"
#include "world/rooms/view_matrices.h"

// What the loaded code table refers to while it is in use.
struct GameCodeImage {
  std::vector<uint8_t> image;
  std::vector<CodeEntryInfo> entries;
  CompiledCodeDescriptor descriptor;
};

inline std::span<const uint8_t> GameCode_Chunk(const std::vector<uint8_t>& image, const char* tag) {
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, tag);
  if (!chunk) return {};
  return {image.data() + chunk->data, chunk->size};
}

// The builtins the game's scripts call, registered once per process.
inline void GameCode_RegisterBuiltins() {
  if (Code_Function_FindBuiltin("sqrt") >= 0) return;
  InternalBuiltins_Register();
  Script_RegisterBuiltins();
  Function_Math_Init();
  IO_RegisterBuiltins();
  BufferGraphics_RegisterBuiltins();
  IO_RegisterDigestBuiltins();
  Function_Data_Structures_Init();
  VertexFormat_RegisterBuiltins();
  VertexBuffer_RegisterBuiltins();
  Graphics_RegisterBuiltins();
  ViewMapping_RegisterBuiltins();
  SurfaceTargets_RegisterBuiltins();
  InstanceDraw_RegisterBuiltins();
  PathDraw_RegisterBuiltins();
  Graphics3D_RegisterBuiltins();
  ViewMatrices_RegisterBuiltins();
  Sprite_RegisterBuiltins(false);
  Sprite_RegisterGraphicsBuiltins();
  // GPU state, shaders, globals by name and asset lookup: what the model
  // scripts call. Registered before any test puts a stand-in of its own in
  // place, so that a stand-in replaces them and is undone after.
  if (Code_Function_FindBuiltin("gpu_push_state") < 0) GpuState_RegisterBuiltins();
  if (Code_Function_FindBuiltin("shader_current") < 0) Shader_RegisterBuiltins();
  if (Code_Function_FindBuiltin("texture_set_stage") < 0) TextureStage_RegisterBuiltins();
  if (Code_Function_FindBuiltin("variable_global_exists") < 0) VariableBuiltins_Register();
  if (Code_Function_FindBuiltin("asset_get_index") < 0) Asset_RegisterBuiltins();
  DebugBuiltins_Register();
  // What the start-up scripts call: input, pads, message boxes, the
  // system's language, JSON. Here, before any test puts a stand-in in
  // their place, so that a stand-in is undone after.
  if (Code_Function_FindBuiltin("keyboard_check") < 0) Input_RegisterBuiltins(true);
  if (Code_Function_FindBuiltin("gamepad_is_connected") < 0) Gamepad_RegisterBuiltins();
  if (Code_Function_FindBuiltin("show_message") < 0) Dialog_RegisterBuiltins();
  if (Code_Function_FindBuiltin("os_get_language") < 0) OS_RegisterPlatformQueryBuiltins();
  if (Code_Function_FindBuiltin("json_decode") < 0) Json_RegisterBuiltins();
}

// Builtins put in place of the real ones (or added where there is none)
// for a test, and the replaced ones put back by Restore.
class BuiltinStandIns {
 public:
  void Install(const std::map<std::string, TQL_BuiltinFunction>& table) {
    // The real builtins first, whichever test of the process comes first:
    // a stand-in added under a name they would register keeps the name for
    // the process (the table's name index holds the first entry), and every
    // later test would call the stand-in in place of the real one.
    GameCode_RegisterBuiltins();
    for (const auto& [name, fn] : table) {
      const int32_t index = Code_Function_FindBuiltin(name.c_str());
      if (index < 0) {
        // The table keeps the name's pointer for the rest of the process,
        // past the caller's map (often a temporary).
        Code_Function_Add(AddedNames().insert(name).first->c_str(), fn, -1);
        continue;
      }
      const char* n = nullptr;
      TQL_BuiltinFunction was = nullptr;
      int32_t count = 0;
      Code_Function_GetInfo(index, &n, &was, &count);
      replaced_.push_back({name, was});
      Code_Function_Replace(name.c_str(), fn);
    }
  }
  void Restore() {
    for (const auto& [name, was] : replaced_) Code_Function_Replace(name.c_str(), was);
    replaced_.clear();
  }

 private:
  static std::set<std::string>& AddedNames() {
    static std::set<std::string> names;
    return names;
  }
  std::vector<std::pair<std::string, TQL_BuiltinFunction>> replaced_;
};

// The indexes of the named global scripts among names.
inline std::vector<int32_t> GameCode_HeldBack(const std::vector<std::string>& names,
                                              std::initializer_list<const char*> held) {
  std::vector<int32_t> out;
  for (const char* name : held)
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name) out.push_back(static_cast<int32_t>(i));
  return out;
}

// False when the code or script chunk was refused.
inline bool GameCode_Load(GameCodeImage& code, const std::vector<const char*>& globalScripts) {
  if (!Code_Variable_TablesExist()) Code_Variable_Init(0, 0);
  Code_InitCompiledDescriptor(&code.descriptor);
  std::vector<std::string> names;
  for (uint32_t i = 0; i < code.descriptor.scriptCount; ++i)
    names.push_back(code.descriptor.scriptTable[i].name);
  std::vector<datafile::CodeEntryDef> entries;
  std::vector<std::optional<datafile::ScriptDef>> scripts;
  for (size_t i = 0; i < names.size(); ++i) {
    datafile::CodeEntryDef e;
    e.name = names[i];
    e.code.bytes = {1, 2, 3, 4, 5, 6, 7, 8};
    entries.push_back(e);
    scripts.push_back(datafile::ScriptDef{names[i], static_cast<int32_t>(i)});
  }
  std::vector<int32_t> globals;
  // The post-processing library's start looks its filter shader up, which
  // only a test that loads one can give it: it runs only where the list
  // names it. Counted as taken until the others are in, then let go.
  const std::vector<int32_t> held = GameCode_HeldBack(names, {"tql_GlobalScript_lib_rodivad"});
  globals = held;
  for (const char* global : globalScripts) {
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == global) globals.push_back(static_cast<int32_t>(i));
  }
  // Then every other global script (the binders of the other script files),
  // but the game's start-up (Init: the window, pads and languages) only
  // where the list names it.
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i].rfind("tql_GlobalScript_", 0) == 0 && names[i] != "tql_GlobalScript_Init" &&
        std::find(globals.begin(), globals.end(), static_cast<int32_t>(i)) == globals.end())
      globals.push_back(static_cast<int32_t>(i));
  }
  globals.erase(globals.begin(), globals.begin() + static_cast<std::ptrdiff_t>(held.size()));
  datafile::DataWriter w;
  datafile::WriteCODE(w, entries, 15);
  datafile::WriteSCPT(w, scripts);
  code.image = w.Finish();
  std::span<const uint8_t> codeChunk = GameCode_Chunk(code.image, "CODE");
  if (!Code_ReadCodeEntries(codeChunk.data(), codeChunk.size(), code.image.data(), code.image.size(), 15,
                            &code.entries))
    return false;
  std::vector<const char*> linked;
  for (const CodeEntryInfo& e : code.entries) linked.push_back(e.name);
  Code_LinkCodeEntries(linked);
  std::span<const uint8_t> scpt = GameCode_Chunk(code.image, "SCPT");
  if (!Script_Load(scpt.data(), scpt.size(), code.image.data(), code.image.size())) return false;
  Code_ResolveCompiledNames();
  Script_SetGlobalScripts(globals);
  return true;
}
