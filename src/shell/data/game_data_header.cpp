// The first walk over the game data: strings, code, variables, the header
// and the builtin registrations, before the window exists.
#include <cstring>

#include "core/code/code_descriptor.h"
#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/errors/console.h"
#include "core/errors/debugger_notes.h"
#include "core/vm/exec/vm_exec.h"
#include "gfx/pipeline/state_cache.h"
#include "input/gamepad_backend.h"
#include "io/files/save_area.h"
#include "shell/builtins/builtin_groups.h"
#include "shell/data/code_references.h"
#include "shell/data/debug_info_file.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/game_image.h"
#include "shell/data/gamedata_container.h"
#include "shell/extensions/extensions.h"
#include "shell/loop/command_line.h"
#include "shell/loop/runner_paths.h"
#include "shell/window/shared_block.h"
#include "world/object.h"
#include "world/variables/global_variables.h"

namespace {

using gamedata::Chunk;
using gamedata::ChunkTag;

std::string g_lastError;

bool Fail(const std::string& text) {
  GameData_SetError(text);
  DebugConsole->Output("%s\n", text.c_str());
  return false;
}

// The header's format version, looked up before the walk: the code and
// variable layouts depend on it wherever the header sits in the file.
uint8_t FindFormatVersion(std::span<const uint8_t> image) {
  uint8_t version = 0;
  bool found = false;
  gamedata::Container_Walk(image, [&](const Chunk& c) {
    if (!found && c.size >= 2 &&
        (c.tag == ChunkTag("GEN8") || c.tag == ChunkTag("GEN7") || c.tag == ChunkTag("GENL"))) {
      version = c.data[1];
      found = true;
    }
  });
  return version;
}

bool ReadStrings(std::span<const uint8_t> image, const Chunk& c, GameData& data) {
  uint32_t count = 0;
  Image_U32(image, c.offset + 8, &count);
  if (c.size < 4 || count > (c.size - 4) / 4) return Fail("The string table (STRG) runs past its chunk");
  data.stringCount = count;
  data.stringList = c.offset + 12;
  data.strings.assign(count, nullptr);
  for (uint32_t i = 0; i < count; ++i) data.strings[i] = GameData_StringInImage(static_cast<int32_t>(i));
  VM_SetGameStrings(data.strings.data(), static_cast<int32_t>(count));
  return true;
}

bool ReadCode(std::span<const uint8_t> image, const Chunk& c, uint8_t version, GameData& data) {
  data.codeSeen = true;
  if (!Code_ReadCodeEntries(c.data, c.size, image.data(), image.size(), version, &data.codeEntries))
    return Fail("The code chunk (CODE) is damaged");
  return true;
}

VariableResolvers CoreVariableResolvers(GameData& data) {
  VariableResolvers r;
  r.size = [&data](int32_t globals, int32_t instances, int32_t, int32_t nameRoom) {
    Code_Variable_Init(globals, nameRoom);
    Variable_GlobalCount() = globals;
    data.globalCount = globals;
    data.instanceCount = instances;
  };
  r.byKind = [](const char* name, int32_t kind) { return Code_Variable_FindAllocByKind(name, kind); };
  r.byName = [](const char* name) { return Code_Variable_FindAllocByName(name); };
  return r;
}

bool VARI_Load(std::span<uint8_t> image, const Chunk& c, bool newLayout, GameData& data) {
  Code_Variable_SetNewFormat(newLayout);
  if (!newLayout) Code_Variable_Init(0, 0);
  std::string error;
  if (!VARI_ResolveChains(image, {c.offset + 8, c.size}, newLayout, CoreVariableResolvers(data), &error))
    return Fail(error);
  data.variableChunk = c.offset + 8;
  data.variableWords = c.size / 4;
  return true;
}

// The header's facts that instances, objects and the builtin variables read.
// The texts stay in the header, which lives until the next game is read.
void ShareHeader(const GameHeader& h) {
  Object_GameData().formatVersion = h.version;
  Object_GameData().headerVersion = h.majorVersion;
  Object_GameData().featureFlags = h.featureBits;
  Gamepad_Options().featureFlags = h.featureBits;
  RunnerGlobals& g = Runner_Globals();
  g.gameId = h.gameId;
  g.projectName = h.gameName.c_str();
  g.displayName = h.displayName.c_str();
  g.generalInfo = h.debuggerDisabled ? 1u : 0u;
  g.headerVersion = h.majorVersion;
  g.majorVersion = h.majorVersion;
  D3DStateCache_SetHeaderVersion(h.majorVersion);
  // The modules below the debugger keep notes for it while the header lets
  // it in.
  DebuggerNotes_SetWanted(h.majorVersion > 1 && !h.debuggerDisabled);
}

bool ReadHeader(std::span<const uint8_t> image, const Chunk& c) {
  StartupConsole->Output("Get Header Information\n");
  std::string error;
  GameHeader& h = Game_Header();
  if (!GEN8_ReadHeader(image, c.offset + 8, c.size, Runner_Options().inAWindow, &h, &error))
    return Fail("The header chunk (" + std::string(c.name) + ") is damaged: " + error);
  if (Runner_Options().steam) h.steam = true;
  h.infoFlags = SharedRunnerBlock_StartFlags(h.infoFlags);
  ShareHeader(h);
  // The header names the save area, where the builtins' first step reads
  // the high scores; the other file roots follow later in start-up.
  LoadSave_Roots().saveArea = GetSavePrePend();
  StartupConsole->Output("InitTQLFunctions\n");
  InitTQLFunctions();
  return true;
}

bool ReadChunk(std::span<uint8_t> image, const Chunk& c, uint8_t version, GameData& data) {
  if (c.tag == ChunkTag("STRG")) {
    StartupConsole->Output("ID_STRG\n");
    return ReadStrings(image, c, data);
  }
  if (c.tag == ChunkTag("CODE")) {
    StartupConsole->Output("Code_Load()\n");
    return ReadCode(image, c, version, data);
  }
  if (c.tag == ChunkTag("VARI")) {
    StartupConsole->Output("VARI_Load()\n");
    return VARI_Load(image, c, version >= 15, data);
  }
  if (c.tag == ChunkTag("GEN8") || c.tag == ChunkTag("GEN7") || c.tag == ChunkTag("GENL"))
    return ReadHeader(image, c);
  if (c.tag == ChunkTag("EXTN")) {
    std::string error;
    if (!Extension_Load(image, c.offset + 8, c.size, &error)) return Fail("Damaged chunk EXTN: " + error);
    Extension_Prepare();
  }
  return true;
}

// Code entries take their compiled functions by name. A game none of whose
// code entries has a compiled function runs its byte code.
void LinkCode(GameData& data) {
  std::vector<const char*> names;
  names.reserve(data.codeEntries.size());
  for (size_t i = 0; i < data.codeEntries.size(); ++i) {
    CodeEntryInfo& e = data.codeEntries[i];
    names.push_back(e.name);
    e.debugInfo = DebugInfo_ForCode(static_cast<int32_t>(i));
  }
  int32_t missing = Code_LinkCodeEntries(names);
  bool byteCode = !names.empty() && missing == static_cast<int32_t>(names.size());
  Code_SetCompiledMode(!byteCode);
  Code_SetCodeEntries(data.codeEntries);
}

}  // namespace

