#pragma once
// The player in a real running room: the game's objects as content/game's
// tables define them (parents, masks, and the events the game compiles),
// the collision masks of the data's sprites, real instances, collision,
// motion and the monsters' grid, the ini files in a folder of the test's
// own, and the generated character as mod_character. A director stand-in
// (an instance of object 51 with the variables the player reads and
// writes) stands where the director will be. Sound, the window's pointer,
// the keyboard and the pad are stand-ins that record what the player asks
// and answer what the test sets. The test drives the player's events one
// by one, as the frame would.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "content/game/game_checks.h"
#include "content/game/game_tables.h"
#include "core/code/builtin_variables.h"
#include "core/code/code_descriptor.h"
#include "core/code/instance_model.h"
#include "core/code/variable_names.h"
#include "draw/sprites/sprite.h"
#include "draw/sprites/sprite_table.h"
#include "game/common/game_assets.h"
#include "game/common/script_instance.h"
#include "game/player/player_scripts.h"
#include "game_folder.h"
#include "model/model_env.h"
#include "models/character_models.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/object_chunk.h"
#include "support/test_room.h"
#include "world/activation.h"
#include "world/collision/collision_hooks.h"
#include "world/collision/collision_index.h"
#include "world/events/event_dispatch.h"
#include "world/events/event_stages.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/instance_install.h"
#include "world/motion/motion.h"
#include "world/motion/motion_grid.h"
#include "world/motion/path_table.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/room_hooks.h"
#include "world/rooms/room.h"
#include "world/rooms/tilemap.h"
#include "world/variables/global_variables.h"

// What the stand-ins saw and what they answer.
struct PlayerWorld {
  struct Sound {
    double sound, priority, gain;
    bool loop;
  };
  std::vector<Sound> played;
  std::set<double> playing;  // sounds audio_is_playing reports
  int32_t emitters = 0;
  std::vector<double> freedEmitters;
  std::set<double> keys;     // keyboard_check
  std::set<double> buttons;  // gamepad_button_check
  double mouseX = 480, mouseY = 360, windowWidth = 960, windowHeight = 720;
  std::vector<std::pair<double, double>> mouseMoves;  // display_mouse_set
  std::vector<std::pair<std::string, bool>> layers;   // layer_set_visible
  std::vector<double> cursors;
  std::vector<double> deadZones;
  // Calls the fixtures' methods recorded: "CheckDoor 100005 (100003)".
  std::vector<std::string> calls;

  std::vector<double> Sounds() const {
    std::vector<double> out;
    for (const Sound& s : played) out.push_back(s.sound);
    return out;
  }
};

inline PlayerWorld& World() {
  static PlayerWorld world;
  return world;
}

namespace player_env {

inline double ArgReal(int argc, RValue* args, int i) {
  return i < argc ? tql::Real(args[i]) : 0;
}
inline void Answer(RValue& result, double v) {
  RValue_AssignReal(&result, v);
}

// The mixer's builtins, registered before any stand-in takes one of their
// names: a stand-in then replaces the real one for its test and gives it
// back, and a test on the real mixer finds it.
inline void RegisterAudioBuiltins() {
  if (Code_Function_FindBuiltin("audio_play_sound_at") >= 0) return;
  Audio_RegisterBuiltins();
  Audio_RegisterSpatialBuiltins();
}

// Every real builtin the player's fixtures and those built on it put
// stand-ins over, registered before the first of them installs its own,
// for the same reason: the game scripts' builtins, the instance and
// activation builtins, the mixer's, and the layers' (whose
// layer_set_visible the player's fixture records).
inline void RegisterWorldBuiltins() {
  GameCode_RegisterBuiltins();
  if (Code_Function_FindBuiltin("instance_exists") < 0) Events_RegisterBuiltins();
  if (Code_Function_FindBuiltin("instance_deactivate_object") < 0) Activation_RegisterBuiltins();
  RegisterAudioBuiltins();
  if (Code_Function_FindBuiltin("layer_set_visible") < 0) InitLayerFunctions();
}

// The fixtures' methods record their calls, with their own id and the
// arguments.
inline RValue& Recording(const char* name, CInstance* self, RValue& result, int argc, RValue** args) {
  std::string line = name;
  line.append(" ").append(std::to_string(self ? self->id : -1));
  for (int i = 0; i < argc; ++i)
    line.append(" ").append(std::to_string(static_cast<int64_t>(tql::Real(*args[i]))));
  World().calls.push_back(line);
  RValue_AssignUndefined(&result);
  return result;
}
#define PLAYER_ENV_METHOD(name)                        \
  inline TQL_SCRIPT(Fixture_##name) {                  \
    return Recording(#name, self, result, argc, args); \
  }
PLAYER_ENV_METHOD(CheckDoor)
PLAYER_ENV_METHOD(CheckItem)
PLAYER_ENV_METHOD(CheckJump)
PLAYER_ENV_METHOD(StopJump)
PLAYER_ENV_METHOD(CheckTrigger)
PLAYER_ENV_METHOD(HitTrigger)
PLAYER_ENV_METHOD(GetHit)
#undef PLAYER_ENV_METHOD

}  // namespace player_env

class PlayerTest : public ModelTest {
 public:
  static constexpr int32_t kDirector = game_assets::kObjCamera;
  static constexpr int32_t kPlayer = game_assets::kObjPlayer;

