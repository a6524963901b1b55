// The texture and texture-group builtins. A string argument names a group;
// anything else is a texture id.
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/value.h"
#include "draw/sprites/sprite_table.h"
#include "draw/textures/texture_groups.h"
#include "draw/textures/texture_load_manager.h"
#include "draw/textures/texture_table.h"
#include "gfx/images/texture.h"

namespace {

// What the last texturegroup_set_mode asked of the overlay's panel.
int32_t g_panelRequest = -1;

bool IsText(const RValue& v) {
  return v.Kind() == VALUE_STRING;
}

// The named group, or null after the builtin's not-found line.
TextureGroup* NamedGroup(const char* builtin, const RValue* args, int32_t* index) {
  const char* name = Arg_GetString(args, 0);
  TextureGroup* g = TextureGroup_Find(name, index);
  if (g == nullptr) DebugConsole->Output("%s(): Texture group %s not found\n", builtin, name);
  return g;
}

// The texture ids an argument names: the group's list or the one id; false
// for an unknown group.
bool TexturesOf(const char* builtin, const RValue* args, std::vector<int32_t>* ids, int32_t* group) {
  *group = -1;
  if (IsText(args[0])) {
    const TextureGroup* g = NamedGroup(builtin, args, group);
    if (g == nullptr) return false;
    *ids = g->textures;
  } else {
    ids->assign(1, Arg_GetInt32(args, 0));
  }
  return true;
}

bool OwnRecord(const TextureEntry* e) {
  return e != nullptr && e->texture != nullptr && !e->borrowed;
}

#define BUILTIN(name) \
  void name(RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, RValue* args)

BUILTIN(F_TextureDebugMessages) {
  RValue_AssignReal(&result, -1);
  GR_D3D_SetTextureDebugLevel(Arg_GetInt32(args, 0));
}

BUILTIN(F_TextureFlush) {
  RValue_AssignReal(&result, -1);
  std::vector<int32_t> ids;
  int32_t group;
  if (!TexturesOf("texture_flush", args, &ids, &group)) return;
  if (g_pTextureLoadManager != nullptr) {
    if (group >= 0)
      g_pTextureLoadManager->CancelGroupRequests(group, true);
    else
      g_pTextureLoadManager->CancelTextureRequests(ids[0], true);
  }
  // The records and their stored data stay: the next use makes the GPU objects again.
  for (int32_t id : ids) {
    TextureEntry* e = GR_Texture_Lookup(id);
    if (OwnRecord(e)) GR_D3D_UnloadTexture(e->texture);
  }
}

BUILTIN(F_TextureIsReady) {
  RValue_AssignReal(&result, 0);
  std::vector<int32_t> ids;
  int32_t group;
  if (!TexturesOf("texture_is_ready", args, &ids, &group)) return;
  for (int32_t id : ids) {
    const TextureEntry* e = GR_Texture_Lookup(id);
    if (!OwnRecord(e) || !(e->texture->flags & kTexUnpacked)) return;
  }
  RValue_AssignReal(&result, 1);
}

BUILTIN(F_TexturePrefetch) {
  RValue_AssignReal(&result, -1);
  std::vector<int32_t> ids;
  int32_t group;
  if (!TexturesOf("texture_prefetch", args, &ids, &group)) return;
  for (int32_t id : ids) {
    TextureEntry* e = GR_Texture_Get(id, true, true, false, false);
    if (OwnRecord(e)) GR_D3D_PrepareTexture(e->texture);
    if (group < 0 && e != nullptr) group = e->groupIndex;
  }
  TextureGroup_UpdateStatus(group);
}

template <std::vector<int32_t> TextureGroup::*List, const char* Name>
BUILTIN(F_GroupList) {
  if (argc != 1) {
    Error_Report("%s() - needs the name of the texture group", Name);
    return;
  }
  const TextureGroup* g = TextureGroup_Find(Arg_GetString(args, 0), nullptr);
  const std::vector<int32_t> none;
  const std::vector<int32_t>& values = g != nullptr ? g->*List : none;
  RValueArray* array = RValue_NewArray(&result, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) RValue_AssignReal(&array->items[i], values[i]);
}
constexpr char kGetTextures[] = "texturegroup_get_textures";
constexpr char kGetSprites[] = "texturegroup_get_sprites";
constexpr char kGetFonts[] = "texturegroup_get_fonts";
constexpr char kGetTilesets[] = "texturegroup_get_tilesets";

// The status, load and unload builtins share the load builtin's texts.
BUILTIN(F_GroupGetStatus) {
  RValue_AssignReal(&result, -1);
  int32_t index = -1;
  const TextureGroup* g = NamedGroup("texturegroup_load", args, &index);
  if (g == nullptr) return;
  const int32_t status = TextureGroup_GetStatus(index);
  if (status == -1) {
    DebugConsole->Output("texturegroup_load(): Texture group %s status can't be determined\n", g->name);
    return;
  }
  RValue_AssignReal(&result, status);
}

BUILTIN(F_GroupLoad) {
  RValue_AssignReal(&result, -1);
  int32_t index = -1;
  if (NamedGroup("texturegroup_load", args, &index) == nullptr || g_pTextureLoadManager == nullptr) return;
  const bool prefetch = argc < 2 || Arg_GetBool(args, 1);
  if (g_pTextureLoadManager->LoadGroup(index, prefetch, g_pTextureLoadManager->asynchronous))
    RValue_AssignReal(&result, 0);
}

BUILTIN(F_GroupUnload) {
  RValue_AssignReal(&result, -1);
  int32_t index = -1;
  if (NamedGroup("texturegroup_load", args, &index) == nullptr || g_pTextureLoadManager == nullptr) return;
  if (g_pTextureLoadManager->UnloadGroup(index)) RValue_AssignReal(&result, 0);
}

BUILTIN(F_GroupSetMode) {
  RValue_AssignReal(&result, -1);
  TextureLoadManager* m = g_pTextureLoadManager;
  if (m == nullptr) return;
  if (argc >= 1) m->loadOnDemand = !Arg_GetBool(args, 0);
  if (argc >= 2) {
    m->debug = Arg_GetBool(args, 1);
    g_panelRequest = m->debug ? 1 : 0;
  }
  if (argc >= 3) {
    const int32_t sprite = Arg_GetInt32(args, 2);
    if (Sprite_Exists(sprite)) {
      m->placeholderSprite = sprite;
    } else {
      DebugConsole->Output(
          "texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
      m->placeholderSprite = -1;
    }
  }
}

#undef BUILTIN

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};

const Registration kBuiltins[] = {
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_GroupList<&TextureGroup::textures, kGetTextures>, -1},
    {"texturegroup_get_sprites", F_GroupList<&TextureGroup::sprites, kGetSprites>, -1},
    {"texturegroup_get_fonts", F_GroupList<&TextureGroup::fonts, kGetFonts>, -1},
    {"texturegroup_get_tilesets", F_GroupList<&TextureGroup::tilesets, kGetTilesets>, -1},
    {"texturegroup_load", F_GroupLoad, -1},
    {"texturegroup_unload", F_GroupUnload, 1},
    {"texturegroup_get_status", F_GroupGetStatus, 1},
    {"texturegroup_set_mode", F_GroupSetMode, -1},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
};

}  // namespace

int32_t TextureGroup_TakePanelRequest() {
  const int32_t request = g_panelRequest;
  g_panelRequest = -1;
  return request;
}

void TextureGroup_RegisterBuiltins() {
  for (const Registration& r : kBuiltins) Code_Function_Add(r.name, r.function, r.argumentCount);
}
