// The rooms' scenery: props that only pick the shared mesh and texture the
// director draws them with, the two generic model objects that load their
// own mesh, the shapes that change with the language and the keeper's
// scare, a marker that follows the player's look, and the object that sets
// up the text language when it is made.
#include "game/common/script_constants.h"
#include "game/world/world_face.h"

TQL_BUILTIN(sprite_get_texture);
TQL_BUILTIN(gpu_set_cullmode);
TQL_BUILTIN(draw_self);

TQL_GLOBAL(model);
TQL_GLOBAL(tex);
TQL_GLOBAL(z);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(scale_x);
TQL_GLOBAL(scale_y);
TQL_GLOBAL(scale_z);
TQL_GLOBAL(look_dir);
TQL_GLOBAL(lang_index);
TQL_GLOBAL(mod_shapes);
TQL_GLOBAL(mod_chair);
TQL_GLOBAL(mod_computer);
TQL_GLOBAL(mod_drawer_metal);
TQL_GLOBAL(mod_erogator);
TQL_GLOBAL(mod_fridge);
TQL_GLOBAL(mod_kitchen);
TQL_GLOBAL(mod_lamp);
TQL_GLOBAL(mod_locker);
TQL_GLOBAL(mod_house);
TQL_GLOBAL(mod_map_manor);
TQL_GLOBAL(mod_poster);
TQL_GLOBAL(mod_print_40x);
TQL_GLOBAL(mod_safe);
TQL_GLOBAL(mod_skybox);
TQL_GLOBAL(mod_sofa);
TQL_GLOBAL(mod_sofa_double);
TQL_GLOBAL(mod_stool);
TQL_GLOBAL(mod_stool_round);
TQL_GLOBAL(mod_storage_shelf_1);
TQL_GLOBAL(mod_storage_shelf_2);
TQL_GLOBAL(mod_storage_shelf_3);
TQL_GLOBAL(mod_table_big);
TQL_GLOBAL(mod_table_small);
TQL_GLOBAL(tex_furnitures);
TQL_GLOBAL(tex_computer);
TQL_GLOBAL(tex_house);
TQL_GLOBAL(tex_manor);
TQL_GLOBAL(tex_poster);
TQL_GLOBAL(tex_print_40x);
TQL_GLOBAL(tex_safe);
TQL_GLOBAL(tex_skybox);
TQL_GLOBAL(tex_storage_shelf);

TQL_STRING(kKeeper, "keeper");
TQL_STRING(kGenericModel, "babybed2.obj");

TQL_SCRIPT(tql_Object_obj_model_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_model_Create_0);
TQL_SCRIPT(tql_Object_obj_model_solid_PreCreate_0);
TQL_SCRIPT(tql_Object_obj_model_solid_Create_0);
TQL_SCRIPT(tql_Object_obj_shapes_Create_0);
TQL_SCRIPT(tql_Object_obj_test_Draw_0);
TQL_SCRIPT(tql_Object_obj_translator_init_Create_0);

namespace {

using namespace world;

// The sprite whose frame 0 the generic models are textured with.
constexpr double kGenericModelSprite = 49;
constexpr int32_t kShapesWithoutText = 2;

void Dress(CInstance* self, const CompiledCodeRef& model, const CompiledCodeRef& tex) {
  tql::Set(self, global_model, tql::Global(model));
  tql::Set(self, global_tex, tql::Global(tex));
}

void DefineModelVariables(CInstance* self) {
  for (const CompiledCodeRef* var : {&global_z, &global_rot_x, &global_rot_y})
    tql::SetSelfMember(self, *var, RValue(0));
  for (const CompiledCodeRef* var : {&global_scale_x, &global_scale_y, &global_scale_z})
    tql::SetSelfMember(self, *var, RValue(1));
}

// Each instance reads and owns its own mesh; the path is the file's own,
// without the models folder.
void LoadGenericModel(CInstance* self) {
  tql::Set(self, global_model, tql::CallScript(tql_Script_model_load, {kGenericModel}, self, self));
  tql::Set(
      self, global_tex,
      tql::CallBuiltin(builtin_sprite_get_texture, {RValue(kGenericModelSprite), RValue(0)}, self, self));
}

}  // namespace