 protected:
  void SetUp() override {
    World() = PlayerWorld{};
    InstallStandIns();
    ModelTest::SetUp();
    RunGlobalScripts();
    const std::string error = ErrorOf([&] { SetUpWorld(); });
    ASSERT_EQ(error, "");
  }

  void SetUpWorld() {
    folder_ = std::make_unique<GameFolder>("kk_player");
    // Instances, their builtin variables, the room, collision and motion.
    Instance_InstallHooks();
    Events_Install();
    Variable_BuiltIn_Init();
    room_ = std::make_unique<TestRoom>();
    // Ids as a fresh run hands them out, whatever earlier tests made: the
    // content's placed ids sit just above the start, and an instance of
    // this fixture that took one of them would shut a content instance out.
    Instance_IdCounter() = kInstanceIdCounterStart;
    Runner_Globals() = RunnerGlobals{};
    Runner_InitGlobals();
    Event_Current() = CurrentEventState{};
    Activation_ClearPending();
    Instance_MarkSnapshotsStale();
    Sprite_ResetTable();
    MakeMaskSprites();
    g_IntegerCollisionBounds = false;
    Collision_ResetTree();
    Path_Init();
    LoadGameObjects();
    SetRoomSize(960, 720);
    SetGlobals();
    director_ = room_->Add(kDirector);
    SetOn(director_, "isComputer", RValue(false));
    SetOn(director_, "camera_type", RValue(2.0));
    SetOn(director_, "camera_type_last", RValue(2.0));
    SetOn(director_, "cut_begin", RValue(0.0));
  }

  void TearDown() override {
    room_.reset();
    Activation_ClearPending();
    Collision_DiscardTree();
    g_CollisionUpdateList.Clear();
    g_CollisionCheckList.Clear();
    Path_FreeAll();
    MPGrid_FreeAll();
    Sprite_FreeAll();
    Instance_PendingObjectChanges().count = 0;
    Object_FreeEventLists();
    Object_FreeAll();
    Instance_ModelHooks() = InstanceModelHooks{};
    // Free keeps the names; an empty registration clears them too, so that
    // later tests find no builtin variable of these.
    Variable_BuiltIn_Init();
    Variable_BuiltIn_Free();
    RunnerGlobals& g = Runner_Globals();
    g.captionScore = RValue();
    g.captionLives = RValue();
    g.captionHealth = RValue();
    folder_.reset();
    ModelTest::TearDown();
    standIns_.Restore();
  }

  // ---- The room ---------------------------------------------------------

  void SetRoomSize(int32_t width, int32_t height) {
    room_->settings.width = width;
    room_->settings.height = height;
  }

  // An instance of the object at (x, y), its Create event run (variable
  // definitions first), scaled as the rooms scale a unit mask.
  CInstance* Place(int32_t object, double x, double y, float xscale = 1, float yscale = 1) {
    const RValue id = Builtin("instance_create_depth", {RValue(x), RValue(y), RValue(0), RValue(object)});
    CInstance* i = Instance_Find(static_cast<int32_t>(tql::Real(id)));
    EXPECT_NE(i, nullptr) << "object " << object;
    if (i && (xscale != 1 || yscale != 1)) {
      i->SetImageXScale(xscale);
      i->SetImageYScale(yscale);
    }
    return i;
  }
  // A collider over the rectangle (x, y) to (x + w, y + h).
  CInstance* Wall(double x, double y, double w, double h) {
    return Place(game_assets::kObjWalls, x, y, static_cast<float>(w / 4), static_cast<float>(h / 4));
  }

  // The player made as the director makes it, at (x, y).
  CInstance* MakePlayer(double x = 100, double y = 100) {
    EXPECT_EQ(ErrorOf([&] { player_ = Place(kPlayer, x, y); }), "");
    return player_;
  }

