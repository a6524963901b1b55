#pragma once
// The in-game debug overlay: its own Dear ImGui context drawn at the end of
// every rendered frame through the runner's vertex batch, the masks that say
// which of its windows are open or collapsed, and its frame start and end.
// The frame start and end also keep the timing bars and fps_real while the
// overlay is hidden.
#include <cstdint>

// Which overlay parts are shown, and which windows are collapsed (same bits).
extern uint32_t DebugOverlayFlags;
extern uint32_t DebugOverlayShownFlags;
// UI scale (display size and mouse are divided by it) and window alpha.
extern float DebugOverlayScale;
extern float DebugOverlayAlpha;

constexpr uint32_t kOverlayShown = 0x40000000u;
constexpr uint32_t kOverlayFpsWindow = 0x2u;
constexpr uint32_t kOverlayLogWindow = 0x4u;
constexpr uint32_t kOverlayAudioWindow = 0x10u;
constexpr uint32_t kOverlayAudioPanel = 0x20u;
constexpr uint32_t kOverlayTextureGroupPanel = 0x80u;
constexpr uint32_t kOverlayDebugViewWindow = 0x100u;

// The game's version numbers (major, minor, revision, build) and name that
// the menu bar shows, as the shell read them; null version: none (the data
// file has no general-information header).
void DebugOverlay_SetGameVersion(const int32_t version[4], const char* name);

// Once the display and device exist; again after a device reset (the UI is
// made only the first time).
void DebugOverlay_Init();
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
bool DebugOverlay_FrameOpen();
bool DebugOverlay_UIReady();
// A typed character; dropped before the UI exists.
void DebugOverlay_AddInputCharacter(unsigned int character);
// The UI key a virtual key is fed as; 0 for keys the UI does not take.
int DebugOverlay_VirtualKeyToUIKey(unsigned int virtualKey);
// The runner's own version numbers shown in the menu bar.
extern const int32_t kRunnerVersion[4];
// The overlay's own UI context (null before the UI exists); the dialogs keep
// theirs.
struct ImGuiContext;
ImGuiContext* DebugOverlay_Context();
// The built-in windows in list order: FPS, Log, Audio, DebugView.
class TQDebugWindowBase;
TQDebugWindowBase* DebugOverlay_Windows();
// Destroys the UI (process end, and tests).
void DebugOverlay_Shutdown();
