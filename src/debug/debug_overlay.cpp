// The overlay's life in the frame: initialisation, the start of an overlay
// frame (the UI's input) and its end (menu bar, windows, rendering, the two
// text panels, fps_real).
#include "debug/debug_overlay.h"

#include <imgui.h>

#include "core/errors/console.h"
#include "debug/audio_window.h"
#include "debug/debug_console.h"
#include "debug/debug_view.h"
#include "debug/debug_window.h"
#include "debug/fps_window.h"
#include "debug/log_window.h"
#include "debug/overlay_draw.h"
#include "debug/plot.h"
#include "debug/timing_bars.h"
#include "draw/textures/texture_groups.h"
#include "gfx/display/display.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "input/io_state.h"
#include "world/variables/global_variables.h"

uint32_t DebugOverlayFlags = 0;
uint32_t DebugOverlayShownFlags = 0;
float DebugOverlayScale = 1.0f;
float DebugOverlayAlpha = 0.8f;

const int32_t kRunnerVersion[4] = {2023, 8, 0, 145};

namespace {

constexpr int kVirtualKeys = 256;
constexpr int kVkShift = 16, kVkControl = 17, kVkMenu = 18, kVkLeftWin = 91, kVkRightWin = 92;

struct RendererData {
  D3DTexture* fontTexture = nullptr;
};

struct OverlayState {
  bool uiReady = false;
  int pendingFrames = 0;
  bool frameOpen = false;
  ImGuiContext* context = nullptr;
  RendererData renderer;
  TQDebugWindowBase* windows = nullptr;
  int swapsAtFrameStart = 0;
  // The game's version numbers and name; unknown, the menu bar shows none.
  bool versionKnown = false;
  int32_t version[4] = {0, 0, 0, 0};
  std::string gameName;
};

OverlayState& O() {
  static OverlayState o;
  return o;
}

// Keeps the dialogs' context apart from the overlay's.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : saved_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(saved_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* saved_;
};

// The keys the UI takes, by virtual-key code.
bool UIKeyTaken(unsigned vk) {
  static const unsigned kSingles[] = {8,   9,   13,  19,  27,  32,  44,  45,  46,  91,  92,
                                      106, 107, 109, 110, 111, 160, 161, 162, 163, 164, 165,
                                      186, 187, 188, 189, 190, 191, 192, 219, 220, 221, 222};
  if ((vk >= 33 && vk <= 40) || (vk >= 48 && vk <= 57) || (vk >= 65 && vk <= 90) || (vk >= 96 && vk <= 105) ||
      (vk >= 112 && vk <= 123))
    return true;
  for (unsigned k : kSingles)
    if (k == vk) return true;
  return false;
}

void MapNamedKeys(ImGuiIO& io) {
  const struct {
    ImGuiKey key;
    int vk;
  } kNamed[] = {{ImGuiKey_Tab, 9},       {ImGuiKey_LeftArrow, 37}, {ImGuiKey_RightArrow, 39},
                {ImGuiKey_UpArrow, 38},  {ImGuiKey_DownArrow, 40}, {ImGuiKey_PageUp, 33},
                {ImGuiKey_PageDown, 34}, {ImGuiKey_Home, 36},      {ImGuiKey_End, 35},
                {ImGuiKey_Insert, 45},   {ImGuiKey_Delete, 46},    {ImGuiKey_Backspace, 8},
                {ImGuiKey_Space, 32},    {ImGuiKey_Enter, 13},     {ImGuiKey_Escape, 27},
                {ImGuiKey_A, 65},        {ImGuiKey_C, 67},         {ImGuiKey_V, 86},
                {ImGuiKey_X, 88},        {ImGuiKey_Y, 89},         {ImGuiKey_Z, 90}};
  for (const auto& k : kNamed) io.KeyMap[k.key] = k.vk;
}

