// Wiring of the profiler and the debug overlay into the runner.
#include "shell/loop/frame_services.h"

#include <cstring>

#include "core/errors/console.h"
#include "debug/debug_console.h"
#include "debug/debug_overlay.h"
#include "debug/debugger_link.h"
#include "debug/profiler.h"
#include "gfx/display.h"
#include "gfx/window.h"
#include "input/dialog_windows.h"
#include "input/io_state.h"
#include "world/instance.h"
#include "world/room_hooks.h"
#include "world/variables/global_variables.h"
#include "platform/window.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/debug_info_file.h"
#include "shell/data/game_data.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/loop/frame_loop.h"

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

// The first instance under the mouse pointer that is in play and whose
// mask holds the point.
int32_t InstanceUnderMouse() {
  CRoom* room = Room_Current();
  if (!room) return -1;
  const IOState& io = IO_State();
  int32_t x = 0, y = 0;
  GR_Window_ToRoomCoords(io.mouseX, io.mouseY, &x, &y);
  for (CInstance* i = Room_FirstActive(room); i; i = i->roomNext) {
    if (i->instanceFlags & (INSTANCE_OUT_OF_PLAY | INSTANCE_DESTROYED)) continue;
    if (i->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) return i->id;
  }
  return -1;
}

// The name the debug-information file gives the n-th placed instance with
// creation code: a reference to a text inside the file.
const char* DebugInstanceName(int32_t n) {
  const DebugInfoFile& f = Game_DebugInfo();
  if (n < 0 || static_cast<uint32_t>(n) >= f.instanceCount) return nullptr;
  const size_t at = f.instances + 4 * static_cast<size_t>(n);
  if (at + 4 > f.image.size()) return nullptr;
  uint32_t offset = 0;
  std::memcpy(&offset, f.image.data() + at, 4);
  if (offset >= f.image.size()) return nullptr;
  const auto* text = reinterpret_cast<const char*>(f.image.data() + offset);
  return std::memchr(text, 0, f.image.size() - offset) ? text : nullptr;
}

void InstallDebugger() {
  Frame_Hooks().debuggerPoll = Debug_Update;
  Misc_DebuggerQueueHook() = Debug_QueueText;
  DebugLinkHooks& link = Debug_LinkHooks();
  link.setFramePacing = [](bool on) { Frame_Timing().frameLimiting = on; };
  link.setHeld = [](bool held) { Frame_Timing().halted = held; };
  link.raiseWindow = [] {
    if (!GR_Window_GetFullscreen() && g_Display.window) g_Display.window->Raise();
  };
  link.pumpMessages = ProcessMessages;
  link.quitting = [] { return Runner_QuitReceived(); };
  link.framesLastSecond = [] { return Runner_Globals().fps; };
  link.mouseButtonDown = [] { return IO_State().currentButton[0] != 0; };
  link.instanceUnderMouse = InstanceUnderMouse;
  link.debugInfoFile = []() -> const std::vector<uint8_t>* { return &Game_DebugInfo().image; };
  link.instanceName = DebugInstanceName;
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

void FrameServices_EndFrameOverlays() {
  DebugOverlay_EndFrame();
  DialogWindow_DrawFrame();
}

void FrameServices_Install() {
  DisplayHooks display = GR_D3D_GetHooks();
  display.overlay_init = DebugOverlay_Init;
  display.overlay_begin_frame = DebugOverlay_BeginFrame;
  display.overlay_end_frame = FrameServices_EndFrameOverlays;
  GR_D3D_SetHooks(display);
  InstallDebugger();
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
  // Asked for on the command line, the server starts even for a data file
  // that turns the debugging aids off.
  StartDebuggerServer(o.debugServerPort);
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
