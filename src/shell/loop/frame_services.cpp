// Wiring of the profiler and the debug overlay into the runner.
#include "shell/loop/frame_services.h"

#include <cstring>

#include "core/errors/console.h"
#include "debug/debug_console.h"
#include "debug/debug_overlay.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "draw/graphics/surface.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "input/dialog_windows.h"
#include "input/io_state.h"
#include "platform/window.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/debug_info_file.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"

namespace {

// The overlay's menu bar shows the game's version and name.
void ShowGameVersion() {
  const GameHeader& header = Game_Header();
  if (!header.read) {
    DebugOverlay_SetGameVersion(nullptr, nullptr);
    return;
  }
  const GameOptions& o = Game_Options();
  const int32_t version[4] = {o.versionMajor, o.versionMinor, o.versionRevision, o.versionBuild};
  DebugOverlay_SetGameVersion(version, header.gameName.c_str());
}

// "-debugserver" listens for the remote debugger on the loopback only; the
// game does not wait for it.
void StartDebuggerServer(int32_t port) {
  if (port == 0) return;
  if (port < 1 || port > 65535) {
    OutputConsole->Output("-debugserver: %d is no port (1 to 65535)\n", port);
    return;
  }
  if (Debug_StartServer(port, "127.0.0.1", 0, false, false)) {
    OutputConsole->Output("Debugger server listening on 127.0.0.1 port %d\n", Debug_ServerPort());
  } else {
    OutputConsole->Output("Debugger server: cannot listen on port %d\n", port);
  }
}

}  // namespace

bool FrameServices_StartFrame() {
  const bool fresh = !g_Display.frame_begun;
  if (!GR_D3D_Start_Frame()) return false;
  if (fresh) DebugOverlay_BeginFrame();
  return true;
}

bool FrameServices_EndFrame(bool present) {
  if (GR_D3D_Device() != nullptr && g_Display.frame_begun) {
    DebugOverlay_EndFrame();
    DialogWindow_DrawFrame();
  }
  FrameWaits waits;
  waits.pumpMessages = ProcessMessages;
  waits.spendBudget = Run_DeleteDeferred;
  const bool ended = GR_D3D_End_Frame(present, waits);
  GR_Surface_AfterDeviceChange();
  return ended;
}

void FrameServices_Install() {
  DebugConsoleLinks& console = DebugConsole_Links();
  console.assetRef = Asset_GetRefByName;
  console.stringCount = GameData_StringCount;
  console.stringAt = GameData_String;
}

void FrameServices_RunStart() {
  ShowGameVersion();
  const RunnerOptions& o = Runner_Options();
  // "-debug" and the options file's "Debug" key open the FPS window.
  if (o.debugOverlayOpen != 0) DebugOverlayFlags = o.debugOverlayOpen;
  if (o.debugOverlayShown != 0) DebugOverlayShownFlags = o.debugOverlayShown;
  // Asked for on the command line, the server starts even for a data file
  // that turns the debugging aids off.
  StartDebuggerServer(o.debugServerPort);
  if (Game_Header().debuggerDisabled != 0) return;
  const bool dump = o.profileDump && !o.profileDumpFile.empty();
  Profiler_Get().gameFile = Game_Data().path;
  Profiler_Get().Start(dump ? o.profileDumpFile.c_str() : nullptr, dump ? o.profileDumpInterval : 0);
}

void FrameServices_Stop() {
  Profiler_Get().DumpAtExit();
}

void FrameServices_Free() {
  Profiler_Get().Free();
  DebugOverlay_Shutdown();
}
