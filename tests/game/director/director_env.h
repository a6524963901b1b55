#pragma once
// The director on a real running room: an object table written by the
// data-file writer (the director, the player, the camera spots, the sky,
// the monsters and the prop objects at the game's indexes, the walls), the
// instances made on the room, the builtin variables of the instance model
// (x, visible, room_width, view_camera, audio_bus_main), the mixer driven by
// hand, the content's model and filter shaders compiled on llvmpipe at their
// asset indexes, and the game's global scripts run as at game start. The
// director's events run with its instance as self, as the event dispatch
// runs them.
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "anim/instance_env.h"
#include "audio/audio.h"
#include "audio/spatial.h"
#include "content_shaders_env.h"
#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/code/variable_name_tables.h"
#include "core/code/variable_names.h"
#include "core/values/counted_string.h"
#include "draw/graphics/surface.h"
#include "draw/text/font.h"
#include "game/common/game_assets.h"
#include "game/director/director_scripts.h"
#include "game/postfx/postfx_scripts.h"
#include "game_folder.h"
#include "gfx/pipeline/shader.h"
#include "input/input_builtins.h"
#include "models/character_models.h"
#include "screen_env.h"
#include "shader_fixture.h"
#include "shell/builtins/misc_builtins.h"
#include "shell/writer/scene/object_chunk.h"
#include "support/test_room.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_install.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/rooms/camera.h"
#include "world/rooms/camera_manager.h"
#include "world/rooms/gui_mouse.h"
#include "world/rooms/view_mapping.h"
#include "world/run/game_builtins.h"
#include "world/run/time_source.h"
#include "world/variables/global_variables.h"

namespace directortest {

inline std::string ReadText(const std::string& path) {
  return ReadContentText(path);
}

// The builtins the director calls beyond the model scripts', registered
// before the first code table resolves their names. Each group is looked
// for by a name of its own: an earlier fixture of the process may have
// registered some groups and not others (the player's registers the
// instance builtins and not the cameras).
inline void RegisterDirectorBuiltins() {
  // The time sources (call_later) and the room and game requests.
  if (Code_Function_FindBuiltin("call_later") < 0) TimeSource_RegisterBuiltins();
  if (Code_Function_FindBuiltin("room_restart") < 0) GameBuiltins_Register();
  if (Code_Function_FindBuiltin("device_mouse_raw_x") < 0) {
    Input_RegisterDeviceMouseBuiltins();
    ViewMapping_RegisterDeviceMouseBuiltins();
  }
  if (Code_Function_FindBuiltin("device_mouse_x_to_gui") < 0) GUI_RegisterDeviceMouseBuiltins();
  if (Code_Function_FindBuiltin("instance_exists") < 0) Events_RegisterBuiltins();
  if (Code_Function_FindBuiltin("camera_create") < 0) Camera_InitFunctions();
  // The sounds' builtins register the emitters' and listener's with them.
  if (Code_Function_FindBuiltin("audio_play_sound") < 0) Audio_RegisterBuiltins();
  if (Code_Function_FindBuiltin("date_current_datetime") < 0) Date_RegisterBuiltins();
  if (Code_Function_FindBuiltin("font_get_size") < 0) Font_RegisterResourceBuiltins();
}

// Code that an earlier test of the process loaded before the builtin
// variables were registered resolved names such as "visible" as plain
// variables, and a name keeps its first id. The director's code must see
// the builtins: those names are forgotten while it runs, to be resolved
// again, and given back their plain ids afterwards for the tests that
// follow.
class BuiltinNames {
 public:
  void Forget() {
    NameHashMap* map = VariableNameTables_Get().nameMap;
    if (!map) return;
    for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) {
      const char* name = Variable_BuiltIn_GetName(i);
      const auto* e = name ? map->Find(name) : nullptr;
      if (!e || e->value < kUserVariableBase) continue;
      forgotten_.emplace_back(name, e->value);
      const char* key = e->key;
      map->Remove(name);
      String_Free(const_cast<char*>(key));
    }
  }
  void Restore() {
    for (const auto& [name, id] : forgotten_) Code_Variable_InsertName(name.c_str(), id);
    forgotten_.clear();
  }

 private:
  std::vector<std::pair<std::string, int32_t>> forgotten_;
};

class DirectorTest : public InstanceTest {
 protected:
  static constexpr int kSide = TextureScreen::kSide;

