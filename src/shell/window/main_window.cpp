// The main window: its size on the screen, creation and destruction, the
// icon and the cursor table.
#include "shell/window/main_window.h"

#include <array>
#include <cstdio>
#include <vector>

#include "core/errors/console.h"
#include "gfx/display/window.h"
#include "input/gamepad_backend.h"
#include "platform/cursor.h"
#include "platform/window.h"
#include "shell/data/game_header.h"
#include "shell/data/game_options.h"
#include "shell/loop/command_line.h"
#include "shell/loop/entry.h"
#include "shell/window/shared_block.h"
#include "shell/window/wallpaper_link.h"

namespace {

using platform::CursorShape;

// The cursor constants' shapes, in their order; the system has no up-arrow
// and no help cursor, which show the arrow.
constexpr CursorShape kCursorShapes[kCursorCount] = {
    CursorShape::Arrow,     CursorShape::None,   CursorShape::Cross,    CursorShape::IBeam,
    CursorShape::SizeNESW,  CursorShape::SizeNS, CursorShape::SizeNWSE, CursorShape::SizeWE,
    CursorShape::Arrow,     CursorShape::Wait,   CursorShape::Hand,     CursorShape::No,
    CursorShape::WaitArrow, CursorShape::Arrow,  CursorShape::SizeAll,  CursorShape::None,
};

constexpr int kIconSize = 32;

// The runner's own icon, drawn here: a light ring on a dark square.
const std::array<uint32_t, kIconSize * kIconSize>& BuiltInIcon() {
  static const std::array<uint32_t, kIconSize* kIconSize> icon = [] {
    std::array<uint32_t, kIconSize * kIconSize> pixels{};
    const int centre = kIconSize / 2;
    for (int y = 0; y < kIconSize; ++y)
      for (int x = 0; x < kIconSize; ++x) {
        int dx = x - centre, dy = y - centre, d = dx * dx + dy * dy;
        bool ring = d >= 81 && d <= 169;
        // RGBA bytes in memory order, read as a little-endian word.
        pixels[y * kIconSize + x] = ring ? 0xFFE0C890u : 0xFF302018u;
      }
    return pixels;
  }();
  return icon;
}

void LoadCursorTable(MainWindowState& w) {
  for (int i = 0; i < kCursorCount; ++i) w.cursors[i] = platform::Cursor_Load(kCursorShapes[i]);
}

void FreeCursorTable(MainWindowState& w) {
  for (platform::Cursor*& cursor : w.cursors) {
    platform::Cursor_Free(cursor);
    cursor = nullptr;
  }
  w.currentCursor = nullptr;
}

platform::WindowDesc Describe(int32_t width, int32_t height, uint32_t flags) {
  platform::WindowDesc desc;
  desc.title = "";
  desc.width = width;
  desc.height = height;
  // Shown by the first present.
  desc.visible = false;
  desc.resizable = (flags & kWindowResizable) != 0;
  // A fullscreen start is a plain pop-up until the display takes the screen.
  desc.borderless = (flags & (kWindowBorderless | kWindowFullscreen)) != 0;
  return desc;
}

// Video starts once, before anything asks the display: a display that was
// named but cannot be opened is the user's to know about, never a silent
// run without a window.
bool StartVideo() {
  const platform::VideoStatus& video = platform::Video_Start();
  if (!video.started) {
    std::fprintf(stderr, "runner: %s\n", video.error.c_str());
    DebugConsole->Output("%s\n", video.error.c_str());
    return false;
  }
  DebugConsole->Output("Video driver: %s\n", video.driver.c_str());
  if (video.choice == platform::VideoChoice::kNoDisplay && video.windowless)
    std::fprintf(stderr,
                 "runner: no display is set (DISPLAY, WAYLAND_DISPLAY): running without a window, on the %s "
                 "video driver\n",
                 video.driver.c_str());
  return true;
}

void SetIcons(platform::Window& window) {
  const auto& icon = BuiltInIcon();
  if (!window.SetIcon(icon.data(), kIconSize, kIconSize)) OutputConsole->Output("Unable to load icon\n");
}

}  // namespace

MainWindowState& Main_Window() {
  static MainWindowState state;
  return state;
}

int32_t Window_VerticalAllowance(uint32_t headerFlags, int32_t captionHeight, int32_t frameHeight) {
  if (headerFlags & kWindowBorderless) return 0;
  return captionHeight + 2 * frameHeight;
}

void Window_FitSize(const WindowFit& fit, int32_t* width, int32_t* height) {
  if (fit.screenWidth < *width) {
    if (fit.keepAspect)
      *height = static_cast<int32_t>(static_cast<float>(*height) *
                                     (static_cast<float>(fit.screenWidth) / static_cast<float>(*width)));
    *width = fit.screenWidth;
  }
  int32_t room = fit.screenHeight - fit.verticalAllowance;
  if (room < *height) {
    if (fit.keepAspect && *height > 0)
      *width = static_cast<int32_t>(static_cast<float>(room) / static_cast<float>(*height) *
                                    static_cast<float>(*width));
    *height = room;
  }
}

