// The end-to-end probe (only the content build's probe variant places it):
// a persistent observer in room 0 that reads the story's state by name each
// step, prints a line whenever a watched value changes and the whole state
// every 60 steps, and saves the screen the first time each milestone is
// reached. It changes nothing, except in the camera smoke run
// (KK_PROBE_CAMERAS set), where it applies every camera spot in turn.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/errors/console.h"
#include "game/common/game_assets.h"
#include "game/common/script_face.h"
#include "game/common/script_instance.h"
#include "instance/instance.h"
#include "instance/instance_ids.h"
#include "platform/clock.h"

TQL_BUILTIN(instance_number);
TQL_BUILTIN(instance_find);
TQL_BUILTIN(screen_save);
TQL_BUILTIN(game_end);
TQL_BUILTIN(room_get_name);

TQL_GLOBAL(cut_begin);
TQL_GLOBAL(isComputer);
TQL_GLOBAL(showEnd);
TQL_GLOBAL(str_end);
TQL_GLOBAL(t_hush);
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
TQL_GLOBAL(bullets);
TQL_GLOBAL(i_weapon_equip);
TQL_GLOBAL(enemy_health);
TQL_GLOBAL(attack_timer);
TQL_GLOBAL(isHanged);

namespace {

using namespace game_assets;

constexpr int kStateEvery = 60;
// KK_PROBE_EVERY=n says the state every n steps instead (finding a route).
int StateEvery() {
  const char* every = std::getenv("KK_PROBE_EVERY");
  const int n = every ? std::atoi(every) : 0;
  return n > 0 ? n : kStateEvery;
}
// Camera smoke: steps each spot is held before its screen is saved.
constexpr int kCameraHold = 20;
constexpr int kFadeIn = 120;
constexpr double kObjCameraSpot = 70;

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
std::function<std::string()> BuiltinOf(double object, const char* name) {
  return [object, name]() -> std::string {
    CInstance* i = First(object);
    return i ? Text(tql::GetBuiltin(i, name)) : "-";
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
  std::vector<const char*> toSave;
  // Wall-clock frame times (KK_PROBE_TIMES set): the game's own clocks run
  // on the playback clock, so the platform clock measures the frames.
  bool times = false;
  int64_t lastFrame = 0;
  std::vector<int64_t> frameMicroseconds;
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
      {"room", [] { return Text(tql::CallBuiltin(builtin_room_get_name, {tql::GetBuiltin(g_self, "room")})); }, {}},
      {"directors", [] { return Text(tql::CallBuiltin(builtin_instance_number, {RValue(kObjCamera)})); }, {}},
      {"cut_begin", Of(kObjCamera, global_cut_begin), {}},
      {"str_num", Of(kObjCamera, global_str_num), {}},
      {"camera", [] {
         CInstance* director = First(kObjCamera);
         if (!director) return std::string("-");
         const RValue spot = tql::Get(director, global_target_c);
         CInstance* s = spot.Kind() == VALUE_OBJECT ? nullptr : Instance_Find(static_cast<int32_t>(tql::Real(spot)));
         return s ? Text(tql::Get(s, global_camno)) : std::string("-");
       }, {}},
      {"isComputer", Of(kObjCamera, global_isComputer), {}},
      {"showEnd", Of(kObjCamera, global_showEnd), {}},
      {"str_end", Of(kObjCamera, global_str_end), {}},
      {"t_hush", Of(kObjCamera, global_t_hush), {}},
      {"x", BuiltinOf(kObjPlayer, "x"), {}, false, 0, true},
      {"y", BuiltinOf(kObjPlayer, "y"), {}, false, 0, true},
      {"look_dir", Of(kObjPlayer, global_look_dir), {}, false, 0, true},
      {"stance", Of(kObjPlayer, global_stance), {}},
      {"p_health", Of(kObjPlayer, global_p_health), {}},
      {"i_keys", Of(kObjPlayer, global_i_keys), {}},
      {"i_weapon", Of(kObjPlayer, global_i_weapon), {}},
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
  };
  // The screens the end-to-end run checks; the story's other milestones are
  // read from the change lines.
  p.milestones = {
      // The first line half typed.
      {"opening", [](const Probe& q) { return q.Value("str_num") == "1" && q.Held("str_num") == 40; }},
      // Up and walking for a second.
      {"play", [](const Probe& q) { return q.Value("stance") == "normal" && q.Held("stance") == 60; }},
      // The desktop drawn once.
      {"computer", [](const Probe& q) { return q.Value("isComputer") == "1" && q.Held("isComputer") == 2; }},
      {"credits", [](const Probe& q) {
         const std::string& end = q.Value("str_end");
         return end.rfind("credits_5", 0) == 0;
       }},
  };
  p.cameras = std::getenv("KK_PROBE_CAMERAS") != nullptr;
  p.stateEvery = StateEvery();
  p.times = std::getenv("KK_PROBE_TIMES") != nullptr;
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
  if (p.cameraSteps % kCameraHold == 1) DebugConsole->Output("probe: camera %d %d\n", p.cameraIndex, spot->id);
  tql::CallMethodOf(spot, global_SetCamera, {}, self);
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
  if (p.times) {
    const int64_t now = platform::Clock_Microseconds();
    if (p.lastFrame != 0) p.frameMicroseconds.push_back(now - p.lastFrame);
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
    p.toSave.push_back(m.name);
  }
  if (p.steps % p.stateEvery == 0) StateLine(p);
  // The camera smoke starts once play has faded in.
  if (p.cameras && p.Value("cut_begin") == "0" && p.Held("cut_begin") > kFadeIn) CameraStep(p, self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Step_2);

// Game end: the frame times, when asked for.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Other_3) {
  if (!g_probeMade || !g_probe.times || g_probe.frameMicroseconds.empty()) return result;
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

// The GUI's end: the frame as the player sees it.
TQL_SCRIPT(tql_Object_obj_e2e_probe_Draw_75) {
  if (!g_probeMade) return result;
  Probe& p = g_probe;
  for (const char* name : p.toSave) {
    const std::string file = std::string(name) + ".png";
    tql::CallBuiltin(builtin_screen_save, {RValue(file.c_str())});
  }
  p.toSave.clear();
  if (p.cameras && p.cameraIndex >= 0 && p.cameraSteps % kCameraHold == kCameraHold - 1) {
    const std::string file = "camera_" + std::to_string(p.cameraIndex) + ".png";
    tql::CallBuiltin(builtin_screen_save, {RValue(file.c_str())});
  }
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_e2e_probe_Draw_75);
