// The overlay on a real renderer: its window masks, the debug font's pen,
// the FPS window's rules, and the menu bar and FPS window read back.
#include <imgui.h>

#include <cstring>
#include <thread>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "debug/audio_window.h"
#include "debug/debug_console.h"
#include "debug/debug_controls.h"
#include "debug/debug_overlay.h"
#include "debug/debug_view.h"
#include "debug/debug_window.h"
#include "debug/fps_window.h"
#include "debug/overlay_draw.h"
#include "debug/timing_bars.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/engine_images.h"
#include "gfx/images/font_pages.h"
#include "gfx_fixture.h"
#include "input/io_state.h"
#include "shell/loop/frame_services.h"
#include "tests/audio/audio_env.h"
#include "tests/draw/builtin_call.h"
#include "world/variables/global_variables.h"

namespace {

using gfxtest::GfxTest;

constexpr uint32_t kCleared = 0;  // what each test frame clears to

class PlainWindow : public TQDebugWindowBase {
 public:
  explicit PlainWindow(uint32_t bits) : TQDebugWindowBase("Plain", bits) {}
  void Draw() override {}
};

TEST(OverlayMasks, OpenStateFlowsFromAndBackToTheMask) {
  constexpr uint32_t kLog = kOverlayShown | kOverlayLogWindow;
  struct Row {
    uint32_t mask;
    bool open;
    bool openAfter;
    uint32_t maskAfter;
  } rows[] = {
      {0, false, false, 0},
      {kOverlayShown, false, false, kOverlayShown},  // the shown bit alone opens nothing
      {kOverlayLogWindow, true, true, kLog},         // the shown bit comes back
      {kLog, true, false, kOverlayShown},            // closing keeps the shown bit
      {kOverlayShown | kOverlayAudioPanel, false, true,
       kLog | kOverlayAudioPanel},  // opened by its menu item
  };
  for (const Row& r : rows) {
    PlainWindow w(kLog);
    DebugOverlayFlags = r.mask;
    w.IsOpen();
    EXPECT_EQ(w.open, r.open) << std::hex << r.mask;
    w.open = r.openAfter;
    w.StoreOpenState();
    EXPECT_EQ(DebugOverlayFlags, r.maskAfter) << std::hex << r.mask;
  }
  PlainWindow none(0);
  DebugOverlayFlags = 0xffffffffu;
  none.IsOpen();
  EXPECT_FALSE(none.open);
  none.StoreOpenState();
  EXPECT_EQ(DebugOverlayFlags, 0xffffffffu);
  DebugOverlayFlags = 0;
}

TEST(FpsWindowRules, MaxYRisesToTheNextPowerOfTenOfShortFramesOnly) {
  struct Row {
    double maxY, sum, expected;
  } rows[] = {
      {0, 0.012, 0.1},                       // a frame of 20 ms whose bars sum to 12 ms
      {0.1, 0.040, 0.1},                     // 40 ms: left as it is
      {0.1, 0.0005, 0.1},                    // never lowered
      {0, 0.0005, 0.001}, {0, 1.0 / 30, 0},  // exactly 1/30 s counts as long
  };
  for (const Row& r : rows) EXPECT_NEAR(FpsWindow_NextMaxY(r.maxY, r.sum), r.expected, 1e-7) << r.sum;
}

TEST(FpsWindowRules, TheColormapIsWhiteAroundTheBarsColours) {
  Timing_Recorder().count = 4;
  Timing_Recorder().bars[1].colour = kBarUpdateColour;
  Timing_Recorder().bars[2].colour = kBarDrawColour;
  uint32_t colours[1024];
  FpsWindow_BuildColormap(4, colours);
  EXPECT_EQ(colours[0], 0xffffffffu);
  EXPECT_EQ(colours[1], kBarUpdateColour);
  EXPECT_EQ(colours[2], kBarDrawColour);
  EXPECT_EQ(colours[3], 0xffffffffu);
  EXPECT_EQ(colours[1023], 0xffffffffu);
  FpsWindow_BuildColormap(1, colours);  // only "Total"
  EXPECT_EQ(colours[1], 0xffffffffu);
  Timing_Recorder().count = 0;
}

TEST(FpsWindowRules, AHistoryOverwritesItsOldestPointOnceFull) {
  TimingHistory h(2000);
  for (int i = 0; i < 2003; ++i) h.AddPoint(static_cast<float>(i), 1);
  EXPECT_EQ(h.points.size(), 2000u);
  EXPECT_EQ(h.offset, 3);
  EXPECT_EQ(h.points[0].x, 2000.0f);
  EXPECT_EQ(h.points[3].x, 3.0f);  // now the oldest
}

TEST(DebugText, TheFontTableHoldsTheOverlaysCells) {
  struct Row {
    int ch, u, v, width, height;
  } rows[] = {{' ', 255, 2, 7, 13},   {'!', 7, 2, 7, 13},     {'0', 0, 17, 11, 13},   {'@', 0, 32, 13, 13},
              {'A', 14, 32, 11, 13},  {'M', 144, 32, 12, 13}, {'a', 11, 65, 9, 14},   {'i', 98, 65, 5, 14},
              {'m', 129, 65, 15, 14}, {'~', 143, 81, 8, 15},  {136, 134, 103, 13, 13}};
  for (const Row& r : rows) {
    const uint8_t* g = kLegacyFontRects[r.ch - 32];
    EXPECT_EQ((std::vector<int>{g[0], g[1], g[2], g[3]}), (std::vector<int>{r.u, r.v, r.width, r.height}))
        << r.ch;
  }
  // Every glyph lies on the page, and cells do not overlap within a row.
  for (int c = 33; c <= 136; ++c) {
    const uint8_t* g = kLegacyFontRects[c - 32];
    EXPECT_LE(g[0] + g[2], 256) << c;
    EXPECT_LE(g[1] + g[3], 128) << c;
    EXPECT_GE(g[3], 13) << c;
    EXPECT_LE(g[3], 15) << c;
    const uint8_t* before = kLegacyFontRects[c - 33];
    if (c > 33 && before[1] == g[1]) {
      EXPECT_GE(g[0], before[0] + before[2]) << c;
    }
  }
}

TEST(DebugText, Utf8IsCutAtAWholeCharacter) {
  const char text[] = "ab\xc3\xa9z";  // a, b, e-acute (2 bytes), z
  struct Row {
    int limit, expected;
  } rows[] = {{5, 5}, {4, 4}, {3, 2}, {2, 2}, {0, 0}};
  for (const Row& r : rows) EXPECT_EQ(DebugOverlay_CutUtf8(text, 5, r.limit), r.expected) << r.limit;
}

class OverlayDraw : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();
    // The debug font's pixels stay in the engine's image table, as in the runner.
    size_t size = 0;
    const uint8_t* table = EngineImageTable_Get(&size);
    EmbeddedTextures_Init(table, size);
    DebugOverlayFlags = DebugOverlayShownFlags = 0;
    DebugOverlayScale = 1;
    DebugOverlayAlpha = 0.8f;
  }
  void TearDown() override {
    DebugOverlay_Shutdown();
    DebugOverlayFlags = DebugOverlayShownFlags = 0;
    GfxTest::TearDown();
  }
  // The renderer with the overlay in its frame, as the runner has it: made
  // with the display, begun and ended with each frame.
  void StartWithOverlay(int w, int h) {
    Start(w, h);
    DebugOverlay_Init();
  }
  void Frame() {
    Runner_Globals().deltaTime = 16666;
    ASSERT_TRUE(FrameServices_StartFrame());
    GR_D3D_Clear(0, 1.0f, 0, 7);
    ASSERT_TRUE(FrameServices_EndFrame(false));
  }
  static int Advance(char c) { return kLegacyFontRects[static_cast<unsigned char>(c) - 32][2]; }
};