const std::string& GameData_LastError() {
  return g_lastError;
}

void GameData_SetError(const std::string& text) {
  g_lastError = text;
}

// A container whose size field disagrees with the file, or whose chunks run
// past its end, is not read at all: the load then fails instead of running
// a game with empty tables.
bool GameData_ReadHeader(std::span<uint8_t> image) {
  GameData& data = Game_Data();
  gamedata::ContainerInfo info = gamedata::Container_Walk(image, [](const Chunk&) {});
  if (info.error == gamedata::ContainerError::SizeMismatch) {
    data.damaged = true;
    // Both sizes unsigned: a random file's size field is no negative size.
    char text[160];
    std::snprintf(text, sizeof text, "Error attempting to load wad file with unexpected size %zu szFORM %u",
                  image.size(), static_cast<unsigned>(info.form_size));
    const bool container = image.size() >= 4 && (std::memcmp(image.data(), "FORM", 4) == 0 ||
                                                 std::memcmp(image.data(), "MROF", 4) == 0);
    return Fail(std::string(text) + "\n" +
                (container
                     ? "The game data file " + data.path + " is damaged: it is cut short or has bytes added"
                     : "not a game data file: " + data.path));
  }
  if (info.error != gamedata::ContainerError::None) {
    data.damaged = true;
    return Fail("Damaged game data file " + data.path + ": " +
                gamedata::Container_Describe(info, image.size()));
  }
  uint8_t version = FindFormatVersion(image);
  bool ok = true;
  gamedata::Container_Walk(image, [&](const Chunk& c) {
    if (ok && c.size != 0) ok = ReadChunk(image, c, version, data);
  });
  if (!ok) {
    data.damaged = true;
    return false;
  }
  LinkCode(data);
  return true;
}