  // The player's frame from Step on: the position at the frame's start,
  // the alarms (the action timer), the Step, then the room's pending
  // changes.
  void Frame() {
    for (CInstance* i : room_->Active()) {
      i->xprevious = i->x;
      i->yprevious = i->y;
    }
    Run_AlarmEvents();
    Perform_Event(player_, player_, EV_STEP, EV_STEP_NORMAL);
    Run_ProcessPendingChanges();
  }
  void Step() {
    player_->xprevious = player_->x;
    player_->yprevious = player_->y;
    Perform_Event(player_, player_, EV_STEP, EV_STEP_NORMAL);
  }
  void Event(int32_t type, int32_t number) { Perform_Event(player_, player_, type, number); }
  // A method of the player called as other objects call it.
  void CallMethod(const char* name) {
    const RValue method = Get(name);
    RValue result;
    Method_Call(player_, player_, result, 0, method, nullptr);
  }

  // The player got up: standing, bare hands, idle.
  void StandUp() {
    Set("stance", Text("normal"));
    Set("isAnimation", RValue(false));
  }
  // Holds exactly the given controls for the next step (all others off).
  void Hold(std::initializer_list<const char*> controls) {
    for (const char* c :
         {"k_up", "k_dn", "k_lt", "k_rt", "k_run", "k_aim", "k_fire", "k_switch_up", "k_switch_down",
          "k_rot_l", "k_rot_l_2", "k_rot_r", "k_rot_r_2", "k_rot_u", "k_rot_d"})
      Set(c, RValue(false));
    for (const char* c : controls) Set(c, RValue(true));
  }

  // ---- Variables ----------------------------------------------------------