TEST_F(OverlayDraw, TabsMoveThePenToTheNextMultipleOfSixtyFour) {
  StartWithOverlay(64, 64);
  ASSERT_TRUE(DebugOverlay_UIReady());
  DebugOverlay_BeginScreenSpace();
  EXPECT_EQ(DebugOverlay_DrawText(10, 0, 1, 1, 0xffffffffu, "a\tb", 100), 64 + Advance('b') - 10);
  EXPECT_EQ(DebugOverlay_DrawText(64, 0, 1, 1, 0xffffffffu, "\tb", 100), Advance('b'));  // already on a stop
  EXPECT_EQ(DebugOverlay_DrawText(0, 0, 2, 1, 0xffffffffu, "ab", 1),
            2 * Advance('a'));  // scaled, cut at maxChars
  // Only spaces, and codes the font has no glyph for, advance as spaces.
  EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0xffffffffu, "  ", 100), 2 * Advance(' '));
  EXPECT_EQ(DebugOverlay_DrawText(0, 0, 1, 1, 0xffffffffu, "\x01\x89\xff", 100), 3 * Advance(' '));
  EXPECT_EQ(DebugOverlay_TextWidth("\x01"
                                   "a\xff",
                                   100),
            2 * Advance(' ') + Advance('a'));
  EXPECT_EQ(DebugOverlay_TextWidth("abc", 2), Advance('a') + Advance('b'));
  DebugOverlay_EndScreenSpace();
  EXPECT_EQ(DebugOverlay_PrintOutlined(0, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(DebugOverlay_LineHeight(), kLegacyFontRects['@' - 32][3] + 2);
}

// The UI's context is freed at shutdown: left current, the next start's
// allocations would count themselves into freed memory, which the GL driver
// may hold by then (it then crashed when the window's context was deleted).
TEST_F(OverlayDraw, ShuttingDownLeavesNoFreedUIContextCurrent) {
  StartWithOverlay(64, 64);
  ASSERT_TRUE(DebugOverlay_UIReady());
  Frame();
  DebugOverlay_Shutdown();
  EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

TEST_F(OverlayDraw, ALongOutlinedTextIsCutNotOverrun) {
  StartWithOverlay(64, 64);
  DebugOverlay_BeginScreenSpace();
  const std::string text(5000, 'x');
  EXPECT_EQ(DebugOverlay_PrintOutlined(0, 0, 0, 0xffffffffu, "%s", text.c_str()), 2047 * Advance('x') + 2);
  DebugOverlay_EndScreenSpace();
}

TEST_F(OverlayDraw, TheMenuBarAndTheFpsWindowAreDrawnWhenTheMaskAsks) {
  constexpr int kW = 320, kH = 240;
  StartWithOverlay(kW, kH);
  ASSERT_TRUE(DebugOverlay_UIReady());
  Frame();
  EXPECT_EQ(ScreenPixel(100, 5), kCleared);                // hidden: nothing drawn
  DebugOverlayFlags = kOverlayShown | kOverlayAudioPanel;  // the menu bar, no window
  Frame();
  const uint32_t bar = ScreenPixel(300, 5);
  EXPECT_NE(bar, kCleared);
  EXPECT_EQ(ScreenPixel(100, 100), kCleared);
  DebugOverlayFlags = kOverlayShown | kOverlayFpsWindow;
  for (int i = 0; i < TQFPSWindow::kSkipFrames; ++i) Frame();
  EXPECT_EQ(ScreenPixel(100, 100), kCleared);  // five frames skipped
  Frame();
  Frame();
  EXPECT_EQ(ScreenPixel(300, 5), bar);
  EXPECT_NE(ScreenPixel(100, 100), kCleared);  // the window's body
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown | kOverlayFpsWindow);
  EXPECT_GT(Runner_Globals().fpsReal, 0.0f);
}

TEST_F(OverlayDraw, AWindowCollapsedByItsMaskStaysCollapsed) {
  StartWithOverlay(320, 240);
  DebugOverlayFlags = DebugOverlayShownFlags = kOverlayShown | kOverlayFpsWindow;  // as "-debug" sets them
  for (int i = 0; i < TQFPSWindow::kSkipFrames + 2; ++i) Frame();
  EXPECT_EQ(ScreenPixel(100, 150), kCleared);  // only the title bar
  EXPECT_EQ(DebugOverlayShownFlags, kOverlayShown | kOverlayFpsWindow);
  DebugOverlayShownFlags &= ~kOverlayFpsWindow;  // show_debug_overlay(true, false)
  Frame();
  Frame();
  EXPECT_NE(ScreenPixel(100, 150), kCleared);
  EXPECT_EQ(DebugOverlayShownFlags & kOverlayFpsWindow, 0u);
}

TEST_F(OverlayDraw, TheUIIsLaidOutInScaledPixelsAndNeverGetsAZeroStep) {
  StartWithOverlay(320, 240);
  DebugOverlayFlags = kOverlayShown;
  DebugOverlayScale = 2;
  IO_State().mouseX = 100;
  IO_State().mouseY = 60;
  Runner_Globals().deltaTime = 0;  // the first frame, or a paused clock
  ASSERT_TRUE(FrameServices_StartFrame());
  ImGuiContext* saved = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(DebugOverlay_Context());
  const ImGuiIO& io = ImGui::GetIO();
  EXPECT_EQ(io.DisplaySize.x, 160.0f);
  EXPECT_EQ(io.DisplaySize.y, 120.0f);
  EXPECT_EQ(io.MousePos.x, 50.0f);
  EXPECT_EQ(io.MousePos.y, 30.0f);
  EXPECT_GT(io.DeltaTime, 0.0f);
  ImGui::SetCurrentContext(saved);
  ASSERT_TRUE(FrameServices_EndFrame(false));
  EXPECT_NE(ScreenPixel(300, 30), kCleared);  // the menu bar, drawn twice as tall
  DebugOverlayScale = 1;
}

TEST_F(OverlayDraw, TheTextPanelsAreDrawnWhileTheirBitsAreSet) {
  StartWithOverlay(320, 240);
  // Pixels lit on the first line of a panel drawn from that top.
  auto lit = [this](int top) {
    const std::vector<uint32_t> screen = Read(GR_D3D_ScreenTexture());
    int n = 0;
    for (int y = top; y < top + DebugOverlay_LineHeight(); ++y)
      for (int x = 10; x < 150; ++x) n += screen[static_cast<size_t>(y) * 320 + x] != kCleared;
    return n;
  };
  const struct {
    uint32_t bit;
    int top;
  } kPanels[] = {
      {kOverlayTextureGroupPanel, 100},  // texturegroup_set_mode's second argument: "Texture Group Info"
      {kOverlayAudioPanel, 30},          // audio_sync_group_debug: "Audio: sync group ..." on its backdrop
  };
  for (const auto& panel : kPanels) {
    SCOPED_TRACE(panel.bit);
    DebugOverlayFlags = 0;
    Frame();
    EXPECT_EQ(lit(panel.top), 0);
    DebugOverlayFlags = panel.bit;
    Frame();
    EXPECT_GT(lit(panel.top), 50);
  }
}

// texturegroup_set_mode's debug argument shows the texture-group panel (and
// the overlay) from the next frame on, and hides the panel again.
TEST_F(OverlayDraw, TextureGroupDebugModeShowsAndHidesItsPanel) {
  StartWithOverlay(320, 240);
  TextureLoadManager_Startup();
  if (Code_Function_FindBuiltin("texturegroup_set_mode") < 0) TextureGroup_RegisterBuiltins();
  const auto setMode = [](double debug) {
    std::vector<RValue> args = {RValue(0.0), RValue(debug)};
    std::vector<RValue*> pointers = {&args[0], &args[1]};
    RValue result;
    Builtin_Call(nullptr, nullptr, result, 2, Code_Function_FindBuiltin("texturegroup_set_mode"),
                 pointers.data());
  };
  setMode(1);
  Frame();
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown | kOverlayTextureGroupPanel);
  setMode(0);
  Frame();
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown);
  Frame();
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown) << "one request, taken once";
  g_pTextureLoadManager->debug = false;
  g_pTextureLoadManager->loadOnDemand = true;
}

