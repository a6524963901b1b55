// The end-to-end probe (only the content build's probe variant places it):
// a persistent observer in room 0 that reads the story's state by name each
// step, prints a line whenever a watched value changes and the whole state
// every 60 steps, and keeps the frame the window presents the first time
// each milestone is reached, with figures of what it shows. It changes nothing, except in the camera smoke
// run (KK_PROBE_CAMERAS set), where it applies every camera spot in turn.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "game/common/game_assets.h"
#include "game/common/script_face.h"
#include "game/common/script_instance.h"
#include "game/common/script_struct.h"
#include "game/e2e/frame_check.h"
#include "game/startup/startup_scripts.h"
#include "gfx/display/display.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "platform/clock.h"
#include "world/instance.h"
#include "world/instance_ids.h"

TQL_BUILTIN(instance_number);
TQL_BUILTIN(instance_find);
TQL_BUILTIN(game_end);
TQL_BUILTIN(room_get_name);
TQL_BUILTIN(window_get_height);
TQL_BUILTIN(surface_create);
TQL_BUILTIN(surface_exists);
TQL_BUILTIN(surface_free);
TQL_BUILTIN(surface_set_target);
TQL_BUILTIN(surface_reset_target);
TQL_BUILTIN(draw_clear_alpha);
TQL_BUILTIN(matrix_set);
TQL_BUILTIN(matrix_build);
TQL_BUILTIN(matrix_build_identity);
TQL_BUILTIN(shader_set);
TQL_BUILTIN(shader_reset);
TQL_BUILTIN(gpu_get_ztestenable);
TQL_BUILTIN(gpu_set_ztestenable);
TQL_BUILTIN(gpu_get_zwriteenable);
TQL_BUILTIN(gpu_set_zwriteenable);
TQL_BUILTIN(gpu_get_cullmode);
TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(vertex_submit);

TQL_GLOBAL(cut_begin);
TQL_GLOBAL(switchcameraintro);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(showEnd);
TQL_GLOBAL(str_end);
TQL_GLOBAL(t_hush);
TQL_GLOBAL(showHush);
TQL_GLOBAL(showText);
TQL_GLOBAL(stance);
TQL_GLOBAL(p_health);
TQL_GLOBAL(i_keys);
TQL_GLOBAL(i_weapon);
TQL_GLOBAL(focusmoon);
TQL_GLOBAL(door_panel);
TQL_GLOBAL(agr_lobby);
TQL_GLOBAL(setScare);
TQL_GLOBAL(SetCamera);
TQL_GLOBAL(str_num);
TQL_GLOBAL(target_c);
TQL_GLOBAL(camno);
TQL_GLOBAL(look_dir);
TQL_GLOBAL(look_pitch);
TQL_GLOBAL(bullets);
TQL_GLOBAL(i_weapon_equip);
TQL_GLOBAL(enemy_health);
TQL_GLOBAL(attack_timer);
TQL_GLOBAL(isHanged);
TQL_GLOBAL(timer);
TQL_GLOBAL(onspot);
TQL_GLOBAL(lastScare);
TQL_GLOBAL(ambush);
TQL_GLOBAL(isOpen);
TQL_GLOBAL(door_id);
TQL_GLOBAL(camera_type);
TQL_GLOBAL(deaths);
TQL_GLOBAL(contract_type);
TQL_GLOBAL(view_mat);
TQL_GLOBAL(view_proj);
TQL_GLOBAL(xfrom);
TQL_GLOBAL(yfrom);
TQL_GLOBAL(zfrom);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(mainInst);
TQL_GLOBAL(draw);
TQL_GLOBAL(p_cull);
TQL_GLOBAL(z);
TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(os_window);
TQL_GLOBAL(camera_cullmode);