  static int32_t VarId(const char* name) { return Code_Variable_FindAllocByKind(name, 0); }
  static RValue GetOn(CInstance* i, const char* name, int32_t index = kNoArrayIndex) {
    RValue out;
    RValue_ConstructUndefined(&out);
    Variable_GetFromObject(i, VarId(name), index, &out, false, false);
    return out;
  }
  static void SetOn(CInstance* i, const char* name, const RValue& v) {
    RValue_Assign(KKObjectBase_GetOwnVarRef(i, VarId(name)), &v);
  }
  RValue Get(const char* name) const { return GetOn(player_, name); }
  double Num(const char* name) const { return tql::Real(Get(name)); }
  std::string Str(const char* name) const {
    const RValue v = Get(name);
    return v.Kind() == VALUE_STRING ? v.Text() : "<not text>";
  }
  void Set(const char* name, const RValue& v) { SetOn(player_, name, v); }
  void Set(const char* name, double v) { Set(name, RValue(v)); }
  static RValue Text(const char* text) { return RValue(text); }
  static void SetGlobalValue(const char* name, const RValue& v) {
    RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), VarId(name)), &v);
  }
  static double GlobalNum(const char* name) {
    const RValue* v = GlobalValue(name);
    return v ? tql::Real(*v) : -1;
  }
  std::vector<double> Array(const char* name) const { return Values(Get(name)); }
  RValue Model() const { return Get("mainInst"); }
  double ModelTimer() const { return tql::Real(Member(Model(), "timer")); }
  std::string ModelAnimation() const {
    const RValue v = Member(Model(), "currAnimName");
    return v.Kind() == VALUE_STRING ? v.Text() : "";
  }
  void SetModelTimer(double t) { SetMember(Model(), "timer", RValue(t)); }

  // ---- Fixtures of the world's objects -------------------------------------

  // Gives the instance the named recording methods.
  static void GiveMethods(CInstance* i, std::initializer_list<const char*> names) {
    using namespace player_env;
    const std::map<std::string, TQL_CompiledFunction> methods = {{"CheckDoor", Fixture_CheckDoor},
                                                                 {"CheckItem", Fixture_CheckItem},
                                                                 {"CheckJump", Fixture_CheckJump},
                                                                 {"StopJump", Fixture_StopJump},
                                                                 {"CheckTrigger", Fixture_CheckTrigger},
                                                                 {"HitTrigger", Fixture_HitTrigger},
                                                                 {"GetHit", Fixture_GetHit}};
    for (const char* n : names) {
      RValue m;
      Method_Create(&m, methods.at(n), i);
      SetOn(i, n, m);
    }
  }
  CInstance* Door(double x, double y) {
    CInstance* d = Place(game_assets::kObjDoor, x, y);
    GiveMethods(d, {"CheckDoor"});
    return d;
  }
  CInstance* Item(double x, double y, int32_t object = game_assets::kObjItem) {
    CInstance* i = Place(object, x, y);
    GiveMethods(i, {"CheckItem"});
    for (const char* flag : {"doCrouch", "doDoor", "doNothing"}) SetOn(i, flag, RValue(false));
    SetOn(i, "key_id", RValue(0.0));
    return i;
  }
  CInstance* Trigger(double x, double y, bool canInteract, int32_t object = game_assets::kObjTrigger) {
    CInstance* t = Place(object, x, y);
    GiveMethods(t, {"CheckTrigger", "HitTrigger"});
    SetOn(t, "canInteract", RValue(canInteract));
    return t;
  }
  CInstance* Jump(double x, double y) {
    CInstance* j = Place(game_assets::kObjJump, x, y);
    GiveMethods(j, {"CheckJump", "StopJump"});
    return j;
  }
  CInstance* Monster(double x, double y, int32_t object = game_assets::kObjMonsterDoll) {
    CInstance* m = Place(object, x, y);
    GiveMethods(m, {"GetHit"});
    SetOn(m, "enemy_health", RValue(5.0));
    SetOn(m, "ambush", RValue(0.0));
    return m;
  }

  static RValue Builtin(const char* name, std::initializer_list<RValue> args) {
    return CallBuiltinByName(name, args);
  }

  std::unique_ptr<TestRoom> room_;
  std::unique_ptr<GameFolder> folder_;
  CInstance* director_ = nullptr;
  CInstance* player_ = nullptr;
  // Set before SetUp: the audio builtins stay the mixer's own.
  bool realAudio_ = false;

 private:
  void InstallStandIns() {
    using namespace player_env;
    RegisterWorldBuiltins();
    // Kept for the process: the builtin table holds the names it adds.
    static const std::map<std::string, TQL_BuiltinFunction> table = {
        {"audio_play_sound_on",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().played.push_back({ArgReal(argc, args, 1), ArgReal(argc, args, 3),
                                     argc > 4 ? ArgReal(argc, args, 4) : 1,
                                     argc > 2 && tql::Truthy(args[2])});
           Answer(result, 1000 + static_cast<double>(World().played.size()));
         }},
        {"audio_is_playing",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Answer(result, World().playing.count(ArgReal(argc, args, 0)) ? 1 : 0);
         }},
        {"audio_emitter_create",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, World().emitters++); }},
        {"audio_emitter_free",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().freedEmitters.push_back(ArgReal(argc, args, 0));
           RValue_AssignUndefined(&result);
         }},
        {"audio_emitter_falloff",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignUndefined(&result); }},
        {"audio_emitter_position",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignUndefined(&result); }},
        {"audio_falloff_set_model",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { RValue_AssignUndefined(&result); }},
        {"keyboard_check",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Answer(result, World().keys.count(ArgReal(argc, args, 0)) ? 1 : 0);
         }},
        {"gamepad_button_check",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           Answer(result, World().buttons.count(ArgReal(argc, args, 1)) ? 1 : 0);
         }},
        {"keyboard_check_pressed",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"gamepad_button_check_pressed",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"gamepad_axis_value",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"mouse_check_button",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"mouse_check_button_pressed",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"mouse_wheel_up", [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"mouse_wheel_down", [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, 0); }},
        {"window_mouse_get_x",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, World().mouseX); }},
        {"window_mouse_get_y",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, World().mouseY); }},
        {"window_get_width",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, World().windowWidth); }},
        {"window_get_height",
         [](RValue& result, CInstance*, CInstance*, int, RValue*) { Answer(result, World().windowHeight); }},
        {"display_mouse_set",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().mouseMoves.push_back({ArgReal(argc, args, 0), ArgReal(argc, args, 1)});
           RValue_AssignUndefined(&result);
         }},
        {"window_set_cursor",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().cursors.push_back(ArgReal(argc, args, 0));
           RValue_AssignUndefined(&result);
         }},
        {"gamepad_set_axis_deadzone",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().deadZones.push_back(ArgReal(argc, args, 1));
           RValue_AssignUndefined(&result);
         }},
        {"layer_set_visible",
         [](RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
           World().layers.push_back(
               {argc > 0 && args[0].Kind() == VALUE_STRING ? args[0].Text() : "", tql::Truthy(args[1])});
           RValue_AssignUndefined(&result);
         }},
    };
    // Kept for the process too, as the names the table may add.
    static const std::map<std::string, TQL_BuiltinFunction> others = [] {
      std::map<std::string, TQL_BuiltinFunction> out;
      for (const auto& [name, fn] : table)
        if (name.rfind("audio_", 0) != 0) out[name] = fn;
      return out;
    }();
    standIns_.Install(realAudio_ ? others : table);
  }

  // The data's masks (content/game/sprites.txt), whole boxes.
  void MakeMaskSprites() {
    gamedata::GameTables t;
    std::string error;
    ASSERT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
    for (const gamedata::SpriteRow& s : t.sprites) {
      if (s.name.rfind("spr_mask_", 0) != 0) continue;
      while (Sprite_SlotCount() <= s.index) Sprite_CreateEmpty();
      CSprite* sprite = Sprite_Get(s.index);
      sprite->frameCount = 1;
      sprite->collisionKind = COLLISION_KIND_BOX;
      sprite->width = s.width;
      sprite->height = s.height;
      sprite->originX = s.originX;
      sprite->originY = s.originY;
      sprite->bboxLeft = 0;
      sprite->bboxTop = 0;
      sprite->bboxRight = s.width - 1;
      sprite->bboxBottom = s.height - 1;
    }
  }

  // The game's objects with the events the game compiles, each bound to
  // its compiled function's code entry.
  void LoadGameObjects() {
    gamedata::GameTables t;
    std::string error;
    ASSERT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
    std::map<std::string, int32_t> objects, sprites, code;
    for (const gamedata::ObjectRow& o : t.objects) objects[o.name] = o.index;
    for (const gamedata::SpriteRow& s : t.sprites) sprites[s.name] = s.index;
    const CompiledCodeDescriptor* d = Code_CurrentDescriptor();
    ASSERT_NE(d, nullptr);
    for (uint32_t i = 0; i < d->scriptCount; ++i) code[d->scriptTable[i].name] = static_cast<int32_t>(i);
    int32_t count = 0;
    for (const gamedata::ObjectRow& o : t.objects) count = std::max(count, o.index + 1);
    std::vector<std::optional<datafile::ObjectDef>> defs(static_cast<size_t>(count));
    for (const gamedata::ObjectRow& o : t.objects) {
      datafile::ObjectDef def;
      def.name = o.name;
      def.parent = o.parent.empty() ? -1 : objects.at(o.parent);
      def.mask = o.mask.empty() ? -1 : sprites.at(o.mask);
      def.visible = o.visible;
      def.solid = o.solid;
      def.persistent = false;
      def.events.resize(15);
      for (const std::string& e : o.events) {
        auto c = code.find("tql_Object_" + o.name + "_" + e);
        // Not compiled yet: the event stays out, unless a test stands in for it.
        if (c == code.end()) c = code.find("test_" + o.name + "_" + e);
        if (c == code.end()) continue;
        gamedata::EventKey key;
        ASSERT_TRUE(gamedata::Event_Parse(e, objects, &key)) << e;
        def.events[static_cast<size_t>(key.type)].push_back({key.number, c->second});
      }
      defs[static_cast<size_t>(o.index)] = def;
    }
    datafile::DataWriter w;
    datafile::WriteOBJT(w, defs, 17);
    image_ = w.Finish();
    const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image_, "OBJT");
    ASSERT_TRUE(chunk);
    Object_Init();
    Object_GameData() = ObjectGameData{};
    Object_GameData().formatVersion = 17;
    ASSERT_TRUE(Object_LoadAll(image_, chunk->data, chunk->size));
    Object_BuildEventLists();
    Object_CreateCollisionPairs();
  }

  void SetGlobals() {
    for (const auto& [name, value] : std::vector<std::pair<const char*, double>>{{"gp", 0},
                                                                                 {"VW", 960},
                                                                                 {"VH", 720},
                                                                                 {"deaths", 0},
                                                                                 {"agr_healthmax", 3},
                                                                                 {"agr_bullets", 6},
                                                                                 {"agr_bw", 0},
                                                                                 {"agr_norun_green", 0},
                                                                                 {"agr_weak_white", 0},
                                                                                 {"agr_nogun_red", 0},
                                                                                 {"agr_lure_red", 0}})
      SetGlobalValue(name, RValue(value));
    // Its palette texture would need a screen; the player never draws.
    static const std::vector<uint8_t> character = [] {
      pmf_file::Model m = characters::build_character(characters::kPlayer);
      m.textures.clear();
      for (pmf_file::Part& p : m.parts) p.texture.clear();
      return pmf_file::write_model(m);
    }();
    SetGlobalValue("mod_character", LoadBytes(character, "vessa_textured.pmf"));
  }

  BuiltinStandIns standIns_;
  std::vector<uint8_t> image_;
};
