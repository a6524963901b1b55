// Script preparation: every script's code is created and the global scripts
// (GLOB) run once with the global object; and the game-end scripts (TQEN),
// run once per run when the game ends.
#include <cstring>
#include <string>
#include <vector>

#include "core/code/host_hooks.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/method_value.h"
#include "core/vm/frames/vm_debug_hooks.h"

namespace {

std::vector<int32_t> g_globalIndices;
std::vector<CCode*> g_globalCodes;
std::vector<int32_t> Game_EndScripts;
bool g_gameEndDone = false;
bool g_gameEnding = false;

bool EndRequested() {
  auto ended = Host_Hooks().endRequested;
  return ended && ended();
}

void WaitForDebugger() {
  const VMDebugHooks& h = VM_DebugHooks();
  if (!h.waitRequested || !h.waitRequested()) return;
  OutputConsole->Output("Waiting for debugger to connect...\n");
  while (h.waitRequested()) {
    if (h.update) h.update();
  }
}

void FreeGlobalCodes() {
  for (CCode* code : g_globalCodes) delete code;
  g_globalCodes.clear();
}

void RunWithGlobalObject(CCode* code) {
  CInstance* global = AsInstance(Object_GlobalObject());
  RValue result;
  Code_ExecuteChecked(global, global, code, &result, 0);
}

constexpr char kGlobalScriptPrefix[] = "tql_GlobalScript_";

// A global script runs with the global object as its self. An object's or a
// room's compiled code takes its self for an instance, so a list that names
// one (or no code at all) is a damaged file, refused before anything of it
// runs. Compiled code is known by the name the code table binds it under;
// byte code runs in the interpreter, which takes any self, and its names are
// the data's own, so there only code that is not there is refused.
bool IsGlobalScriptCode(const CCode* code) {
  if (!Code_IsCompiledMode()) return code->byteCode != nullptr;
  return code->name && std::strncmp(code->name, kGlobalScriptPrefix, sizeof kGlobalScriptPrefix - 1) == 0;
}

bool CheckGlobalScripts() {
  for (size_t i = 0; i < g_globalCodes.size(); ++i) {
    const char* name = g_globalCodes[i]->name;
    if (IsGlobalScriptCode(g_globalCodes[i])) continue;
    const std::string text = "The global script list's entry " + std::to_string(i) + " names code " +
                             std::to_string(g_globalIndices[i]) + " (" + (name ? name : "no code") +
                             "), which is not a global script\n";
    FreeGlobalCodes();
    Error_ReportText(text.c_str());
    return false;
  }
  return true;
}

// There is no compiler here, so no pending error text follows the name.
bool ReportCompilationError(const CScript* script) {
  std::string text = "COMPILATION ERROR in Script: ";
  text += script->name ? script->name : "";
  text += "\n";
  Error_ReportText(text.c_str());
  return false;
}

}  // namespace

bool Script_ReadCodeList(const uint8_t* body, size_t size, std::vector<int32_t>* out) {
  out->clear();
  uint32_t count = 0;
  if (size < 4) return false;
  std::memcpy(&count, body, 4);
  if (count > (size - 4) / 4) return false;
  out->resize(count);
  if (count) std::memcpy(out->data(), body + 4, size_t{count} * 4);
  return true;
}

void Script_SetGlobalScripts(std::span<const int32_t> codeIndices) {
  g_globalIndices.assign(codeIndices.begin(), codeIndices.end());
}

int32_t Script_GlobalScriptCount() {
  return static_cast<int32_t>(g_globalCodes.size());
}

bool Script_Prepare() {
  MethodPrototype_Get();
  for (int32_t i = 0; i < Script_Count(); ++i) {
    CScript* script = Script_Get(i);
    if (script && !script->CreateCode()) return ReportCompilationError(script);
  }
  Script_ClearLookupCaches();
  WaitForDebugger();
  FreeGlobalCodes();
  g_globalCodes.reserve(g_globalIndices.size());
  for (int32_t index : g_globalIndices) g_globalCodes.push_back(new CCode(index, 0));
  if (!CheckGlobalScripts()) return false;
  for (size_t i = 0; i < g_globalCodes.size(); ++i) {
    if (!EndRequested()) {
      RunWithGlobalObject(g_globalCodes[i]);
      continue;
    }
    // The ones an ended game never ran are not its global scripts.
    for (size_t k = i; k < g_globalCodes.size(); ++k) delete g_globalCodes[k];
    g_globalCodes.resize(i);
  }
  return true;
}

void Script_Free() {
  OutputConsole->Output("Script_Free called with %d and global %d\n", Script_Count(),
                        Script_GlobalScriptCount());
  Script_FreeTable();
  FreeGlobalCodes();
}

void Script_SetGameEndScripts(std::span<const int32_t> codeIndices) {
  Game_EndScripts.assign(codeIndices.begin(), codeIndices.end());
  g_gameEndDone = false;
}

bool Script_GameEnding() {
  return g_gameEnding;
}

// The list is spent before the first script runs, so a game_end called from
// a game-end script finds nothing more to run.
void Script_RunGameEndScripts() {
  if (g_gameEndDone) return;
  g_gameEndDone = true;
  g_gameEnding = true;
  std::vector<int32_t> indices;
  indices.swap(Game_EndScripts);
  struct EndingScope {
    ~EndingScope() { g_gameEnding = false; }
  } ending;
  for (int32_t index : indices) {
    CCode code(index, 0);
    RunWithGlobalObject(&code);
  }
}