namespace {

using namespace game_assets;

constexpr int kStateEvery = 60;
// KK_PROBE_EVERY=n says the state every n steps instead (finding a route).
int StateEvery() {
  const char* every = std::getenv("KK_PROBE_EVERY");
  const int n = every ? std::atoi(every) : 0;
  return n > 0 ? n : kStateEvery;
}
// Camera smoke: steps each spot is held before its screen is saved. A spot
// applies its eye at once; the frames saved after four steps show what
// those after nineteen did (the one camera that comes down has moved a
// little less), at a quarter of the frames.
constexpr int kCameraHold = 5;
constexpr int kFadeIn = 120;
constexpr double kObjCameraSpot = 70;
constexpr double kObjToy = 44;
// How far about a figure's box its surroundings are read.
constexpr int kFigureMargin = 16;

struct Watch {
  const char* name;
  std::function<std::string()> read;
  std::string last;
  bool seen = false;
  int changed = 0;  // the step of the last change
  // Said only in the state lines (they change every step of a walk).
  bool quiet = false;
};

std::string Text(const RValue& v) {
  char* text = RValue_ToText(&v);
  std::string out = text ? text : "";
  String_Free(text);
  return out;
}

CInstance* First(double object) {
  if (tql::CallBuiltinReal(builtin_instance_number, {RValue(object)}) < 1) return nullptr;
  const RValue id = tql::CallBuiltin(builtin_instance_find, {RValue(object), RValue(0.0)});
  return Instance_Find(static_cast<int32_t>(tql::Real(id)));
}

// "-" while the object has no instance.
std::function<std::string()> Of(double object, const CompiledCodeRef& var) {
  return [object, &var]() -> std::string {
    CInstance* i = First(object);
    return i ? Text(tql::Get(i, var)) : "-";
  };
}
// Element `at` of an array variable of the object's first instance.
std::function<std::string()> ElementOf(double object, const CompiledCodeRef& var, int at) {
  return [object, &var, at]() -> std::string {
    CInstance* i = First(object);
    return i ? Text(tql::Element(tql::Get(i, var), at)) : "-";
  };
}
std::function<std::string()> BuiltinOf(double object, const char* name) {
  return [object, name]() -> std::string {
    CInstance* i = First(object);
    return i ? Text(tql::GetBuiltin(i, name)) : "-";
  };
}
// Whether the door of the doorway centred at x in the wall whose top is
// wallY stands open: its leaf stands 10 units along, 2 into the wall.
std::function<std::string()> DoorAt(double x, double wallY) {
  return [x, wallY]() -> std::string {
    const int n = static_cast<int>(tql::CallBuiltinReal(builtin_instance_number, {RValue(kObjDoor)}));
    for (int k = 0; k < n; ++k) {
      const RValue id = tql::CallBuiltin(builtin_instance_find, {RValue(kObjDoor), RValue(k)});
      CInstance* door = Instance_Find(static_cast<int32_t>(tql::Real(id)));
      if (door && door->x == x + 10 && door->y == wallY + 2) return Text(tql::Get(door, global_isOpen));
    }
    return "-";
  };
}
std::function<std::string()> GlobalOf(const CompiledCodeRef& var) {
  return [&var] { return Text(tql::Global(var)); };
}

struct Probe {
  int steps = 0;
  std::vector<Watch> watches;
  // Milestones, each saved once when its test first holds.
  struct Milestone {
    const char* name;
    std::function<bool(const Probe&)> reached;
    bool done = false;
  };
  std::vector<Milestone> milestones;
  std::vector<std::string> toSave;
  // Names of the frame asked for at the last GUI end, and the rows where
  // its floor lies (below the horizon), kept with the picture.
  std::vector<std::string> presented;
  int floorFrom = 0, floorTo = 0;
  // The player's model drawn alone (its surface), and of its pixels how
  // many the frame shows; the share of the floor rows where only the sky
  // shows: -1 while not measured.
  RValue alone{-1.0};
  int playerExpected = -1, playerShown = -1;
  double skyOnly = -1;
  // The figures the milestones about to be saved judge, each drawn alone
  // (RGBA rows from the top, the frame's size), with how many of its pixels
  // the frame before the filter shows in its colours.
  struct Figure {
    std::string milestone;
    std::string what;
    std::vector<uint8_t> alone;
    int shown = 0;
  };
  std::vector<Figure> figures;
  // Wall-clock frame times (KK_PROBE_TIMES set): the game's own clocks run
  // on the playback clock, so the platform clock measures the frames.
  bool times = false;
  int64_t lastFrame = 0;
  std::vector<int64_t> frameMicroseconds;
  // Each frame's present (the last one before its end step), for the file
  // KK_PROBE_FRAMES names: which frames are late, and whether the present
  // made them so.
  std::vector<int64_t> presentMicroseconds;
  std::string framesFile;
  // Camera smoke.
  bool cameras = false;
  int stateEvery = kStateEvery;
  int cameraIndex = -1, cameraSteps = 0;