void CreateWindows() {
  OverlayState& o = O();
  if (o.windows != nullptr) return;
  TQDebugWindowBase* fps = new TQFPSWindow();
  fps->next = new TQLogWindow();
  fps->next->next = new TQAudioWindow();
  // The views' window exists before the overlay (scripts may build views
  // first) and outlives it.
  fps->next->next->next = DebugView_Window();
  o.windows = fps;
}

void MakeUI() {
  OverlayState& o = O();
  IMGUI_CHECKVERSION();
  o.context = ImGui::CreateContext();
  ContextScope scope(o.context);
  ImGui::StyleColorsDark();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.BackendPlatformName = "imgui_impl_TQ";
  io.BackendPlatformUserData = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  io.BackendRendererName = "imgui_impl_tq_gfx";
  io.BackendRendererUserData = &o.renderer;
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  MapNamedKeys(io);
  o.uiReady = true;
  Console_SetOutputCallback(DebugOverlay_LogOutput);
}

void FeedInput(ImGuiIO& io) {
  const float scale = DebugOverlayScale > 0 ? DebugOverlayScale : 1.0f;
  io.DisplaySize = ImVec2(static_cast<float>(g_Display.window_width) / scale,
                          static_cast<float>(g_Display.window_height) / scale);
  // The UI refuses a zero step (the first frame, a paused clock).
  const int64_t delta = Runner_Globals().deltaTime;
  io.DeltaTime = delta > 0 ? static_cast<float>(static_cast<double>(delta) / 1e6) : 1e-6f;
  const IOState& in = IO_State();
  io.MousePos = ImVec2(static_cast<float>(in.mouseX) / scale, static_cast<float>(in.mouseY) / scale);
  for (int b = 0; b < 3; ++b) io.MouseDown[b] = IO_DeviceButtonDown(b + 1, 0);
  io.KeyCtrl = IO_KeyCheck(kVkControl);
  io.KeyShift = IO_KeyCheck(kVkShift);
  io.KeyAlt = IO_KeyCheck(kVkMenu);
  io.KeySuper = IO_KeyCheck(kVkLeftWin) || IO_KeyCheck(kVkRightWin);
  for (int vk = 0; vk < kVirtualKeys; ++vk) {
    const int key = DebugOverlay_VirtualKeyToUIKey(static_cast<unsigned>(vk));
    if (key > 0) io.KeysDown[key] = IO_KeyCheck(vk);
  }
}

void MakeFontAtlasTexture(ImGuiIO& io) {
  OverlayState& o = O();
  if (o.renderer.fontTexture != nullptr) return;
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
  o.renderer.fontTexture =
      GR_D3D_CreateTextureFromPixels(pixels, static_cast<size_t>(w) * h * 4, w, h, nullptr, kSurfaceRGBA8);
  io.Fonts->SetTexID(o.renderer.fontTexture);
}

void CheckItem(const char* label, bool checked, bool* chosen) {
  if (ImGui::MenuItem(label, nullptr, checked && !*chosen)) *chosen = true;
}

void ScaleMenu() {
  if (!ImGui::BeginMenu("Scale")) return;
  static const float kScales[] = {0.5f, 1, 2, 3, 4};
  static const char* const kLabels[] = {"x0.5", "x1", "x2", "x3", "x4"};
  bool chosen = false;
  for (int i = 0; i < 5; ++i) {
    const float s = DebugOverlayScale;
    const bool checked = i == 0 ? s <= 0.5f : s == kScales[i];
    const bool before = chosen;
    CheckItem(kLabels[i], checked, &chosen);
    if (chosen && !before) DebugOverlayScale = kScales[i];
  }
  ImGui::EndMenu();
}