  void SetUp() override {
    GameCode_RegisterBuiltins();
    if (Code_Function_FindBuiltin("game_get_speed") < 0) Misc_RegisterBuiltins();
    RegisterDirectorBuiltins();
    // The instance model's hooks and builtin variables, before the code's
    // names are resolved, so that x or visible name the builtins.
    Events_Install();
    Variable_BuiltIn_Init();
    builtinNames_.Forget();
    InstanceTest::SetUp();
    ASSERT_EQ(Code_Variable_FindAllocByKind("visible", 0), Variable_BuiltIn_Find("visible"));
    Audio_Init(AudioOutput::Manual);
    screen_.Open();
    ApplicationSurface() = GR_Surface_Create(kSide, kSide, -1, 0);
    LoadShaders();
    room_ = std::make_unique<TestRoom>();
    room_->settings.width = 640;
    room_->settings.height = 480;
    LoadObjects();
    cameraId_ = Camera_Manager().CreateCamera()->id;
    Camera_Manager().SetActiveCamera(cameraId_);
    SetGlobal("VW", RValue(static_cast<double>(kSide)));
    SetGlobal("VH", RValue(static_cast<double>(kSide)));
    SetGlobal("fog_begin", RValue(32.0));
    SetGlobal("fog_end", RValue(200.0));
    SetLanguage({});
    RunGlobalScripts();
    Run(tql_GlobalScript_lib_rodivad, {});
  }
  void TearDown() override {
    if (room_) {
      Camera_Manager().SetActiveCamera(-1);
      Camera_Manager().RemoveCamera(cameraId_);
      room_.reset();
      Object_FreeEventLists();
      Object_FreeAll();
      Shader_SetPending(nullptr);
      Shader_ApplyPending();
      ApplicationSurface() = kNoApplicationSurface;
      screen_.Close();
      Audio_Shutdown();
    }
    Instance_ModelHooks() = InstanceModelHooks{};
    standIns_.Restore();
    InstanceTest::TearDown();
    // The tests after this one resolve names as they would have without it
    // (a fixture that needs builtin variables registers its own).
    Variable_BuiltIn_Free();
    builtinNames_.Restore();
  }

  // The surface made for the test stands for the application surface.
  static int& ApplicationSurface() { return GR_Surface_ApplicationId(); }

  // ---- the data ----

  // Shaders 0, 2, 3 and 8 as the content build makes them; 1 and 4 to 7
  // are not used here.
  void LoadShaders() {
    LoadContentShaders({"shd_character", "shd_character", "shd_static", "shd_filter", "shd_filter",
                        "shd_filter", "shd_filter", "shd_filter", "shd_filter NO_BLOOM_SCANLINES_CRT"},
                       &shaderImage_);
  }

  // Objects 0 to 90: the game's named and role objects where the director
  // reads them, a plain one elsewhere; object 90 is a monster's child.
  void LoadObjects() {
    std::vector<std::optional<datafile::ObjectDef>> objects(91);
    for (size_t k = 0; k < objects.size(); ++k) {
      datafile::ObjectDef o;
      o.name = "obj_" + std::to_string(k);
      objects[k] = o;
    }
    for (const auto& o : game_assets::kNamedObjects) objects[o.index]->name = o.name;
    for (const auto& o : game_assets::kRoleObjects) objects[o.index]->name = o.name;
    objects[kMonsterChild]->name = "obj_monster_child";
    objects[kMonsterChild]->parent = game_assets::kObjMonsters;
    objects[game_assets::kObjCamera]->persistent = true;
    datafile::DataWriter w;
    datafile::WriteOBJT(w, objects, 17);
    objectImage_ = w.Finish();
    const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(objectImage_, "OBJT");
    ASSERT_TRUE(chunk);
    Object_Init();
    Object_GameData().formatVersion = 17;
    ASSERT_TRUE(Object_LoadAll(objectImage_, chunk->data, chunk->size));
  }
  static constexpr int32_t kMonsterChild = 90;

  // The language table T reads: key to text.
  void SetLanguage(const std::vector<std::pair<std::string, std::string>>& texts) {
    const RValue map = Builtin("ds_map_create", {});
    for (const auto& [k, v] : texts) Builtin("ds_map_add", {map, RValue(k.c_str()), RValue(v.c_str())});
    SetGlobal("language", map);
  }

  // ---- instances ----

  CInstance* Place(int32_t object, double x = 0, double y = 0) {
    return room_->Add(object, static_cast<float>(x), static_cast<float>(y));
  }
  // The director, its Create event run.
  CInstance* Director(double x = 0, double y = 0) {
    director_ = Place(game_assets::kObjCamera, x, y);
    RunEvent(tql_Object_obj_camera_Create_0);
    return director_;
  }
  RValue RunEvent(TQL_CompiledFunction event) { return RunOn(director_, event, {}); }
  static RValue RunOn(CInstance* self, TQL_CompiledFunction script, std::initializer_list<RValue> values) {
    std::vector<RValue> copies(values);
    std::vector<RValue*> pointers;
    for (RValue& v : copies) pointers.push_back(&v);
    RValue result;
    RValue_ConstructUndefined(&result);
    script(self, self, result, static_cast<int>(pointers.size()), pointers.data());
    return result;
  }
  // A method the Create event bound to the director, called.
  RValue Method(const char* name) {
    const RValue method = Var(director_, name);
    RValue result;
    RValue_ConstructUndefined(&result);
    Method_Call(director_, director_, result, 0, method, nullptr);
    return result;
  }