  const Watch* Find(const char* name) const {
    for (const Watch& w : watches)
      if (std::string(w.name) == name) return &w;
    return nullptr;
  }
  const std::string& Value(const char* name) const {
    static const std::string none = "-";
    const Watch* w = Find(name);
    return w ? w->last : none;
  }
  // Steps since the value last changed.
  int Held(const char* name) const {
    const Watch* w = Find(name);
    return w ? steps - w->changed : 0;
  }
};

Probe g_probe;
bool g_probeMade = false;
CInstance* g_self = nullptr;

void Build(Probe& p) {
  p.watches = {
      {"room",
       [] { return Text(tql::CallBuiltin(builtin_room_get_name, {tql::GetBuiltin(g_self, "room")})); },
       {}},
      {"directors", [] { return Text(tql::CallBuiltin(builtin_instance_number, {RValue(kObjCamera)})); }, {}},
      {"cut_begin", Of(kObjCamera, global_cut_begin), {}},
      {"tour_shot", Of(kObjCamera, global_switchcameraintro), {}},
      {"str_num", Of(kObjCamera, global_str_num), {}},
      {"camera",
       [] {
         CInstance* director = First(kObjCamera);
         if (!director) return std::string("-");
         const RValue spot = tql::Get(director, global_target_c);
         CInstance* s =
             spot.Kind() == VALUE_OBJECT ? nullptr : Instance_Find(static_cast<int32_t>(tql::Real(spot)));
         return s ? Text(tql::Get(s, global_camno)) : std::string("-");
       },
       {}},
      {"isComputer", Of(kObjCamera, global_isComputer), {}},
      {"os_window", Of(kObjCamera, global_os_window), {}},
      {"showEnd", Of(kObjCamera, global_showEnd), {}},
      {"str_end", Of(kObjCamera, global_str_end), {}},
      {"t_hush", Of(kObjCamera, global_t_hush), {}},
      {"showHush", Of(kObjCamera, global_showHush), {}},
      {"showText", Of(kObjCamera, global_showText), {}},
      {"x", BuiltinOf(kObjPlayer, "x"), {}, false, 0, true},
      {"y", BuiltinOf(kObjPlayer, "y"), {}, false, 0, true},
      {"look_dir", Of(kObjPlayer, global_look_dir), {}, false, 0, true},
      {"look_pitch", Of(kObjPlayer, global_look_pitch), {}, false, 0, true},
      {"stance", Of(kObjPlayer, global_stance), {}},
      {"p_health", Of(kObjPlayer, global_p_health), {}},
      {"key_storage", ElementOf(kObjPlayer, global_i_keys, 1), {}},
      {"key_locker", ElementOf(kObjPlayer, global_i_keys, 2), {}},
      {"key_clinic", ElementOf(kObjPlayer, global_i_keys, 4), {}},
      {"crowbar", ElementOf(kObjPlayer, global_i_weapon, 1), {}},
      {"gun", ElementOf(kObjPlayer, global_i_weapon, 2), {}},
      {"camera_held", ElementOf(kObjPlayer, global_i_weapon, 3), {}},
      {"focusmoon", Of(kObjPlayer, global_focusmoon), {}},
      {"door_panel", GlobalOf(global_door_panel), {}},
      {"agr_lobby", GlobalOf(global_agr_lobby), {}},
      {"setScare", Of(kObjKeeper, global_setScare), {}},
      {"bullets", Of(kObjPlayer, global_bullets), {}},
      {"equip", Of(kObjPlayer, global_i_weapon_equip), {}},
      {"doll_x", BuiltinOf(kObjMonsterDoll, "x"), {}, false, 0, true},
      {"doll_y", BuiltinOf(kObjMonsterDoll, "y"), {}, false, 0, true},
      {"doll_health", Of(kObjMonsterDoll, global_enemy_health), {}},
      {"doll_stance", Of(kObjMonsterDoll, global_stance), {}},
      {"doll_hanged", Of(kObjMonsterDoll, global_isHanged), {}},
      {"doll_attack", Of(kObjMonsterDoll, global_attack_timer), {}, false, 0, true},
      {"facing", BuiltinOf(kObjPlayer, "image_angle"), {}, false, 0, true},
      {"camera_type", Of(kObjCamera, global_camera_type), {}},
      {"deaths", GlobalOf(global_deaths), {}},
      {"contract", Of(kObjCamera, global_contract_type), {}},
      {"door_13", DoorAt(200, 200), {}},
      {"storage_door", DoorAt(520, 200), {}},
      {"clinic_door", DoorAt(360, 200), {}},
      {"door_7", DoorAt(200, 264), {}},
      {"padlocked_door", DoorAt(400, 264), {}},
      {"door_14", DoorAt(400, 440), {}},
      {"camera_item",
       [] {
         return std::to_string(
             static_cast<int>(tql::CallBuiltinReal(builtin_instance_number, {RValue(kObjItemCamera)})));
       },
       {}},
      {"toy_x", BuiltinOf(kObjToy, "x"), {}, false, 0, true},
      {"toy_y", BuiltinOf(kObjToy, "y"), {}, false, 0, true},
      {"toy_stance", Of(kObjToy, global_stance), {}},
      {"toy_ambush", Of(kObjToy, global_ambush), {}},
      {"keeper_timer", Of(kObjKeeper, global_timer), {}, false, 0, true},
      {"keeper_y", BuiltinOf(kObjKeeper, "y"), {}, false, 0, true},
      {"onspot", Of(kObjKeeper, global_onspot), {}},
      {"lastScare", Of(kObjKeeper, global_lastScare), {}},
      {"moon_timer", Of(kObjMoon, global_timer), {}, false, 0, true},
  };
  // The screens the end-to-end run checks; the story's other milestones are
  // read from the change lines.
  auto is = [](const char* name, const char* value) {
    return [name, value](const Probe& q) { return q.Value(name) == value; };
  };
  // The game's own text for a key, as the story shows it.
  auto text = [](const char* key) {
    return Text(tql::CallScript(tql_Script_T, {RValue(key)}, g_self, g_self));
  };
  auto says = [text](const char* name, const char* key) {
    return [name, key, text](const Probe& q) { return q.Value(name) == text(key); };
  };
  // A hush line half a second on the screen: it shows a second after it
  // is set.
  auto hushes = [text](const char* key) {
    return [key, text](const Probe& q) {
      return q.Value("t_hush") == text(key) && q.Value("showHush") == "1" && q.Held("showHush") == 30;
    };
  };
  p.milestones = {
      // The first line half typed.
      {"opening", [](const Probe& q) { return q.Value("str_num") == "1" && q.Held("str_num") == 40; }},
      {"tour", is("cut_begin", "2")},
      // The tour's first camera, its fade long done, before the second cuts in.
      {"tour_0",
       [](const Probe& q) {
         return q.Value("cut_begin") == "2" && q.Value("tour_shot") == "0" && q.Held("cut_begin") == 420;
       }},
      // Each of the tour's four cameras two seconds after it cut in (the
      // count goes up as a shot begins).
      {"tour_1", [](const Probe& q) { return q.Value("tour_shot") == "1" && q.Held("tour_shot") == 120; }},
      {"tour_2", [](const Probe& q) { return q.Value("tour_shot") == "2" && q.Held("tour_shot") == 120; }},
      {"tour_3", [](const Probe& q) { return q.Value("tour_shot") == "3" && q.Held("tour_shot") == 120; }},
      {"tour_4", [](const Probe& q) { return q.Value("tour_shot") == "4" && q.Held("tour_shot") == 120; }},
      // Up and walking for a second.
      {"play", [](const Probe& q) { return q.Value("stance") == "normal" && q.Held("stance") == 60; }},
      // The desktop drawn once.
      {"computer", [](const Probe& q) { return q.Value("isComputer") == "1" && q.Held("isComputer") == 2; }},
      {"contract_1", is("agr_lobby", "1")},
      // The list of agreements in force, drawn once on its tab.
      {"agreements",
       [](const Probe& q) {
         return q.Value("isComputer") == "1" && q.Value("os_window") == "1" && q.Held("os_window") == 2;
       }},
      {"door_13", is("door_13", "1")},
      {"storage_key", is("key_storage", "1")},
      // The key's line half a second on the screen, over the canteen's
      // light floor.
      {"storage_key_line",
       [](const Probe& q) {
         return q.Value("key_storage") == "1" && q.Value("showText") == "1" && q.Held("showText") == 30;
       }},
      {"storage_door", is("storage_door", "1")},
      {"locker_key", is("key_locker", "1")},
      {"clinic_key", is("key_clinic", "1")},
      {"crowbar", is("crowbar", "1")},
      {"clinic_door", is("clinic_door", "1")},
      {"gun", is("gun", "1")},
      {"doll_down", is("doll_health", "0")},
      {"contract_2", [](const Probe& q) { return q.Value("contract") == "2" && q.Value("bullets") == "6"; }},
      {"padlocked_door", is("padlocked_door", "1")},
      {"panels", is("door_panel", "1")},
      {"door_14", is("door_14", "1")},
      {"camera_down", is("camera_item", "1")},
      {"camera", is("camera_held", "1")},
      // Two seconds of watching the keeper through the camera item.
      {"keeper_watch", is("keeper_timer", "120")},
      {"keeper_off", is("setScare", "1")},
      {"last_scare", is("lastScare", "1")},
      {"moon", is("focusmoon", "1")},
      // The moon held in the frame for its 200 steps.
      {"moon_framed", [](const Probe& q) { return q.Value("moon_timer") == "201"; }},
      {"moon_1", hushes("moon_1")},
      {"moon_2", hushes("moon_2")},
      {"moon_3", hushes("moon_3")},
      {"moon_4", hushes("moon_4")},
      {"moon_5", hushes("moon_5")},
      {"moon_6", hushes("moon_6")},
      {"moon_7", hushes("moon_7")},
      {"credits_1", says("str_end", "credits_1")},
      {"credits_2", says("str_end", "credits_2")},
      {"credits_3", says("str_end", "credits_3")},
      {"credits_4", says("str_end", "credits_4")},
      // The last credit, which Escape ends.
      {"credits", says("str_end", "credits_5")},
  };
  p.cameras = std::getenv("KK_PROBE_CAMERAS") != nullptr;
  p.stateEvery = StateEvery();
  p.times = std::getenv("KK_PROBE_TIMES") != nullptr;
  const char* frames = std::getenv("KK_PROBE_FRAMES");
  if (frames != nullptr && *frames != '\0') p.framesFile = frames;
}

void StateLine(const Probe& p) {
  std::string line = "probe: " + std::to_string(p.steps) + " state";
  for (const Watch& w : p.watches) {
    line += ' ';
    line += w.name;
    line += '=';
    line += w.last;
  }
  DebugConsole->Output("%s\n", line.c_str());
}

// The camera smoke: spot n is applied, held, saved; then the next; the game
// ends after the last. The camera triggers put the player's own camera back
// every step, so the spot is applied again at each end step.
void CameraStep(Probe& p, CInstance* self) {
  const int spots = static_cast<int>(tql::CallBuiltinReal(builtin_instance_number, {RValue(kObjCameraSpot)}));
  if (p.cameraSteps++ % kCameraHold == 0 && ++p.cameraIndex >= spots) {
    DebugConsole->Output("probe: cameras done %d\n", spots);
    tql::CallBuiltin(builtin_game_end, {});
    return;
  }
  const RValue id = tql::CallBuiltin(builtin_instance_find, {RValue(kObjCameraSpot), RValue(p.cameraIndex)});
  CInstance* spot = Instance_Find(static_cast<int32_t>(tql::Real(id)));
  if (!spot) return;
  if (p.cameraSteps % kCameraHold == 1)
    DebugConsole->Output("probe: camera %d %d at %.0f %.0f\n", p.cameraIndex, spot->id, spot->x, spot->y);
  tql::CallMethodOf(spot, global_SetCamera, {}, self);
}

// Row of the window where a world point lands through the director's view
// and projection (rows from the top); false behind the eye.
bool WindowRow(const RValue& view, const RValue& projection, const double point[3], double height,
               double* row) {
  double v[4] = {point[0], point[1], point[2], 1}, eye[4] = {0, 0, 0, 0}, clip[4] = {0, 0, 0, 0};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) eye[c] += v[r] * tql::ElementReal(view, r * 4 + c);
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) clip[c] += eye[r] * tql::ElementReal(projection, r * 4 + c);
  if (clip[3] <= 1e-6) return false;
  // A camera turns the projection's y over as it applies it (the target's
  // rows run down).
  *row = (1 + clip[1] / clip[3]) / 2 * height;
  return true;
}