class AudioPanel : public AudioTest {};

TEST_F(AudioPanel, ItListsTheSyncGroupTheAudioGroupsAndEachSoundingVoice) {
  SoundFile file;
  file.groups.push_back(AudioGroupDef{"audiogroup_music"});
  const std::vector<int16_t> quiet(2 * 48000, 1000);  // a second of stereo
  const int32_t sound = file.Add("snd_hum", datafile::MakeWav(48000, 2, quiet));
  Start(file);
  const int32_t savedGroup = Audio_DebugSyncGroup();
  Audio_DebugSyncGroup() = 2;
  EXPECT_EQ(Audio_DebugPanelLines(), (std::vector<std::string>{"Audio: sync group 2, voices sounding 0",
                                                               "group 0 audiogroup_default: voices 0",
                                                               "group 1 audiogroup_music: voices 0"}));
  const int32_t voice = Play(sound, 0.5);
  Mix(4800);  // a tenth of a second
  const std::vector<std::string> lines = Audio_DebugPanelLines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Audio: sync group 2, voices sounding 1");
  EXPECT_EQ(lines[1], "group 0 audiogroup_default: voices 1");
  EXPECT_EQ(lines[3], "voice " + std::to_string(voice) + " snd_hum gain 0.50 at 0.10s playing");
  Audio_DebugSyncGroup() = savedGroup;
}