#define WORLD_PROP(object, model, tex, also)              \
  TQL_SCRIPT(tql_Object_##object##_Create_0) {            \
    ScriptFrame frame("tql_Object_" #object "_Create_0"); \
    Dress(self, global_##model, global_##tex);            \
    also;                                                 \
    return result;                                        \
  }                                                       \
  TQL_REGISTER_CODE(tql_Object_##object##_Create_0)
#define AT_FLOOR tql::Set(self, global_z, RValue(0))
WORLD_PROP(obj_chair, mod_chair, tex_furnitures, (void)0);
WORLD_PROP(obj_computer, mod_computer, tex_computer, (void)0);
WORLD_PROP(obj_drawer_metal, mod_drawer_metal, tex_furnitures, (void)0);
WORLD_PROP(obj_erogator, mod_erogator, tex_furnitures, (void)0);
// The shared furniture texture, not the fridge's own.
WORLD_PROP(obj_fridge, mod_fridge, tex_furnitures, (void)0);
WORLD_PROP(obj_kitchen, mod_kitchen, tex_furnitures, (void)0);
WORLD_PROP(obj_lamp, mod_lamp, tex_furnitures, (void)0);
WORLD_PROP(obj_locker, mod_locker, tex_furnitures, (void)0);
WORLD_PROP(obj_map, mod_house, tex_house, AT_FLOOR);
WORLD_PROP(obj_map_manor, mod_map_manor, tex_manor, AT_FLOOR);
WORLD_PROP(obj_poster, mod_poster, tex_poster, (void)0);
WORLD_PROP(obj_print_40x, mod_print_40x, tex_print_40x, (void)0);
WORLD_PROP(obj_safe, mod_safe, tex_safe, (void)0);
WORLD_PROP(obj_skybox, mod_skybox, tex_skybox, AT_FLOOR);
WORLD_PROP(obj_sofa, mod_sofa, tex_furnitures, (void)0);
WORLD_PROP(obj_sofa_double, mod_sofa_double, tex_furnitures, (void)0);
WORLD_PROP(obj_stool, mod_stool, tex_furnitures, (void)0);
WORLD_PROP(obj_stool_round, mod_stool_round, tex_furnitures, (void)0);
WORLD_PROP(obj_storage_shelf, mod_storage_shelf_1, tex_storage_shelf, (void)0);
WORLD_PROP(obj_storage_shelf_2, mod_storage_shelf_2, tex_storage_shelf, (void)0);
WORLD_PROP(obj_storage_shelf_3, mod_storage_shelf_3, tex_storage_shelf, (void)0);
WORLD_PROP(obj_table_big, mod_table_big, tex_furnitures, (void)0);
WORLD_PROP(obj_table_small, mod_table_small, tex_furnitures, (void)0);
#undef AT_FLOOR
#undef WORLD_PROP

#define WORLD_GENERIC_MODEL(object)                          \
  TQL_SCRIPT(tql_Object_##object##_PreCreate_0) {            \
    ScriptFrame frame("tql_Object_" #object "_PreCreate_0"); \
    DefineModelVariables(self);                              \
    return result;                                           \
  }                                                          \
  TQL_REGISTER_CODE(tql_Object_##object##_PreCreate_0);      \
  TQL_SCRIPT(tql_Object_##object##_Create_0) {               \
    ScriptFrame frame("tql_Object_" #object "_Create_0");    \
    LoadGenericModel(self);                                  \
    return result;                                           \
  }                                                          \
  TQL_REGISTER_CODE(tql_Object_##object##_Create_0)
WORLD_GENERIC_MODEL(obj_model);
WORLD_GENERIC_MODEL(obj_model_solid);
#undef WORLD_GENERIC_MODEL

// The shapes in the current language, or without text once the keeper's
// scare has been saved.
TQL_SCRIPT(tql_Object_obj_shapes_Create_0) {
  ScriptFrame frame("tql_Object_obj_shapes_Create_0");
  const RValue shapes = tql::Global(global_mod_shapes);
  tql::Set(self, global_model,
           tql::Element(shapes, static_cast<int32_t>(tql::Real(tql::Global(global_lang_index)))));
  if (Saved(kKeeper, kKeeper)) tql::Set(self, global_model, tql::Element(shapes, kShapesWithoutText));
  tql::Set(self, global_tex, tql::Global(global_tex_house));
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_shapes_Create_0);

// A marker at the player's feet, turned with its look; culling stays off.
TQL_SCRIPT(tql_Object_obj_test_Draw_0) {
  ScriptFrame frame("tql_Object_obj_test_Draw_0");
  KKObjectBase* player = Instance_FirstLiveOfObject(kObjPlayer);
  if (!player) {
    Error_Report("Unable to find any instance for object index '%d' name '%s'", kObjPlayer, "obj_player");
    return result;
  }
  tql::SetBuiltin(self, "x", RValue(AsInstance(player)->x));
  tql::SetBuiltin(self, "y", RValue(AsInstance(player)->y));
  tql::SetBuiltin(self, "image_angle", tql::Get(AsInstance(player), global_look_dir));
  tql::CallBuiltin(builtin_gpu_set_cullmode, {RValue(0)}, self, self);
  tql::CallBuiltin(builtin_draw_self, {}, self, self);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_test_Draw_0);

TQL_SCRIPT(tql_Object_obj_translator_init_Create_0) {
  ScriptFrame frame("tql_Object_obj_translator_init_Create_0");
  tql::CallScript(tql_Script_translation_init, {}, self, other);
  tql::CallScript(tql_Script_translation_set, {tql::Global(global_lang_index)}, self, other);
  return result;
}
TQL_REGISTER_CODE(tql_Object_obj_translator_init_Create_0);