// The rows below the horizon, on the side where a floor point ahead of the
// eye lands: where floor, not sky, must show inside a room. None while the
// director has no view.
void FloorRows(int* from, int* to) {
  *from = *to = 0;
  const double height = tql::CallBuiltinReal(builtin_window_get_height, {});
  const int rows = static_cast<int>(height);
  CInstance* director = First(kObjCamera);
  if (!director) return;
  const RValue view = tql::Get(director, global_view_mat), projection = tql::Get(director, global_view_proj);
  if (!tql::IsArray(view) || !tql::IsArray(projection)) return;
  const double ex = tql::Real(tql::Get(director, global_xfrom)),
               ey = tql::Real(tql::Get(director, global_yfrom));
  const double ez = tql::Real(tql::Get(director, global_zfrom));
  double dx = tql::Real(tql::Get(director, global_xto)) - ex,
         dy = tql::Real(tql::Get(director, global_yto)) - ey;
  const double length = std::sqrt(dx * dx + dy * dy);
  if (length < 1e-6) {  // straight down: all floor
    *to = rows;
    return;
  }
  dx /= length, dy /= length;
  const double horizon[3] = {ex + dx * 1e5, ey + dy * 1e5, ez}, floor[3] = {ex + dx * 50, ey + dy * 50, 0};
  double horizonRow = 0, floorRow = 0;
  if (!WindowRow(view, projection, floor, height, &floorRow)) return;
  if (!WindowRow(view, projection, horizon, height, &horizonRow))
    horizonRow = floorRow > height / 2 ? 0 : height;
  const int h = static_cast<int>(std::clamp(horizonRow, 0.0, height));
  if (floorRow >= horizonRow) {
    *from = h, *to = rows;
  } else {
    *from = 0, *to = h;
  }
}