// audio_debug and audio_sync_group_debug are the overlay's, in the places
// the sound builtins keep: each replaces the whole mask; audio_debug does
// nothing with sound off, the sync group is chosen either way.
TEST_F(AudioPanel, TheAudioBuiltinsTakeTheSoundPlacesAndReplaceTheWholeMask) {
  if (Code_Function_FindBuiltin("audio_debug") < 0) Audio_RegisterBuiltins();
  const int32_t place = Code_Function_FindBuiltin("audio_debug");
  AudioWindow_RegisterBuiltins();
  EXPECT_EQ(Code_Function_FindBuiltin("audio_debug"), place);
  const uint32_t savedMask = DebugOverlayFlags;
  const int32_t savedGroup = Audio_DebugSyncGroup();
  Start(SoundFile{});
  struct Case {
    const char* name;
    RValue arg;
    uint32_t mask;
    int32_t group;
  };
  const Case on[] = {
      {"audio_debug", RValue(true), 0x40000010u, savedGroup},
      {"audio_debug", RValue(false), 0, savedGroup},
      {"audio_sync_group_debug", RValue(2.0), 0x40000020u, 2},
      {"audio_sync_group_debug", RValue(-1.0), 0, -1},
  };
  for (const Case& c : on) {
    DebugOverlayFlags = 1;
    builtincall::Call(c.name, {c.arg});
    EXPECT_EQ(DebugOverlayFlags, c.mask) << c.name;
    EXPECT_EQ(Audio_DebugSyncGroup(), c.group) << c.name;
  }
  Audio_Shutdown();
  DebugOverlayFlags = 1;
  builtincall::Call("audio_debug", {RValue(true)});
  EXPECT_EQ(DebugOverlayFlags, 1u);
  builtincall::Call("audio_sync_group_debug", {RValue(3.0)});
  EXPECT_EQ(DebugOverlayFlags, 0x40000020u);
  EXPECT_EQ(Audio_DebugSyncGroup(), 3);
  DebugOverlayFlags = savedMask;
  Audio_DebugSyncGroup() = savedGroup;
}