  static RValue Var(CInstance* instance, const char* name) {
    RValue out;
    RValue_ConstructUndefined(&out);
    const int32_t id = Code_Variable_FindAllocByKind(name, 0);
    if (!Variable_GetFromObject(AsObject(instance), id, kNoArrayIndex, &out, false, false))
      RValue_AssignUndefined(&out);
    return out;
  }
  static double Num(CInstance* instance, const char* name) { return tql::Real(Var(instance, name)); }
  static void Put(CInstance* instance, const char* name, const RValue& value) {
    KKObjectBase_SetVariable(AsObject(instance), Code_Variable_FindAllocByKind(name, 0), kNoArrayIndex,
                             &value);
  }
  static void Put(CInstance* instance, const char* name, double value) { Put(instance, name, RValue(value)); }
  static void SetGlobal(const char* name, const RValue& value) {
    RValue_Assign(KKObjectBase_GetOwnVarRef(Object_GlobalObject(), Code_Variable_FindAllocByKind(name, 0)),
                  &value);
  }
  static RValue Id(CInstance* instance) { return RValue(static_cast<double>(instance->id)); }

  // The player with the generated player character as its animated model.
  CInstance* Player(double x = 0, double y = 0, double z = 0) {
    CInstance* p = Place(game_assets::kObjPlayer, x, y);
    Put(p, "z", z);
    Put(p, "zheight", 44);
    Put(p, "look_dir", 0);
    Put(p, "look_pitch", 0);
    Put(p, "isGamepad", RValue(false));
    Put(p, "p_cull", 0);
    Put(p, "visible", RValue(true));
    Put(p, "mainInst", CharacterInstance());
    return p;
  }
  RValue CharacterInstance() {
    if (!charactersWritten_) {
      models_ = std::make_unique<GameFolder>("director_models");
      std::filesystem::create_directories(models_->path() / "models");
      std::string error;
      EXPECT_TRUE(characters::write_characters((models_->path() / "models").string(), &error)) << error;
      charactersWritten_ = true;
    }
    const std::string path = std::string("models\\") + characters::kFiles[characters::kPlayer].file;
    const RValue model = CallGlobalMethod("pmf_model_load", {RValue(path.c_str())});
    EXPECT_EQ(model.Kind(), VALUE_OBJECT);
    return CallGlobalMethod("pmf_instance_create", {model});
  }

  // The props' vertex format: position, normal, colour, texture coordinate.
  static RValue PropFormat() {
    Builtin("vertex_format_begin", {});
    Builtin("vertex_format_add_position_3d", {});
    Builtin("vertex_format_add_normal", {});
    Builtin("vertex_format_add_color", {});
    Builtin("vertex_format_add_texcoord", {});
    return Builtin("vertex_format_end", {});
  }
  // A white cube of half side h about the origin. Under the scene's
  // clockwise culling and the mirrored projection its inside faces show,
  // as the sky's do; a prop shows its far faces.
  static RValue WhiteBox(const RValue& format, double h) {
    const RValue b = Builtin("vertex_create_buffer", {});
    Builtin("vertex_begin", {b, format});
    const double c[8][3] = {{-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h},
                            {-h, -h, h},  {h, -h, h},  {h, h, h},  {-h, h, h}};
    const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {1, 2, 6, 5}, {0, 4, 7, 3}};
    for (const auto& f : faces) {
      const int tri[6] = {f[0], f[1], f[2], f[0], f[2], f[3]};
      for (int v : tri) {
        Builtin("vertex_position_3d", {b, RValue(c[v][0]), RValue(c[v][1]), RValue(c[v][2])});
        Builtin("vertex_normal", {b, RValue(0), RValue(0), RValue(1)});
        Builtin("vertex_colour", {b, RValue(static_cast<double>(0xFFFFFF)), RValue(1)});
        Builtin("vertex_texcoord", {b, RValue(0), RValue(0)});
      }
    }
    Builtin("vertex_end", {b});
    return b;
  }

  // ---- the screen ----
  static void Clear() {
    GR_Batch_Flush();
    GR_D3D_Clear(gfxtest::Rgba(0, 0, 0), 1.0f, 0, 7);
  }
  std::vector<uint32_t> Pixels() {
    GR_Batch_Flush();
    std::vector<uint32_t> out;
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) out.push_back(screen_.Pixel(x, y) & 0xFFFFFFu);
    return out;
  }

  // The floats the uniform of shader `index` holds in its constant buffer.
  static std::vector<float> Uniform(int32_t index, const char* name, int count) {
    ShaderAsset* shader = Shader_Get(index);
    const int h = shader ? Shader_FindUniform(shader, name) : -1;
    std::vector<float> out(static_cast<size_t>(count), -99.0f);
    if (h < 0) return out;
    const uint8_t* data = Shader_Native(shader)->uniforms[static_cast<size_t>(h)].data;
    for (int i = 0; i < count; ++i) std::memcpy(&out[static_cast<size_t>(i)], data + 4 * i, 4);
    return out;
  }

  TextureScreen screen_;
  std::vector<uint8_t> shaderImage_, objectImage_;
  std::unique_ptr<TestRoom> room_;
  std::unique_ptr<GameFolder> models_;
  bool charactersWritten_ = false;
  int32_t cameraId_ = -1;
  BuiltinNames builtinNames_;
  CInstance* director_ = nullptr;
  BuiltinStandIns standIns_;
};

}  // namespace directortest