// The projection as a camera applies it, its y turned over.
RValue CameraProjection(const RValue& projection) {
  RValue handed = tql::NewZeros(16);
  for (int i = 0; i < 16; ++i)
    tql::SetElement(handed, i, tql::ElementReal(projection, i) * (i % 4 == 1 ? -1 : 1));
  return handed;
}

// Pixels of a surface (RGBA8, rows from the top), read as its target.
std::vector<uint8_t> SurfacePixels(const RValue& surface, int width, int height) {
  std::vector<uint8_t> out;
  tql::CallBuiltin(builtin_surface_set_target, {surface});
  int w = width, h = height, format = 0;
  uint8_t* pixels = GR_D3D_Screen_ReadPixels(0, 0, &w, &h, &format);
  tql::CallBuiltin(builtin_surface_reset_target, {});
  if (pixels != nullptr && format == kSurfaceRGBA8 && w == width && h == height)
    out.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
  MemoryManager_Free(pixels);
  return out;
}

// How a figure is drawn, as the director draws it.
enum class FigureKind {
  kPlayer,   // animated, turned a quarter (its model faces +y), the player's own culling
  kMonster,  // animated, as it faces, culling counter-clockwise faces
  kUpright,  // a static model turned about z only, the scene's culling
};
struct FigureOf {
  const char* what;
  double object;
  FigureKind kind;
};
// The figures whose place in the frame a milestone's checks judge.
std::vector<FigureOf> FiguresOf(const std::string& milestone) {
  if (milestone == "gun") return {{"player", kObjPlayer, FigureKind::kPlayer}};
  if (milestone == "doll_down")
    return {{"player", kObjPlayer, FigureKind::kPlayer}, {"doll", kObjMonsterDoll, FigureKind::kMonster}};
  if (milestone == "keeper_watch") return {{"keeper", kObjKeeper, FigureKind::kMonster}};
  if (milestone == "moon") return {{"moon", kObjMoon, FigureKind::kUpright}};
  return {};
}