void AlphaMenu() {
  if (!ImGui::BeginMenu("Alpha")) return;
  static const float kAlphas[] = {0.5f, 0.8f, 1.0f};
  static const char* const kLabels[] = {"0.5", "0.8", "1.0"};
  bool chosen = false;
  for (int i = 0; i < 3; ++i) {
    const float a = DebugOverlayAlpha;
    const bool checked = i == 0 ? a <= 0.5f : a == kAlphas[i];
    const bool before = chosen;
    CheckItem(kLabels[i], checked, &chosen);
    if (chosen && !before) DebugOverlayAlpha = kAlphas[i];
  }
  ImGui::EndMenu();
}

void MenuBar() {
  if (!ImGui::BeginMainMenuBar()) return;
  if (ImGui::BeginMenu("Debug")) {
    for (TQDebugWindowBase* w = O().windows; w != nullptr; w = w->next)
      ImGui::MenuItem(w->name, nullptr, &w->open);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("Views")) {
    for (DBGView* v = DebugView_Window()->firstView; v != nullptr; v = static_cast<DBGView*>(v->next))
      ImGui::MenuItem(v->name, nullptr, &v->visible);
    ImGui::EndMenu();
  }
  if (ImGui::BeginMenu("System")) {
    ScaleMenu();
    AlphaMenu();
    ImGui::EndMenu();
  }
  ImGui::SameLine(ImGui::GetWindowWidth() - 400);
  ImGui::Text("Tessera v%d.%d.%d.%d", kRunnerVersion[0], kRunnerVersion[1], kRunnerVersion[2],
              kRunnerVersion[3]);
  const OverlayState& o = O();
  if (o.versionKnown) {
    ImGui::SameLine();
    ImGui::Text(" - v%d.%d.%d.%d %s", o.version[0], o.version[1], o.version[2], o.version[3],
                o.gameName.c_str());
  }
  ImGui::EndMainMenuBar();
}

void DrawUI() {
  OverlayState& o = O();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplayFramebufferScale = ImVec2(DebugOverlayScale, DebugOverlayScale);
  for (TQDebugWindowBase* w = o.windows; w != nullptr; w = w->next) w->IsOpen();
  MenuBar();
  for (TQDebugWindowBase* w = o.windows; w != nullptr; w = w->next) {
    if (!w->open) continue;
    w->PrepareWindow();
    w->Draw();
    w->Tick();
  }
  ImGui::Render();
  DebugOverlay_RenderDrawData(ImGui::GetDrawData());
  o.pendingFrames = 0;
  for (TQDebugWindowBase* w = o.windows; w != nullptr; w = w->next) w->StoreOpenState();
}

void DrawTextPanels() {
  // The bracket leaves the states as it found them: no panel, no bracket.
  if ((DebugOverlayFlags & (kOverlayAudioPanel | kOverlayTextureGroupPanel)) == 0) return;
  DebugOverlay_BeginScreenSpace();
  if (DebugOverlayFlags & kOverlayAudioPanel) Audio_DrawDebugPanel();
  if (DebugOverlayFlags & kOverlayTextureGroupPanel) TextureGroup_DrawDebugInfo();
  DebugOverlay_EndScreenSpace();
}

}  // namespace

void DebugOverlay_SetGameVersion(const int32_t version[4], const char* name) {
  OverlayState& o = O();
  o.versionKnown = version != nullptr;
  for (int k = 0; k < 4; ++k) o.version[k] = version ? version[k] : 0;
  o.gameName = name ? name : "";
}

void DebugOverlay_Init() {
  OverlayState& o = O();
  TimingRecorder& r = Timing_Recorder();
  r.scale = kTimingBarScale;
  r.top = 0;
  DebugOverlay_MakeFontTexture();
  o.frameOpen = false;
  DebugOverlay_SetLineHeight();
  if (!o.uiReady) MakeUI();
  CreateWindows();
}

