// Wiring of the profiler and the debug overlay into the runner.
#include "shell/loop/frame_services.h"

#include "debug/debug_console.h"
#include "debug/debug_overlay.h"
#include "debug/profiler.h"
#include "gfx/display.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"

namespace {

bool GameVersion(int32_t version[4], const char** name) {
  const GameHeader& header = Game_Header();
  if (!header.read) return false;
  const GameOptions& o = Game_Options();
  version[0] = o.versionMajor;
  version[1] = o.versionMinor;
  version[2] = o.versionRevision;
  version[3] = o.versionBuild;
  *name = header.gameName.c_str();
  return true;
}

bool AssetRef(const char* name, RValue* out) {
  int32_t type = -1;
  const int32_t index = Asset_FindByName(name, &type);
  if (index < 0) return false;
  RValue_ConstructRefTyped(out, REF_OBJECT + static_cast<uint32_t>(type), index);
  return true;
}

}  // namespace

void FrameServices_Install() {
  DisplayHooks display = GR_D3D_GetHooks();
  display.overlay_init = DebugOverlay_Init;
  display.overlay_begin_frame = DebugOverlay_BeginFrame;
  display.overlay_end_frame = DebugOverlay_EndFrame;
  GR_D3D_SetHooks(display);
  Profiler_InstallHooks();
  Profiler_Links().gameFile = [] { return Game_Data().path.c_str(); };
  Profiler_Links().majorVersion = [] { return Game_Header().majorVersion; };
  DebugOverlay_Hooks().gameVersion = GameVersion;
  DebugConsoleLinks& console = DebugConsole_Links();
  console.assetRef = AssetRef;
  console.stringCount = [] { return static_cast<int32_t>(Game_Data().stringCount); };
  console.stringAt = GameData_String;
}

void FrameServices_RunStart() {
  const RunnerOptions& o = Runner_Options();
  // "-debug" and the options file's "Debug" key open the FPS window.
  if (o.debugOverlayOpen != 0) DebugOverlayFlags = o.debugOverlayOpen;
  if (o.debugOverlayShown != 0) DebugOverlayShownFlags = o.debugOverlayShown;
  if (Game_Header().debuggerDisabled != 0) return;
  const bool dump = o.profileDump && !o.profileDumpFile.empty();
  Profiler_Get().Start(dump ? o.profileDumpFile.c_str() : nullptr, dump ? o.profileDumpInterval : 0);
}

void FrameServices_Stop() {
  Profiler_Get().DumpAtExit();
}

void FrameServices_Free() {
  Profiler_Get().Free();
  DebugOverlay_Shutdown();
}