// The figure drawn again, alone, into a surface of the frame's size with
// the director's view, projection and shaders (their fog and light as the
// director left them): the pixels it covers are those the frame should show
// of it, in the same colours where nothing stands in front of it.
std::vector<uint8_t> DrawAlone(Probe& p, CInstance* who, FigureKind kind, CInstance* director, int width,
                               int height) {
  const RValue view = tql::Get(director, global_view_mat), projection = tql::Get(director, global_view_proj);
  if (!tql::Truthy(tql::CallBuiltin(builtin_surface_exists, {p.alone})))
    tql::AssignValue(p.alone, tql::CallBuiltin(builtin_surface_create, {RValue(width), RValue(height)}));
  const RValue ztest = tql::CallBuiltin(builtin_gpu_get_ztestenable, {});
  const RValue zwrite = tql::CallBuiltin(builtin_gpu_get_zwriteenable, {});
  const RValue cull = tql::CallBuiltin(builtin_gpu_get_cullmode, {});
  tql::CallBuiltin(builtin_surface_set_target, {p.alone});
  tql::CallBuiltin(builtin_draw_clear_alpha, {RValue(0), RValue(0)});
  tql::CallBuiltin(builtin_matrix_set, {RValue(0), view});
  tql::CallBuiltin(builtin_matrix_set, {RValue(1), CameraProjection(projection)});
  tql::CallBuiltin(builtin_gpu_set_ztestenable, {RValue(true)});
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {RValue(true)});
  RValue shader;
  RValue_ConstructRefTyped(&shader, REF_SHADER,
                           kind == FigureKind::kUpright ? kShaderStatic : kShaderCharacter);
  tql::CallBuiltin(builtin_shader_set, {shader});
  const RValue x(who->x), y(who->y), z = tql::Get(who, global_z);
  if (kind == FigureKind::kUpright) {
    tql::CallBuiltin(builtin_gpu_set_cullmode, {tql::Get(director, global_camera_cullmode)});
    tql::CallBuiltin(builtin_matrix_set,
                     {RValue(2), tql::CallBuiltin(builtin_matrix_build,
                                                  {x, y, z, RValue(0), RValue(0), RValue(who->image_angle),
                                                   RValue(1), RValue(1), RValue(1)})});
    tql::CallBuiltin(builtin_vertex_submit,
                     {tql::Get(who, global_model), RValue(4), tql::Get(who, global_tex)});
  } else {
    const bool player = kind == FigureKind::kPlayer;
    tql::CallBuiltin(builtin_gpu_set_cullmode, {player ? tql::Get(who, global_p_cull) : RValue(2)});
    // The characters are drawn at a tenth of their size.
    tql::CallBuiltin(
        builtin_matrix_set,
        {RValue(2), tql::CallBuiltin(builtin_matrix_build, {x, y, z, RValue(0), RValue(0),
                                                            RValue(who->image_angle + (player ? 90 : 0)),
                                                            RValue(0.1), RValue(0.1), RValue(0.1)})});
    tql::CallMember(tql::Get(who, global_mainInst), global_draw, {});
  }
  tql::CallBuiltin(builtin_matrix_set, {RValue(2), tql::CallBuiltin(builtin_matrix_build_identity, {})});
  tql::CallBuiltin(builtin_shader_reset, {});
  tql::CallBuiltin(builtin_surface_reset_target, {});
  tql::CallBuiltin(builtin_gpu_set_ztestenable, {ztest});
  tql::CallBuiltin(builtin_gpu_set_zwriteenable, {zwrite});
  tql::CallBuiltin(builtin_gpu_set_cullmode, {cull});
  return SurfacePixels(p.alone, width, height);
}