void DebugOverlay_BeginFrame() {
  OverlayState& o = O();
  o.frameOpen = true;
  TimingBars_Reset(Timing_Time());
  o.swapsAtFrameStart = GR_D3D_TextureSwaps();
  if (o.uiReady && o.pendingFrames == 0) {
    ContextScope scope(o.context);
    ImGuiIO& io = ImGui::GetIO();
    FeedInput(io);
    MakeFontAtlasTexture(io);
    ImGui::NewFrame();
    o.pendingFrames = 1;
  }
  TimingBars_Open(kBarTotalColour, "Total");
}

void DebugOverlay_EndFrame() {
  OverlayState& o = O();
  if (!o.frameOpen) DebugOverlay_BeginFrame();
  // texturegroup_set_mode shows or hides the texture-group panel.
  const int32_t panel = TextureGroup_TakePanelRequest();
  if (panel == 1) DebugOverlayFlags |= kOverlayShown | kOverlayTextureGroupPanel;
  if (panel == 0) DebugOverlayFlags &= ~kOverlayTextureGroupPanel;
  DebugOverlay_TimingEnd();
  const float rate = TimingBars_FrameRate();
  TimingRecorder& r = Timing_Recorder();
  r.counters[kCounterTextureSwaps] = static_cast<uint32_t>(GR_D3D_TextureSwaps() - o.swapsAtFrameStart);
  r.counters[kCounterVertexBatches] = static_cast<uint32_t>(GR_Batch_Stats().draws);
  if (o.uiReady && DebugOverlayFlags != 0 && o.pendingFrames == 1) {
    ContextScope scope(o.context);
    if (ImGui::GetIO().DisplaySize.x > 0 && ImGui::GetIO().DisplaySize.y > 0) {
      DrawUI();
    } else {
      // A zero-sized display draws no UI; the frame is still closed.
      ImGui::EndFrame();
      o.pendingFrames = 0;
    }
  }
  DrawTextPanels();
  Runner_Globals().fpsReal = rate;
  o.frameOpen = false;
}

bool DebugOverlay_FrameOpen() {
  return O().frameOpen;
}

TQDebugWindowBase* DebugOverlay_Windows() {
  return O().windows;
}

ImGuiContext* DebugOverlay_Context() {
  return O().context;
}

bool DebugOverlay_UIReady() {
  return O().uiReady;
}

void DebugOverlay_AddInputCharacter(unsigned int character) {
  OverlayState& o = O();
  if (!o.uiReady) return;
  ContextScope scope(o.context);
  // Characters outside the basic plane come as two UTF-16 units.
  if (character >= 0xD800 && character <= 0xDFFF)
    ImGui::GetIO().AddInputCharacterUTF16(static_cast<ImWchar16>(character));
  else
    ImGui::GetIO().AddInputCharacter(character);
}

int DebugOverlay_VirtualKeyToUIKey(unsigned int virtualKey) {
  return virtualKey < kVirtualKeys && UIKeyTaken(virtualKey) ? static_cast<int>(virtualKey) : 0;
}

void DebugOverlay_Shutdown() {
  OverlayState& o = O();
  Console_SetOutputCallback(nullptr);
  while (o.windows != nullptr) {
    TQDebugWindowBase* next = o.windows->next;
    o.windows->next = nullptr;
    if (o.windows != DebugView_Window()) delete o.windows;
    o.windows = next;
  }
  if (o.renderer.fontTexture != nullptr) {
    GR_Batch_ForgetTexture(o.renderer.fontTexture);
    GR_D3D_FreeTexture(o.renderer.fontTexture);
    o.renderer.fontTexture = nullptr;
  }
  DebugOverlay_FreeFontTexture();
  // DestroyContext makes the context current for its own shutdown and then
  // leaves none current if it was; a scope restoring it afterwards would keep
  // a freed context current, into which the next CreateContext writes.
  if (o.context != nullptr) ImGui::DestroyContext(o.context);
  o.context = nullptr;
  o.uiReady = false;
  o.pendingFrames = 0;
  o.frameOpen = false;
  TQPlot_ClearColormaps();
}