TEST_F(OverlayDraw, TheLogWindowShowsConsoleLinesWrittenFromAnyThread) {
  StartWithOverlay(320, 240);
  std::vector<std::string> names;
  for (TQDebugWindowBase* w = DebugOverlay_Windows(); w != nullptr; w = w->next) names.emplace_back(w->name);
  EXPECT_EQ(names[0], "FPS");
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[1], "Log");
  DebugLog_Clear();
  // The console's lines reach the log from the overlay's start.
  DebugConsole->Output("a line for the log\n");
  EXPECT_NE(DebugLog_Text().find("a line for the log\n"), std::string::npos);
  DebugOverlayFlags = kOverlayShown | kOverlayLogWindow;
  auto writer = [] {
    for (int i = 0; i < 300; ++i) DebugOverlay_LogOutput("written beside the frame\n");
  };
  std::thread a(writer), b(writer);
  for (int i = 0; i < 6; ++i) Frame();
  a.join();
  b.join();
  Frame();
  // The window's body (its text) is drawn, and the window stays open.
  const std::vector<uint32_t> screen = Read(GR_D3D_ScreenTexture());
  int lit = 0;
  for (int y = 60; y < 200; ++y)
    for (int x = 70; x < 300; ++x) lit += screen[static_cast<size_t>(y) * 320 + x] != kCleared;
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown | kOverlayLogWindow);
  DebugLog_Clear();
}