// Of the pixels a figure covers alone, how many the frame shows in its colours.
int ShownOf(const std::vector<uint8_t>& alone, const std::vector<uint8_t>& frame, int* expected) {
  int covered = 0, shown = 0;
  if (alone.size() != frame.size()) return 0;
  for (size_t i = 0; i < alone.size(); i += 4) {
    if (alone[i + 3] == 0) continue;
    ++covered;
    bool same = true;
    for (size_t c = 0; c < 3; ++c) same = same && std::abs(alone[i + c] - frame[i + c]) <= 24;
    shown += same ? 1 : 0;
  }
  *expected = covered;
  return shown;
}

// Where below the horizon nothing but the sky was drawn (the depth buffer
// holds only what lies in front of it), how much of the player's model the
// frame shows, and the figures the milestones about to be saved judge, each
// drawn alone. Counted on the frame before the filter, which only changes
// colours; where the figures stand out is judged on the presented frame.
void MeasureFrame(Probe& p) {
  p.playerExpected = p.playerShown = -1;
  p.skyOnly = -1;
  p.figures.clear();
  FloorRows(&p.floorFrom, &p.floorTo);
  CInstance* director = First(kObjCamera);
  const int app = GR_Surface_ApplicationId();
  if (!director || !GR_Surface_Exists(app)) return;
  if (tql::Truthy(tql::Get(director, global_isComputer)) || p.Value("cut_begin") == "1") return;
  if (!tql::IsArray(tql::Get(director, global_view_mat)) ||
      !tql::IsArray(tql::Get(director, global_view_proj)))
    return;
  const int width = GR_Surface_GetWidth(app), height = GR_Surface_GetHeight(app);
  RValue appSurface(static_cast<double>(app));
  const std::vector<uint8_t> frame = SurfacePixels(appSurface, width, height);
  if (frame.empty()) return;
  CInstance* player = First(kObjPlayer);
  if (player && tql::Truthy(tql::GetBuiltin(player, "visible"))) {
    std::vector<float> depth;
    if (GR_Texture_ReadDepth(GR_Texture_GetD3D(GR_Surface_GetTexture(app)), &depth))
      p.skyOnly = FrameCheck_SkyOnlyShare(depth, width, {0, p.floorFrom, width, p.floorTo});
    const std::vector<uint8_t> alone = DrawAlone(p, player, FigureKind::kPlayer, director, width, height);
    if (!alone.empty()) p.playerShown = ShownOf(alone, frame, &p.playerExpected);
  }
  for (const std::string& milestone : p.toSave)
    for (const FigureOf& f : FiguresOf(milestone)) {
      CInstance* who = First(f.object);
      if (!who || !tql::Truthy(tql::GetBuiltin(who, "visible"))) continue;
      Probe::Figure kept{milestone, f.what, DrawAlone(p, who, f.kind, director, width, height), 0};
      int expected = 0;
      kept.shown = ShownOf(kept.alone, frame, &expected);
      p.figures.push_back(std::move(kept));
    }
}

// The frame the present kept, as a PNG of each name it was asked under,
// with its floor rows said.
void SavePresented(Probe& p) {
  if (p.presented.empty()) return;
  FrameImage f;
  if (!GR_D3D_TakePresentedFrame(&f.rgba, &f.width, &f.height)) return;
  for (size_t i = 3; i < f.rgba.size(); i += 4) f.rgba[i] = 255;
  for (const std::string& name : p.presented) {
    // A frame that could not be written (a full disk, say) is said as such,
    // so the route's check names the cause rather than a missing frame.
    if (!write_png_file((name + ".png").c_str(), f.rgba.data(), f.width, f.height)) {
      DebugConsole->Output("probe: %d could not write %s.png\n", p.steps, name.c_str());
      continue;
    }
    DebugConsole->Output("probe: %d presented %s floor %d %d sky %.4f player %d %d\n", p.steps, name.c_str(),
                         p.floorFrom, p.floorTo, p.skyOnly, p.playerExpected, p.playerShown);
    for (const Probe::Figure& figure : p.figures) {
      if (figure.milestone != name) continue;
      const FigureSeen seen = FrameCheck_Figure(f, figure.alone, kFigureMargin);
      DebugConsole->Output(
          "probe: %d figure %s %s camera %s pixels %d %d box %d %d %d %d luma %.1f %.1f standing %d\n",
          p.steps, name.c_str(), figure.what.c_str(), p.Value("camera").c_str(), seen.expected, figure.shown,
          seen.box.x0, seen.box.y0, seen.box.x1, seen.box.y1, seen.inside, seen.around, seen.standing);
    }
  }
  p.presented.clear();
  p.figures.clear();
}

}  // namespace

