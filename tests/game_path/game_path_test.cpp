// The game's whole recorded route, from a fresh save folder: the release
// pass of ./test.sh plays it on the content build's probe variant (the
// sanitizer build would take too long for some 20,000 drawn frames). The
// probe's lines say when each milestone is first reached; the frames it
// kept as the window presented them are checked as a player sees them, and
// stay in the build tree. Its first part (the opening, the tour, contract 1
// at the computer, the first doors) plays at the same time in a real X
// window under Xvfb, whose frames must show the same; KK_ROUTE_XWINDOW=1
// plays the whole route there. KK_ROUTE_NOAUDIO=1 plays it with sound
// switched off ("-noaudio"): the same milestones, saves and screens, and
// nothing mixed; the X window then stays closed, and the frames are kept
// beside the others (presented_noaudio/).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include "game_play.h"
#include "game_sound_check.h"
#include "presented_frame.h"
#include "route/game_route.h"
#include "runner_process.h"
#include "saved_screen.h"
#include "x_display.h"

namespace {

namespace fs = std::filesystem;

struct Played {
  GameRun game;
  bool whole = false;   // whether the X window played the whole route
  GameRun window;       // the first rooms (or the whole route) in an X window
  std::string display;  // why there was none, when window did not run
  int64_t length = 0;   // frames of the recording
};

// The whole route in the X window too, when asked for: it adds as long
// again as the offscreen run, the slice about a quarter of it.
bool WholeRouteInX() {
  const char* whole = std::getenv("KK_ROUTE_XWINDOW");
  return whole != nullptr && std::string(whole) == "1";
}

bool WithoutSound() {
  const char* off = std::getenv("KK_ROUTE_NOAUDIO");
  return off != nullptr && std::string(off) == "1";
}

std::string RunFolder(const char* kind = "") {
  return fs::path(::testing::TempDir()) / ("game_path_" + std::to_string(::getpid()) + kind);
}

// The run's files go when the tests end.
struct RemoveRunFolder : ::testing::Environment {
  void TearDown() override {
    fs::remove_all(RunFolder());
    fs::remove_all(RunFolder("_x"));
  }
};
const ::testing::Environment* const kRemoveRunFolder =
    ::testing::AddGlobalTestEnvironment(new RemoveRunFolder);

const Played& FullRun() {
  static const Played played = [] {
    Played p;
    route::Route r(route::kWindowWidth, route::kWindowHeight);
    std::string walkError;
    EXPECT_TRUE(route::NamedRoute("full", &r, nullptr, &walkError));
    EXPECT_TRUE(walkError.empty()) << walkError;
    p.length = r.Length();
    p.whole = WholeRouteInX();
    route::Route slice(route::kWindowWidth, route::kWindowHeight);
    EXPECT_TRUE(route::NamedRoute(p.whole ? "full" : "first-rooms", &slice));
    const bool sounding = !WithoutSound();
    XDisplay x;
    std::future<GameRun> window;
    if (sounding && !x.Name().empty())
      window = std::async(std::launch::async, [&slice, &x] {
        return Game_Play(slice, RunFolder("_x"), "", {"SDL_VIDEODRIVER=x11", "DISPLAY=" + x.Name()});
      });
    p.game = Game_Play(r, RunFolder(), "", {GameSound_Tap(RunFolder())},
                       sounding ? std::vector<std::string>{} : std::vector<std::string>{"-noaudio"});
    if (window.valid()) p.window = window.get();
    p.display = x.Error();
    // A run without sound keeps its own beside them, so that it can play
    // at the same time as one with sound.
    const std::string kept = std::string(KK_PRESENTED_DIR) + (sounding ? "" : "_noaudio");
    PresentedFrame_Keep(p.game.saves, kept);
    PresentedFrame_Keep(p.window.saves, kept + "/x11");
    // The run's lines beside its pictures, for a person reading them.
    std::ofstream(kept + "/route.log") << p.game.run.output;
    return p;
  }();
  return played;
}

TEST(GamePath, EveryMilestoneInOrderAndEscapeOnTheLastCredit) {
  const Played& p = FullRun();
  const std::string& out = p.game.run.output;
  ASSERT_EQ(p.game.run.status, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  Game_ExpectCleanEnd(p.game.run);
  EXPECT_EQ(out.find("deaths=1"), std::string::npos);
  EXPECT_EQ(out.find("stance=dying"), std::string::npos);
  std::vector<std::string> milestones;
  for (const char* name : {"opening",     "tour",        "play",           "computer",         "contract_1",
                           "agreements",  "door_13",     "storage_key",    "storage_key_line", "storage_door",
                           "locker_key",  "clinic_key",  "crowbar",        "clinic_door",      "gun",
                           "doll_down",   "contract_2",  "padlocked_door", "panels",           "door_14",
                           "camera_down", "camera",      "keeper_watch",   "keeper_off",       "last_scare",
                           "moon",        "moon_framed", "moon_1",         "moon_2",           "moon_3",
                           "moon_4",      "moon_5",      "moon_6",         "moon_7",           "credits_1",
                           "credits_2",   "credits_3",   "credits_4",      "credits"})
    milestones.push_back(std::string(" milestone ").append(name).append("\n"));
  // The last opening line, then the tour's cameras before play.
  milestones.insert(milestones.begin() + 1, "str_num=12");
  milestones.insert(milestones.begin() + 3, {"camera=20", " milestone tour_0\n", "camera=7", "camera=21",
                                             "camera=17", "camera=8", "cut_begin=0"});
  // Escape ends the game on the last credit, before the Alt+F4 the route
  // keeps for a run that went wrong.
  milestones.push_back("###game_end###0");
  std::string missing;
  EXPECT_TRUE(InOrder(out, milestones, &missing)) << "not reached in order: " << missing;
  const size_t credits = out.rfind(" milestone credits\n");
  ASSERT_NE(credits, std::string::npos);
  const int64_t lastStep = std::atoll(out.c_str() + out.rfind("probe: ", credits) + 7);
  EXPECT_LT(lastStep + 60, p.length) << "the last credit came too late for Escape";
}

TEST(GamePath, TheSaveHoldsTheOpeningSeenContractOneAndNoDeath) {
  const std::string ini = Runner_ReadFile(FullRun().game.saves + "/save.ini");
  // The save file's lines end in CR LF.
  for (const char* line : {"[introface]\r\nskip=\"1.000000\"", "[introcam]\r\nskip=\"1.000000\"",
                           "agr_lobby=\"1.000000\"", "deaths=\"0.000000\""})
    EXPECT_NE(ini.find(line), std::string::npos) << line << " in:\n" << ini;
}

TEST(GamePath, EachMilestoneScreenShowsItsMoment) {
  const Played& p = FullRun();
  SavedScreen s;
  // The opening: the dark fill, the face, the line typed in white.
  ASSERT_TRUE(SavedScreen_Read(p.game.saves + "/opening.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Brightness(c) < 20; }), 0.7);
  EXPECT_GT(s.Share(400, 260, 560, 480, [](uint32_t c) { return Brightness(c) > 150; }), 0.5);
  EXPECT_GT(s.Share(0, 610, s.width, 670, [](uint32_t c) { return Near(c, 0xFFFFFF, 40); }), 0.002);
  // Play: lit geometry over part of the frame, the red camera label at
  // (32, 32).
  ASSERT_TRUE(SavedScreen_Read(p.game.saves + "/play.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Brightness(c) > 30; }), 0.05);
  EXPECT_GT(s.Share(30, 30, 110, 56, [](uint32_t c) { return (c >> 16) > 180 && (c >> 8 & 0xFF) < 60; }),
            0.05);
  // The computer: the grey desktop and its two tabs, the new-agreement one
  // in front.
  ASSERT_TRUE(SavedScreen_Read(p.game.saves + "/computer.png", &s));
  // (As presented: the filter's grain and its darker edges move each
  // colour a little.)
  EXPECT_GT(s.Share(0, 0, s.width, 60, [](uint32_t c) { return Near(c, 0x808080, 28); }), 0.6);
  EXPECT_GT(s.Share(40, 100, 470, 140, [](uint32_t c) { return Near(c, 0xC0C0C0, 40); }), 0.5);
  EXPECT_GT(s.Share(490, 116, 920, 140, [](uint32_t c) { return Near(c, 0x404040, 28); }), 0.5);
  // The credits: a dark frame, white text at its centre.
  ASSERT_TRUE(SavedScreen_Read(p.game.saves + "/credits.png", &s));
  EXPECT_GT(s.Share(0, 0, s.width, s.height, [](uint32_t c) { return Brightness(c) < 40; }), 0.8);
  // (The filter's grain moves most of the text's pixels a little off white.)
  EXPECT_GT(s.Share(280, 300, 680, 420, [](uint32_t c) { return Near(c, 0xFFFFFF, 40); }), 0.004);
}

TEST(GamePath, TheRouteSoundsAsAPlayerHearsIt) {
  if (WithoutSound()) {
    FullRun();
    GameSound_ExpectSilence(RunFolder());
    return;
  }
  GameSound_Check(FullRun().game.run.output, RunFolder());
}

// The milestones played in the facility's rooms under a security camera:
// the camera label at the top left, the floor under the player.
const char* const kInRooms[] = {"play",           "door_13", "storage_key", "storage_door", "locker_key",
                                "clinic_key",     "crowbar", "clinic_door", "gun",          "doll_down",
                                "padlocked_door", "panels",  "door_14",     "camera_down",  "camera"};
const char* const kTour[] = {"tour_1", "tour_2", "tour_3", "tour_4"};
// Those with a line of text on the subtitle line: the storage key's over
// the canteen's light floor, the moon's over the night.
const char* const kSubtitled[] = {"opening", "storage_key_line", "moon_1", "moon_2", "moon_3",
                                  "moon_4",  "moon_5",           "moon_6", "moon_7"};

// The tab behind is drawn dim on purpose, its name 0x808080 on 0x404040:
// 2.63:1 at best, which the filter's grain and edges bring a little lower.
// Its name must still show that much (drawn in the fill's grey, or under
// the window, it would measure about 1:1).
constexpr double kTabBehindLeast = 2.4;

// The desktop's title, the two tabs' names and the agreement's text.
void ExpectComputerRead(const GameRun& g) {
  const PresentedFrame f = PresentedFrame_Of(g, "computer");
  if (f.image.width == 0) return;
  struct Text {
    FrameBox box;
    bool behind;  // the "Agreements" tab, behind the new agreement's
  };
  for (const Text& t : {Text{{20, 20, 200, 60}, false}, Text{{40, 100, 470, 140}, false},
                        Text{{490, 110, 920, 140}, true}, Text{{40, 150, 500, 320}, false}}) {
    const FrameBox& box = t.box;
    const TextContrast c = FrameCheck_TextContrast(f.image, box);
    std::printf("presented computer (%d,%d)-(%d,%d): %s\n", box.x0, box.y0, box.x1, box.y1,
                PresentedFrame_Said(c).c_str());
    EXPECT_TRUE(t.behind ? c.ratio >= kTabBehindLeast : FrameCheck_Legible(c))
        << "the computer's text at (" << box.x0 << ", " << box.y0 << "): " << PresentedFrame_Said(c);
  }
}

// What a player must see at the story's moments, on the presented frame.
// The tour's first camera shows a scene: of its 16 x 12 cells, this share
// of neighbours differ by 12 in luma or more (a bare floor, lit and
// vignetted, gives 0.003; the rooms of the tour 0.22 to 0.27).
constexpr double kSceneEdgesLeast = 0.04;
// A figure's top lies this many rows inside the frame at least.
constexpr int kTopInsideLeast = 2;
// The keeper at its watch: most of its pixels stand out from the yard about
// it (the dark coat at the fog's end showed only its glowing face and
// hands, a fifth of them), and enough of them to make out a figure.
constexpr int kKeeperStandingLeast = 2000;
constexpr double kKeeperStandingShare = 0.6;
// The moon in the last scene's view: this many of its pixels shown, and
// most of them standing out from the night around it.
constexpr int kMoonShownLeast = 400;
constexpr double kMoonStandingShare = 0.6;

void ExpectTourOpensOnAScene(const GameRun& g) {
  const PresentedFrame f = PresentedFrame_Of(g, "tour_0");
  if (f.image.width == 0) return;
  const double edges = FrameCheck_CellEdges(f.image, PresentedFrame_PlayArea(f.image), 16, 12, 12);
  std::printf("presented tour_0: cell edges %.3f\n", edges);
  EXPECT_GE(edges, kSceneEdgesLeast) << "the tour's first camera shows a bare surface";
}

// The agreements in force listed inside their window: below the last line
// the window is bare, and below the window the desktop.
void ExpectAgreementsInsideTheirWindow(const GameRun& g) {
  SavedScreen s;
  ASSERT_TRUE(SavedScreen_Read(g.saves + "/agreements.png", &s)) << "the agreements tab was not presented";
  // Its heading and the nine lines of contracts 0 and 1 (from y 232, one
  // every 32) in black on the window's light grey.
  // (The window's grey is 0xC0 and the desktop's 0x80, their grain never
  // as dark as the black text.)
  EXPECT_GT(s.Share(40, 232, 920, 512, [](uint32_t c) { return Brightness(c) < 130; }), 0.005);
  const double inWindow = s.Share(40, 540, 920, 684, [](uint32_t c) { return Brightness(c) < 130; });
  const double below = s.Share(0, 692, s.width, s.height, [](uint32_t c) { return Brightness(c) < 60; });
  std::printf("presented agreements: text in the window's foot %.5f, below it %.5f\n", inWindow, below);
  EXPECT_LT(inWindow, 0.0001) << "lines drawn past the list's end";
  EXPECT_LT(below, 0.0001) << "something drawn below the window";
}

// The figures a milestone shows with their tops inside the frame, through
// the camera given (any, for -1).
void ExpectTopsInside(const GameRun& g, const std::string& milestone, int camera,
                      std::initializer_list<const char*> figures) {
  for (const char* what : figures) {
    const PresentedFigure f = PresentedFrame_Figure(g, milestone, what);
    std::printf("presented %s %s: %s\n", milestone.c_str(), what, PresentedFrame_Said(f).c_str());
    ASSERT_TRUE(f.found) << milestone << ": no " << what;
    if (camera >= 0) {
      EXPECT_EQ(f.camera, camera) << milestone;
    }
    EXPECT_GT(f.seen.expected, 0) << milestone << ": the " << what << " out of view";
    EXPECT_GE(f.seen.box.y0, kTopInsideLeast) << milestone << ": the " << what << "'s top cut off";
  }
}

void ExpectTheKeeperPlain(const GameRun& g) {
  const PresentedFigure f = PresentedFrame_Figure(g, "keeper_watch", "keeper");
  std::printf("presented keeper_watch keeper: %s\n", PresentedFrame_Said(f).c_str());
  ASSERT_TRUE(f.found) << "the keeper was not watched";
  EXPECT_GE(f.seen.standing, kKeeperStandingLeast) << "the keeper is lost in the yard";
  EXPECT_GE(f.seen.standing, kKeeperStandingShare * f.seen.expected) << "the keeper is lost in the yard";
}

void ExpectTheMoonInView(const GameRun& g) {
  const PresentedFigure f = PresentedFrame_Figure(g, "moon", "moon");
  std::printf("presented moon moon: %s\n", PresentedFrame_Said(f).c_str());
  ASSERT_TRUE(f.found) << "no moon";
  EXPECT_EQ(f.camera, 50);
  EXPECT_GE(f.seen.shown, kMoonShownLeast) << "the moon is not in the last scene's view";
  EXPECT_GE(f.seen.standing, kMoonStandingShare * f.seen.expected) << "the moon is lost in the night";
}

// The moments of the story seen as a player must see them. Camera 11
// looks down steeply over the gun (its room piece aims it 38 degrees down,
// with a field 50 high from 48 up): it holds the head of the one taking the
// gun close under it, and the fight, which no such view holds whole, is
// shown by the camera that follows the player there.
void ExpectStorySeen(const GameRun& g) {
  ExpectTopsInside(g, "gun", 11, {"player"});
  ExpectTopsInside(g, "doll_down", -1, {"player", "doll"});
  ExpectTheKeeperPlain(g);
  ExpectTheMoonInView(g);
}

TEST(GamePath, EachMomentShowsWhatAPlayerMustSee) {
  const Played& p = FullRun();
  ExpectTourOpensOnAScene(p.game);
  ExpectAgreementsInsideTheirWindow(p.game);
  ExpectStorySeen(p.game);
}

TEST(GamePath, EachMilestoneAsPresentedIsLitFlooredAndReadable) {
  const Played& p = FullRun();
  for (const char* name : kInRooms) PresentedFrame_ExpectRoomSeen(p.game, name);
  // The tour looks at rooms the player is not in.
  for (const char* name : kTour) PresentedFrame_ExpectRoomSeen(p.game, name, false);
  for (const char* name : kSubtitled) PresentedFrame_ExpectSubtitleRead(p.game, name);
  ExpectComputerRead(p.game);
}

// The first rooms of the route in an X window (the whole route with
// KK_ROUTE_XWINDOW=1): the same moments reached, and the picture the
// offscreen one, filter and all.
TEST(GamePath, AnXWindowPresentsWhatOffscreenPresents) {
  if (WithoutSound()) GTEST_SKIP() << "the X window plays beside the route with sound";
  const Played& p = FullRun();
  ASSERT_TRUE(p.display.empty()) << p.display;
  const std::string& out = p.window.run.output;
  ASSERT_EQ(p.window.run.status, 0) << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
  Game_ExpectCleanEnd(p.window.run);
  std::vector<std::string> reached;
  for (const char* name :
       {"opening", "tour", "tour_0", "play", "computer", "contract_1", "agreements", "door_13"})
    reached.push_back(std::string(" milestone ").append(name).append("\n"));
  if (p.whole) reached.push_back(" milestone credits\n");
  std::string missing;
  EXPECT_TRUE(InOrder(out, reached, &missing)) << "not reached in the X window: " << missing;
  std::vector<const char*> compared = {"opening", "tour_0", "tour_1",   "tour_2",     "tour_3",
                                       "tour_4",  "play",   "computer", "agreements", "door_13"};
  if (p.whole) compared.push_back("credits");
  for (const char* name : compared) {
    const PresentedFrame off = PresentedFrame_Of(p.game, name), x = PresentedFrame_Of(p.window, name);
    ASSERT_GT(x.image.width, 0) << name << " was not presented in the X window";
    ASSERT_EQ(x.image.width, off.image.width) << name;
    const FrameBox all{0, 0, off.image.width, off.image.height};
    const double lumaOff = FrameCheck_MeanLuma(off.image, all), lumaX = FrameCheck_MeanLuma(x.image, all);
    std::printf("presented %s: mean luma offscreen %.1f, X window %.1f\n", name, lumaOff, lumaX);
    EXPECT_NEAR(lumaX, lumaOff, 1 + lumaOff * 0.05) << name;
  }
  PresentedFrame_ExpectRoomSeen(p.window, "play");
  PresentedFrame_ExpectRoomSeen(p.window, "door_13");
  PresentedFrame_ExpectSubtitleRead(p.window, "opening");
  ExpectComputerRead(p.window);
  ExpectTourOpensOnAScene(p.window);
  ExpectAgreementsInsideTheirWindow(p.window);
  if (p.whole) ExpectStorySeen(p.window);
}

}  // namespace