TEST(AudioWindowRules, AStereoBlockOf1024SamplesPlotsTwoLinesOf512) {
  TQAudioWindow w;
  AudioMixCapture mix;
  mix.channels = 2;
  mix.samples = 512;
  mix.data.resize(1024);
  for (int i = 0; i < 512; ++i) {
    mix.data[static_cast<size_t>(i) * 2] = 16384;       // left: 0.5
    mix.data[static_cast<size_t>(i) * 2 + 1] = -32768;  // right: -1
  }
  std::vector<PlotPoint> left, right;
  AudioWindow_ChannelPoints(&w, mix, 0, &left);
  AudioWindow_ChannelPoints(&w, mix, 1, &right);
  ASSERT_EQ(left.size(), 512u);
  ASSERT_EQ(right.size(), 512u);
  EXPECT_EQ(left[511].x, 511.0f);
  EXPECT_EQ(left[0].y, 0.5f);
  EXPECT_EQ(right[0].y, -1.0f);
  EXPECT_EQ(w.plotMin, -1.0f);
  EXPECT_EQ(w.plotMax, 0.5f);
  // The range never shrinks back; a float block plots its floats, a block
  // of another sample size as silence.
  AudioMixCapture floats = mix;
  floats.bytesPerSample = 4;
  floats.data.assign(8, 0);
  const float values[4] = {0.25f, -0.75f, 0.125f, 2.0f};
  std::memcpy(floats.data.data(), values, sizeof values);
  AudioWindow_ChannelPoints(&w, floats, 1, &right);
  ASSERT_EQ(right.size(), 2u);
  EXPECT_EQ(right[0].y, -0.75f);
  EXPECT_EQ(right[1].y, 2.0f);
  EXPECT_EQ(w.plotMax, 2.0f);
  AudioMixCapture odd = mix;
  odd.bytesPerSample = 3;
  AudioWindow_ChannelPoints(&w, odd, 0, &left);
  EXPECT_EQ(left[3].y, 0.0f);
  EXPECT_EQ(w.plotMin, -1.0f);
  AudioWindow_ChannelPoints(&w, mix, 2, &left);  // no such channel
  EXPECT_TRUE(left.empty());
  EXPECT_EQ(AudioWindow_RowColour(VOICE_PLAYING), 0xffffffffu);
  EXPECT_EQ(AudioWindow_RowColour(VOICE_PAUSED), 0xff00ffffu);
  EXPECT_EQ(AudioWindow_RowColour(VOICE_STOPPED), 0xff0000ffu);
  EXPECT_EQ(AudioWindow_RowColour(VOICE_INITIAL), 0u);
}

TEST_F(OverlayDraw, TheAudioWindowPlotsItsBlocks) {
  StartWithOverlay(320, 240);
  TQDebugWindowBase* w = DebugOverlay_Windows();
  while (w != nullptr && std::string(w->name) != "Audio") w = w->next;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowBits, kOverlayShown | kOverlayAudioWindow);
  auto* audio = static_cast<TQAudioWindow*>(w);
  AudioMixCapture mix;
  mix.data.assign(256, 0);
  for (size_t i = 0; i < mix.data.size(); ++i) mix.data[i] = static_cast<int16_t>((i % 64) * 500 - 16000);
  audio->captures.push_back(mix);
  DebugOverlayFlags = kOverlayShown | kOverlayAudioWindow;  // "-audiodebug"
  Frame();
  Frame();
  const std::vector<uint32_t> screen = Read(GR_D3D_ScreenTexture());
  int lit = 0;
  for (int y = 80; y < 220; ++y)
    for (int x = 70; x < 300; ++x) lit += screen[static_cast<size_t>(y) * 320 + x] != kCleared;
  EXPECT_GT(lit, 1000);
  EXPECT_LT(audio->plotMin, -0.4f);
  EXPECT_GT(audio->plotMax, 0.4f);
}

TEST_F(OverlayDraw, AViewIsDrawnAsItsOwnWindowWithItsSections) {
  StartWithOverlay(320, 240);
  DebugView_AddView("Tuning", true, 160, 120, 150, 110);
  DebugView_AddSection("Values");
  DebugView_Window()->AddControl(new DBGText("a fixed text", nullptr));
  DebugView_Window()->AddControl(new DBGWatch("watched", nullptr));
  DebugOverlayFlags = kOverlayShown | kOverlayDebugViewWindow;
  Frame();
  Frame();
  auto lit = [this](int x0, int y0, int x1, int y1) {
    const std::vector<uint32_t> screen = Read(GR_D3D_ScreenTexture());
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += screen[static_cast<size_t>(y) * 320 + x] != kCleared;
    return n;
  };
  EXPECT_GT(lit(165, 125, 305, 225), 2000);  // the view's window
  EXPECT_EQ(lit(10, 60, 150, 110), 0);       // nothing beside it
  EXPECT_EQ(DebugOverlayFlags, kOverlayShown | kOverlayDebugViewWindow);
  // A hidden view draws nothing.
  DebugView_Window()->firstView->visible = false;
  Frame();
  Frame();
  EXPECT_EQ(lit(165, 125, 305, 225), 0);
  DebugView_FreeAll();
}

}  // namespace