TQL_SCRIPT(tql_Object_obj_e2e_probe_Create_0) {
  g_probe = Probe{};
  g_probeMade = true;
  Build(g_probe);
  DebugConsole->Output("probe: create %d\n", self->id);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Create_0);

// End step: the state as the step left it.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Step_2) {
  if (!g_probeMade) return result;
  Probe& p = g_probe;
  g_self = self;
  ++p.steps;
  SavePresented(p);
  if (p.times) {
    const int64_t now = platform::Clock_Microseconds();
    if (p.lastFrame != 0) {
      p.frameMicroseconds.push_back(now - p.lastFrame);
      p.presentMicroseconds.push_back(g_Display.present_time);
    }
    p.lastFrame = now;
  }
  for (Watch& w : p.watches) {
    std::string now = w.read();
    if (w.seen && now == w.last) continue;
    if (!w.quiet) DebugConsole->Output("probe: %d %s=%s\n", p.steps, w.name, now.c_str());
    w.last = std::move(now);
    w.seen = true;
    w.changed = p.steps;
  }
  for (Probe::Milestone& m : p.milestones) {
    if (m.done || !m.reached(p)) continue;
    m.done = true;
    DebugConsole->Output("probe: %d milestone %s\n", p.steps, m.name);
    p.toSave.emplace_back(m.name);
  }
  if (p.steps % p.stateEvery == 0) StateLine(p);
  // The camera smoke starts once play has faded in.
  if (p.cameras && p.Value("cut_begin") == "0" && p.Held("cut_begin") > kFadeIn) CameraStep(p, self);
  if (p.cameras && p.cameraIndex >= 0 && p.cameraSteps % kCameraHold == kCameraHold - 1)
    p.toSave.push_back("camera_" + std::to_string(p.cameraIndex));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Step_2);

// One line a frame: the step it ended on, its wall time and its present's,
// in microseconds.
static void WriteFrames(const Probe& p) {
  std::FILE* f = std::fopen(p.framesFile.c_str(), "w");
  if (f == nullptr) {
    DebugConsole->Output("probe: could not write %s\n", p.framesFile.c_str());
    return;
  }
  // The first time is the second step's (the first step has none before it).
  for (size_t i = 0; i < p.frameMicroseconds.size(); ++i)
    std::fprintf(f, "%zu %lld %lld\n", i + 2, static_cast<long long>(p.frameMicroseconds[i]),
                 static_cast<long long>(p.presentMicroseconds[i]));
  if (std::fclose(f) != 0) DebugConsole->Output("probe: could not write %s\n", p.framesFile.c_str());
}

// Game end: the frame times, when asked for.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Other_3) {
  if (!g_probeMade || !g_probe.times || g_probe.frameMicroseconds.empty()) return result;
  if (!g_probe.framesFile.empty()) WriteFrames(g_probe);
  std::vector<int64_t> t = g_probe.frameMicroseconds;
  std::sort(t.begin(), t.end());
  int64_t sum = 0, late = 0;
  for (int64_t v : t) {
    sum += v;
    late += v > 1000000 / 60 ? 1 : 0;
  }
  const size_t p99 = std::min(t.size() - 1, t.size() * 99 / 100);
  DebugConsole->Output("probe: frames %zu mean %.2f ms p99 %.2f ms late %lld\n", t.size(),
                       static_cast<double>(sum) / static_cast<double>(t.size()) / 1000.0,
                       static_cast<double>(t[p99]) / 1000.0, static_cast<long long>(late));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Other_3);

// After every draw into the application surface: where only the sky shows
// and how much of the player's model, on the frame about to be checked.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Draw_77) {
  if (g_probeMade && !g_probe.toSave.empty()) MeasureFrame(g_probe);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Draw_77);

// The GUI's end: the frame as the player sees it is asked of the present,
// with the rows where the director's camera sees the floor.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Draw_75) {
  if (!g_probeMade) return result;
  Probe& p = g_probe;
  if (p.toSave.empty()) return result;
  p.presented = std::move(p.toSave);
  p.toSave.clear();
  GR_D3D_ReadNextPresent();
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Draw_75);