bool Window_WallpaperArea(MonitorRect* area) {
  std::vector<MonitorRect> monitors;
  for (const platform::Window::DisplayBounds& b : platform::Display_AllBounds())
    monitors.push_back({b.x, b.y, b.w, b.h});
  const RunnerOptions& o = Runner_Options();
  // The system lists its primary display first.
  return Wallpaper_MonitorArea(o.monitorMode, o.monitorIndex, monitors.data(),
                               static_cast<int>(monitors.size()), 0, area);
}

void Window_Create(int32_t width, int32_t height) {
  MainWindowState& w = Main_Window();
  SharedRunnerBlock& block = Runner_Block();
  const uint32_t flags = Game_Header().infoFlags;
  Gamepad_WindowCreated();

  if (!StartVideo()) {
    OutputConsole->Output("Failed to create mainwindow\n");
    return;
  }
  int32_t screenWidth = width, screenHeight = height, caption = 0, frame = 0;
  platform::Display_PrimarySize(&screenWidth, &screenHeight);
  platform::Display_FrameMetrics(&caption, &frame);
  WindowFit fit{screenWidth, screenHeight, Window_VerticalAllowance(flags, caption, frame),
                (flags & kWindowKeepAspect) != 0};
  Window_FitSize(fit, &width, &height);
  // A wallpaper covers its monitor area whatever size the game asked for.
  MonitorRect area{0, 0, width, height};
  const bool wallpaper = Runner_Options().wallpaper && Window_WallpaperArea(&area);
  if (wallpaper) width = area.w, height = area.h;
  block.clientWidth = block.windowWidth = width;
  block.clientHeight = block.windowHeight = height;

  StartupConsole->Output("AdjustWindowRectEx\n");
  StartupConsole->Output("RegisterClassEx\n");
  StartupConsole->Output("CreateWindowEx\n");
  std::string error;
  platform::WindowDesc desc = Describe(width, height, flags);
  if (wallpaper) desc.borderless = desc.desktop = true;
  w.window = platform::Window::Create(desc, &error);
  if (!w.window) {
    OutputConsole->Output("Failed to create mainwindow\n");
    DebugConsole->Output("%s\n", error.c_str());
    return;
  }
  if (wallpaper) w.window->SetClientPosition(area.x, area.y);
  w.window->GetOuterSize(&block.windowWidth, &block.windowHeight);
  // Not a system handle here: the block only says that a window exists.
  if (SharedRunnerBlock_OwnsWindow()) block.mainWindow = 1;
  w.ignoreNextSize = true;
  w.interactiveSizing = false;
  w.captureCount = 0;
  w.endReported = false;
  w.window->SetTitle(Game_Header().displayName.c_str());
  SetIcons(*w.window);
  Window_ApplySizeLimits();
  GR_Window_SetHostOptions(Game_Options().Flag(OPTION_SHOW_CURSOR), Runner_Options().wallpaper);
  // A fullscreen start keeps the header's style for when it leaves fullscreen.
  GR_Window_SetStartBorder((flags & kWindowBorderless) == 0 && !wallpaper);
  bool showCursor = (flags & kWindowShowCursor) && Game_Options().Flag(OPTION_SHOW_CURSOR);
  LoadCursorTable(w);
  w.cursorConstant = showCursor ? 0 : -1;
  w.currentCursor = showCursor ? w.cursors[0] : nullptr;
  platform::Cursor_Apply(w.currentCursor);
}

void Window_Destroy() {
  MainWindowState& w = Main_Window();
  FreeCursorTable(w);
  w.window.reset();
  if (SharedRunnerBlock_OwnsWindow()) Runner_Block().mainWindow = 0;
  w.windowResized = false;
  w.resizeWidth = w.resizeHeight = -1;
}

void Window_BringToFront() {
  MainWindowState& w = Main_Window();
  if (w.window) w.window->Raise();
}

void Window_ApplyDefaultCursor() {
  MainWindowState& w = Main_Window();
  bool show = Game_Options().Flag(OPTION_SHOW_CURSOR);
  GR_Window_SetHostOptions(show, Runner_Options().wallpaper);
  w.cursorConstant = show ? 0 : -1;
  w.currentCursor = show ? w.cursors[0] : nullptr;
  if (w.window) platform::Cursor_Apply(w.currentCursor);
}

void Window_ApplySizeLimits() {
  MainWindowState& w = Main_Window();
  const SharedRunnerBlock& b = Runner_Block();
  // The window back end starts from the limits the block carries (a runner
  // before this one may have set them).
  GR_Window_SetSizeLimits(b.minWidth, b.minHeight, b.maxWidth, b.maxHeight);
  if (w.window) w.window->SetSizeLimits(b.minWidth, b.minHeight, b.maxWidth, b.maxHeight);
}
